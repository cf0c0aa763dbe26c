// The chip button, the chip-choice follow-up, the configuration button's
// dispatch and the key preview in the assembled program.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "CHipSelectForm.h"
#include "FormatText.h"
#include "ProgramFixture.h"
#include "RadioGroup.h"

namespace dvt {
namespace {

using ChipChoice = ProgramFixture;

// Start-up writes the prompt into the same edit that later shows the chip's name. That change of
// text must not set off the choice: no log line, no chip counted as selected, no family routine
// run.
TEST_F(ChipChoice, TheEnglishStartUpPromptIsNoChipChoice) {
    Start(Edition::English);
    EXPECT_EQ(W().MCUNameEdit->text(), Msg("cstTitleTipMsg"));
    EXPECT_NE(W().MCUNameEdit->text(), "请选择目标MCU的型号...");  // the text did change at start-up
    // The message is a format string, so only the part before its first % is searched for. That
    // part would match a log line for whichever chip was named.
    EXPECT_EQ(LogCount(Msg("cstChipSelected").section('%', 0, 0)), 0);
    EXPECT_EQ(Ctx().ChipSelected, 0);
    EXPECT_FALSE(W().BitBtnCFG->isEnabled());
    EXPECT_TRUE(calls.empty());

    // Even a forced press of the configuration button opens nothing before a choice.
    Choice().BitBtnCFGClick();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Goes through the real selection form, where most tests here use Choose() and skip it. It covers
// what one choice must leave behind: record, log, labels, button states and the order of the
// hooks.
TEST_F(ChipChoice, TheChipDialogsOkReconfiguresTheWindow) {
    Start(Edition::English);
    TCHipSelectForm& form = program->ChipSelectForm();
    const auto at = FindChip("ATmega328P");
    ASSERT_TRUE(at);
    // The click on DevButton below does not return until the form closes. The presses are
    // therefore queued first and run inside the form's own event loop.
    QTimer::singleShot(0, &form, [&] {
        form.ListBoxSeries->setCurrentRow(at->Series);
        // The series row comes first because the chip row is an index within that series.
        form.ListBoxChips->setCurrentRow(at->Index);
        form.BitBtnOK->click();
    });
    W().DevButton->click();

    EXPECT_EQ(W().MCUNameEdit->text(), "ATmega328P");
    EXPECT_EQ(S().FamilyCode, famMega32);
    EXPECT_EQ(LogCount("Chip selected: ATmega328P"), 1);
    EXPECT_EQ(Ctx().ChipSelected, 1);
    EXPECT_TRUE(W().BitBtnCFG->isEnabled());
    EXPECT_EQ(W().lbFlashSize->text(), "32KB, page 128 bytes");
    EXPECT_EQ(W().lbEEPSize->text(), "1024Byte");
    // The user-signature boxes are recomputed for every chip.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetupAvrIsp", "ShowUserSignature", "ShowAvrIspFuseEdits"}));
    // The end address is inclusive: 32 KB is 0x8000 bytes, so the last one lies at 0x7FFF.
    EXPECT_EQ(S().FlashEnd, 0x7FFFu);  // memory layout applied
    // The record holds poll times in hundreds of what the spin boxes show: a stored 3 would read
    // 300.
    EXPECT_EQ(W().SpinEditPollF->value(), S().FlashPollTime * 100);
    EXPECT_EQ(W().SpinEditPollE->value(), S().EepromPollTime * 100);
    EXPECT_TRUE(W().PanelUPDI->isHidden());
    EXPECT_TRUE(W().SpdBtnLdPrj->isHidden());
    EXPECT_FALSE(W().ReadUserSignature1->isVisible());
    EXPECT_TRUE(W().EnWrtEep->isEnabled());
}

TEST_F(ChipChoice, CancelInTheChipDialogChangesNothing) {
    Start(Edition::English);
    TCHipSelectForm& form = program->ChipSelectForm();
    // Queued before the click for the same reason as the OK press: the click blocks until the form
    // is closed.
    QTimer::singleShot(0, &form, [&] { form.BitBtnCancel->click(); });
    W().DevButton->click();
    EXPECT_EQ(Ctx().ChipSelected, 0);
    EXPECT_TRUE(calls.empty());
    // The label still has its start-up text, so no size was worked out.
    EXPECT_EQ(W().lbFlashSize->text(), "xxxxKB");
}

// The dialog's OK starts the record afresh from the chip, so the chip chosen
// again runs the whole choice again, set-up and memory layout included.
TEST_F(ChipChoice, ChoosingTheSameChipAgainRunsTheWholeChoiceAgain) {
    Start(Edition::English);
    Choose("ATmega328P");
    const std::vector<std::string> once = calls;
    Choose("ATmega328P");
    EXPECT_EQ(LogCount("Chip selected: ATmega328P"), 2);
    // The calls are never cleared between the two choices, so the second run's calls follow the
    // first's. With three hooks recorded by the first choice, the comparison starts at index 3 and
    // must find the same three in the same order.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + std::ptrdiff_t(once.size()), calls.end()), once);
    EXPECT_EQ(S().FlashEnd, 0x7FFFu);
    EXPECT_EQ(W().lbFlashSize->text(), "32KB, page 128 bytes");
}

TEST_F(ChipChoice, ByteSizedFlashAndNoEeprom) {
    Start(Edition::English);
    Choose("ATtiny4");
    // The top bit marks a size counted in bytes instead of KB: 0x8200 without 0x8000 is 0x200,
    // which gives the 512 in the label.
    ASSERT_EQ(S().FlashSize, 0x8200);
    EXPECT_EQ(W().lbFlashSize->text(), "512 Byte");
    EXPECT_EQ(W().lbEEPSize->text(), "NILL");
    EXPECT_EQ(calls, (std::vector<std::string>{"SetupAvrTpi", "ShowUserSignature", "ShowAvrTpiFuseEdits"}));
    EXPECT_FALSE(W().EnWrtEep->isEnabled());
}

TEST_F(ChipChoice, SerialEepromStopsAfterTheSizeLabels) {
    Start(Edition::English);
    // A chip with 1024 bytes of EEPROM goes first, so that a label left over from it would show up
    // in the check below.
    Choose("ATmega328P");
    calls.clear();
    Choose("24xx02");
    ASSERT_EQ(S().FamilyCode, famI2cEeprom);
    EXPECT_EQ(W().lbFlashSize->text(), "256 Byte");
    EXPECT_EQ(W().lbEEPSize->text(), "NILL") << "not the size of the chip before";
    // No fuse-edit refresher follows, unlike for the other families: the follow-up ends early for
    // this one.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetupI2cTarget", "ShowUserSignature"}));
}

// All rows run in one program, so each choice must also undo the one before. ATxmega16E5, for
// example, has to hide the UPDI panel that AVR128DA64 showed.
TEST_F(ChipChoice, FamiliesGetTheirSetUpsPanelsAndMenuItems) {
    struct Row {
        const char* chip;
        const char* setup;
        const char* fuses;
        bool updiPanel, readUserSig;
    };
    const Row rows[] = {
        {"ATtiny202xx", "SetupUpdiTiny", "ShowUpdiSetting", true, false},
        {"ATmega4809", "SetupUpdiMega", "ShowUpdiSetting", true, false},
        {"AVR128DA64", "SetupUpdiDx", "ShowUpdiDxSetting", true, false},
        {"ATxmega16E5", "SetupXmega", "ShowXmegaFuseEdits", false, false},
        {"ATSAMD21G18A", "SetupSamDL", "HideSamFuseEditors", false, true},
        {"ATSAM4SD32CA-xxx", "SetupSam4S", "HideSamFuseEditors", false, true},
        {"mXT640T", "SetupTouch", "SetTouchDefaultSizes", false, false},
        {"ATmega16", "SetupAvrIsp", "ShowAvrIspFuseEdits", false, false},
    };
    Start(Edition::English);
    for (const Row& r : rows) {
        calls.clear();
        // The box is shown and ticked and the voltage moved off its first entry before each
        // choice. Without this the checks below would pass on a window that resets nothing.
        W().ChkBoxEnVPP->show();
        W().ChkBoxEnVPP->setChecked(true);
        W().RadioGpVolt->setItemIndex(1);
        Choose(r.chip);
        EXPECT_EQ(calls, (std::vector<std::string>{r.setup, "ShowUserSignature", r.fuses})) << r.chip;
        // isHidden() asks about the panel's own state, so the result does not depend on whether
        // its parents are on screen.
        EXPECT_EQ(!W().PanelUPDI->isHidden(), r.updiPanel) << r.chip;
        EXPECT_EQ(W().ReadUserSignature1->isVisible(), r.readUserSig) << r.chip;
        EXPECT_TRUE(W().ChkBoxEnVPP->isHidden()) << r.chip;
        EXPECT_FALSE(W().ChkBoxEnVPP->isChecked()) << r.chip;
        EXPECT_EQ(W().RadioGpVolt->itemIndex(), 0) << r.chip;
    }
}

TEST_F(ChipChoice, AFamilySetUpRunsAfterTheCommonResets) {
    Start(Edition::English);
    // A set-up that changes the clock spin's range must find the common range first.
    Choice().Family().Setup[std::size_t(FamilySetup::UpdiTiny)] = [this] {
        // These two checks run inside the set-up routine, at the moment it is called. They fail if
        // the common resets come after it.
        EXPECT_EQ(W().SpinEditSclkTim->minimum(), 50);
        EXPECT_TRUE(W().ChkBoxPull->isHidden());
        W().SpinEditSclkTim->setRange(10, 255);
        W().ChkBoxUpdiOPulUP->show();
    };
    Choose("ATtiny202xx");
    // The 10 set by the routine survives, so nothing resets the range once the set-up is done.
    EXPECT_EQ(W().SpinEditSclkTim->minimum(), 10);
    Choose("ATmega328P");
    // The next family finds the common range of 50 to 4000 again and not the 10 to 255 left by the
    // UPDI set-up.
    EXPECT_EQ(W().SpinEditSclkTim->minimum(), 50);
    EXPECT_EQ(W().SpinEditSclkTim->maximum(), 4000);
    EXPECT_TRUE(W().ChkBoxUpdiOPulUP->isHidden());
}

// A choice unticks the option boxes that the chosen chip's window hides, as
// a click would (the couplings run); a box the window shows, also on a page
// not turned to, keeps its state. The UPDI windows hide the EEPROM-write box
// that their "Prog. EEP" ticks: it follows that box.
TEST_F(ChipChoice, AChoiceUnticksTheBoxesItsWindowHidesAndKeepsTheOthers) {
    // Hooks are not recorded here: the real family set-ups must run, since they decide which boxes
    // the window shows.
    Start(Edition::English, false);
    Choose("ATmega328P");
    W().CheckBoxPoll->setChecked(true);
    W().CheckBoxSN->setChecked(true);
    Choose("ATtiny2313");
    // Makes sure the serial-number box is out of sight only because another page is turned to.
    // Such a box counts as shown and must keep its tick.
    ASSERT_NE(W().PageControlPrg->currentWidget(), W().TabSheetSN);
    EXPECT_TRUE(W().CheckBoxPoll->isChecked());
    // Ticking the poll box disables the poll-time spin box. This coupling is what the next step
    // uses to tell a proper untick from a silent one.
    EXPECT_FALSE(W().SpinEditPollF->isEnabled());
    EXPECT_TRUE(W().CheckBoxSN->isChecked());

    Choose("ATxmega128A1");  // no programming-time page
    EXPECT_FALSE(W().CheckBoxPoll->isChecked());
    // The spin box is enabled again, so the untick ran its coupling and did not just clear the
    // mark.
    EXPECT_TRUE(W().SpinEditPollF->isEnabled());
    EXPECT_TRUE(W().CheckBoxSN->isChecked());

    Choose("mXT640T");  // no serial-number page
    EXPECT_FALSE(W().CheckBoxSN->isChecked());
    EXPECT_FALSE(W().SNEdit->isEnabled());
    EXPECT_EQ(S().SnEnabled, 0);
    // Exactly one line: the untick runs the box's handler once, and the choices before it, which
    // kept the tick, logged nothing of the kind.
    EXPECT_EQ(LogCount(Msg("cstSNFuncIsDis")), 1);

    Choose("ATtiny1614x");
    W().ChkBoxPrgEep->setChecked(true);
    W().ChkBoxUpdiOPulUP->setChecked(true);
    // Another UPDI chip, whose window shows the same boxes, so their ticks must carry over.
    // EnWrtEep is hidden in both, yet stays ticked because it follows ChkBoxPrgEep.
    Choose("AVR128DA48");
    EXPECT_TRUE(W().ChkBoxPrgEep->isChecked());
    EXPECT_TRUE(W().EnWrtEep->isChecked());
    EXPECT_TRUE(W().ChkBoxUpdiOPulUP->isChecked());
    Choose("ATmega328P");
    for (QCheckBox* b : {W().ChkBoxPrgEep, W().EnWrtEep, W().ChkBoxUpdiOPulUP})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    // Collects the options into the record, to show that the cleared boxes also reach the settings
    // and not only the screen.
    ASSERT_TRUE(program->Options().CollectProgOptions());
    EXPECT_EQ(S().ControlFlags, 0xC1);
    EXPECT_EQ(S().WriteEeprom, 0);
}

TEST_F(ChipChoice, ALoadedFileIsShownAgainForTheNewChip) {
    Start(Edition::English);
    // The flag and the image are set by hand in place of loading a file. A single byte other than
    // 0xFF is enough for the EEPROM image to count as holding data.
    Ctx().TargetFileLoaded = 1;
    Ctx().EepromImage.fill(0xFF);
    Ctx().EepromImage[3] = 0x12;
    // Leaves the first view page, so that the return to index 0 checked below is a real change.
    W().ViewPageCtrl->setCurrentIndex(1);
    Choose("ATmega328P");
    // The flash view gets an inclusive range taken from the new chip: 32 KB gives 0..32767. The
    // fuse edits are refreshed last, after the file views.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetupAvrIsp", "ShowUserSignature", "ShowFileSummary",
                                               "ShowFlashData 0..32767", "ShowEepData", "ShowEepSummary",
                                               "ShowAvrIspFuseEdits"}));
    EXPECT_EQ(W().ViewPageCtrl->currentIndex(), 0);
    EXPECT_TRUE(W().EnWrtEep->isChecked());  // the EEPROM image holds data

