// The UPDI families: tinyAVR 0/1/2 (0x70), megaAVR 0 (0x78) and AVR DA
// (0x74). Their set-ups write the family's default configuration and switch
// the main window to the UPDI layout; their setting reports print the
// configuration held in ChipSettings; their read-back reports print what a
// unit read from the chip. These families have no fuse edits: their
// configuration is edited in the family dialogs and shown as text.
#pragma once

#include <cstdint>
#include <span>

#include "FamilyHandlers.h"
#include "ReportSpans.h"

namespace dvt {

// Chip-choice set-ups (after the chip choice's common resets).
void SetupUpdiTiny(DvtContext& ctx, IFormControls& controls);
void SetupUpdiMega(DvtContext& ctx, IFormControls& controls);
void SetupUpdiDx(DvtContext& ctx, IFormControls& controls);

// The configuration in ChipSettings: 0x70 and 0x78 (and the unassigned codes
// up to 0x7F), and AVR DA.
Lines ShowUpdiSetting(const DvtContext& ctx);
Lines ShowUpdiDxSetting(const DvtContext& ctx);

// A read-information answer of channel 1..4 (tinyAVR and megaAVR layout).
Lines ShowUpdiInfo(const DvtContext& ctx, int channel);
// A read-information answer of AVR DA: chip index 0..3 is channel 1..4.
Lines ShowUpdiDxInfo(const DvtContext& ctx, int chipIndex);
// A read-user-row answer of channel 1..4 (EepromPageSize bytes).
Lines ShowUpdiUserRow(const DvtContext& ctx, int channel);
// A read-user-row answer of AVR DA, chip index 0..3: always 128 bytes.
Lines ShowUpdiDxUserRow(const DvtContext& ctx, int chipIndex);

// The fuse lines of a 16-byte fuse buffer as a tinyAVR/megaAVR chip reports
// it (fuse n at n, the lock bits at 10); chip index 0..3. TCD0CFG is printed
// when the chosen family is 0x70.
Lines DecodeUpdiFuses(const DvtContext& ctx, std::span<const std::uint8_t, 16> fuses, int chipIndex);

}  // namespace dvt
