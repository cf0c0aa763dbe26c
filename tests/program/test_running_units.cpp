// What an operator does while units run, in the assembled program: every
// action that would change what a running command sends or compares waits
// with a line in the log, in both editions; a run with such actions sends
// exactly what a run without them sends; a read-back stores only what it
// asked for; progress packets count across command starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <functional>
#include <memory>

#include "ChipChoice.h"
#include "Dialogs.h"
#include "Gauge.h"
#include "ProgramAssembly.h"
#include "ProgramKit.h"
#include "ProjectFile.h"
#include "QtWait.h"
#include "RunGuard.h"
#include "SimUnit.h"

namespace dvt {
namespace {

using namespace testing_wait;

class RunningUnits : public UnitsProgramTest {
protected:
    // A binary target whose 4 KB blocks all differ, so a block stored in
    // another's place shows.
    std::string WriteTarget(const char* name, std::size_t size, std::uint8_t salt) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray b(qsizetype(size), 0);
        for (std::size_t i = 0; i < size; ++i) b[qsizetype(i)] = char((i * 7 + i / 4096 + salt) & 0xFF);
        f.write(b);
        return dir.filePath(name).toStdString();
    }

    void LoadTarget(const std::string& path) {
        dialogs.fileNames = {path};
        program->MainWindow().SpdBtnOpen->click();
        ASSERT_TRUE(dialogs.fileNames.empty());
    }

    // The program with the units found, the chip chosen and the target loaded.
    TProgram& StartWith(const char* chip, const std::string& target) {
        TProgram& p = StartProgram();
        ChooseChip(p, chip);
        LoadTarget(target);
        return p;
    }

    int Count(const std::string& line) {
        return int(program->MainWindow().InfoLines().filter(QString::fromStdString(line), Qt::CaseSensitive).size());
    }

    std::string Held(HeldAction a) {
        const std::string text = program->Context().Msg(HeldActionKey(a));
        EXPECT_FALSE(text.empty()) << HeldActionKey(a);
        return text;
    }

};

// Each action with what it would change if it went through; a channel is
// marked busy, as a running unit's is.
TEST_F(RunningUnits, EveryActionThatWouldReachARunningCommandWaitsInBothEditions) {
    const std::string target = WriteTarget("a.bin", 8192, 1);
    const std::string other = WriteTarget("b.bin", 8192, 2);
    for (Edition edition : {Edition::English, Edition::Chinese}) {
        TProgram& p = StartProgram(edition);
        DvtContext& ctx = p.Context();
        TDravikATProg& w = p.MainWindow();
        ChooseChip(p, "ATmega328P");
        LoadTarget(target);

        int opened = 0;
        p.ChipChoice().ShowChipSelect = [&](std::string& name) {
            ++opened;
            name = "ATmega88P";
            return true;
        };
        for (auto& show : p.ChipChoice().ConfigDialogs())
            if (show) show = [&] { ++opened; };
        p.ChipChoice().ShowProgConfig = [&] { ++opened; };
        w.EditFuseHi->setText("0x11");  // taken into the record by a report or the dialog

        ctx.Ch(1).Found = 1;
        ctx.Ch(1).Busy = 1;
        ctx.Ch(1).State = csProgram;
        const TChipSettings settings = ctx.ChipSettings;
        const std::vector<std::uint8_t> flash = ctx.FlashImage;
        const auto eeprom = ctx.EepromImage;
        const auto userRow = ctx.UserRowImage;

        struct Row {
            const char* name;
            std::function<void()> act;
            HeldAction held;
        };
        const Row rows[] = {
            {"DevButton", [&] { w.DevButton->click(); }, HeldAction::ChipChoice},
            {"BitBtnCFG", [&] { w.BitBtnCFG->click(); }, HeldAction::Configuration},
            {"ProgramConfig1", [&] { w.ProgramConfig1->trigger(); }, HeldAction::ProgSteps},
            {"SpdBtnOpen", [&] { w.SpdBtnOpen->click(); }, HeldAction::LoadFile},
            {"Execute1", [&] { w.Execute1->trigger(); }, HeldAction::LoadFile},
            {"LoadMainDatafromFile1", [&] { w.LoadMainDatafromFile1->trigger(); }, HeldAction::LoadFile},
            {"LoadEEPDataFile1", [&] { w.LoadEEPDataFile1->trigger(); }, HeldAction::LoadFile},
            {"LoadEEPData1", [&] { w.LoadEEPData1->trigger(); }, HeldAction::LoadFile},
            {"LoadUserSigFile1", [&] { w.LoadUserSigFile1->trigger(); }, HeldAction::LoadFile},
            {"MenuLoadUser", [&] { w.MenuLoadUser->trigger(); }, HeldAction::LoadFile},
            {"LoadFromProjectFile1", [&] { w.LoadFromProjectFile1->trigger(); }, HeldAction::LoadProject},
            {"SpdBtnLdPrj", [&] { w.SpdBtnLdPrj->click(); }, HeldAction::LoadProject},
            {"ShowConfigurationSetting1", [&] { w.ShowConfigurationSetting1->trigger(); }, HeldAction::ConfigReport},
            {"BitBtnFindDev", [&] { w.BitBtnFindDev->click(); }, HeldAction::DeviceSearch},
            {"ReadChipMemory1", [&] { w.ReadChipMemory1->trigger(); }, HeldAction::ReadChip},
            {"SpeedButtonRD", [&] { w.SpeedButtonRD->click(); }, HeldAction::ReadChip},
            {"ReadEEPData1", [&] { w.ReadEEPData1->trigger(); }, HeldAction::ReadChip},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (edition == Edition::Chinese ? " (Chinese)" : " (English)"));
            dialogs.fileNames = {other};
            const int lines = w.InfoLines().size();
            row.act();
            EXPECT_EQ(w.InfoLines().size(), lines + 1);
            EXPECT_TRUE(w.InfoLines().back().endsWith(QString::fromStdString(Held(row.held))))
                << w.InfoLines().back().toStdString();
            EXPECT_EQ(dialogs.fileNames.size(), 1u) << "no file dialog";
            EXPECT_EQ(opened, 0);
            EXPECT_TRUE(ctx.ChipSettings == settings);
            EXPECT_TRUE(ctx.FlashImage == flash);
            EXPECT_TRUE(ctx.EepromImage == eeprom);
            EXPECT_TRUE(ctx.UserRowImage == userRow);
            EXPECT_EQ(ctx.Ch(1).Busy, 1);
        }
        EXPECT_TRUE(dialogs.shown.empty());

        // A project save stays allowed: the file takes the options the window
        // shows, the running record stays as it was.
        const std::string project = dir.filePath("running.prj").toStdString();
        dialogs.fileNames = {project};
        w.SavetoProjectFile1->trigger();
        EXPECT_TRUE(QFile::exists(QString::fromStdString(project)));
        EXPECT_TRUE(ctx.ChipSettings == settings);
        QFile saved(QString::fromStdString(project));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const auto parsed = ParseProjectFile(saved.readAll().toStdString());
        ASSERT_TRUE(std::holds_alternative<TProjectRecord>(parsed));
        EXPECT_EQ(std::get<TProjectRecord>(parsed).FuseHigh, 0x11) << "the edited fuse byte";
        dialogs.shown.clear();

        ctx.Ch(1).Busy = 0;
        ctx.Ch(1).Found = 0;
        program.reset();
    }
}

