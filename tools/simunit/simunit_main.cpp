// simunit: simulated programmer units on pseudo-terminals, for trying the
// program without hardware. Prints the ports to open, in unit order, and
// answers until stopped.
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "SimOptions.h"
#include "SimUnit.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// The caller's side of --detach: waits until the background process has
// opened every port (it sends their list and closes the pipe) or failed (it
// closes the pipe without a list), then prints the list and notes its id.
int AwaitDetachedUnits(int readFd, pid_t child, const std::string& pidFile) {
    std::string ports;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(readFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ports.append(buf, std::size_t(n));
    }
    ::close(readFd);
    if (ports.empty()) {
        int status = 0;
        ::waitpid(child, &status, 0);
        return 1;
    }
    FILE* f = std::fopen(pidFile.c_str(), "w");
    if (!f || std::fprintf(f, "%ld\n", long(child)) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "simunit: cannot write %s\n", pidFile.c_str());
        ::kill(child, SIGTERM);
        return 1;
    }
    std::fputs(ports.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = dvt::sim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "simunit: %s\n%s", error.c_str(), dvt::sim::UsageText().c_str());
        return 2;
    }
    if (options->help) {
        std::printf("%s", dvt::sim::UsageText().c_str());
        return 0;
    }

    // Detaching forks before any unit (and its thread) exists.
    const bool detach = !options->detachPidFile.empty();
    int listFd = -1;
    if (detach) {
        int fds[2];
        if (::pipe(fds) != 0) {
            std::perror("simunit: pipe");
            return 1;
        }
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("simunit: fork");
            return 1;
        }
        if (child > 0) {
            ::close(fds[1]);
            return AwaitDetachedUnits(fds[0], child, options->detachPidFile);
        }
        ::close(fds[0]);
        ::setsid();
        listFd = fds[1];
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::vector<std::unique_ptr<dvt::sim::SimUnit>> units;
    std::string ports;
    for (unsigned i = 0; i < options->units; ++i) {
        auto unit = std::make_unique<dvt::sim::SimUnit>();
        unit->SetKeepLog(false);  // a long run would otherwise keep every byte
        options->ApplyTo(i, *unit);
        if (!unit->Start(&error)) {
            std::fprintf(stderr, "simunit: %s\n", error.c_str());
            return 1;
        }
        ports += unit->PortPath() + "\n";
        units.push_back(std::move(unit));
    }
    if (detach) {
        // The caller returns once the list is complete; nothing of this
        // process may hold its output open after that.
        const bool sent = WriteAll(listFd, ports);
        ::close(listFd);
        if (!sent) return 1;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO) ::close(null);
        }
    } else {
        std::fputs(ports.c_str(), stdout);
        std::fflush(stdout);
    }
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto& u : units) u->Unplug();
    return 0;
}
