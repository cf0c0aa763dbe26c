// End to end on pseudo-terminals: the engine with the real serial components
// against simulated units, inside a Qt event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include <algorithm>
#include <memory>

#include "PtyRig.h"
#include "ReceiveFakes.h"
#include "QtWait.h"
#include "SimUnit.h"
#include "FtdiPortLister.h"
#include "TComm.h"

namespace dvt {
namespace {

using namespace testing_wait;

using namespace testing_fakes;
using sim::SimUnit;

// The engine with four real serial components and up to five simulated
// units; the handlers record which channel a frame came on.
struct PtyRig : PtyRigBase {
    std::vector<int> answerChannels;
    std::vector<int> progressChannels;

    explicit PtyRig(int unitCount) : PtyRigBase(unitCount) {
        engine.SetAnswerHandler([this](int ch, std::uint16_t) { answerChannels.push_back(ch); });
        engine.SetProgressHandler([this](int ch) { progressChannels.push_back(ch); });
    }
    int LinesStartingWith(const std::string& prefix) const {
        return int(std::count_if(log.lines.begin(), log.lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

TEST(PtySearch, PortsNamedFromOutsideMustBeCharacterDevicesThatOpen) {
    SimUnit unit;
    ASSERT_TRUE(unit.Start());
    NamedPortLister lister({"/nonexistent/tty0", "/etc/hostname", unit.PortPath(), "/tmp"});
    EXPECT_EQ(lister.ListPorts(), std::vector<std::string>{unit.PortPath()});
    QSerialPort other;
    other.setPortName(QString::fromStdString(unit.PortPath()));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    EXPECT_TRUE(lister.ListPorts().empty());  // held by another program
}

// The k-th port named from outside is channel k whatever its text order:
// units named by number, listed in reverse of their start.
TEST(PtySearch, PortsNamedFromOutsideTakeChannelsInTheOrderGiven) {
    PtyRig r(4);
    for (int i = 0; i < 4; ++i) r.units[std::size_t(i)]->SetName("DravikT36-unit" + std::to_string(i + 1));
    const std::vector<std::string> given(r.lister.ports.rbegin(), r.lister.ports.rend());
    NamedPortLister named(given);
    r.lister.ports = named.ListPorts();
    r.lister.inChannelOrder = named.InChannelOrder();
    ASSERT_EQ(r.lister.ports, given);
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.DevicesFound == 4; }, kPatienceMs));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(r.ctx.Ch(n).PortName, given[std::size_t(n - 1)]);
        const std::string want = "Unit " + std::to_string(n) + " = DravikT36-unit" + std::to_string(5 - n);
        EXPECT_EQ(std::count(r.log.lines.begin(), r.log.lines.end(), want), 1) << want;
    }
}

TEST(PtySearch, SendsTheExactProbeAndIdentifiesTheUnit) {
    PtyRig r(1);
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.Ch(1).Found == 1; }, kPatienceMs));
    EXPECT_EQ(r.units[0]->Received(), Bytes(kIdentProbe.begin(), kIdentProbe.end()));
    EXPECT_EQ(r.ctx.DevicesFound, 1);
    EXPECT_EQ(r.host.deviceName, "DravikT36AT-SIM");
    EXPECT_EQ(r.log.lines, (std::vector<std::string>{"Searching unit 1", "Unit 1 = DravikT36AT-SIM"}));
    EXPECT_TRUE(r.answerChannels.empty());
}

TEST(PtySearch, FourUnitsAtOnceAndAFifthLeftAlone) {
    PtyRig r(5);
    for (int i = 0; i < 5; ++i) r.units[i]->SetName("DravikT36AT-U" + std::to_string(i));
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.DevicesFound == 4; }, kPatienceMs));
    Settle(100);
    EXPECT_EQ(r.ctx.DevicesFound, 4);
    for (int n = 1; n <= 4; ++n) {
        SimUnit* u = r.UnitOf(n);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(r.ctx.Ch(n).Found, 1);
        EXPECT_TRUE(r.host.gaugeEnabled[n]);
        EXPECT_TRUE(r.host.buttonEnabled[n]);
        EXPECT_EQ(r.LinesStartingWith("Unit " + std::to_string(n) + " = " + u->Name()), 1);
    }
    EXPECT_EQ(r.LinesStartingWith("Searching unit"), 4);
    int unprobed = 0;
    for (auto& u : r.units) unprobed += u->Received().empty() ? 1 : 0;
    EXPECT_EQ(unprobed, 1);
    // The fifth port stays listed.
    EXPECT_EQ(r.host.ports.size(), 5u);
}

