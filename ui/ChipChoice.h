// The chip choice of the main window, the family set-up that follows it, the
// configuration button's dialog dispatch, the programming-control dialog's
// menu item and the window's key preview. The family routines, the view
// refreshers, the configuration dialogs and the two commands are hooks that
// their modules fill; an empty hook does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "FamilyDispatch.h"

class QKeyEvent;
class QWidget;

namespace dvt {

class IChipHost;
class TDravikATProg;
class TProgOptions;

// A text field: an edit, spin box or editable list that types a blank or
// takes Enter itself (also the edit inside a spin box or list).
bool TakesTypedKeys(const QWidget* focus);

class TChipChoice {
public:
    TChipChoice(TDravikATProg& w, TProgOptions& options, IChipHost* host);

    // Shows the chip selection dialog modally; true on OK, with the chip name
    // it chose. Its OK has written the chip into the settings record.
    std::function<bool(std::string& name)> ShowChipSelect;
    // Shows the programming-control dialog modally.
    std::function<void()> ShowProgConfig;

    struct FamilyHooks {
        std::array<std::function<void()>, kFamilySetupCount> Setup;               // by FamilySetup
        std::array<std::function<void()>, kFuseEditRefreshCount> FuseEdits;      // by FuseEditRefresh
        std::function<void(std::uint8_t familyCode)> ShowNonTouchControls;
    };
    FamilyHooks& Family() { return family_; }

    struct ViewHooks {
        std::function<void()> ShowFileSummary;
        std::function<void(std::uint32_t from, std::uint32_t to)> ShowFlashData;
        std::function<void()> ShowUserSignature;
        std::function<void()> ShowEepData;
        std::function<void()> ShowEepSummary;
    };
    ViewHooks& Views() { return views_; }

    // Each shows its dialog modally; a dialog whose module is not there yet
    // has no entry, and the button then does nothing for that family.
    std::array<std::function<void()>, kConfigDialogCount>& ConfigDialogs() { return configDialogs_; }

    // The commands the key preview runs.
    std::function<void()> SpdBtnProgClick;
    std::function<void()> AutoSpdBtnXClick;

    // Connects DevButton, MCUNameEdit, BitBtnCFG, ProgramConfig1 and the key preview.
    void Bind();

    void DevButtonClick();
    void MCUNameEditChange();
    // Puts a chosen chip's name into MCUNameEdit and runs the follow-up once,
    // also when the name stands there already: the choice started the record
    // afresh, so the memory layout and the set-up's fields must follow it.
    void ShowChosenChip(const std::string& name);
    // lbFlashSize and lbEEPSize from the record: the chip chosen last, by the
    // chip button or by a project.
    void ShowSizeLabels();
    void BitBtnCFGClick();
    void ProgramConfig1Click();
    // Space and Enter start the automatic run (programming for a touch
    // controller) and are used up; in a text field they keep their own job.
    bool FormKeyPress(QKeyEvent& key);

    void RunSetup(FamilySetup s);
    void RefreshFuseEdits(FuseEditRefresh r);

private:
    TDravikATProg& w_;
    TProgOptions& options_;
    IChipHost* host_;
    FamilyHooks family_;
    ViewHooks views_;
    std::array<std::function<void()>, kConfigDialogCount> configDialogs_;
};

}  // namespace dvt