    calls.clear();
    Choose("ATSAMD21G18A");
    // 256 KB gives 0..262143. The two EEPROM views are not refreshed for this chip, although the
    // image still holds the byte set above.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetupSamDL", "ShowUserSignature", "ShowFileSummary",
                                               "ShowFlashData 0..262143", "HideSamFuseEditors"}));
}

// ---- configuration button ----

TEST_F(ChipChoice, ConfigurationButtonOpensTheFamilysDialog) {
    Start(Edition::English);
    Choose("ATmega328P");
    // Overwrites the code that the choice stored, because the family alone does not settle which
    // dialog opens.
    S().MegaDialogCode = 9;
    calls.clear();
    W().BitBtnCFG->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"TCfg09Atmg16xForm", "ShowAvrIspFuseEdits"}));

    struct Row {
        const char* chip;
        const char* name;  // MCUNameEdit's text at the press
        const char* dialog;
    };
    // The last row is the first chip again with its name in lower case. It gets the other dialog,
    // which shows that the displayed text takes part in the selection and that its case matters.
    const Row rows[] = {
        {"ATSAML22J18A", "ATSAML22J18A", "TSAML2xCfgForm"},
        {"ATSAMD21G18A", "ATSAMD21G18A", "TSAMDxCfgForm"},
        {"ATSAML22J18A", "atsaml22j18a", "TSAMDxCfgForm"},
    };
    for (const Row& r : rows) {
        Choose(r.chip);
        // Must follow Choose(), which writes the chip's own name into this edit.
        W().MCUNameEdit->setText(r.name);
        calls.clear();
        W().BitBtnCFG->click();
        EXPECT_EQ(calls, (std::vector<std::string>{r.dialog, "ShowUserSignature"})) << r.name;
    }
}

