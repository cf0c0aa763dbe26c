// The command line of the simunit program, parsed apart from main so that it
// can be tested.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SimUnit.h"

namespace dvt::sim {

struct UnitOptions {
    std::optional<std::string> name;
    std::uint8_t successStatus = unit_status::kOk;
    Faults faults;
    std::vector<FaultRule> rules;
    CyclePlan cycles;  // stand-alone cycles after a download's reset
};

struct SimOptions {
    unsigned units = 1;
    bool help = false;
    // Non-empty: once every port is open, print them, write the process id
    // of the units to this file and return, the units going on in the
    // background until stopped.
    std::string detachPidFile;
    std::vector<UnitOptions> perUnit;  // one per unit

    // Applies a unit's options to it (before Start).
    void ApplyTo(unsigned index, SimUnit& unit) const;
};

constexpr unsigned kMaxUnits = 64;

// args without the program name. On error, nothing comes back and *error
// says what was wrong.
std::optional<SimOptions> ParseCommandLine(const std::vector<std::string>& args, std::string* error = nullptr);

std::string UsageText();

}  // namespace dvt::sim
