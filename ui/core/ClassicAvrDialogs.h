// The configuration dialogs of the classic AVR chips (TPI tinyAVR, classic
// tinyAVR, classic megaAVR and AT90PWM) as tables for the one dialog mechanism.
#pragma once

#include <vector>

#include "ConfigDialogModel.h"
#include "FamilyDispatch.h"

namespace dvt {

// The table of a classic AVR dialog; nullptr for any other dialog.
const CfgDialogTable* ClassicAvrDialogTable(ConfigDialog d);
// The classic AVR dialogs in the order the program creates them.
const std::vector<ConfigDialog>& ClassicAvrDialogsInCreationOrder();

extern const char* const kSpienWarningZh;
extern const char* const kSpienWarningEn;

}  // namespace dvt
