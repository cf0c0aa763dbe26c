// The family handlers in one table: what a chip choice sets up, how the fuse
// edits are refreshed, what "Show Configuration Setting" prints and what a
// read-information or read-user-row answer prints, by family. Each family
// module fills its rows (RegisterAvrHandlers and the like); the window binds
// the table to the chip choice, the file commands and the answer state
// machine. A report returns its lines, which the window adds to the
// information log without a time stamp.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "DefinDVT36.h"
#include "FamilyDispatch.h"
#include "FormControls.h"
#include "HdlChkCmdAT1.h"

namespace dvt {

// The current-setting reports of "Show Configuration Setting".
enum class SettingReport : std::uint8_t { AvrTpi, AvrIsp, Updi, UpdiDx, Xmega, Sam };
constexpr std::size_t kSettingReportCount = 6;

using Lines = std::vector<std::string>;

struct FamilyHandlerSet {
    // Run by the chip choice (FamilySetupFor) after its common resets.
    std::array<std::function<void(DvtContext&, IFormControls&)>, kFamilySetupCount> Setup;
    // The fuse-edit refreshes (after a chip choice, a configuration dialog, a
    // file load). UserSignature is the window's own. The
    // UPDI refreshes also report the settings, so every refresh may return
    // lines.
    std::array<std::function<Lines(DvtContext&, IFormControls&)>, kFuseEditRefreshCount> FuseEdits;
    // Current settings; a report may parse the fuse edits first.
    std::array<std::function<Lines(DvtContext&, IFormControls&)>, kSettingReportCount> Settings;
    // What a unit read: from channel n's RxPacket (zeroed past the answer).
    // May also fill images (a SAM user row) and refresh views through the
    // controls.
    std::array<std::function<Lines(DvtContext&, IFormControls&, int channel)>, kReadReportCount> Reads;
};

// Each family module fills its own rows.
void RegisterAvrHandlers(FamilyHandlerSet& set);    // TPI, ISP, serial EEPROM
void RegisterXmegaHandlers(FamilyHandlerSet& set);
void RegisterUpdiHandlers(FamilyHandlerSet& set);
void RegisterSamHandlers(FamilyHandlerSet& set);
void RegisterTouchHandlers(FamilyHandlerSet& set);

// All families.
inline FamilyHandlerSet MakeFamilyHandlers() {
    FamilyHandlerSet set;
    RegisterAvrHandlers(set);
    RegisterXmegaHandlers(set);
    RegisterUpdiHandlers(set);
    RegisterSamHandlers(set);
    RegisterTouchHandlers(set);
    return set;
}

}  // namespace dvt
