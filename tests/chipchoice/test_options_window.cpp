// The option collection read from the window's controls, the couplings
// between the option controls, and the error box of a bad number text.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <functional>

#include "ProgramFixture.h"
#include "RadioGroup.h"

namespace dvt {
namespace {

// Changes the option controls of the assembled window and checks what reaches the chip settings,
// starting from an English start-up with an ATmega328P chosen. A test changes controls through
// W(), Collect() copies them into the settings, and S() shows the result. The start-up test fixes
// the baseline values, and the table-driven tests compare small changes with that baseline, so a
// new default shifts many expected values at once. The later tests check couplings, which act as
// soon as a box changes, without a collection.
class OptionsWindow : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        Start(Edition::English);
        // The ISP set-up's clock, as the classic AVR family handler leaves it.
        Choice().Family().Setup[std::size_t(FamilySetup::AvrIsp)] = [this] { W().SpinEditSclkTim->setValue(200); };
        // Chosen last, so that the family set-up finds the clock hook in place. The clock code of
        // 48 expected at start-up belongs to the 200 which that hook puts in the spin.
        Choose("ATmega328P");
    }
    // False means that a text could not be read as a number, so tests check the result before they
    // rely on the fields in S().
    bool Collect() { return program->Options().CollectProgOptions(); }
};

