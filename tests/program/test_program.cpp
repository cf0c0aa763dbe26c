// The assembled program: forms, language files, chip defaults, serial
// components and the channel engine, started as the editions start, against
// simulated units on pseudo-terminals.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>
#include <map>
#include <memory>

#include "AppPaths.h"
#include "ProgramKit.h"
#include "CHipSelectForm.h"
#include "ChipChoice.h"
#include "ChipInitSetts.h"
#include "ChipRecordFields.h"
#include "CommATM1.h"
#include "ChipSelectATx.h"
#include "FormControlsUi.h"
#include "FtdiPortLister.h"
#include "Dialogs.h"
#include "Gauge.h"
#include "PortDiscovery.h"
#include "ProgramAssembly.h"
#include "QtWait.h"
#include "SimUnit.h"
#include "TComm.h"

namespace dvt {
namespace {

using namespace testing_wait;

bool LogHas(TDravikATProg& w, const QString& part) {
    for (const QString& l : w.InfoLines())
        if (l.contains(part)) return true;
    return false;
}

using ProgramTest = ProgramProcessTest;

TEST_F(ProgramTest, EnglishStartUpLoadsTextsSetsDefaultsAndFindsUnits) {
    std::vector<std::unique_ptr<sim::SimUnit>> units;
    for (int i = 0; i < 2; ++i) {
        units.push_back(std::make_unique<sim::SimUnit>());
        ASSERT_TRUE(units.back()->Start());
        units.back()->SetName(i == 0 ? "DravikT36 unit A" : "DravikT36 unit B");
        ports.ports.push_back(units.back()->PortPath());
    }
    TProgram program(Edition::English, dialogs, ports);
    program.SetDelay([](int) {});
    DvtContext& ctx = program.Context();
    ctx.ChipSettings.FuseHigh = 0x12;  // start-up must put the defaults back
    TDravikATProg& w = program.MainWindow();
    w.show();

    ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 2; }, kPatienceMs)) << w.InfoLines().join("\n").toStdString();
    EXPECT_EQ(ctx.LanguageChinese, 0);
    EXPECT_FALSE(ctx.Msg("cstFindDev1").empty());  // the language file's texts are loaded
    EXPECT_EQ(ctx.ChipSettings.FuseHigh, 0xDF);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(ctx.Ch(n).Comm, static_cast<IComm*>(&program.CommOf(n)));
        EXPECT_EQ(ctx.Ch(n).Gauge, static_cast<IGauge*>(w.GaugeOf(n)));
    }
    EXPECT_TRUE(ctx.Ch(1).Found && ctx.Ch(2).Found);
    EXPECT_FALSE(ctx.Ch(3).Found);
    EXPECT_TRUE(w.DevButtonOf(1)->isEnabledTo(&w));
    EXPECT_TRUE(LogHas(w, "Hello DravikT36 User!------"));
    EXPECT_TRUE(LogHas(w, "DravikT36 unit A"));
    EXPECT_TRUE(LogHas(w, "DravikT36 unit B"));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(ports.listings, 1);  // the port list is taken once at start-up
    EXPECT_EQ(w.ComboBoxCOM->count(), 2);
}

TEST_F(ProgramTest, ChineseStartUpWithoutUnitsShowsNoDevice) {
    TProgram program(Edition::Chinese, dialogs, ports);
    program.SetDelay([](int) {});
    TDravikATProg& w = program.MainWindow();
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.StartupDone(); }, kPatienceMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(program.Context().LanguageChinese, 1);
    EXPECT_EQ(program.Context().DevicesFound, 0);
    EXPECT_TRUE(LogHas(w, "Hello DravikT36 User!------"));
}

// A unit unplugged during an operation ends it as failed; one unplugged while
// idle leaves the same line, so the operator knows why that channel no longer
// runs. Either way the channel's device greys.
TEST_F(ProgramTest, UnplugEndsTheChannelWithItsPortErrorLineBusyOrIdle) {
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "during an operation" : "while idle");
        sim::SimUnit unit;
        ASSERT_TRUE(unit.Start());
        ports.ports = {unit.PortPath()};
        TProgram program(Edition::English, dialogs, ports);
        program.SetDelay([](int) {});
        DvtContext& ctx = program.Context();
        TDravikATProg& w = program.MainWindow();
        w.show();
        ASSERT_TRUE(WaitFor([&] { return ctx.Ch(1).Found != 0; }, kPatienceMs));
        ASSERT_TRUE(w.DevButtonOf(1)->isEnabled());
        if (busy) {
            ctx.Ch(1).State = csErase;
            program.Engine().BeginOperation(1, 0, false);
        }

        unit.Unplug();
        // The port's failure line below tells it from a time-out.
        ASSERT_TRUE(WaitFor([&] { return ctx.Ch(1).Found == 0 && ctx.Ch(1).Busy == 0; }, kPatienceMs));
        EXPECT_EQ(ctx.Ch(1).State, csIdle);
        EXPECT_TRUE(LogHas(w, QString::fromStdString("CH1: " + ctx.Msg("cstStrDefErrCOMPort"))));
        EXPECT_FALSE(w.DevButtonOf(1)->isEnabled());
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

