// simunit: simulated programmer units on pseudo-terminals, for trying the
// program without hardware. Prints the ports to open and answers until stopped.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SimOptions.h"
#include "SimUnit.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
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
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::vector<std::unique_ptr<dvt::sim::SimUnit>> units;
    for (unsigned i = 0; i < options->units; ++i) {
        auto unit = std::make_unique<dvt::sim::SimUnit>();
        unit->SetKeepLog(false);  // a long run would otherwise keep every byte
        options->ApplyTo(i, *unit);
        if (!unit->Start(&error)) {
            std::fprintf(stderr, "simunit: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", unit->PortPath().c_str());
        units.push_back(std::move(unit));
    }
    std::fflush(stdout);
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (auto& u : units) u->Unplug();
    return 0;
}