TEST_F(OptionsWindow, StartUpAndATmega328PWithTheFormsDefaults) {
    ASSERT_TRUE(Collect());
    EXPECT_EQ(S().OptionFlags, 0x00);
    // 0xC1 is made of 0x80 while ChkBoxVDD is ticked, 0x40 until ChkBoxUpdiOPulUP is ticked, and 1
    // for the chosen item of RadioGrpRST. The table shows the parts one by one: 0x41, 0x81 and
    // 0xC2.
    EXPECT_EQ(S().ControlFlags, 0xC1);
    EXPECT_EQ(S().ProgStepSkipMask, 0x00);
    EXPECT_EQ(S().AutoProgMode, 15);
    // Both detection times are stored in units of 30: in the table 900 becomes 30 and 600 becomes
    // 20, so 16 fits a spin at 480.
    EXPECT_EQ(S().InsertTime, 16);
    EXPECT_EQ(S().RemoveTime, 16);
    EXPECT_EQ(S().VddTime, 10);
    EXPECT_EQ(S().ClockCode, 48);
    // -1 means no limit while the box is unticked. A ticked box with zero in its spin gives 0
    // instead.
    EXPECT_EQ(S().CountLimit, -1);
    EXPECT_EQ(S().CountLimitOn, 0);
    EXPECT_EQ(S().SnEnabled, 0);
    EXPECT_EQ(S().SnLength, 4);
    EXPECT_EQ(S().SnStep, 1);
    EXPECT_EQ(S().SnStart, 0u);
    EXPECT_EQ(S().SnAddress, -1);
    EXPECT_EQ(S().FlashPollTime, W().SpinEditPollF->value() / 100);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The change runs on the window before the collection and the check on the settings after it.
// std::function gives the generic lambdas of all rows one storable type.
struct ControlRow {
    const char* name;
    std::function<void(TDravikATProg&)> change;
    std::function<void(const TChipSettings&)> check;
};

// Flag bytes are compared whole, so a row also fails if its control disturbs another bit.
// ChkBoxKeyLED, for example, must give exactly 0xC1 + 0x20 = 0xE1, and it needs automatic
// detection off first, because that mode keeps the key LED box unticked.
const ControlRow kControls[] = {
    {"ChkBoxEnVPP", [](auto& w) { w.ChkBoxEnVPP->setChecked(true); },
     [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x04); }},
    {"RadioGpVolt", [](auto& w) { w.RadioGpVolt->setItemIndex(1); }, [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x08); }},
    {"SNOrderChk", [](auto& w) { w.SNOrderChk->setChecked(true); }, [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x10); }},
    {"CheckBoxSNFE", [](auto& w) { w.CheckBoxSNFE->setChecked(true); },
     [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x20); }},
    {"EnWrtEep", [](auto& w) { w.EnWrtEep->setChecked(true); },
     [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x40); EXPECT_EQ(s.WriteEeprom, 1); }},
    {"ChkBoxVfyOnly", [](auto& w) { w.ChkBoxVfyOnly->setChecked(true); },
     [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x80); }},
    {"RadioGrpRST", [](auto& w) { w.RadioGrpRST->setItemIndex(2); }, [](auto& s) { EXPECT_EQ(s.ControlFlags, 0xC2); }},
    {"ChkBoxKeyLED", [](auto& w) { w.EnAutoProg->setChecked(false); w.ChkBoxKeyLED->setChecked(true); },
     [](auto& s) { EXPECT_EQ(s.ControlFlags, 0xE1); EXPECT_EQ(s.AutoProgMode, 0); }},
    {"ChkBoxVDD", [](auto& w) { w.ChkBoxVDD->setChecked(false); }, [](auto& s) { EXPECT_EQ(s.ControlFlags, 0x41); }},
    {"ChkBoxUpdiOPulUP", [](auto& w) { w.ChkBoxUpdiOPulUP->setChecked(true); },
     [](auto& s) { EXPECT_EQ(s.ControlFlags, 0x81); }},
    {"ChkBoxNtBlkEr", [](auto& w) { w.ChkBoxNtBlkEr->setChecked(true); },
     [](auto& s) { EXPECT_EQ(s.ProgStepSkipMask, 0x80); }},
    {"SpinEditNum", [](auto& w) { w.CheckBoxCtrl->setChecked(true); w.SpinEditNum->setValue(1000); },
     [](auto& s) { EXPECT_EQ(s.CountLimit, 1000); EXPECT_EQ(s.CountLimitOn, 15); }},
    {"SpEditInTim", [](auto& w) { w.SpEditInTim->setValue(900); }, [](auto& s) { EXPECT_EQ(s.InsertTime, 30); }},
    {"SpEditOfTim", [](auto& w) { w.SpEditOfTim->setValue(600); }, [](auto& s) { EXPECT_EQ(s.RemoveTime, 20); }},
    {"SpinEditVddTim", [](auto& w) { w.SpinEditVddTim->setValue(250); }, [](auto& s) { EXPECT_EQ(s.VddTime, 25); }},
    {"SpinEditPollF", [](auto& w) { w.SpinEditPollF->setValue(9900); },
     [](auto& s) { EXPECT_EQ(s.FlashPollTime, 99); }},
    {"SpinEditPollE", [](auto& w) { w.SpinEditPollE->setValue(12300); },
     [](auto& s) { EXPECT_EQ(s.EepromPollTime, 123); }},
    {"CheckBoxPoll", [](auto& w) { w.CheckBoxPoll->setChecked(true); },
     [](auto& s) { EXPECT_TRUE(s.ChipFlags & 0x10); }},
    {"SpinEditSclkTim", [](auto& w) { w.SpinEditSclkTim->setValue(300); }, [](auto& s) { EXPECT_EQ(s.ClockCode, 31); }},
    {"GainEdit", [](auto& w) { w.GainEdit->setText("$10"); }, [](auto& s) { EXPECT_EQ(s.SnStep, 16); }},
    {"SerialNumber", [](auto& w) {
         w.CheckBoxSN->setChecked(true);
         // 4000000000 lies above 2147483647, the largest signed 32-bit value, so the row fails if
         // the start number is read as a signed int.
         w.SNEdit->setText("4000000000");
         w.AddrEdit->setText("0x1F0");
     },
     [](auto& s) {
         EXPECT_EQ(s.SnEnabled, 15);
         EXPECT_EQ(s.SnStart, 4000000000u);
         EXPECT_EQ(s.SnAddress, 0x1F0);
     }},
    {"EditLockB", [](auto& w) { w.EditLockB->setText("0x3C"); }, [](auto& s) { EXPECT_EQ(s.LockByte, 0x3C); }},
    {"EditFuseLo", [](auto& w) { w.EditFuseLo->setText("0x62"); }, [](auto& s) { EXPECT_EQ(s.FuseLow, 0x62); }},
    {"EditFuseHi", [](auto& w) { w.EditFuseHi->setText("0xD9"); }, [](auto& s) { EXPECT_EQ(s.FuseHigh, 0xD9); }},
    {"EditExtFuse", [](auto& w) { w.EditExtFuse->setText("0xFD"); }, [](auto& s) { EXPECT_EQ(s.FuseExt, 0xFD); }},
    {"EditExtLock", [](auto& w) { w.EditExtLock->setText("0x3F"); },
     [](auto& s) { EXPECT_EQ(s.Fuse5, 0x3F); EXPECT_EQ(s.Fuse6, 0x3F); }},
    {"EditFS5", [](auto& w) { w.EditFS5->setText("0x07"); }, [](auto& s) { EXPECT_EQ(s.Fuse7, 0x07); }},
};