// Read chip information, and read user row where the family has one, on a
// small chip of every family: the simulated unit answers with no more than
// the chip has (no calibration bytes, a small flash or EEPROM page), and the
// program prints the family's report from it, unstamped, after the command's
// start line.
TEST_F(ProgramTest, ReadInformationPrintsTheFamilysReportOnASmallChipOfEveryFamily) {
    sim::SimUnit unit;
    ASSERT_TRUE(unit.Start());
    ports.ports = {unit.PortPath()};
    TProgram program(Edition::English, dialogs, ports);
    program.SetDelay([](int) {});
    DvtContext& ctx = program.Context();
    TDravikATProg& w = program.MainWindow();
    w.show();
    ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 1; }, kPatienceMs));
    auto runAndCompare = [&](const char* chip, ReadReport r, const std::function<void()>& start) {
        const int before = int(w.InfoLines().size());
        start();
        ASSERT_TRUE(WaitFor([&] { return ctx.Ch(1).Busy == 0; }, kPatienceMs)) << chip;
        EXPECT_EQ(w.GaugeOf(1)->ForeColor(), GaugeColor::Blue) << chip << " " << ReadReportName(r);
        const auto& report = program.FamilyHandlers().Reads[std::size_t(r)];
        if (!report) {
            ADD_FAILURE() << chip << ": no report for " << ReadReportName(r);
            return;
        }
        const Lines want = report(ctx, program.Controls(), 1);
        EXPECT_FALSE(want.empty()) << chip;
        const QStringList lines = w.InfoLines().mid(before + 1);  // after the start line
        QStringList wanted;
        for (const std::string& l : want) wanted << QString::fromStdString(l);
        EXPECT_EQ(lines.mid(0, wanted.size()), wanted) << chip << " " << ReadReportName(r);
    };
    for (const char* chip : {"ATtiny4", "ATtiny13", "ATmega328P", "AT90PWM3B", "ATmega16", "ATxmega8E5",
                             "ATxmega64A1", "ATtiny202xx", "ATtiny424x", "ATmega808", "AVR32DA28",
                             "ATSAMD10C13A", "ATSAML21E15A", "ATSAMC20E15", "ATSAMD51x18Axx", "ATSAM4LC2AA-xxx",
                             "ATSAM4S2AA-xxx", "ATSAMG51G18A-UUT"}) {
        ChooseChip(program, chip);
        const std::uint8_t family = ctx.ChipSettings.FamilyCode;
        const ReadReport info = ReadInfoReportFor(family);
        ASSERT_NE(info, ReadReport::None) << chip;
        runAndCompare(chip, info, [&] { w.ReadSTM32xChipID1->trigger(); });
        const ReadReport row = ReadUserRowReportFor(family);
        if (row != ReadReport::None)
            runAndCompare(chip, row, [&] { program.Commands().ReadUserSignature1Click(); });
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// The automatic run's last packet, on a chip of every family: the user row
// (0x5A) where the chosen chip's user-signature view shows a loaded row, the
// configuration (0x35) otherwise; a box ticked for an earlier chip does not
// carry over to the next chip.
TEST_F(ProgramTest, TheAutomaticRunsLastStepFollowsTheChosenChipsUserRow) {
    sim::SimUnit unit;
    ASSERT_TRUE(unit.Start());
    ports.ports = {unit.PortPath()};
    auto writeFile = [&](const char* name, std::size_t size, std::uint8_t first) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray b(qsizetype(size), 0);
        for (std::size_t i = 0; i < size; ++i) b[qsizetype(i)] = char(first + i);
        f.write(b);
        return dir.filePath(name).toStdString();
    };
    const std::string target = writeFile("target.bin", 1024, 0x21);
    const std::string userRow = writeFile("userrow.bin", 64, 0x11);

    TProgram program(Edition::English, dialogs, ports);
    program.SetDelay([](int) {});
    DvtContext& ctx = program.Context();
    TDravikATProg& w = program.MainWindow();
    w.show();
    ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 1; }, kPatienceMs));

    // Chooses the chip, loads the target and, when asked, a user row; runs
    // the automatic run and returns the sub-command of its last packet.
    auto run = [&](const char* chip, bool loadUserRow, bool loadTarget = true) -> int {
        ChooseChip(program, chip);
        if (loadTarget) {
            dialogs.fileNames = {target};
            w.SpdBtnOpen->click();
        }
        if (loadUserRow) {
            dialogs.fileNames = {userRow};
            w.LoadUserSigFile1->trigger();
        }
        w.AutoSpdBtnX->click();
        if (!WaitFor([&] { return ctx.Ch(1).Busy == 0; }, kPatienceMs)) return -1;
        EXPECT_EQ(w.GaugeOf(1)->ForeColor(), GaugeColor::Blue) << chip << "\n"
                                                               << w.InfoLines().join("\n").toStdString();
        const std::vector<sim::Bytes> sent = unit.Packets();
        if (sent.empty() || sent.back().size() < 3) return -1;
        EXPECT_EQ(sent.back()[0], 0x93) << chip;
        return sent.back()[1];
    };

    struct Row {
        const char* chip;
        bool userRowPage;  // the family shows a user-signature page
    };
    const Row rows[] = {
        {"ATtiny10", false},     {"ATtiny13", false},        {"ATxmega8E5", true},
        {"ATtiny424x", true},    {"ATmega808", true},        {"AVR32DA28", true},
        {"ATSAMD10C13A", true},  {"ATSAMC20E15", true},      {"ATSAMD51x18Axx", true},
        {"ATSAM4LC2AA-xxx", true}, {"ATSAM4S2AA-xxx", true}, {"ATSAMG51G18A-UUT", true},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run(row.chip, false), 0x35) << row.chip;
        EXPECT_FALSE(w.ChkBoxPrgUrSg->isChecked()) << row.chip;
        EXPECT_EQ(run(row.chip, true), row.userRowPage ? 0x5A : 0x35) << row.chip;
        EXPECT_EQ(w.ChkBoxPrgUrSg->isChecked(), row.userRowPage) << row.chip;
    }

    // Ticked for a UPDI chip with a user row, then a classic chip is chosen:
    // its run ends with the fuse write, without a new target load.
    EXPECT_EQ(run("ATtiny424x", true), 0x5A);
    EXPECT_EQ(run("ATmega328P", false, false), 0x35);
    EXPECT_FALSE(w.ChkBoxPrgUrSg->isChecked());
    EXPECT_TRUE(dialogs.shown.empty());
}

