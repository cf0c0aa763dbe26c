// simunit: a simulated programmer unit on a pseudo-terminal, for trying the
// program without hardware. Prints the port to open and answers until stopped.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "SimUnit.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

void Usage() {
    std::fprintf(stderr,
                 "usage: simunit [--name NAME] [--silent] [--count-zero] [--damaged] [--split] [--junk]\n");
}
}  // namespace

int main(int argc, char** argv) {
    dvt::sim::SimUnit unit;
    dvt::sim::Faults f;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--name" && i + 1 < argc) unit.SetName(argv[++i]);
        else if (a == "--silent") f.silent = true;
        else if (a == "--count-zero") f.countZero = true;
        else if (a == "--damaged") f.damaged = true;
        else if (a == "--split") f.splitWrites = true;
        else if (a == "--junk") f.junkBetween = true;
        else {
            Usage();
            return 2;
        }
    }
    unit.SetFaults(f);
    std::string error;
    if (!unit.Start(&error)) {
        std::fprintf(stderr, "simunit: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", unit.PortPath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unit.Unplug();
    return 0;
}