TEST_F(ChipChoice, TouchControllersAndSerialEepromsOpenNoDialog) {
    Start(Edition::English);
    for (const char* chip : {"mXT640T", "24xx02"}) {
        Choose(chip);
        calls.clear();
        // Calls the handler directly, so the result does not hang on whether the button is enabled
        // for these chips.
        Choice().BitBtnCFGClick();
        // Starts at 1 because RecordHooks() leaves entry 0 without a hook.
        for (std::size_t d = 1; d < kConfigDialogCount; ++d)
            EXPECT_EQ(Count(std::string(ConfigDialogClassName(ConfigDialog(d)))), 0) << chip;
        EXPECT_FALSE(calls.empty()) << chip;  // the refresh still ran
    }
}

TEST_F(ChipChoice, TheDialogStartsFromTheFuseEditsAndTheVisibleOnesAreLogged) {
    Start(Edition::English);
    Choose("ATmega328P");
    std::uint8_t seen = 0;
    // Replaces just the hook that the button will look up for this chip. It copies the fuse byte
    // at the moment the dialog would open.
    Choice().ConfigDialogs()[std::size_t(ConfigDialogFor(S().FamilyCode, S().MegaDialogCode, "ATmega328P"))] =
        [&] { seen = S().FuseHigh; };
    // The family refresh is a stand-in here: show the boxes it would show.
    for (QWidget* box : {W().EditFuseLo, W().EditFuseHi, W().EditLockB}) box->show();
    // Typed into the edit only, not into the record. The dialog sees 0x12 only if the button reads
    // the edits back into the record first.
    W().EditFuseHi->setText("0x12");
    W().EditExtFuse->show();
    W().EditExtFuse->setText("0xFD");
    W().BitBtnCFG->click();
    EXPECT_EQ(seen, 0x12);
    const QStringList log = W().InfoLines();
    ASSERT_GE(log.size(), 4);
    // The press adds its lines at the end of the log in the order low, high, extended, lock. The
    // assertion above keeps the start index from going negative.
    const QStringList tail = log.mid(log.size() - 4);
    const QString lock = Msg("cstLockBitsIs") + W().EditLockB->text();
    // Compares only the end of the line, so whatever the log puts before the message does not
    // matter.
    EXPECT_TRUE(tail[0].endsWith("Fuse Lo is " + W().EditFuseLo->text())) << tail[0].toStdString();
    EXPECT_TRUE(tail[1].endsWith("Fuse Hi is 0x12"));
    EXPECT_TRUE(tail[2].endsWith("Ext. Fuse is 0xFD"));
    EXPECT_TRUE(tail[3].endsWith(lock)) << tail[3].toStdString();
    EXPECT_EQ(LogCount("Ext. Lock Bit is "), 0);  // hidden
}