// What the window shows and sends after a chip choice: the size labels, the
// fuse edits, the settings header (poll times aside: a chip whose rules do
// not name them keeps the operator's) and the records the header omits.
std::vector<std::string> ChoiceView(TProgram& program) {
    TDravikATProg& w = program.MainWindow();
    const TChipSettings& s = program.Context().ChipSettings;
    std::vector<std::string> view{w.lbFlashSize->text().toStdString(), w.lbEEPSize->text().toStdString()};
    // A hidden edit is never read back, so only a shown one's text counts.
    for (QLineEdit* e : {w.EditLockB, w.EditFuseLo, w.EditFuseHi, w.EditExtLock, w.EditExtFuse, w.EditFS5})
        view.push_back(e->objectName().toStdString() + (e->isHidden() ? " hidden" : " " + e->text().toStdString()));
    std::array<std::uint8_t, kSettingsHeaderSize> header{};
    header[0] = s.EepromPageSize;
    header[2] = s.FamilyCode;
    header[3] = s.ChipIndex;
    WriteSettingsHeaderFields(s, header);
    header[60 - kSettingsHeaderPos] = header[61 - kSettingsHeaderPos] = 0;
    view.push_back(QByteArray(reinterpret_cast<const char*>(header.data()), int(header.size())).toHex().toStdString());
    for (long v : {long(s.MegaDialogCode), long(s.FlashEnd), long(s.EepromBase), long(s.EepromEnd),
                   long(s.FlashPageCount)})
        view.push_back(std::to_string(v));
    return view;
}