struct Misbehaviour {
    const char* what;
    sim::Faults faults;
    std::string name;
    bool found;
};
void PrintTo(const Misbehaviour& m, std::ostream* os) { *os << m.what; }

class PtyMisbehaviour : public ::testing::TestWithParam<Misbehaviour> {};

TEST_P(PtyMisbehaviour, ChannelOutcome) {
    const Misbehaviour& m = GetParam();
    PtyRig r(1);
    r.units[0]->SetFaults(m.faults);
    if (!m.name.empty()) r.units[0]->SetName(m.name);
    r.engine.BitBtnFindDevClick();
    if (m.found) {
        ASSERT_TRUE(WaitFor([&] { return r.ctx.Ch(1).Found == 1; }, kPatienceMs)) << m.what;
        EXPECT_EQ(r.log.lines.size(), 2u);
    } else {
        ASSERT_TRUE(WaitFor([&] { return !r.units[0]->Packets().empty(); }, kPatienceMs));
        Settle(300);
        EXPECT_EQ(r.ctx.Ch(1).Found, 0) << m.what;
        EXPECT_EQ(r.log.lines, std::vector<std::string>{"Searching unit 1"}) << m.what;
        EXPECT_FALSE(r.host.buttonEnabled[1]);
    }
    EXPECT_TRUE(r.answerChannels.empty());
    // Nothing piles up: at most the bytes after the last delimiter are held.
    EXPECT_LE(r.ctx.Ch(1).RxCount, 16);
}

INSTANTIATE_TEST_SUITE_P(
    Pty, PtyMisbehaviour,
    ::testing::Values(Misbehaviour{"no answer", {.silent = true}, "", false},
                      Misbehaviour{"another model", {}, "DravikT35AT", false},
                      Misbehaviour{"count 0", {.countZero = true}, "", false},
                      Misbehaviour{"damaged frame", {.damaged = true}, "", false},
                      Misbehaviour{"bytes split across writes", {.splitWrites = true}, "", true},
                      Misbehaviour{"junk and 0xFF between frames", {.junkBetween = true}, "", true},
                      Misbehaviour{"split and junk", {.splitWrites = true, .junkBetween = true}, "", true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PtySearch, ProgressPacketBeforeIdentification) {
    PtyRig r(1);
    r.units[0]->SetFaults({.silent = true});
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return !r.units[0]->Packets().empty(); }, kPatienceMs));
    r.units[0]->SendProgress(0x10, 0, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !r.progressChannels.empty(); }, kPatienceMs));
    EXPECT_EQ(r.progressChannels, std::vector<int>{1});
    EXPECT_EQ(r.ctx.Ch(1).Found, 0);
}

TEST(PtySearch, IdentificationAndASecondFrameInOneWrite) {
    PtyRig r(1);
    r.units[0]->SetAfterIdent(sim::SlipFrame(sim::ProgressPacket(0x20, 0, 0, 0)));
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return !r.answerChannels.empty(); }, kPatienceMs));
    EXPECT_EQ(r.ctx.Ch(1).Found, 1);
    EXPECT_EQ(r.answerChannels, std::vector<int>{1});
    EXPECT_TRUE(r.progressChannels.empty());  // after identification: the answer handler's
}

// No tick is given here, so the operation can only end through the port's
// failure, never through its time-out.
TEST(PtySearch, UnplugDuringAnOperationEndsItAsFailedWithoutATimeOut) {
    PtyRig r(2);
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.DevicesFound == 2; }, kPatienceMs));
    TChannel& c = r.ctx.Ch(2);
    c.State = csErase;
    c.Timeout = 2000;
    r.engine.BeginOperation(2, 2000, true);
    r.log.lines.clear();

    r.UnitOf(2)->Unplug();
    ASSERT_TRUE(WaitFor([&] { return c.Busy == 0; }, kPatienceMs));
    EXPECT_EQ(c.State, csIdle);
    EXPECT_EQ(c.Found, 0);
    EXPECT_FALSE(r.comms[1]->Opened());
    EXPECT_EQ(r.gauges[1].color, GaugeColor::Red);
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"CH2: Serial port failure"});
    // The other unit is untouched.
    EXPECT_EQ(r.ctx.Ch(1).Found, 1);
    EXPECT_TRUE(r.comms[0]->Opened());
}

