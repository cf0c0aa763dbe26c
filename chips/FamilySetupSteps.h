// Steps that several family set-ups take on the window alike.
#pragma once

#include <string>

#include "FormControls.h"

namespace dvt {

// The file menu's user-signature items shown with the family's captions;
// with popup, the view's popup items get the same captions.
inline void ShowUserSignatureMenus(IFormControls& c, const std::string& load, const std::string& save, bool popup) {
    if (popup) {
        c.SetCaption("MenuLoadUser", load);
        c.SetCaption("MenuSaveUser", save);
    }
    c.SetVisible("N3", true);
    c.SetVisible("LoadUserSigFile1", true);
    c.SetVisible("SaveUserSigFile1", true);
    c.SetCaption("LoadUserSigFile1", load);
    c.SetCaption("SaveUserSigFile1", save);
}

// The clock chosen from the speed list: the spin box keeps `value` hidden.
inline void UseSpeedList(IFormControls& c, int value, int listIndex) {
    c.SetValue("SpinEditSclkTim", value);
    c.SetVisible("SpinEditSclkTim", false);
    c.SetVisible("ComBoxPDISpd", true);
    c.SetItemIndex("ComBoxPDISpd", listIndex);
}

}  // namespace dvt