// The window's side of a chip choice: the same labels, edits and header
// whichever chip came before.
TEST_F(ProgramTest, AChipChoiceShowsTheSameWhateverWasChosenBefore) {
    const char* const chips[] = {"ATmega328P", "AT90PWM3B", "ATmega162", "24xx02",
                                 "ATtiny13",   "ATSAMD21G18A", "ATtiny1624x", "mXT640T"};
    const char* const befores[] = {"ATmega16", "ATmega8515x", "ATmega328P", "ATxmega128A1",
                                   "ATSAM4SD32CB-xxx", "AVR128DA64", "24xx1024", "mxT449Tx"};
    std::map<std::string, std::vector<std::string>> fresh;
    for (const char* chip : chips) {
        TProgram program(Edition::English, dialogs, ports);
        ChooseChip(program, chip);
        fresh[chip] = ChoiceView(program);
    }
    TProgram program(Edition::English, dialogs, ports);
    for (const char* before : befores) {
        for (const char* chip : chips) {
            if (std::string_view(before) == chip) continue;
            ChooseChip(program, before);
            ChooseChip(program, chip);
            EXPECT_EQ(ChoiceView(program), fresh[chip]) << chip << " after " << before;
        }
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// Everything a chip choice leaves behind in the window and the record: every
// named control and action (shown, enabled, content), the hex views' extent
// and the whole record. The information log is history, not state.
using WindowState = std::map<std::string, std::string>;

WindowState StateOf(TProgram& program) {
    TDravikATProg& w = program.MainWindow();
    WindowState m;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        const std::string name = c->objectName().toStdString();
        if (name.empty() || name.rfind("qt_", 0) == 0 || c == w.InfoMemo || c->window() != &w) continue;
        std::string v = c->isHidden() ? "hidden" : "shown";
        if (!c->isEnabled()) v += " disabled";
        if (auto* l = qobject_cast<QLabel*>(c)) v += " '" + l->text().toStdString() + "'";
        if (auto* e = qobject_cast<QLineEdit*>(c)) v += " '" + e->text().toStdString() + "'";
        if (auto* b = qobject_cast<QAbstractButton*>(c))
            v += (b->isChecked() ? " ticked '" : " '") + b->text().toStdString() + "'";
        if (auto* b = qobject_cast<QSpinBox*>(c))
            v += " " + std::to_string(b->value()) + " in " + std::to_string(b->minimum()) + ".." +
                 std::to_string(b->maximum()) + " step " + std::to_string(b->singleStep());
        if (auto* b = qobject_cast<QComboBox*>(c))
            v += " item " + std::to_string(b->currentIndex()) + " of " + std::to_string(b->count());
        if (auto* t = qobject_cast<QTabWidget*>(c)) {
            v += " page " + std::to_string(t->currentIndex());
            for (int i = 0; i < t->count(); ++i)
                v += std::string(t->isTabVisible(i) ? " +" : " -") + (t->isTabEnabled(i) ? "" : "x");
        }
        if (auto* t = qobject_cast<QTableView*>(c); t && t->model())
            v += " rows " + std::to_string(t->model()->rowCount()) + " columns " +
                 std::to_string(t->model()->columnCount());
        m[name] = v;
    }
    for (QAction* a : w.findChildren<QAction*>()) {
        const std::string name = a->objectName().toStdString();
        if (name.empty()) continue;
        m["action " + name] = std::string(a->isVisible() ? "shown" : "hidden") + (a->isEnabled() ? "" : " disabled") +
                              (a->isChecked() ? " ticked" : "");
    }
    for (const auto& [field, value] : RecordFields(program.Context().ChipSettings, program.Context().ChipParse, true))
        m["record " + field] = value;
    return m;
}

void ExpectSameState(const WindowState& want, const WindowState& got, const std::string& what) {
    if (want == got) return;
    SCOPED_TRACE(what);
    for (const auto& [key, value] : want) {
        const auto it = got.find(key);
        EXPECT_EQ(value, it == got.end() ? "(missing)" : it->second) << key;
    }
    EXPECT_EQ(want.size(), got.size());
}

// A chip chosen again leaves the window and the record exactly as its one
// choice did, whatever came before it; so does the chip dialog cancelled
// after a double click has tried another chip. Every chip of the table.
TEST_F(ProgramTest, AChipChosenAgainOrADialogCancelledLeavesWhatOneChoiceLeft) {
    TProgram program(Edition::English, dialogs, ports);
    program.SetDelay([](int) {});
    const auto chipDialog = program.ChipChoice().ShowChipSelect;
    TCHipSelectForm& form = program.ChipSelectForm();
    std::string before = "ATxmega128A1";
    for (const ChipSeries& series : ChipSeriesTable())
        for (const std::string_view chip : series.Chips) {
            const std::string name(chip);
            ChooseChip(program, before);
            ChooseChip(program, name);
            const WindowState once = StateOf(program);
            ChooseChip(program, name);
            ExpectSameState(once, StateOf(program), name + " chosen again after " + before);

            program.ChipChoice().ShowChipSelect = chipDialog;
            const auto other = FindChip(before);
            ASSERT_TRUE(other);
            QTimer::singleShot(0, &form, [&] {
                form.ListBoxSeries->setCurrentRow(other->Series);
                form.ListBoxChips->setCurrentRow(other->Index);
                emit form.ListBoxChips->itemDoubleClicked(form.ListBoxChips->currentItem());
                form.BitBtnCancel->click();
            });
            program.MainWindow().DevButton->click();
            ExpectSameState(once, StateOf(program), name + ": the dialog cancelled after trying " + before);
            if (HasFailure()) return;  // one chip tells the story
            before = name;
        }
    EXPECT_TRUE(dialogs.shown.empty());
}

// The try-out file after its chip was chosen twice loads as after one choice
// (the second choice once left the flash ending at 0: a box for every line).
TEST_F(ProgramTest, TheTryOutFileLoadsAfterItsChipWasChosenTwice) {
    for (const char* chip : {"ATmega328P", "ATSAMD21G18A"}) {
        std::vector<std::uint8_t> images[2];
        for (const int choices : {1, 2}) {
            SCOPED_TRACE(std::string(chip) + " chosen " + std::to_string(choices) + " times");
            TProgram program(Edition::English, dialogs, ports);
            DvtContext& ctx = program.Context();
            for (int i = 0; i < choices; ++i) ChooseChip(program, chip);
            dialogs.fileNames = {DVT_TRYOUT_HEX};
            program.MainWindow().SpdBtnOpen->click();
            ASSERT_TRUE(WaitFor([&] { return ctx.TargetFileLoaded == 1; }, kPatienceMs));
            EXPECT_TRUE(dialogs.shown.empty()) << (dialogs.shown.empty() ? "" : dialogs.shown.front().text);
            dialogs.shown.clear();
            const ImageSpan span = FlashImageSpan(ctx.ChipSettings);
            EXPECT_GT(span.Count, 2048u);
            images[choices - 1].assign(ctx.FlashImage.begin() + std::ptrdiff_t(span.First),
                                       ctx.FlashImage.begin() + std::ptrdiff_t(span.First + span.Count));
        }
        EXPECT_TRUE(images[0] == images[1]) << chip << ": the flash image differs";
    }
}

// Intel HEX records of `data` from address 0, 16 bytes a line.
std::string HexFile(const std::vector<std::uint8_t>& data) {
    std::string out;
    char line[64];
    for (std::size_t at = 0; at < data.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, data.size() - at);
        unsigned sum = unsigned(n) + ((at >> 8) & 0xFF) + (at & 0xFF);
        std::snprintf(line, sizeof line, ":%02X%04X00", unsigned(n), unsigned(at));
        out += line;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "%02X", data[at + i]);
            out += line;
            sum += data[at + i];
        }
        std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += line;
    }
    return out + ":00000001FF\r\n";
}

