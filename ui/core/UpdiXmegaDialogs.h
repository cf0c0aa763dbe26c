// The configuration dialogs of the UPDI chips (tinyAVR 0/1/2, megaAVR 0,
// AVR DA) and of the XMEGA chips as tables for the one dialog mechanism.
#pragma once

#include <vector>

#include "ConfigDialogModel.h"
#include "FamilyDispatch.h"

namespace dvt {

// The table of a UPDI or XMEGA dialog; nullptr for any other dialog.
const CfgDialogTable* UpdiXmegaDialogTable(ConfigDialog d);
const std::vector<ConfigDialog>& UpdiXmegaDialogsInCreationOrder();

}  // namespace dvt