// Four units, the fourth quick: it finishes first and is started again while
// the others still run. The chip choice, a configuration dialog, a target
// load, the device search and the read-back during the run all wait; the
// three slow units send exactly what they send in a run without them.
TEST_F(RunningUnits, ARunWithActionsSendsWhatARunWithoutThemSends) {
    StartUnits({8, 8, 8, 0});
    const std::string target = WriteTarget("a.bin", 64 * 1024, 1);
    const std::string other = WriteTarget("b.bin", 64 * 1024, 2);
    TProgram& p = StartWith("ATmega2560", target);
    DvtContext& ctx = p.Context();
    TDravikATProg& w = p.MainWindow();
    const std::vector<std::uint8_t> image = ctx.FlashImage;
    int quick = 0;
    for (int n = 1; n <= 4; ++n)
        if (&UnitOn(n) == units[3].get()) quick = n;
    ASSERT_NE(quick, 0);

    auto packetsOfSlowUnits = [&] {
        std::vector<std::vector<sim::Bytes>> all;
        for (int n = 1; n <= 4; ++n)
            if (n != quick) all.push_back(UnitOn(n).Packets());
        return all;
    };
    ClearUnitLogs();
    w.AutoSpdBtnX->click();
    ASSERT_TRUE(AllIdle());
    const auto reference = packetsOfSlowUnits();
    for (int n = 1; n <= 4; ++n) ASSERT_EQ(w.GaugeOf(n)->ForeColor(), GaugeColor::Blue) << n;

    ClearUnitLogs();
    w.InfoMemo->clear();
    int chipDialogs = 0;
    p.ChipChoice().ShowChipSelect = [&](std::string& name) {
        ++chipDialogs;
        const auto at = FindChip("ATmega328P");
        ApplyChipChoice(ctx, at->Series, at->Index, "ATmega328P");
        name = "ATmega328P";
        return true;
    };
    for (auto& show : p.ChipChoice().ConfigDialogs())
        if (show) show = [&] { ctx.ChipSettings.LockByte = 0xFE; };
    w.AutoSpdBtnX->click();
    const int slow = quick == 1 ? 2 : 1;
    ASSERT_TRUE(WaitFor([&] { return ctx.Ch(quick).Busy == 0 && ctx.Ch(slow).State == csVerify; }, kPatienceMs));

    w.DevButton->click();
    w.BitBtnCFG->click();
    dialogs.fileNames = {other};
    w.SpdBtnOpen->click();
    w.BitBtnFindDev->click();
    w.ReadChipMemory1->trigger();
    // The early unit gets a new chip: changed options wait, the same ones start it.
    w.EnWrtEep->setChecked(!w.EnWrtEep->isChecked());
    w.AutoProgram1->trigger();
    EXPECT_EQ(ctx.Ch(quick).Busy, 0);
    w.EnWrtEep->setChecked(!w.EnWrtEep->isChecked());
    w.AutoProgram1->trigger();
    EXPECT_EQ(ctx.Ch(quick).Busy, 1);

    ASSERT_TRUE(AllIdle());
    EXPECT_EQ(packetsOfSlowUnits(), reference);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(w.GaugeOf(n)->ForeColor(), GaugeColor::Blue) << n;
    EXPECT_EQ(chipDialogs, 0);
    EXPECT_EQ(dialogs.fileNames.size(), 1u);
    EXPECT_TRUE(ctx.FlashImage == image);
    for (HeldAction a : {HeldAction::ChipChoice, HeldAction::Configuration, HeldAction::LoadFile,
                         HeldAction::DeviceSearch, HeldAction::ReadChip, HeldAction::ChangedOptions})
        EXPECT_EQ(Count(Held(a)), 1) << Held(a);
    EXPECT_EQ(UnitOn(quick).Chip().Read(sim::Memory::Flash, 0, 64 * 1024),
              std::vector<std::uint8_t>(image.begin(), image.begin() + 64 * 1024));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Units that answer as slowly as a 4 KB block takes at 1 Mbaud: the read-back
// pressed twice, or during a verify, must never store an answer to a request
// it did not send. It either holds exactly the chip's memory or does not run.
TEST_F(RunningUnits, AReadBackHoldsTheChipsMemoryOrDoesNotRun) {
    StartUnits({40, 40});
    const std::string target = WriteTarget("a.bin", 32 * 1024, 3);
    TProgram& p = StartWith("ATmega328P", target);
    DvtContext& ctx = p.Context();
    TDravikATProg& w = p.MainWindow();
    const std::vector<std::uint8_t> file(ctx.FlashImage.begin(), ctx.FlashImage.begin() + 32 * 1024);
    w.AutoSpdBtnX->click();
    ASSERT_TRUE(AllIdle());
    ASSERT_EQ(w.GaugeOf(1)->ForeColor(), GaugeColor::Blue);

    // The chip differs from the file in one place, so the read image is the chip's.
    UnitOn(1).Chip().FlipByte(sim::Memory::Flash, 0x1234);
    std::vector<std::uint8_t> chip = file;
    chip[0x1234] = std::uint8_t(~chip[0x1234]);

    w.ReadChipMemory1->trigger();
    Settle(40);
    w.ReadChipMemory1->trigger();
    ASSERT_TRUE(AllIdle());
    EXPECT_EQ(Count(Held(HeldAction::WhileImagesTaken)), 1) << w.InfoLines().join("\n").toStdString();
    EXPECT_EQ(w.GaugeOf(1)->ForeColor(), GaugeColor::Blue);
    EXPECT_TRUE(std::equal(chip.begin(), chip.end(), ctx.FlashImage.begin()));

    // During a verify on both units: refused, and both verifies end as they would.
    UnitOn(1).Chip().FlipByte(sim::Memory::Flash, 0x1234);  // the chip holds the file again
    LoadTarget(target);
    w.VeriufyDownload1->trigger();
    ASSERT_TRUE(WaitFor([&] { return ctx.Ch(1).BlockIndex >= 8; }, kPatienceMs));
    w.ReadChipMemory1->trigger();
    w.ReadEEPData1->trigger();
    ASSERT_TRUE(AllIdle());
    EXPECT_EQ(Count(Held(HeldAction::ReadChip)), 2) << w.InfoLines().join("\n").toStdString();
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(w.GaugeOf(n)->ForeColor(), GaugeColor::Blue) << n;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), ctx.FlashImage.begin()));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Units in stand-alone production stream completions; the operator presses
// F7 and Ctrl+I again and again. Completions that reached the port just
// before a command started count like every other.
TEST_F(RunningUnits, ProgressPacketsAcrossCommandStartsAllCount) {
    StartUnits({0, 0, 0, 0});
    TProgram& p = StartProgram();
    DvtContext& ctx = p.Context();
    TDravikATProg& w = p.MainWindow();
    ChooseChip(p, "ATmega328P");
    for (auto& u : units) u->SetKeepLog(false);
    unsigned sent = 0;
    for (int press = 0; press < 20; ++press) {
        for (auto& u : units) u->RunCycles(2);
        sent += 2 * unsigned(units.size());
        QThread::msleep(20);  // in the ports, not yet read by the program
        if (press % 2) w.ReadSTM32xChipID1->trigger();
        else w.BlankCheck1->trigger();
        ASSERT_TRUE(AllIdle());
    }
    ASSERT_TRUE(WaitFor([&] { return unsigned(ctx.TotalOk + ctx.TotalNg) == sent; }, kPatienceMs))
        << ctx.TotalOk + ctx.TotalNg << " of " << sent;
    unsigned completions = 0;
    for (auto& u : units)
        for (auto [result, n] : u->CompletionsSent()) completions += n;
    EXPECT_EQ(completions, sent);
}

}  // namespace
}  // namespace dvt