// TEST_P needs a fixture that carries a parameter. Keeping it apart from OptionsWindow lets the
// plain TEST_F tests go on without one.
class OneWindowControl : public OptionsWindow, public ::testing::WithParamInterface<ControlRow> {};

TEST_P(OneWindowControl, ReachesItsField) {
    GetParam().change(W());
    // A failed collection ends the test here, since the check could otherwise compare values left
    // from before.
    ASSERT_TRUE(Collect());
    GetParam().check(S());
}

// The row's name becomes part of the test name, so a new row needs a unique one made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Table, OneWindowControl, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsWindow, CountLimitZeroWhileTickedUnticksTheBox) {
    W().CheckBoxCtrl->setChecked(true);
    EXPECT_TRUE(W().SpinEditNum->isEnabled());
    EXPECT_EQ(LogCount(Msg("cstProNumConFuncEna")), 1);
    // Collecting a ticked limit of zero succeeds, but switches the function off: the box is
    // unticked, which in turn disables the spin and logs the change. The stored limit is then 0,
    // not the -1 of a box that was never ticked.
    ASSERT_TRUE(Collect());
    EXPECT_FALSE(W().CheckBoxCtrl->isChecked());
    EXPECT_FALSE(W().SpinEditNum->isEnabled());
    EXPECT_EQ(LogCount(Msg("cstProNumconFuncDis")), 1);
    EXPECT_EQ(S().CountLimit, 0);
    EXPECT_EQ(S().CountLimitOn, 0);
}