// The program as the executable assembles it, against units of the simunit
// program, found through the port list named from outside.
TEST_F(ProgramTest, AutomaticRunFromItsButtonAgainstUnitsOfAnotherProcess) {
    QProcess sim;
    sim.start(DVT_SIMUNIT, {"--units", "2"});
    ASSERT_TRUE(sim.waitForStarted(kPatienceMs));
    QStringList paths;
    while (paths.size() < 2 && sim.waitForReadyRead(kPatienceMs))
        while (sim.canReadLine()) paths << QString::fromUtf8(sim.readLine()).trimmed();
    ASSERT_EQ(paths.size(), 2);
    qputenv(kPortListVariable, paths.join(',').toUtf8());
    const std::unique_ptr<IPortLister> lister = MakeProgramPortLister();
    qunsetenv(kPortListVariable);

    std::vector<std::uint8_t> image(20000);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 7 + 1);
    const QString hex = dir.filePath("target.hex");
    {
        QFile f(hex);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(HexFile(image)));
    }

    {
        TProgram program(Edition::English, dialogs, *lister);
        program.SetDelay([](int) {});
        DvtContext& ctx = program.Context();
        TDravikATProg& w = program.MainWindow();
        w.show();
        ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 2; }, kPatienceMs)) << w.InfoLines().join("\n").toStdString();

        ChooseChip(program, "ATmega328P");
        ASSERT_EQ(ctx.ChipSelected, 1);
        dialogs.fileNames = {hex.toStdString()};
        w.SpdBtnOpen->click();
        ASSERT_TRUE(WaitFor([&] { return ctx.TargetFileLoaded == 1; }, kPatienceMs));
        EXPECT_TRUE(std::equal(image.begin(), image.end(), ctx.FlashImage.begin()));

        w.AutoSpdBtnX->click();
        ASSERT_TRUE(WaitFor([&] { return ctx.Ch(1).Busy || ctx.Ch(2).Busy; }, 1000));
        ASSERT_TRUE(WaitFor([&] { return !ctx.Ch(1).Busy && !ctx.Ch(2).Busy; }, kPatienceMs));
        for (int n = 1; n <= 2; ++n) {
            const std::string key = "cstC" + std::to_string(n);
            EXPECT_TRUE(LogHas(w, QString::fromStdString(ctx.Msg(key + "Flashdatavalidationsucc")))) << n;
            EXPECT_TRUE(LogHas(w, QString::fromStdString(ctx.Msg(key + "WriteConfigByteoperationsucc")))) << n;
            EXPECT_EQ(w.GaugeOf(n)->ForeColor(), GaugeColor::Blue) << w.InfoLines().join("\n").toStdString();
            EXPECT_EQ(w.GaugeOf(n)->PercentDone(), 100);
        }
        EXPECT_TRUE(dialogs.shown.empty());
        w.close();
    }
    // The close log holds the run.
    const QStringList logs = QDir(dir.filePath("Log")).entryList({"VOd4_*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile f(dir.filePath("Log/" + logs.front()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Hello DravikT36 User!------"));
    sim.terminate();
    sim.waitForFinished(3000);
}