TEST_F(ChipChoice, ANonNumberInAFuseEditStopsTheButtonWithAnErrorBox) {
    Start(Edition::English);
    Choose("ATmega328P");
    W().EditFuseLo->setText("0xZZ");
    calls.clear();
    W().BitBtnCFG->click();
    // Neither the dialog nor the refresh after it ran: the bad text is caught before the button
    // does anything else.
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, MsgKind::Error);
    EXPECT_NE(dialogs.shown[0].text.find("'0xZZ'"), std::string::npos);
}

TEST_F(ChipChoice, WithoutADialogModuleTheButtonOnlyRefreshes) {
    Start(Edition::English, /*record=*/false);
    Choose("ATmega328P");
    // Empties every slot, as if no dialog had been registered. The button has to test a slot
    // before calling it, since calling an empty std::function throws.
    for (auto& show : Choice().ConfigDialogs()) show = nullptr;
    W().BitBtnCFG->click();  // no dialog is registered: nothing opens, nothing waits
    EXPECT_TRUE(dialogs.shown.empty());
    // The fuse line shows that the press went on to its logging instead of returning at the empty
    // slot.
    EXPECT_GE(LogCount("Fuse Lo is "), 1);
}

// ---- key preview ----

class KeyPreview : public ProgramFixture {
protected:
    // Count the runs that a key press would start. The hooks that raise them replace the real
    // commands, so nothing is programmed.
    int autoRuns = 0, programs = 0;
    void SetUp() override {
        // The base set-up comes first: it chooses the writable directory before the program is
        // built.
        ProgramFixture::SetUp();
        Start(Edition::English);
        Choice().AutoSpdBtnXClick = [this] { ++autoRuns; };
        Choice().SpdBtnProgClick = [this] { ++programs; };
        W().activateWindow();
        // Qt reports a focus widget only in an active window, so the tests wait for activation
        // before they set the focus and send keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    }
};

// On a box or a button the key starts the run and nothing else: the box
// keeps its tick and the button's own command does not run.
TEST_F(KeyPreview, SpaceOrEnterStartsTheAutomaticRunOnceAndIsUsedUp) {
    Choose("ATmega328P");
    // The spies catch a button's own click even if its command does nothing visible, which the
    // counters alone would miss.
    QSignalSpy progButton(W().SpdBtnProg, &QToolButton::clicked);
    QSignalSpy verifyButton(W().SpdBtnVerify, &QToolButton::clicked);
    const bool eep = W().EnWrtEep->isChecked();
    const bool poll = W().CheckBoxPoll->isChecked();
    QWidget* targets[] = {W().EnWrtEep, W().SpdBtnProg, W().SpdBtnVerify, W().PanelBtns, W().InfoMemo,
                          W().MCUNameEdit, W().CheckBoxPoll};
    int want = 0;
    for (QWidget* target : targets) {
        SCOPED_TRACE(target->objectName().toStdString());
        // A widget on a page not turned to cannot take the focus, so the programming-time page is
        // brought up first.
        if (!target->isVisibleTo(&W())) W().PageControlPrg->setCurrentWidget(W().TabSheetTim);
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target);
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, k);
            // Raised once per key, so a key that starts two runs fails just as one that starts
            // none: seven targets with three keys end at 21.
            EXPECT_EQ(autoRuns, ++want);
        }
    }
    EXPECT_EQ(programs, 0);
    EXPECT_EQ(progButton.count(), 0);
    EXPECT_EQ(verifyButton.count(), 0);
    EXPECT_EQ(W().EnWrtEep->isChecked(), eep);
    EXPECT_EQ(W().CheckBoxPoll->isChecked(), poll);
}

