#include "ChipChoice.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QCheckBox>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "DravikT3xMain.h"
#include "FormatText.h"
#include "NumberText.h"
#include "PageControl.h"
#include "ProgOptions.h"
#include "RadioGroup.h"
#include "RunGuard.h"

namespace dvt {

TChipChoice::TChipChoice(TDravikATProg& w, TProgOptions& options, IChipHost* host)
    : w_(w), options_(options), host_(host) {}

void TChipChoice::Bind() {
    QObject::connect(w_.DevButton, &QToolButton::clicked, &w_, [this] { DevButtonClick(); });
    QObject::connect(w_.MCUNameEdit, &QLineEdit::textChanged, &w_, [this] { MCUNameEditChange(); });
    QObject::connect(w_.BitBtnCFG, &QPushButton::clicked, &w_, [this] { BitBtnCFGClick(); });
    QObject::connect(w_.ProgramConfig1, &QAction::triggered, &w_, [this] { ProgramConfig1Click(); });
    w_.FormKeyPress = [this](QKeyEvent& key) { return FormKeyPress(key); };
}

void TChipChoice::RunSetup(FamilySetup s) {
    if (const auto& f = family_.Setup[std::size_t(s)]) f();
}

void TChipChoice::RefreshFuseEdits(FuseEditRefresh r) {
    if (r == FuseEditRefresh::UserSignature) {
        if (views_.ShowUserSignature) views_.ShowUserSignature();
        return;
    }
    if (const auto& f = family_.FuseEdits[std::size_t(r)]) f();
}

void TChipChoice::DevButtonClick() {
    if (RefusedWhileRunning(w_.Context(), w_, HeldAction::ChipChoice)) return;
    std::string name;
    if (!ShowChipSelect || !ShowChipSelect(name)) return;
    // The follow-up runs here, before the labels.
    ShowChosenChip(name);
    ShowSizeLabels();
    const std::uint8_t family = w_.Context().ChipSettings.FamilyCode;
    if (family >= 0xFD) return;
    RefreshFuseEdits(FuseEditRefreshAfterChoice(family));
}

void TChipChoice::ShowChosenChip(const std::string& name) {
    const QString text = QString::fromStdString(name);
    if (w_.MCUNameEdit->text() == text)
        MCUNameEditChange();
    else
        w_.MCUNameEdit->setText(text);  // runs the follow-up
}

void TChipChoice::ShowSizeLabels() {
    DvtContext& ctx = w_.Context();
    const TChipSettings& s = ctx.ChipSettings;
    w_.lbFlashSize->setText(QString::fromStdString(FlashSizeCaption(s, ctx.Msg("cstPageSta"))));
    // Every chip writes its EEPROM label, a serial EEPROM too ("NILL"), so
    // no chip shows the size of the one chosen before it.
    w_.lbEEPSize->setText(QString::fromStdString(EepromSizeCaption(s)));
}

void TChipChoice::MCUNameEditChange() {
    DvtContext& ctx = w_.Context();
    TChipSettings& s = ctx.ChipSettings;
    const bool fileLoaded = ctx.TargetFileLoaded != 0;

    w_.SpeedButtonRD->hide();
    if (family_.ShowNonTouchControls) family_.ShowNonTouchControls(s.FamilyCode);

    w_.AddInfo(FormatText(ctx.Msg("cstChipSelected"), {w_.MCUNameEdit->text().toStdString()}));

    ctx.ChipSelected = 1;
    w_.BitBtnCFG->setEnabled(true);
    w_.RadioGpVolt->setEnabled(true);
    w_.LabelDevAddr->hide();
    w_.EditDevAdr->hide();
    w_.RadioGpVolt->setItemIndex(0);
    w_.SAMLockPanel->hide();
    w_.ReadUserSignature1->setVisible(s.FamilyCode >= 0xA0 && s.FamilyCode <= 0xF9);

    ApplyChipMemoryLayout(ctx, host_);

    w_.ChkBoxEnVPP->setChecked(false);
    w_.ChkBoxEnVPP->hide();
    w_.PanelXTouch->hide();
    w_.ChkBoxPull->hide();
    w_.ChkBoxPull->setChecked(false);
    w_.ChkBoxUpdiOPulUP->hide();
    w_.SpinEditSclkTim->setRange(50, 4000);
    w_.SpinEditSclkTim->setSingleStep(50);
    // The family's set-up and fuse-edit refresh show the fuse boxes it uses;
    // none stays from the chip before, and neither does its text: the option
    // collection takes hidden edits too, so a value typed or set by another
    // chip's dialog would reach this chip's fuses.
    for (QWidget* box : std::initializer_list<QWidget*>{w_.LabelLock, w_.EditLockB, w_.LabelFuseLo, w_.EditFuseLo,
                                                        w_.LabelFuseHI, w_.EditFuseHi, w_.LabelExtFuse,
                                                        w_.EditExtFuse, w_.LabelExtLock, w_.EditExtLock,
                                                        w_.LabelFS5, w_.EditFS5}) {
        box->hide();
        if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->clear();
    }

    RunSetup(FamilySetupFor(s.FamilyCode));
    w_.PanelUPDI->setVisible(IsUpdiFamily(s.FamilyCode));
    // With the window laid out for this chip, what it hides goes unticked
    // before the views tick what the loaded data asks for.
    options_.UntickHiddenOptions();
    // A choice that unloaded the file (a touch controller chosen, or left
    // with its configuration loaded): the window stops showing the file the
    // commands now refuse.
    if (fileLoaded && !ctx.TargetFileLoaded) w_.ShowNoTargetFile();
    // The user-signature boxes follow the chip chosen now, never an earlier one.
    if (views_.ShowUserSignature) views_.ShowUserSignature();

    w_.SpinEditPollF->setValue(int(s.FlashPollTime) * 100);
    w_.SpinEditPollE->setValue(int(s.EepromPollTime) * 100);

    if (ctx.TargetFileLoaded) {
        if (views_.ShowFileSummary) views_.ShowFileSummary();
        if (views_.ShowFlashData) views_.ShowFlashData(s.FlashBase, s.FlashEnd);
        if (s.FamilyCode < 0xFD && s.EepromSize != 0) {
            if (views_.ShowEepData) views_.ShowEepData();
            if (views_.ShowEepSummary) views_.ShowEepSummary();
        }
        w_.ViewPageCtrl->setCurrentIndex(0);
        if (s.FamilyCode < 0xA0 && s.EepromSize != 0) UpdateEepWriteCheck(ctx, host_);
    }

    // Whatever page a set-up turned to, the operator sees a visible one.
    KeepVisiblePageCurrent(w_.PageControlPrg);
    KeepVisiblePageCurrent(w_.ViewPageCtrl);
    w_.SpdBtnLdPrj->hide();
}

void TChipChoice::BitBtnCFGClick() {
    // The dialog starts by taking the fuse edits into the record.
    if (RefusedWhileRunning(w_.Context(), w_, HeldAction::Configuration)) return;
    RunNumberCommand(w_.Context(), w_.Dialogs(), [this] {
        DvtContext& ctx = w_.Context();
        const TChipSettings& s = ctx.ChipSettings;
        if (!ctx.ChipSelected) return;
        const bool fuseEdits = UsesFuseEdits(s.FamilyCode);
        // The dialog starts from what the operator typed into the edits.
        if (fuseEdits) options_.ParseFuseEdits();

        const QByteArray name = w_.MCUNameEdit->text().toLatin1();
        const ConfigDialog d = ConfigDialogFor(s.FamilyCode, s.MegaDialogCode,
                                               std::string_view(name.constData(), std::size_t(name.size())));
        if (d != ConfigDialog::None)
            if (const auto& show = configDialogs_[std::size_t(d)]) show();

        RefreshFuseEdits(FuseEditRefreshAfterConfig(s.FamilyCode));

        if (!fuseEdits) return;
        const std::pair<QLineEdit*, std::string> lines[] = {
            {w_.EditFuseLo, "Fuse Lo is "},
            {w_.EditFuseHi, "Fuse Hi is "},
            {w_.EditExtFuse, "Ext. Fuse is "},
            {w_.EditLockB, ctx.Msg("cstLockBitsIs")},
            {w_.EditExtLock, "Ext. Lock Bit is "},
        };
        for (const auto& [edit, prefix] : lines)
            if (!edit->isHidden()) w_.AddInfo(prefix + edit->text().toStdString());
    });
}

void TChipChoice::ProgramConfig1Click() {
    if (RefusedWhileRunning(w_.Context(), w_, HeldAction::ProgSteps)) return;
    if (ShowProgConfig) ShowProgConfig();
}

bool TChipChoice::FormKeyPress(QKeyEvent& key) {
    if (key.key() != Qt::Key_Space && key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    // Typing a blank or confirming an entry is no start command.
    if (TakesTypedKeys(QApplication::focusWidget())) return false;
    const auto& command = w_.Context().ChipSettings.FamilyCode == famTouch ? SpdBtnProgClick : AutoSpdBtnXClick;
    if (command) command();
    // The key started the run; the focused box or button must not act on it too.
    return true;
}

bool TakesTypedKeys(const QWidget* w) {
    for (int up = 0; w && up < 2; ++up, w = w->parentWidget()) {
        if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
        if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return !s->isReadOnly();
        if (auto* c = qobject_cast<const QComboBox*>(w)) return c->isEditable();
        if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return !t->isReadOnly();
        if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
    }
    return false;
}

}  // namespace dvt
