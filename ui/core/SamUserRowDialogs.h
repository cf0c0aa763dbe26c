// The SAM C, SAM D, SAM L22 and SAM D5x/E5x user-row dialogs as tables for
// the one dialog mechanism: change rules rebuild bytes of the user row.
#pragma once

#include <vector>

#include "ConfigDialogModel.h"
#include "FamilyDispatch.h"

namespace dvt {

const CfgDialogTable* SamUserRowDialogTable(ConfigDialog d);
const std::vector<ConfigDialog>& SamUserRowDialogsInCreationOrder();

}  // namespace dvt
