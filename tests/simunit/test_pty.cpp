// The unit over its pseudo-terminal, as the program's serial port sees it:
// whole answers, unplugging, noise, late and split answers, and the simunit
// program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "SimTestKit.h"

namespace dvt::simtest {
namespace {

using sim::FaultAction;
using sim::Memory;
using sim::SimUnit;
using Clock = std::chrono::steady_clock;

// The program's end of a unit's terminal.
class Port {
public:
    explicit Port(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ >= 0) {
            termios t{};
            tcgetattr(fd_, &t);
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Port() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

    void Send(const Bytes& packet) {
        const Bytes f = sim::SlipFrame(packet);
        std::size_t off = 0;
        while (off < f.size()) {
            const ssize_t w = ::write(fd_, f.data() + off, f.size() - off);
            if (w > 0) {
                off += std::size_t(w);
            } else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 10);
            }
        }
    }
    // Reads for up to `ms`; stops early once `done` holds for what was read.
    // Counts the reads that returned bytes; false once the port has failed.
    bool ReadFor(int ms, const std::function<bool(const Bytes&)>& done = nullptr) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 5);
            if (p.revents & (POLLHUP | POLLERR)) return false;
            if (!(p.revents & POLLIN)) continue;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n < 0 && errno != EAGAIN) return false;
            if (n == 0) return false;
            if (n > 0) {
                got.insert(got.end(), buf, buf + n);
                ++reads;
                if (done && done(got)) return true;
            }
        }
        return true;
    }
    // Reads until a whole frame (C0, bytes, C0) has come; the bytes read.
    Bytes Frame(int ms = 2000) {
        got.clear();
        ReadFor(ms, [](const Bytes& b) {
            const auto open = std::find(b.begin(), b.end(), std::uint8_t(0xC0));
            return open != b.end() && std::find(open + 1, b.end(), std::uint8_t(0xC0)) != b.end();
        });
        return got;
    }

    Bytes got;
    int reads = 0;

private:
    int fd_ = -1;
};

class OverPty : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err;
        ASSERT_TRUE(unit.Start(&err)) << err;
        port = std::make_unique<Port>(unit.PortPath());
        ASSERT_TRUE(port->Ok());
    }
    SimUnit unit;
    std::unique_ptr<Port> port;
    ProgramSide prog;
};

TEST_F(OverPty, ProgramsAndReadsBackABlock) {
    for (std::size_t i = 0; i < 4096; ++i) prog.ctx.FlashImage[i] = std::uint8_t(i ^ 0xC0);  // many escapes
    port->Send(prog.Operation(opErase));
    EXPECT_EQ(ReadBack(port->Frame()).check, 0x00);
    port->Send(prog.FlashBlock(0));
    EXPECT_EQ(ReadBack(port->Frame()).check, 0x00);
    port->Send(prog.Command(cmdReadFlash, 0));
    const ReadAnswer a = ReadBack(port->Frame());
    ASSERT_TRUE(a.IsData());
    EXPECT_EQ(a.Data(), Bytes(prog.ctx.FlashImage.begin(), prog.ctx.FlashImage.begin() + 4096));
    EXPECT_EQ(unit.Packets().size(), 3u);
}

TEST_F(OverPty, UnplugClosesTheTerminalInsteadOfAnswering) {
    unit.SetFaultRules({{.command = cmdOperation, .subCommand = opErase, .action = FaultAction::Unplug}});
    port->Send(prog.Operation(opBlankCheck));
    EXPECT_EQ(ReadBack(port->Frame()).check, 0x00);
    port->Send(prog.Operation(opErase));
    port->got.clear();
    EXPECT_FALSE(port->ReadFor(1000)) << "the port should fail";
    EXPECT_TRUE(port->got.empty());
    EXPECT_FALSE(unit.Plugged());
}

TEST_F(OverPty, NoiseKeepsComingWithoutADelimiterAndWithoutAnswers) {
    unit.SetFaultRules({{.command = cmdOperation, .subCommand = opBlankCheck, .action = FaultAction::Noise, .arg = 5}});
    port->Send(prog.Operation(opBlankCheck));
    port->got.clear();
    port->ReadFor(300);
    port->Send(prog.Operation(opErase));
    port->ReadFor(100);
    EXPECT_GE(port->got.size(), 16u * 10);  // several bursts
    EXPECT_EQ(std::count(port->got.begin(), port->got.end(), std::uint8_t(0xC0)), 0);
    EXPECT_EQ(unit.Chip().EraseCount(), 0u);

    unit.ClearFaultRules();
    port->ReadFor(50);  // what was under way
    port->Send(prog.Operation(opErase));
    EXPECT_EQ(ReadBack(port->Frame()).check, 0x00);
}

TEST_F(OverPty, DelayedAnswerComesLate) {
    unit.SetFaultRules({{.command = cmdOperation, .action = FaultAction::Delay, .arg = 300}});
    const auto start = Clock::now();
    port->Send(prog.Operation(opErase));
    const ReadAnswer a = ReadBack(port->Frame(3000));
    EXPECT_EQ(a.check, 0x00);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(290));
}