TEST(PtySearch, UnplugWhileIdleLogsThePortErrorAndGreysTheDevice) {
    PtyRig r(2);
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.DevicesFound == 2; }, kPatienceMs));
    r.log.lines.clear();
    r.UnitOf(1)->Unplug();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.Ch(1).Found == 0; }, kPatienceMs));
    Settle(100);
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"CH1: Serial port failure"});
    EXPECT_FALSE(r.host.buttonEnabled[1]);
    EXPECT_FALSE(r.comms[0]->Opened());
    EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
    EXPECT_EQ(r.ctx.Ch(1).Busy, 0);
    EXPECT_EQ(r.ctx.Ch(2).Found, 1);
    EXPECT_TRUE(r.comms[1]->Opened());
}

TEST(PtySearch, APortHeldByAnotherProgramStopsTheSearchWithTheComponentsError) {
    PtyRig r(2);
    const std::vector<std::string> sorted = SortPortNames(r.lister.ports);
    QSerialPort other;
    other.setPortName(QString::fromStdString(sorted[0]));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    r.engine.BitBtnFindDevClick();
    EXPECT_EQ(r.host.commErrors, std::vector<std::string>{"Error opening serial port:" + sorted[0]});
    EXPECT_FALSE(r.comms[0]->Opened());
    EXPECT_FALSE(r.comms[1]->Opened());
    other.close();
}

TEST(PtySearch, ASecondSearchFindsTheUnitsAgain) {
    PtyRig r(2);
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.DevicesFound == 2; }, kPatienceMs));
    r.engine.BitBtnFindDevClick();
    EXPECT_EQ(r.ctx.DevicesFound, 0);
    ASSERT_TRUE(WaitFor([&] { return r.ctx.DevicesFound == 2; }, kPatienceMs));
    EXPECT_EQ(r.LinesStartingWith("Unit "), 4);
}

// A command start takes what the port holds (Qt's buffer and the driver's
// queue) at once. Qt may still have a read notification due for those bytes
// and then finds the port empty; that is no failure of the line: the channel
// keeps its unit and goes on receiving.
TEST(TCommPort, TakingWhatThePortHoldsNeitherLosesNorEndsTheLine) {
    PtyRig r(1);
    r.engine.BitBtnFindDevClick();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.DevicesFound == 1; }, kPatienceMs));
    r.log.lines.clear();
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        r.units[0]->SendProgress(0x10, 0, 0, 0);
        QThread::msleep(3);  // in the driver's queue; the event loop has not looked yet
        // A posted call runs before the port's notifier in the same pass of the loop.
        QMetaObject::invokeMethod(r.comms[0].get(), [&] { r.comms[0]->TakeReceived(); }, Qt::QueuedConnection);
        Settle(5);
    }
    ASSERT_TRUE(WaitFor([&] { return r.answerChannels.size() == kRounds; }, kPatienceMs));
    Settle(50);
    EXPECT_TRUE(r.log.lines.empty()) << r.log.lines.front();
    EXPECT_EQ(r.ctx.Ch(1).Found, 1);
    EXPECT_TRUE(r.comms[0]->Opened());
    r.units[0]->SendProgress(0x10, 0, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return r.answerChannels.size() == kRounds + 1; }, kPatienceMs));
    // An unplug is still one.
    r.units[0]->Unplug();
    ASSERT_TRUE(WaitFor([&] { return r.ctx.Ch(1).Found == 0; }, kPatienceMs));
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"CH1: Serial port failure"});
}

TEST(TCommPort, WritesToAClosedPortAreDroppedAndOpenFailsOnAMissingPort) {
    TComm comm(1, nullptr);
    std::string err;
    EXPECT_FALSE(comm.Open("/dev/pts/no-such-port", &err));
    EXPECT_EQ(err, "Error opening serial port:/dev/pts/no-such-port");
    EXPECT_FALSE(comm.Opened());

    // Bytes written while closed are dropped, not sent once the port opens.
    SimUnit unit;
    ASSERT_TRUE(unit.Start());
    comm.Write(Bytes{0xC0, 0x11, 0x22, 0xC0});
    ASSERT_TRUE(comm.Open(unit.PortPath(), &err)) << err;
    comm.Write(Bytes(kIdentProbe.begin(), kIdentProbe.end()));
    ASSERT_TRUE(WaitFor([&] { return unit.Received().size() >= kIdentProbe.size(); }, kPatienceMs));
    Settle(50);
    EXPECT_EQ(unit.Received(), Bytes(kIdentProbe.begin(), kIdentProbe.end()));
    comm.Close();
    comm.Write(Bytes{0x01});
    Settle(50);
    EXPECT_EQ(unit.Received().size(), kIdentProbe.size());
}

}  // namespace
}  // namespace dvt
