// The SAM families (SAM D/L 0xA0, SAM C 0xA2, SAM D5x/E5x 0xA8, SAM4L 0xB0,
// SAM4S 0xB8, SAM G5x 0xC0): the set-ups that a chip choice runs, the SAM
// branch of the fuse-edit refresh, the (empty) current-setting report, and
// the reports of what a unit read from a chip: the read-information and the
// read-user-row answers, printed as header lines and rows of 16 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "FamilyHandlers.h"

namespace dvt {

// Set-ups: write the family's defaults (configuration bytes, default user
// row, SamSubType, AddressMode) and switch the window to the SWD layout.
void SetupSamC(DvtContext& ctx, IFormControls& controls);
void SetupSamDL(DvtContext& ctx, IFormControls& controls);  // the user row by the name in MCUNameEdit
void SetupSamD5E5(DvtContext& ctx, IFormControls& controls);
void SetupSam4L(DvtContext& ctx, IFormControls& controls);
void SetupSam4S(DvtContext& ctx, IFormControls& controls);
void SetupSamG5(DvtContext& ctx, IFormControls& controls);

// The default first bytes of a SAM D/L user row for a chip name (compared
// case-sensitively by prefix: ATSAML22, ATSAML21, ATSAMD09, ATSAMDA).
std::span<const std::uint8_t> SamDLDefaultUserRow(std::string_view chipName);

// The fuse-edit refresh of every family from 0xA0 on (touch aside): the
// ControlFlags bit 3 rule and the six fuse labels and edits hidden. No lines.
Lines HideSamFuseEditors(DvtContext& ctx, IFormControls& controls);

// "Show Configuration Setting" prints nothing for the SAM families.
Lines ShowSamSetting(DvtContext& ctx, IFormControls& controls);

// Read-information reports of channel 1..4, from that channel's RxPacket.
// ShowSamCDLEInfo serves 0xA0-0xAF; on channel 1 it also copies the user
// signature it prints into UserRowImage.
Lines ShowSamCDLEInfo(DvtContext& ctx, int channel);
Lines ShowSam4LInfo(const DvtContext& ctx, int channel);
Lines ShowSam4SInfo(const DvtContext& ctx, int channel);
Lines ShowSamG5Info(const DvtContext& ctx, int channel);

// Read-user-row reports of channel 1..4.
Lines ShowSamCDLEUserPage(const DvtContext& ctx, int channel);
Lines ShowSam4LUserPage(const DvtContext& ctx, int channel);
Lines ShowSam4SUserPage(const DvtContext& ctx, int channel);
Lines ShowSamG5UserPage(const DvtContext& ctx, int channel);

// A report row: the label, then each byte as two upper-case hexadecimal
// digits and a blank. Only bytes inside `packet` are printed: a row that
// reaches past its end is cut there.
std::string SamHexRow(std::string_view label, std::span<const std::uint8_t> packet, std::size_t offset,
                      std::size_t count);

}  // namespace dvt
