// The programming-control dialog: it opens with the mask in force, OK gives
// the unticked steps, Cancel keeps the mask; its captions follow the edition.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "ProgConfig.h"
#include "ProgramFixture.h"

namespace dvt {
namespace {

// Opens the programming-control dialog from its menu item and checks the skip mask it leaves in
// the settings. A set bit skips a step, so it matches an unticked box: 0x08 for verify, 0x10 for
// the user signature, 0x20 for the configuration data and 0x40 for the EEPROM. A test starts an
// edition, chooses a chip where it needs one, and passes OpenAndDo() the actions to run while the
// dialog is up. Bit 7 belongs to a box of the main window.
class ProgConfig : public ProgramFixture {
protected:
    TProgCfgForm& Form() { return program->ProgCfgForm(); }
    // Opens the dialog from its menu item and runs what the operator does in it.
    void OpenAndDo(std::function<void(TProgCfgForm&)> operate) {
        // Queued before the trigger, which returns only after the dialog closes; the timer fires
        // in the dialog's event loop. The actions must end with a click on OK or Cancel, or the
        // test hangs.
        QTimer::singleShot(0, &Form(), [this, operate] { operate(Form()); });
        W().ProgramConfig1->trigger();
        EXPECT_FALSE(Form().isVisible());
    }
};

TEST_F(ProgConfig, OkWithoutAChangeKeepsTheMaskItShowed) {
    Start(Edition::English);
    Choose("ATmega328P");
    // 0x28 is 0x08 + 0x20, so just the verify and configuration boxes must open unticked.
    S().ProgStepSkipMask = 0x28;
    OpenAndDo([](TProgCfgForm& f) {
        EXPECT_TRUE(f.CheckBoxBlk->isChecked());
        EXPECT_TRUE(f.CheckBoxErs->isChecked());
        EXPECT_TRUE(f.CheckBoxPrg->isChecked());
        EXPECT_FALSE(f.CheckBoxVfy->isChecked());
        EXPECT_FALSE(f.CheckBoxCfg->isChecked());
        EXPECT_TRUE(f.ChkBoxEEP->isChecked());
        f.BitBtnOK->click();
    });
    EXPECT_EQ(S().ProgStepSkipMask, 0x28);
}

TEST_F(ProgConfig, OnlyVerifyUntickedSendsMask08Or88) {
    Start(Edition::English);
    Choose("ATmega328P");
    OpenAndDo([](TProgCfgForm& f) {
        f.CheckBoxVfy->setChecked(false);
        f.BitBtnOK->click();
    });
    EXPECT_EQ(S().ProgStepSkipMask, 0x08);
    // A collection keeps the dialog's bits and adds only bit 7 from ChkBoxNtBlkEr: 0x08 becomes
    // 0x88 once that box is ticked.
    ASSERT_TRUE(program->Options().CollectProgOptions());
    EXPECT_EQ(S().ProgStepSkipMask, 0x08);
    W().ChkBoxNtBlkEr->setChecked(true);
    ASSERT_TRUE(program->Options().CollectProgOptions());
    EXPECT_EQ(S().ProgStepSkipMask, 0x88);

    // OK clears bit 7 until the next collection puts it back.
    OpenAndDo([](TProgCfgForm& f) { f.BitBtnOK->click(); });
    EXPECT_EQ(S().ProgStepSkipMask, 0x08);
}

TEST_F(ProgConfig, CancelKeepsTheMask) {
    Start(Edition::English);
    Choose("ATmega328P");
    // Bit 7 is set on purpose: OK would clear it, so the unchanged 0x81 shows that Cancel does not
    // write the mask at all.
    S().ProgStepSkipMask = 0x81;
    OpenAndDo([](TProgCfgForm& f) {
        f.CheckBoxPrg->setChecked(false);
        f.BitBtnNO->click();
    });
    EXPECT_EQ(S().ProgStepSkipMask, 0x81);
}

TEST_F(ProgConfig, NoEepromMeansTheEepromStepIsSkipped) {
    Start(Edition::English);
    Choose("ATtiny4");
    OpenAndDo([](TProgCfgForm& f) {
        EXPECT_FALSE(f.ChkBoxEEP->isChecked());
        EXPECT_TRUE(f.CheckBoxUsr->isHidden());  // classic chips have no user signature step
        f.BitBtnOK->click();
    });
    // The operator changed nothing; 0x40 comes from the box that opened unticked.
    EXPECT_EQ(S().ProgStepSkipMask, 0x40);
}

TEST_F(ProgConfig, UserSignatureStepShowsFromTheUpdiFamiliesOn) {
    Start(Edition::English);
    Choose("ATtiny202xx");
    OpenAndDo([](TProgCfgForm& f) {
        EXPECT_FALSE(f.CheckBoxUsr->isHidden());
        f.CheckBoxUsr->setChecked(false);
        f.BitBtnOK->click();
    });
    EXPECT_EQ(S().ProgStepSkipMask, 0x10);
}

TEST_F(ProgConfig, CaptionsFollowTheEdition) {
    Start(Edition::Chinese);
    EXPECT_EQ(Form().windowTitle(), "Programming Control Setup");
    OpenAndDo([](TProgCfgForm& f) {
        EXPECT_EQ(f.Label1->text(), "设置编程的步骤： ");
        EXPECT_EQ(f.CheckBoxCfg->text(), "允许写Config数据（Fuse & Lock)");
        f.BitBtnNO->click();
    });
    // Switched without a new start: the second opening must show English, so the captions have to
    // be set at each opening and not just once.
    Ctx().LanguageChinese = 0;
    OpenAndDo([](TProgCfgForm& f) {
        EXPECT_EQ(f.Label1->text(), "Setup Progrmming Step:   ");
        EXPECT_EQ(f.CheckBoxUsr->text(), "Enable Write User Siganture");
        EXPECT_EQ(f.CheckBoxCfg->text(), "Enable Write FUSE/Lock");
        f.BitBtnNO->click();
    });
}

TEST_F(ProgConfig, TheChineseStartUpIsNoChipChoiceEither) {
    Start(Edition::Chinese);
    EXPECT_EQ(Ctx().ChipSelected, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(W().BitBtnCFG->isEnabled());
}

}  // namespace
}  // namespace dvt
