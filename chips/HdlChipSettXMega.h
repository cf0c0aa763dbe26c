// What the main window does differently for the XMEGA family (family code
// 0x80, programmed over PDI): the set-up that lays out the window for a
// chosen chip, the fuse-edit refresh, the "Show Configuration Setting" report
// and the read-information report of a unit's answer.
//
// The routines have the shapes of the family-handler rows, so the window can
// bind them as they are. The reports return their lines for the information
// log (added without time stamp).
#pragma once

#include <cstddef>

#include "FamilyHandlers.h"
#include "ReportSpans.h"

namespace dvt {

// Run by the chip choice after its common resets; changes only controls
// (and refreshes the user-signature view).
void SetupXmega(DvtContext& ctx, IFormControls& controls);

// Labels, shows and fills the six fuse edits; prints nothing.
Lines ShowXmegaFuseEdits(DvtContext& ctx, IFormControls& controls);

// The configuration bytes that ChipSettings holds now; the edits are not
// parsed first.
Lines ShowXmegaSetting(DvtContext& ctx, IFormControls& controls);

// What the unit on `channel` (1..4) read from the chip, from that channel's
// RxPacket: device ID, fuses, lock bits, then the user signature row (one
// flash page) and the product signature row (256 bytes) as rows of 16 bytes.
// Rows stop where the packet buffer ends, whatever FlashPageSize says.
// Another channel number gives no lines.
Lines ShowXmegaInfo(DvtContext& ctx, IFormControls& controls, int channel);

}  // namespace dvt
