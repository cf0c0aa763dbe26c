// The assembled program: forms, language files, chip defaults, serial
// components and the channel engine, started as the editions start, against
// simulated units on pseudo-terminals.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <memory>

#include "AppPaths.h"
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

class ListedPorts : public IPortLister {
public:
    std::vector<std::string> ports;
    std::vector<std::string> ListPorts() override { return ports; }
};

bool LogHas(TDravikATProg& w, const QString& part) {
    for (const QString& l : w.InfoLines())
        if (l.contains(part)) return true;
    return false;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetWritableDirForTests(dir.path());
    }
    void TearDown() override { SetWritableDirForTests(QString()); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ListedPorts ports;
};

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

    ASSERT_TRUE(WaitFor([&] { return ctx.DevicesFound == 2; }, 3000)) << w.InfoLines().join("\n").toStdString();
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
}

TEST_F(ProgramTest, ChineseStartUpWithoutUnitsShowsNoDevice) {
    TProgram program(Edition::Chinese, dialogs, ports);
    program.SetDelay([](int) {});
    TDravikATProg& w = program.MainWindow();
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.StartupDone(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(program.Context().LanguageChinese, 1);
    EXPECT_EQ(program.Context().DevicesFound, 0);
    EXPECT_TRUE(LogHas(w, "Hello DravikT36 User!------"));
}

TEST_F(ProgramTest, UnplugDuringAnOperationEndsItAsFailed) {
    sim::SimUnit unit;
    ASSERT_TRUE(unit.Start());
    ports.ports = {unit.PortPath()};
    TProgram program(Edition::English, dialogs, ports);
    program.SetDelay([](int) {});
    DvtContext& ctx = program.Context();
    TDravikATProg& w = program.MainWindow();
    w.show();
    ASSERT_TRUE(WaitFor([&] { return ctx.Ch(1).Found != 0; }, 3000));

    ctx.Ch(1).State = csErase;
    program.Engine().BeginOperation(1, 0, false);
    unit.Unplug();
    ASSERT_TRUE(WaitFor([&] { return ctx.Ch(1).Busy == 0; }, 1000));
    EXPECT_EQ(ctx.Ch(1).Found, 0);
    EXPECT_EQ(ctx.Ch(1).State, csIdle);
    EXPECT_TRUE(LogHas(w, QString::fromStdString("CH1: " + ctx.Msg("cstStrDefErrCOMPort"))));
}

}  // namespace
}  // namespace dvt
