/*
 * Reads the main window's option controls into plain structs and keeps dependent controls in step.
 * CollectProgOptionsInto() passes the values from ReadProgOptions() to ApplyProgOptions() inside
 * RunNumberCommand(), while Bind() ties check boxes to the handlers that enable, tick or reformat
 * other controls. UntickHiddenOptions() judges by what is visible, so it has to run after pages
 * and controls have been shown or hidden.
 */
#include "ProgOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include "DravikT3xMain.h"
#include "FormatText.h"
#include "NumberText.h"
#include "PageControl.h"
#include "RadioGroup.h"

namespace dvt {
namespace {
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

FuseEditTexts ReadFuseEdits(const TDravikATProg& w) {
    FuseEditTexts f;
    f.EditLockB = Text(w.EditLockB);
    f.EditFuseLo = Text(w.EditFuseLo);
    f.EditFuseHi = Text(w.EditFuseHi);
    f.EditExtFuse = Text(w.EditExtFuse);
    f.EditExtLock = Text(w.EditExtLock);
    f.EditFS5 = Text(w.EditFS5);
    return f;
}

// Edit texts are copied as typed and no number is parsed here. Disabled and hidden controls are
// read like the rest, so a tick that must not count has to be cleared, not just greyed out.
ProgOptionValues ReadProgOptions(const TDravikATProg& w) {
    ProgOptionValues v;
    v.ChkBoxEnVPP = w.ChkBoxEnVPP->isChecked();
    v.RadioGpVolt = w.RadioGpVolt->itemIndex();
    v.EnWrtEep = w.EnWrtEep->isChecked();
    v.ChkBoxPull = w.ChkBoxPull->isChecked();
    v.ChkBoxUpdiOPulUP = w.ChkBoxUpdiOPulUP->isChecked();
    v.RadioGrpAdS = w.RadioGrpAdS->itemIndex();
    v.ChkBoxSAMSecu = w.ChkBoxSAMSecu->isChecked();
    v.ChkBoxErsUsr = w.ChkBoxErsUsr->isChecked();
    v.ChkBoxNVM1 = w.ChkBoxNVM1->isChecked();
    v.ChkBoxPrgEep = w.ChkBoxPrgEep->isChecked();
    v.ChkBoxErsEP = w.ChkBoxErsEP->isChecked();
    v.ChkBoxErUrSig = w.ChkBoxErUrSig->isChecked();
    v.ChkBoxPrgUrSg = w.ChkBoxPrgUrSg->isChecked();
    v.EditDevAdr = Text(w.EditDevAdr);
    v.Fuses = ReadFuseEdits(w);
    v.SpinEditPollF = w.SpinEditPollF->value();
    v.SpinEditPollE = w.SpinEditPollE->value();
    v.CheckBoxPoll = w.CheckBoxPoll->isChecked();
    v.SNEdit = Text(w.SNEdit);
    v.GainEdit = Text(w.GainEdit);
    v.AddrEdit = Text(w.AddrEdit);
    v.CheckBoxSN = w.CheckBoxSN->isChecked();
    v.SNOrderChk = w.SNOrderChk->isChecked();
    v.CheckBoxSNFE = w.CheckBoxSNFE->isChecked();
    v.CheckBoxCtrl = w.CheckBoxCtrl->isChecked();
    v.SpinEditNum = w.SpinEditNum->value();
    v.EnAutoProg = w.EnAutoProg->isChecked();
    v.SpEditInTim = w.SpEditInTim->value();
    v.SpEditOfTim = w.SpEditOfTim->value();
    v.ChkBoxKeyLED = w.ChkBoxKeyLED->isChecked();
    v.ChkBoxVfyOnly = w.ChkBoxVfyOnly->isChecked();
    v.ChkBoxNtBlkEr = w.ChkBoxNtBlkEr->isChecked();
    v.SpinEditVddTim = w.SpinEditVddTim->value();
    v.ChkBoxVDD = w.ChkBoxVDD->isChecked();
    v.RadioGrpRST = w.RadioGrpRST->itemIndex();
    v.SpinEditSclkTim = w.SpinEditSclkTim->value();
    // This is -1 when the combo box has no current item.
    v.ComBoxPDISpd = w.ComBoxPDISpd->currentIndex();
    return v;
}

TProgOptions::TProgOptions(TDravikATProg& w) : w_(w) {}

// Call once, after the window's controls exist: a second call would connect the handlers again and
// run them twice per change. The connections end with the window, but they use this object, which
// must therefore last as long.
void TProgOptions::Bind() {
    const std::pair<QCheckBox*, void (TProgOptions::*)()> couplings[] = {
        {w_.EnAutoProg, &TProgOptions::EnAutoProgClick},     {w_.ChkBoxVDD, &TProgOptions::ChkBoxVDDClick},
        {w_.CheckBoxPoll, &TProgOptions::CheckBoxPollClick}, {w_.CheckBoxSN, &TProgOptions::CheckBoxSNClick},
        {w_.ChkBoxSNDP, &TProgOptions::ChkBoxSNDPClick},     {w_.CheckBoxCtrl, &TProgOptions::CheckBoxCtrlClick},
        {w_.ChkBoxPrgEep, &TProgOptions::ChkBoxPrgEepClick},
    };
    // toggled also fires when code changes a tick, not only on a click, but not when setChecked()
    // repeats the present state.
    for (const auto& [box, handler] : couplings)
        QObject::connect(box, &QCheckBox::toggled, &w_, [this, h = handler] { (this->*h)(); });
}

bool TProgOptions::CollectProgOptions() { return CollectProgOptionsInto(w_.Context().ChipSettings); }

bool TProgOptions::CollectProgOptionsInto(TChipSettings& s) {
    return RunNumberCommand(w_.Context(), w_.Dialogs(), [this, &s] {
        // The callback unticks the box through setChecked(), so once Bind() has run,
        // CheckBoxCtrlClick() follows, disabling SpinEditNum and adding its message.
        ApplyProgOptions(s, ReadProgOptions(w_), [this] { w_.CheckBoxCtrl->setChecked(false); });
    });
}

// The dvt:: is needed: inside the class the plain name finds this member, which takes no
// arguments.
void TProgOptions::ParseFuseEdits() { dvt::ParseFuseEdits(w_.Context().ChipSettings, ReadFuseEdits(w_)); }

// Unticking a coupled box also runs its handler. The EEPROM step must stay last, because the loop
// can clear a hidden EnWrtEep: with EnWrtEep hidden and ChkBoxPrgEep shown and ticked, the final
// call ticks EnWrtEep again.
void TProgOptions::UntickHiddenOptions() {
    for (const QGroupBox* options : {w_.GroupBoxChip, w_.GrpBoxPrgCtrl})
        for (QCheckBox* box : options->findChildren<QCheckBox*>())
            if (box->isChecked() && !ShownOnWindow(box)) box->setChecked(false);
    // The UPDI windows hide the EEPROM-write box: their "Prog. EEP" stands
    // for it and ticks it.
    if (!ShownOnWindow(w_.EnWrtEep) && ShownOnWindow(w_.ChkBoxPrgEep)) ChkBoxPrgEepClick();
}

void TProgOptions::EnAutoProgClick() {
    const bool on = w_.EnAutoProg->isChecked();
    w_.SpEditInTim->setEnabled(on);
    w_.SpEditOfTim->setEnabled(on);
    w_.ChkBoxKeyLED->setEnabled(!on);
    // Disabling alone would keep the tick, and ReadProgOptions() would still report it. Switching
    // automatic programming off enables the box again but does not bring the tick back.
    if (on) w_.ChkBoxKeyLED->setChecked(false);
}

void TProgOptions::ChkBoxVDDClick() { w_.SpinEditVddTim->setEnabled(w_.ChkBoxVDD->isChecked()); }

void TProgOptions::CheckBoxPollClick() {
    // Busy polling replaces the fixed waits.
    const bool fixed = !w_.CheckBoxPoll->isChecked();
    w_.SpinEditPollF->setEnabled(fixed);
    w_.SpinEditPollE->setEnabled(fixed);
}

void TProgOptions::CheckBoxSNClick() {
    DvtContext& ctx = w_.Context();
    const bool on = w_.CheckBoxSN->isChecked();
    // The casts give the list one element type, which the loop needs to deduce it from different
    // widget classes.
    for (QWidget* c : {static_cast<QWidget*>(w_.AddrEdit), static_cast<QWidget*>(w_.SNEdit),
                       static_cast<QWidget*>(w_.GainEdit), static_cast<QWidget*>(w_.SNOrderChk),
                       static_cast<QWidget*>(w_.ChkBoxPCSN)})
        c->setEnabled(on);
    w_.CheckBoxSNFE->setEnabled(on && ctx.ChipSettings.EepromSize != 0);
    // Stored at once in the context's settings, without waiting for CollectProgOptions().
    ctx.ChipSettings.SnEnabled = on ? 15 : 0;
    w_.AddInfo(ctx.Msg(on ? "cstSNFuncIsEna" : "cstSNFuncIsDis"));
}

void TProgOptions::ChkBoxSNDPClick() {
    RunNumberCommand(w_.Context(), w_.Dialogs(), [this] {
        // Parsed before the edit is rewritten, so a conversion that throws leaves the typed text
        // in place.
        const std::uint32_t sn = StrToUInt(Text(w_.SNEdit));
        // By printf rules 16 becomes "16" when ticked and "0x00000010" when not.
        const char* format = w_.ChkBoxSNDP->isChecked() ? "%u" : "0x%0.8x";
        w_.SNEdit->setText(QString::fromStdString(FormatText(format, {sn})));
    });
}

void TProgOptions::CheckBoxCtrlClick() {
    const bool on = w_.CheckBoxCtrl->isChecked();
    w_.SpinEditNum->setEnabled(on);
    w_.AddInfo(w_.Context().Msg(on ? "cstProNumConFuncEna" : "cstProNumconFuncDis"));
}

// The coupling runs one way: changing EnWrtEep itself leaves ChkBoxPrgEep as it is.
void TProgOptions::ChkBoxPrgEepClick() { w_.EnWrtEep->setChecked(w_.ChkBoxPrgEep->isChecked()); }

}  // namespace dvt