// In a text field Space and Enter do their usual job and start nothing.
TEST_F(KeyPreview, TextFieldsKeepSpaceAndEnter) {
    Choose("ATmega328P");
    W().EditFuseLo->show();  // as the family refresh, a stand-in here, would
    // Emptied so that the final text can be compared whole: the Space leaves one blank, and the
    // two Enter keys add nothing.
    W().EditFuseLo->clear();
    W().PageControlPrg->setCurrentWidget(W().TabSheetTim);
    QWidget* fields[] = {W().EditFuseLo, W().SpinEditPollF, W().ComboBoxCOM};
    for (QWidget* field : fields) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        // The check and the keys use the widget that really holds the focus, which need not be the
        // field that was asked to take it.
        ASSERT_TRUE(TakesTypedKeys(QApplication::focusWidget()));
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(QApplication::focusWidget(), k);
    }
    EXPECT_EQ(autoRuns, 0);
    EXPECT_EQ(programs, 0);
    EXPECT_EQ(W().EditFuseLo->text(), " ");
    // A read-only edit types nothing: there the key still starts the run.
    EXPECT_FALSE(TakesTypedKeys(W().MCUNameEdit));
    EXPECT_FALSE(TakesTypedKeys(W().InfoMemo));
}

// The same key has a different effect for this family: it starts programming directly, and the
// automatic run is not started as well.
TEST_F(KeyPreview, TouchControllersProgramInstead) {
    Choose("mXT640T");
    // The touch layout hides the fuse edits.
    W().MCUNameEdit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), W().MCUNameEdit);
    QTest::keyClick(W().MCUNameEdit, Qt::Key_Space);
    EXPECT_EQ(programs, 1);
    EXPECT_EQ(autoRuns, 0);
}

TEST_F(KeyPreview, NothingRunsUnderAModalDialog) {
    QDialog modal(&W());
    auto* edit = new QLineEdit(&modal);
    // Queued before exec(), which blocks until accept() is called from inside the dialog's own
    // loop.
    QTimer::singleShot(0, &modal, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Space);
        modal.accept();
    });
    modal.exec();
    EXPECT_EQ(autoRuns + programs, 0);
}

// Uses the plain fixture, whose automatic run is not replaced by a counter. The spy shows that the
// key works through the button itself and that one press gives one click.
TEST_F(ChipChoice, TheKeyPreviewPressesTheAutomaticButton) {
    Start(Edition::English);
    W().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    QSignalSpy pressed(W().AutoSpdBtnX, &QToolButton::clicked);
    W().PanelBtns->setFocus();
    QTest::keyClick(W().PanelBtns, Qt::Key_Space);
    EXPECT_EQ(pressed.count(), 1);
}

}  // namespace
}  // namespace dvt
