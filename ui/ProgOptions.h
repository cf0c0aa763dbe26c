// The main window's option controls: reading them into the settings record
// before every command, and the couplings between them.
#pragma once

#include "OptionRules.h"

namespace dvt {

class TDravikATProg;

// The controls' values as the option rules take them.
ProgOptionValues ReadProgOptions(const TDravikATProg& w);
FuseEditTexts ReadFuseEdits(const TDravikATProg& w);

class TProgOptions {
public:
    explicit TProgOptions(TDravikATProg& w);

    // Binds the couplings to the check boxes' state changes (a box set by
    // the program couples as one set by the operator).
    void Bind();

    // Every command runs this before it sends anything. False when a number
    // text was not a number: the error box named it and the command stops.
    bool CollectProgOptions();
    // The same into another record (the window's controls unchanged).
    bool CollectProgOptionsInto(TChipSettings& s);

    // The fuse edits into the record; raises EConvertError inside a command.
    void ParseFuseEdits();

    // After a chip choice's set-up: every option box the window hides now is
    // unticked (its coupling runs), so it sends what it sends in a program
    // that chose this chip first; a box the window shows keeps its state.
    void UntickHiddenOptions();

    void EnAutoProgClick();
    void ChkBoxVDDClick();
    void CheckBoxPollClick();
    void CheckBoxSNClick();
    void ChkBoxSNDPClick();
    void CheckBoxCtrlClick();
    void ChkBoxPrgEepClick();

private:
    TDravikATProg& w_;
};

}  // namespace dvt
