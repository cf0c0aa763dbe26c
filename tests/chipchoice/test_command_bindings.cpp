// The window's command buttons, menu items and keys reach the commands.
#include <QAction>
#include <QLineEdit>

#include "ProgramFixture.h"

namespace dvt {
namespace {

// Presses the window's own buttons and menu items and reads the outcome from the two places a
// command reports to, the info lines and the dialogs. The first test gives the context a chip and
// a target file but no unit, so a press that reaches its command leaves one known line in the log
// and no box. The second leaves the chip out and expects the reverse, one box and no new line.
TEST_F(ProgramFixture, EveryCommandButtonAndMenuItemRunsItsCommand) {
    Start(Edition::English, false);
    // Set by hand in place of a real choice and a real file. Without a chip the blank check would
    // end in a box, as the second test shows, and no line would be logged.
    Ctx().ChipSelected = 1;
    Ctx().TargetFileLoaded = 1;
    const QString noUnit = Msg("cstDevNotConn"), noChannel1 = Msg("cstDeviceNotConnected");
    struct Control {
        const char* name;
        std::function<void()> press;
        QString line;  // what a command logs without a unit
    };
    TDravikATProg& w = W();
    const Control controls[] = {
        {"AutoSpdBtnX", [&] { w.AutoSpdBtnX->click(); }, noUnit},
        {"AutoProgram1", [&] { w.AutoProgram1->trigger(); }, noUnit},
        {"SpdBtnDownLoad", [&] { w.SpdBtnDownLoad->click(); }, noUnit},
        {"Download1", [&] { w.Download1->trigger(); }, noUnit},
        {"SpdBtnBlankChk", [&] { w.SpdBtnBlankChk->click(); }, noUnit},
        {"BlankCheck1", [&] { w.BlankCheck1->trigger(); }, noUnit},
        {"SpdBtnErase", [&] { w.SpdBtnErase->click(); }, noUnit},
        {"EraseChip1", [&] { w.EraseChip1->trigger(); }, noUnit},
        {"SpdBtnProg", [&] { w.SpdBtnProg->click(); }, noUnit},
        {"Programming1", [&] { w.Programming1->trigger(); }, noUnit},
        {"SpdBtnVerify", [&] { w.SpdBtnVerify->click(); }, noUnit},
        {"VeriufyDownload1", [&] { w.VeriufyDownload1->trigger(); }, noUnit},
        {"SpdBtnWrtConfig", [&] { w.SpdBtnWrtConfig->click(); }, noUnit},
        {"ReadUserSignature1", [&] { w.ReadUserSignature1->trigger(); }, noUnit},
        {"WriteUserSignature1", [&] { w.WriteUserSignature1->trigger(); }, noUnit},
        {"ReadSTM32xChipID1", [&] { w.ReadSTM32xChipID1->trigger(); }, noUnit},
        {"ReadChipMemory1", [&] { w.ReadChipMemory1->trigger(); }, noChannel1},
        {"SpeedButtonRD", [&] { w.SpeedButtonRD->click(); }, noChannel1},
        {"ReadEEPData1", [&] { w.ReadEEPData1->trigger(); }, noChannel1},
    };
    for (const Control& c : controls) {
        // Taken again before each press, so lines logged at start or by earlier controls do not
        // count.
        const int before = int(w.InfoLines().size());
        c.press();
        const QStringList lines = w.InfoLines();
        // Must hold before the line is read, since back() on an empty list is undefined.
        ASSERT_EQ(int(lines.size()), before + 1) << c.name;
        // Only the end is compared, which leaves room for a prefix in front of the message.
        EXPECT_TRUE(lines.back().endsWith(c.line)) << c.name << ": " << lines.back().toStdString();
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ProgramFixture, ACommandWithoutAChipShowsItsBoxOnly) {
    Start(Edition::English, false);
    const int before = int(W().InfoLines().size());
    W().SpdBtnBlankChk->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, Ctx().Msg("cstChipTySelAndConf"));
    EXPECT_EQ(int(W().InfoLines().size()), before);
}

}  // namespace
}  // namespace dvt
