// Stand-alone production: the units run cycles on their own after a
// download and report them in progress packets; the assembled program counts
// them and saves the production log every 500 parts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <numeric>

#include "AppPaths.h"
#include "ProgramKit.h"
#include "ChipChoice.h"
#include "ChipSelectATx.h"
#include "Dialogs.h"
#include "Gauge.h"
#include "ProgramAssembly.h"
#include "QtWait.h"
#include "SimUnit.h"

namespace dvt {
namespace {

using namespace testing_wait;

using Production = ProgramProcessTest;

const QDateTime kStart(QDate(2025, 3, 28), QTime(14, 5, 9));

// Shows the window with its clock standing at `at`; true once started.
bool StartAt(TDravikATProg& w, const QDateTime& at) {
    w.SetClock([at] { return at; });
    w.show();
    return WaitFor([&] { return w.StartupDone(); }, kPatienceMs);
}

TEST_F(Production, TheProductionLogIsTheWholeLogUnderTheClocksName) {
    TProgram program(Edition::English, dialogs, ports);
    TDravikATProg& w = program.MainWindow();
    ASSERT_TRUE(StartAt(w, kStart));
    std::string error;
    ASSERT_TRUE(w.SaveProductionLog(&error)) << error;
    QFile f(dir.filePath("VOd4_2025_03_28_14_05_09.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList saved = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(saved, w.InfoLines());

    // A folder below a regular file cannot be written: the reason comes back
    // and no file is left.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetWritableDirForTests(dir.filePath("file/below"));
    EXPECT_FALSE(w.SaveProductionLog(&error));
    EXPECT_FALSE(error.empty());
}

// A production log never replaces a log: one of the same second (another
// edition's, or an earlier one of a clock set back) stays, and so does every
// earlier production log, though a later one holds all its lines.
TEST_F(Production, AProductionLogNeverReplacesALog) {
    TProgram program(Edition::English, dialogs, ports);
    TDravikATProg& w = program.MainWindow();
    ASSERT_TRUE(StartAt(w, kStart));
    auto read = [&](const char* name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList{"<missing>"};
    };
    {
        QFile other(dir.filePath("VOd4_2025_03_28_14_05_09.log"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("the other edition's log\n");
    }
    std::string error;
    ASSERT_TRUE(w.SaveProductionLog(&error)) << error;
    const QStringList first = w.InfoLines();
    w.AddInfo(QString("Total OK Number is : 1000, NG is 0"));
    ASSERT_TRUE(w.SaveProductionLog(&error)) << error;

    EXPECT_EQ(read("VOd4_2025_03_28_14_05_09.log"), QStringList{"the other edition's log"});
    EXPECT_EQ(read("VOd4_2025_03_28_14_05_09_1.log"), first);
    EXPECT_EQ(read("VOd4_2025_03_28_14_05_09_2.log"), w.InfoLines());
    EXPECT_EQ(QDir(dir.path()).entryList({"VOd4_*"}, QDir::Files).size(), 3);
}

// A thousand cycles over four units, with damaged and repeated frames, junk
// between packets and a unit that is unplugged and found again.
TEST_F(Production, AThousandCyclesOnFourUnitsCountExactly) {
    std::vector<std::unique_ptr<sim::SimUnit>> units;
    auto addUnit = [&] {
        units.push_back(std::make_unique<sim::SimUnit>());
        EXPECT_TRUE(units.back()->Start());
        units.back()->SetKeepLog(false);
        ports.ports.push_back(units.back()->PortPath());
    };
    for (int i = 0; i < 4; ++i) addUnit();
    sim::CyclePlan plans[4];
    plans[0].junkBetween = true;
    plans[1].repeatCompletionDamaged = true;
    plans[2].results = {6, 0x45, 6, 0x1E};
    plans[3].results = {6, 6, 0x31};
    for (int i = 0; i < 4; ++i) {
        plans[i].cycles = 50;  // run after the download
        units[std::size_t(i)]->SetCyclePlan(plans[i]);
    }

    TProgram program(Edition::English, dialogs, ports);
    program.SetDelay([](int) {});
    DvtContext& ctx = program.Context();
    TDravikATProg& w = program.MainWindow();
    int seconds = 0;
    w.SetClock([&] { return kStart.addSecs(seconds++); });
    w.show();
    ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 4; }, kPatienceMs));

    ChooseChip(program, "ATmega328P");
    ctx.TargetFileLoaded = 1;  // an erased image is a target like any other here
    std::fill_n(ctx.FlashImage.begin(), 32 * 1024, std::uint8_t(0xFF));

    auto sentAll = [&] {
        unsigned total = 0;
        for (auto& u : units)
            for (auto [result, n] : u->CompletionsSent()) total += n;
        return total;
    };
    auto counted = [&] { return unsigned(ctx.TotalOk + ctx.TotalNg); };

    w.SpdBtnDownLoad->click();
    ASSERT_TRUE(WaitFor([&] { return sentAll() == 200 && counted() == 200; }, kPatienceMs))
        << sentAll() << " sent, " << counted() << " counted";
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(units[std::size_t(n - 1)]->Download().resets, 1u);

    // More cycles in batches; the fourth unit is unplugged half-way and a new
    // one is found in its place.
    for (int batch = 0; batch < 8; ++batch) {
        if (batch == 4) {
            // The search sorts the ports by name, so the fourth unit's channel
            // depends on the numbers its terminal and the others were given.
            int channel = 0;
            for (int n = 1; n <= 4; ++n)
                if (ctx.Ch(n).PortName == units[3]->PortPath()) channel = n;
            ASSERT_NE(channel, 0);
            units[3]->Unplug();
            ASSERT_TRUE(WaitFor([&] { return ctx.Ch(channel).Found == 0 || !ctx.Ch(channel).Comm->Opened(); }, kPatienceMs));
            ports.ports.erase(std::find(ports.ports.begin(), ports.ports.end(), units[3]->PortPath()));
            addUnit();
            units.back()->SetCyclePlan(plans[3]);
            w.BitBtnFindDev->click();
            ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 4; }, kPatienceMs));
        }
        for (std::size_t i = 0; i < units.size(); ++i)
            if (units[i]->Plugged()) units[i]->RunCycles(25);
        // A damaged frame between batches counts nothing.
        sim::Bytes damaged = sim::SlipFrame(sim::ProgressPacket(0xF0, 6, 0, 0));
        damaged[3] = 0xDB;
        units[0]->SendRaw(damaged);
        const unsigned want = 200 + unsigned(batch + 1) * 100;
        ASSERT_TRUE(WaitFor([&] { return counted() == want; }, kPatienceMs)) << counted() << " of " << want;
    }
    Settle(100);
    EXPECT_EQ(counted(), 1000u);
    unsigned good = 0;
    for (auto& u : units) good += u->CompletionsSent()[6];
    EXPECT_EQ(unsigned(ctx.TotalOk), good);
    EXPECT_EQ(sentAll(), 1000u);

    // Two production logs; the second holds every completion line.
    const QStringList logs = QDir(dir.path()).entryList({"VOd4_*.log"}, QDir::Files, QDir::Name);
    ASSERT_EQ(logs.size(), 2);
    QFile f(dir.filePath(logs.back()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(text.count("Progrmming Completed"), 1000);
    EXPECT_EQ(text.count("Total OK Number is"), 1000);
}

}  // namespace
}  // namespace dvt
