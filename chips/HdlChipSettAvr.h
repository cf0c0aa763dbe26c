// What the main window does differently for the TPI tinyAVR chips (family
// codes 0x00-0x0F), the classic AVR chips programmed over ISP (0x10-0x6F)
// and the I2C serial EEPROMs (0xFD): the set-ups that lay out the window for
// a chosen chip, the fuse-edit refreshes, the "Show Configuration Setting"
// reports and the read-information reports of a unit's answer.
//
// The routines have the shapes of the family-handler rows, so the window can
// bind them as they are. The reports return their lines for the information
// log (added without time stamp).
#pragma once

#include "FamilyHandlers.h"

namespace dvt {

// Set-ups, run by the chip choice after its common resets. They change only
// controls; ChipSettings is left as the chip choice wrote it.
void SetupAvrTpi(DvtContext& ctx, IFormControls& controls);
void SetupAvrIsp(DvtContext& ctx, IFormControls& controls);
void SetupI2cTarget(DvtContext& ctx, IFormControls& controls);

// Fuse-edit refreshes: label, show and fill the fuse edits from ChipSettings.
// They print nothing (the lines are always empty).
Lines ShowAvrTpiFuseEdits(DvtContext& ctx, IFormControls& controls);
Lines ShowAvrIspFuseEdits(DvtContext& ctx, IFormControls& controls);

// The configuration bytes as the operator typed them: both parse the fuse
// edits into ChipSettings first.
Lines ShowAvrTpiSetting(DvtContext& ctx, IFormControls& controls);
Lines ShowAvrIspSetting(DvtContext& ctx, IFormControls& controls);

// What the unit on `channel` (1..4) read from the chip, from that channel's
// RxPacket. Another channel number gives no lines.
Lines ShowAvrTpiInfo(DvtContext& ctx, IFormControls& controls, int channel);
Lines ShowAvrIspInfo(DvtContext& ctx, IFormControls& controls, int channel);

}  // namespace dvt