// The README's try-out: four units of the simunit program started with
// --detach, the chip and file the README names, Auto ends blue on every
// channel.
TEST_F(ProgramTest, TheReadmesTryOutEndsBlueOnFourUnits) {
    const QString pidFile = dir.filePath("simunit.pid");
    QProcess sim;
    sim.start(DVT_SIMUNIT, {"--units", "4", "--detach", pidFile});
    ASSERT_TRUE(sim.waitForFinished(10000));
    ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
    const QStringList paths = QString::fromUtf8(sim.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(paths.size(), 4);
    QFile pf(pidFile);
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    const qint64 pid = pf.readAll().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    struct StopUnits {
        qint64 pid;
        ~StopUnits() { ::kill(pid_t(pid), SIGTERM); }
    } stop{pid};

    qputenv(kPortListVariable, paths.join(',').toUtf8());
    const std::unique_ptr<IPortLister> lister = MakeProgramPortLister();
    qunsetenv(kPortListVariable);
    {
        TProgram program(Edition::English, dialogs, *lister);
        program.SetDelay([](int) {});
        DvtContext& ctx = program.Context();
        TDravikATProg& w = program.MainWindow();
        w.show();
        ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 4; }, kPatienceMs)) << w.InfoLines().join("\n").toStdString();
        for (int n = 1; n <= 4; ++n) EXPECT_EQ(ctx.Ch(n).PortName, paths[n - 1].toStdString());

        ChooseChip(program, "ATmega328P");
        dialogs.fileNames = {DVT_TRYOUT_HEX};
        w.SpdBtnOpen->click();
        ASSERT_TRUE(WaitFor([&] { return ctx.TargetFileLoaded == 1; }, kPatienceMs));
        w.AutoSpdBtnX->click();
        auto busy = [&] { return ctx.Ch(1).Busy || ctx.Ch(2).Busy || ctx.Ch(3).Busy || ctx.Ch(4).Busy; };
        ASSERT_TRUE(WaitFor(busy, 1000));
        ASSERT_TRUE(WaitFor([&] { return !busy(); }, kPatienceMs));
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(w.GaugeOf(n)->ForeColor(), GaugeColor::Blue) << n << "\n" << w.InfoLines().join("\n").toStdString();
            EXPECT_EQ(w.GaugeOf(n)->PercentDone(), 100) << n;
        }
        EXPECT_TRUE(dialogs.shown.empty());
        w.close();
    }
}

}  // namespace
}  // namespace dvt