TEST_F(OptionsWindow, ANonNumberTextShowsTheBoxAndStopsTheCommand) {
    const char* const texts[] = {"0xZZ", "", "12a", "0x"};
    for (const char* t : texts) {
        // Cleared in each round, so that the count of one box below belongs to this text alone.
        // Even the empty text must be quoted in the message, as ''.
        dialogs.shown.clear();
        W().CheckBoxSN->setChecked(true);
        W().AddrEdit->setText(t);
        EXPECT_FALSE(Collect()) << t;
        ASSERT_EQ(dialogs.shown.size(), 1u) << t;
        EXPECT_EQ(dialogs.shown[0].kind, MsgKind::Error);
        EXPECT_NE(dialogs.shown[0].text.find("'" + std::string(t) + "'"), std::string::npos);
    }
    // A good address again, so that the next failure can only come from the fuse text.
    W().AddrEdit->setText("0x3F0");
    W().EditFuseHi->setText("0xZZ");
    EXPECT_FALSE(Collect());
    W().EditFuseHi->setText("DF");  // not "0x": kept, no box
    dialogs.shown.clear();
    EXPECT_TRUE(Collect());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(OptionsWindow, ClockSpinWithARangeFromZeroCannotDivideByZero) {
    // The range has to be widened before the value is set, because QSpinBox clamps a value to its
    // current range and the zero might never arrive.
    W().SpinEditSclkTim->setRange(0, 100);
    W().SpinEditSclkTim->setValue(0);
    ASSERT_TRUE(Collect());
    EXPECT_EQ(S().ClockCode, ClockCodeFor(S().FamilyCode, 0, 0));
}

// ---- couplings ----

TEST_F(OptionsWindow, AutomaticDetectionCouplesTheTimesAndTheKeyLed) {
    W().EnAutoProg->setChecked(false);
    EXPECT_FALSE(W().SpEditInTim->isEnabled());
    EXPECT_FALSE(W().SpEditOfTim->isEnabled());
    EXPECT_TRUE(W().ChkBoxKeyLED->isEnabled());
    // Ticked while automatic detection is off, so that the last check shows the box being unticked
    // by the coupling and not just left that way.
    W().ChkBoxKeyLED->setChecked(true);
    W().EnAutoProg->setChecked(true);
    EXPECT_TRUE(W().SpEditInTim->isEnabled());
    EXPECT_TRUE(W().SpEditOfTim->isEnabled());
    EXPECT_FALSE(W().ChkBoxKeyLED->isEnabled());
    EXPECT_FALSE(W().ChkBoxKeyLED->isChecked());
}

// The two boxes work in opposite senses: a ticked ChkBoxVDD enables its spin, while a ticked
// CheckBoxPoll disables both polling times.
TEST_F(OptionsWindow, PowerAndPollingBoxesEnableTheirSpins) {
    W().ChkBoxVDD->setChecked(false);
    EXPECT_FALSE(W().SpinEditVddTim->isEnabled());
    W().ChkBoxVDD->setChecked(true);
    EXPECT_TRUE(W().SpinEditVddTim->isEnabled());
    W().CheckBoxPoll->setChecked(true);
    EXPECT_FALSE(W().SpinEditPollF->isEnabled());
    EXPECT_FALSE(W().SpinEditPollE->isEnabled());
    W().CheckBoxPoll->setChecked(false);
    EXPECT_TRUE(W().SpinEditPollF->isEnabled());
}

TEST_F(OptionsWindow, SerialNumberBoxEnablesItsControlsAndLogs) {
    W().CheckBoxSN->setChecked(true);
    // The casts give the braced list a single element type, which the loop needs because the
    // controls are of different classes.
    for (QWidget* c : {static_cast<QWidget*>(W().AddrEdit), static_cast<QWidget*>(W().SNEdit),
                       static_cast<QWidget*>(W().GainEdit), static_cast<QWidget*>(W().SNOrderChk),
                       static_cast<QWidget*>(W().ChkBoxPCSN), static_cast<QWidget*>(W().CheckBoxSNFE)})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    // There has been no collection yet: the box itself writes 15 or 0 to the settings when it
    // changes.
    EXPECT_EQ(S().SnEnabled, 15);
    EXPECT_EQ(LogCount(Msg("cstSNFuncIsEna")), 1);
    W().CheckBoxSN->setChecked(false);
    EXPECT_FALSE(W().SNEdit->isEnabled());
    EXPECT_FALSE(W().CheckBoxSNFE->isEnabled());
    EXPECT_EQ(S().SnEnabled, 0);
    EXPECT_EQ(LogCount(Msg("cstSNFuncIsDis")), 1);

    // Without EEPROM the serial number cannot go there.
    Choose("ATtiny4");
    W().CheckBoxSN->setChecked(true);
    EXPECT_TRUE(W().SNEdit->isEnabled());
    EXPECT_FALSE(W().CheckBoxSNFE->isEnabled());
}

TEST_F(OptionsWindow, DecimalDisplayRewritesTheStartNumberWithoutChangingIt) {
    W().CheckBoxSN->setChecked(true);
    W().SNEdit->setText("0x80000001");
    // 0x80000001 is 2147483649, one bit pattern with the top bit set. A signed conversion would
    // show a negative number here and break the way back to hex.
    W().ChkBoxSNDP->setChecked(true);
    EXPECT_EQ(W().SNEdit->text(), "2147483649");
    ASSERT_TRUE(Collect());
    EXPECT_EQ(S().SnStart, 0x80000001u);
    W().ChkBoxSNDP->setChecked(false);
    EXPECT_EQ(W().SNEdit->text(), "0x80000001");
    // Without "0x" the text counts as decimal even while hex display is on, so 10 comes back as
    // 0x0000000A, padded to eight digits.
    W().SNEdit->setText("10");
    W().ChkBoxSNDP->setChecked(true);
    W().ChkBoxSNDP->setChecked(false);
    EXPECT_EQ(W().SNEdit->text(), "0x0000000A");

    W().SNEdit->setText("abc");
    W().ChkBoxSNDP->setChecked(true);
    // A text that cannot be converted stays as typed, so the operator can correct it. The single
    // box also shows that the conversions before it raised none.
    EXPECT_EQ(W().SNEdit->text(), "abc");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].text.find("'abc'"), std::string::npos);
}

TEST_F(OptionsWindow, ProgrammingEepromTicksTheEepromWrite) {
    W().ChkBoxPrgEep->setChecked(true);
    EXPECT_TRUE(W().EnWrtEep->isChecked());
    // The coupling works both ways: unticking takes the EEPROM write away again, though EnWrtEep
    // can also be ticked by itself.
    W().ChkBoxPrgEep->setChecked(false);
    EXPECT_FALSE(W().EnWrtEep->isChecked());
}

}  // namespace
}  // namespace dvt