TEST_F(OverPty, SplitAnswerArrivesInPieces) {
    unit.SetFaultRules({{.command = cmdReadFlash, .action = FaultAction::SplitWrites, .arg = 512}});
    port->Send(prog.Command(cmdReadFlash, 0));
    port->reads = 0;
    const ReadAnswer a = ReadBack(port->Frame(3000));
    EXPECT_TRUE(a.IsData());
    EXPECT_GE(port->reads, 3);
}

TEST_F(OverPty, CutFrameThenTheNextAnswerIsWhole) {
    unit.SetFaultRules({{.command = cmdOperation, .nth = 1, .action = FaultAction::CutFrame, .arg = 5}});
    port->Send(prog.Operation(opErase));
    port->got.clear();
    port->ReadFor(200);
    EXPECT_EQ(port->got.size(), 5u);
    port->Send(prog.Operation(opErase));
    port->ReadFor(1000, [](const Bytes& b) { return std::count(b.begin(), b.end(), std::uint8_t(0xC0)) >= 3; });
    // The program sees C0 + 4 bytes, then C0 answer C0: the answer is whole.
    const Bytes rest(port->got.begin() + 5, port->got.end());
    EXPECT_EQ(ReadBack(rest).check, 0x00);
}

// The simunit program: N units in one process, one port per line, until SIGTERM.
// The name a unit gives to the identification probe; empty when its answer
// is refused.
std::string IdentityOf(Port& p) {
    p.Send({0xA3, 0xA5, 0x35});
    std::string name;
    if (CheckIdentityAnswer(Unframe(p.Frame()), "DravikT36", 24, &name) != 0) return {};
    return name;
}

TEST(SimunitProgram, StartsUnitsAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(SIMUNIT_PROGRAM, "simunit", "--units", "3", "--name", "DravikT36 P", "--unit", "2", "--fault",
                "93/5=status:15", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    std::vector<std::string> ports;
    char line[512];
    while (ports.size() < 3 && std::fgets(line, sizeof line, f)) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        ports.push_back(s);
    }
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_NE(ports[0], ports[1]);

    ProgramSide prog;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        Port p(ports[i]);
        ASSERT_TRUE(p.Ok()) << ports[i];
        EXPECT_EQ(IdentityOf(p), "DravikT36 P");
        p.Send(prog.Operation(opBlankCheck));
        EXPECT_EQ(ReadBack(p.Frame()).check, i == 1 ? 0x15 : 0x00) << "unit " << i + 1;
    }

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    const auto until = Clock::now() + std::chrono::seconds(3);
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < until)
        ::usleep(10000);
    if (done == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_EQ(done, pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::fclose(f);
}

// A process that ended counts as ended whether or not it has been reaped
// (the background units' parent is gone: reaping is up to the system).
bool Running(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return false;
    char stat[512] = {};
    const std::size_t n = std::fread(stat, 1, sizeof stat - 1, f);
    std::fclose(f);
    const std::string text(stat, n);
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// With --detach the command returns once every port is open, its output
// closed: the ports in unit order, the background process's id in the file;
// that process answers until it is stopped by that id.
TEST(SimunitProgram, DetachReturnsWithThePortsInUnitOrderAndAnswersUntilStopped) {
    char dir[] = "/tmp/simunit_detach_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string pidFile = std::string(dir) + "/units.pid";
    const std::string cmd = std::string("'") + SIMUNIT_PROGRAM + "' --units 3 --unit 2 --name 'DravikT36 second' --detach '" +
                            pidFile + "'";
    // popen's read ends only when every writer has closed the pipe: the
    // background process must not keep it.
    FILE* out = ::popen(cmd.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, out)) text += buf;
    EXPECT_EQ(::pclose(out), 0);

    pid_t pid = 0;
    if (FILE* f = std::fopen(pidFile.c_str(), "r")) {
        long v = 0;
        if (std::fscanf(f, "%ld", &v) == 1) pid = pid_t(v);
        std::fclose(f);
    }
    ASSERT_GT(pid, 0);
    std::vector<std::string> ports;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        ports.push_back(text.substr(at, nl - at));
    ASSERT_EQ(ports.size(), 3u) << text;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        Port p(ports[i]);
        ASSERT_TRUE(p.Ok()) << ports[i];
        EXPECT_EQ(IdentityOf(p), i == 1 ? "DravikT36 second" : "DravikT36AT-SIM") << "unit " << i + 1;
    }

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (Running(pid) && Clock::now() < until) ::usleep(10000);
    EXPECT_FALSE(Running(pid)) << "the units still run";
    if (Running(pid)) ::kill(pid, SIGKILL);
    std::remove(pidFile.c_str());
    ::rmdir(dir);
}

TEST(SimunitProgram, RefusesABadCommandLine) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(SIMUNIT_PROGRAM, "simunit", "--fault", "93=nap", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

}  // namespace
}  // namespace dvt::simtest
