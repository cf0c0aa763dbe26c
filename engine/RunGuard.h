// What waits while a unit runs. A running command reads the settings record
// and the images at every packet it sends and every answer it compares, so
// nothing may change them under it: the actions below are refused while any
// channel is busy, with a log line in the edition's language saying why.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "DefinDVT36.h"
#include "InfoLog.h"

namespace dvt {

enum class HeldAction : std::uint8_t {
    ChipChoice,
    Configuration,     // the configuration button's dialog
    ProgSteps,         // the programming-control dialog
    LoadFile,          // flash, EEPROM, user-signature and touch files
    LoadProject,
    ConfigReport,      // "Show Configuration Setting" takes the fuse edits
    DeviceSearch,      // closes every port, running or not
    ReadChip,          // a command whose answers replace the images
    ChangedOptions,    // a command start that would change the running record
    WhileImagesTaken,  // any command while channel 1 reads into the images
};
constexpr std::size_t kHeldActionCount = 10;

// The message key of each refused action's log line, in the order of
// HeldAction; the message table reads them with the program's own keys.
inline constexpr std::array<std::string_view, kHeldActionCount> kHeldActionKeys = {
    "cstHeldChipChoice",   "cstHeldConfiguration", "cstHeldProgSteps",      "cstHeldLoadFile",
    "cstHeldLoadProject",  "cstHeldConfigReport",  "cstHeldDeviceSearch",   "cstHeldReadChip",
    "cstHeldChangedOptions", "cstHeldWhileImagesTaken",
};

bool AnyChannelBusy(const DvtContext& ctx);

// The message key of a refused action's log line.
inline std::string HeldActionKey(HeldAction a) { return std::string(kHeldActionKeys[std::size_t(a)]); }
void LogHeldAction(const DvtContext& ctx, IInfoLog& log, HeldAction a);

// True, with the log line, when a channel is busy: the caller does nothing.
bool RefusedWhileRunning(const DvtContext& ctx, IInfoLog& log, HeldAction a);

}  // namespace dvt
