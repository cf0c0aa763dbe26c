// The port list, the device search and identification, with fakes for the
// port lister, the serial components and the window.
#include <gtest/gtest.h>

#include "ReceiveFakes.h"
#include "SimUnit.h"

namespace dvt {
namespace {

using namespace testing_fakes;
using sim::IdentAnswerPacket;
using sim::ProgressPacket;
using sim::SlipFrame;

// Turns the probe constant into Bytes, the type in which a fake component records its writes.
Bytes ProbeBytes() { return Bytes(kIdentProbe.begin(), kIdentProbe.end()); }

// Digits compare as characters, so "ttyUSB10" comes before "ttyUSB3" because '1' sorts before '3'.
// In the second list a case-sensitive sort would put "COM2" first, since 'O' sorts before 'o'.
TEST(PortList, SortedAsTextWithoutRegardToCase) {
    EXPECT_EQ(SortPortNames({"ttyUSB3", "ttyUSB10", "ttyUSB4"}),
              (std::vector<std::string>{"ttyUSB10", "ttyUSB3", "ttyUSB4"}));
    EXPECT_EQ(SortPortNames({"COM2", "com10", "Com1"}), (std::vector<std::string>{"Com1", "com10", "COM2"}));
    // The shown entry is the last one of the list, or a fixed text when the list is empty.
    EXPECT_EQ(PortListShown({}), "No Device Available!");
    EXPECT_EQ(PortListShown({"a", "b"}), "b");
}

TEST(PortList, NamedFromOutside) {
    EXPECT_EQ(ParsePortList("/dev/pts/3,/dev/pts/4"), (std::vector<std::string>{"/dev/pts/3", "/dev/pts/4"}));
    // Commas and colons both separate names, blanks around a name are trimmed, and empty pieces
    // are dropped, so the trailing ",, " adds no port.
    EXPECT_EQ(ParsePortList(" /dev/ttyUSB0 : /dev/ttyUSB1 ,, "),
              (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1"}));
    EXPECT_TRUE(ParsePortList("").empty());
    EXPECT_TRUE(ParsePortList(" , : ").empty());
}

TEST(DeviceSearch, ChannelsTakeThePortsInListOrder) {
    EngineRig r;
    // Listed out of text order, so the checks below fail if channels were handed out before
    // sorting.
    r.lister.ports = {"ttyUSB3", "ttyUSB10", "ttyUSB4"};
    r.engine.BitBtnFindDevClick();

    EXPECT_EQ(r.host.ports, (std::vector<std::string>{"ttyUSB10", "ttyUSB3", "ttyUSB4"}));
    EXPECT_EQ(r.host.portShown, "ttyUSB4");
    const char* want[] = {"ttyUSB10", "ttyUSB3", "ttyUSB4"};
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(r.ctx.Ch(n).PortName, want[n - 1]);
        EXPECT_EQ(r.comms[n - 1].opened, std::vector<std::string>{want[n - 1]});
        EXPECT_EQ(r.comms[n - 1].writes, std::vector<Bytes>{ProbeBytes()});
        // The search arms Timeout with 500 along with the probe; no operation is running yet.
        EXPECT_EQ(r.ctx.Ch(n).Timeout, 500);
    }
    // Three ports fill channels 1 to 3; channel 4 has none and its component must not be opened.
    EXPECT_TRUE(r.comms[3].opened.empty());
    EXPECT_EQ(r.log.lines, (std::vector<std::string>{"Searching unit 1", "Searching unit 2", "Searching unit 3"}));
    // The fakes do not answer by themselves, so a search alone finds nothing; units count only
    // once their identification frame arrives.
    EXPECT_EQ(r.ctx.DevicesFound, 0);
}

// Ports named from outside keep their order: the k-th name is channel k,
// also where text order would put /dev/pts/10 first.
TEST(DeviceSearch, PortsNamedInChannelOrderAreNotSorted) {
    EngineRig r;
    r.lister.ports = {"/dev/pts/8", "/dev/pts/10", "/dev/pts/9", "/dev/pts/11", "/dev/pts/1"};
    // This flag makes the engine take the list as it stands. Sorted as text, "/dev/pts/1" would
    // become channel 1; here it is the fifth name, so it is listed and shown but gets no channel.
    r.lister.inChannelOrder = true;
    r.engine.BitBtnFindDevClick();
    EXPECT_EQ(r.host.ports, r.lister.ports);
    EXPECT_EQ(r.host.portShown, "/dev/pts/1");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(r.ctx.Ch(n).PortName, r.lister.ports[std::size_t(n - 1)]);
        EXPECT_EQ(r.comms[n - 1].opened, std::vector<std::string>{r.lister.ports[std::size_t(n - 1)]});
    }
}

TEST(DeviceSearch, OnlyTheFirstFourPortsAreProbed) {
    EngineRig r;
    r.lister.ports = {"ttyUSB4", "ttyUSB0", "ttyUSB3", "ttyUSB1", "ttyUSB2"};
    r.engine.BitBtnFindDevClick();
    EXPECT_EQ(r.host.ports.size(), 5u);
    // The port shown is the last of the sorted list, here the fifth one, which is not probed.
    EXPECT_EQ(r.host.portShown, "ttyUSB4");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(r.ctx.Ch(n).PortName, "ttyUSB" + std::to_string(n - 1));
        EXPECT_EQ(r.comms[n - 1].writes.size(), 1u);
    }
}

TEST(DeviceSearch, NoPortsShowsNoDevice) {
    EngineRig r;
    r.engine.BitBtnFindDevClick();
    EXPECT_EQ(r.host.portShown, "No Device Available!");
    EXPECT_TRUE(r.host.ports.empty());
    for (int n = 1; n <= 4; ++n) {
        EXPECT_TRUE(r.comms[n - 1].opened.empty());
        EXPECT_FALSE(r.host.gaugeEnabled[n]);
        EXPECT_FALSE(r.host.buttonEnabled[n]);
    }
    EXPECT_TRUE(r.log.lines.empty());
}

// The search line is logged before the port is opened, so unit 2 has its line although its open
// fails. No probe is written to it and the third port is not tried, while the first one has
// already been probed.
TEST(DeviceSearch, APortThatFailsToOpenEndsTheSearchThere) {
    EngineRig r;
    r.lister.ports = {"ttyUSB0", "ttyUSB1", "ttyUSB2"};
    r.comms[1].failOpen = true;
    r.engine.BitBtnFindDevClick();
    EXPECT_EQ(r.host.commErrors, std::vector<std::string>{"Error opening serial port:ttyUSB1"});
    EXPECT_EQ(r.comms[0].writes.size(), 1u);
    EXPECT_TRUE(r.comms[1].writes.empty());
    EXPECT_TRUE(r.comms[2].opened.empty());
    EXPECT_EQ(r.log.lines, (std::vector<std::string>{"Searching unit 1", "Searching unit 2"}));
}

TEST(DeviceSearch, ResetsEveryChannelAndClosesPortsBeforeListing) {
    EngineRig r;
    // Looks at the components from inside ListPorts, the one moment that shows whether closing
    // came before listing; a check after the search could not tell the order. It returns no ports,
    // so nothing is reopened and the reset state stays visible.
    struct ClosedCheck : IPortLister {
        EngineRig* rig;
        // Starts false, so the check below also fails if the engine does not ask for the list at
        // all.
        bool allClosed = false;
        std::vector<std::string> ListPorts() override {
            allClosed = true;
            for (auto& c : rig->comms) allClosed = allClosed && !c.open;
            return {};
        }
    } lister;
    lister.rig = &r;
    // The rig's own engine is tied to the rig's lister, so a second engine is built on the same
    // context, log and host with the checking lister.
    ChannelEngine engine(r.ctx, r.log, r.host, lister);
    for (int n = 1; n <= 4; ++n) {
        // Every value the search must clear is first set to something else, so a skipped reset
        // shows up on the channel concerned.
        TChannel& c = r.ctx.Ch(n);
        c.Found = 1;
        c.RxCount = 7;
        c.State = csProgram;
        r.comms[n - 1].open = true;
        r.gauges[n - 1].model.SetProgress(60);
        r.host.buttonEnabled[n] = r.host.gaugeEnabled[n] = true;
    }
    r.ctx.DevicesFound = 4;
    engine.BitBtnFindDevClick();
    EXPECT_TRUE(lister.allClosed);
    EXPECT_EQ(r.ctx.DevicesFound, 0);
    for (int n = 1; n <= 4; ++n) {
        const TChannel& c = r.ctx.Ch(n);
        EXPECT_EQ(c.Found, 0);
        EXPECT_EQ(c.Busy, 0);
        EXPECT_EQ(c.RxCount, 0);
        EXPECT_EQ(c.State, csProgram);  // left for the identification to set
        EXPECT_EQ(r.gauges[n - 1].Progress(), 0);
        EXPECT_EQ(r.gauges[n - 1].color, GaugeColor::Blue);
        EXPECT_FALSE(r.host.gaugeEnabled[n]);
        EXPECT_FALSE(r.host.buttonEnabled[n]);
    }
}

// ---- identification -------------------------------------------------------

Bytes IdentFrame(const std::string& name) { return SlipFrame(IdentAnswerPacket(name, std::uint8_t(name.size() - 1))); }

// A rig whose search has already run: four ports are open and probed, and the channels wait for
// their answers. The log is emptied afterwards, so a test sees just the lines it causes; lines and
// stamped are cleared together because they share their index.
struct Searched : EngineRig {
    Searched() {
        lister.ports = {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3"};
        engine.BitBtnFindDevClick();
        log.lines.clear();
        log.stamped.clear();
    }
    // Hands bytes to the engine through the call that takes received data, so a test decides how a
    // stream is cut into chunks.
    void Rx(int ch, const Bytes& b) { engine.CommReceiveData(ch, b); }
};

TEST(Identification, AnswerIdentifiesTheUnit) {
    Searched r;
    // A state left from earlier work; identification must set it back to csIdle.
    r.ctx.Ch(3).State = csVerify;
    r.Rx(3, IdentFrame("DravikT36AT-7"));
    const TChannel& c = r.ctx.Ch(3);
    EXPECT_EQ(c.Found, 1);
    EXPECT_EQ(c.State, csIdle);
    EXPECT_EQ(c.Timeout, 500);
    EXPECT_EQ(r.ctx.DevicesFound, 1);
    EXPECT_TRUE(r.host.gaugeEnabled[3]);
    EXPECT_TRUE(r.host.buttonEnabled[3]);
    EXPECT_FALSE(r.host.buttonEnabled[1]);
    EXPECT_EQ(r.host.deviceName, "DravikT36AT-7");
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"Unit 3 = DravikT36AT-7"});
    EXPECT_TRUE(r.log.stamped[0]);

    r.Rx(1, IdentFrame("DravikT36-one"));
    EXPECT_EQ(r.ctx.DevicesFound, 2);
    EXPECT_EQ(r.host.deviceName, "DravikT36-one");  // one panel: the last unit identified
    // The identification frames are used up by the engine and do not reach the answer handler,
    // even though the channels count as found afterwards.
    EXPECT_TRUE(r.answers.empty());
}

TEST(Identification, BadAnswersLeaveTheChannelNotFoundWithoutALine) {
    Bytes countZero = SlipFrame(IdentAnswerPacket("DravikT36AT", 0));
    Bytes damaged = IdentFrame("DravikT36AT");
    // Put in after framing, so it is not escaped itself: in SLIP 0xDB opens an escape, and 0x01 is
    // no valid second byte.
    damaged.insert(damaged.begin() + 3, {0xDB, 0x01});
    Bytes wrongHeader = IdentAnswerPacket("DravikT36AT", 10);
    // Changed before framing, so the frame is well formed and must be refused for its header
    // alone.
    wrongHeader[1] = 0xA6;
    // Properly delimited but with just four bytes inside, too few for an identification answer.
    Bytes shortFrame = {0xC0, 0xA3, 0xA5, 0x35, 0x05, 0xC0};
    const std::pair<const char*, Bytes> cases[] = {
        {"another model", IdentFrame("DravikT35AT")},
        {"lower case model", IdentFrame("draviKT36AT")},
        {"count 0", countZero},
        {"damaged frame", damaged},
        {"wrong header", SlipFrame(wrongHeader)},
        {"short frame", shortFrame},
        {"junk", Bytes(40, 0xFF)},
    };
    for (const auto& [what, bytes] : cases) {
        // A new rig per case, so bytes held back from one bad answer cannot affect the next.
        Searched r;
        r.Rx(2, bytes);
        EXPECT_EQ(r.ctx.Ch(2).Found, 0) << what;
        EXPECT_EQ(r.ctx.DevicesFound, 0) << what;
        EXPECT_TRUE(r.log.lines.empty()) << what;
        EXPECT_FALSE(r.host.buttonEnabled[2]) << what;
        // A refused answer is dropped, not passed on to either handler.
        EXPECT_TRUE(r.answers.empty() && r.progress.empty()) << what;
    }
}

TEST(Identification, ProgressPacketBeforeIdentificationGoesToTheProgressHandler) {
    Searched r;
    const Bytes pkt = ProgressPacket(0x10, 0, 0, 0);
    r.Rx(4, SlipFrame(pkt));
    ASSERT_EQ(r.progress.size(), 1u);
    EXPECT_EQ(r.progress[0].first, 4);
    EXPECT_EQ(r.progress[0].second, pkt);
    // A progress packet does not count as identification; the channel still waits for its answer.
    EXPECT_EQ(r.ctx.Ch(4).Found, 0);
}

TEST(Identification, FramesAfterTheIdentificationInOneChunkGoToTheAnswerHandler) {
    Searched r;
    // Follows the identification in the same chunk. Found has to take effect between the two
    // frames, or this one would be judged as another answer to the probe. The handler gets it
    // whole, with both 0xC0 delimiters.
    const Bytes second = {0xC0, 0x93, 0x03, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x06, 0x11, 0x22, 0xC0};
    Bytes chunk = IdentFrame("DravikT36AT");
    chunk.insert(chunk.end(), second.begin(), second.end());
    r.Rx(1, chunk);
    EXPECT_EQ(r.ctx.Ch(1).Found, 1);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0], std::make_pair(1, second));
}

TEST(Identification, SplitFrameIsHandledOnceWhenItsClosingArrives) {
    Searched r;
    const Bytes f = IdentFrame("DravikT36AT");
    // One byte per call: the channel has to keep the partial frame between calls and act when the
    // closing 0xC0 comes in. Handling it twice would give two log lines or a second count in
    // DevicesFound.
    for (std::size_t i = 0; i < f.size(); ++i) r.Rx(2, Bytes{f[i]});
    EXPECT_EQ(r.ctx.DevicesFound, 1);
    EXPECT_EQ(r.log.lines.size(), 1u);
    EXPECT_EQ(r.ctx.Ch(2).Timeout, 500);  // the fill after the frame re-arms nothing
}

TEST(ReceiveError, EndsARunningOperationAsFailedAndClosesThePort) {
    Searched r;
    r.Rx(1, IdentFrame("DravikT36AT"));
    r.log.lines.clear();
    TChannel& c = r.ctx.Ch(1);
    c.State = csErase;
    r.engine.BeginOperation(1, 2000, true);
    // Leaves bytes in the receive buffer, so the RxCount check below shows that the error discards
    // them; otherwise they would run into the first frame after a new search.
    r.Rx(1, {0xC0, 0x01, 0x02});  // a partial frame in flight
    r.engine.CommReceiveError(1);
    EXPECT_EQ(c.Busy, 0);
    EXPECT_EQ(c.State, csIdle);
    EXPECT_EQ(c.RxCount, 0);
    EXPECT_EQ(c.Found, 0);
    EXPECT_FALSE(r.comms[0].open);
    EXPECT_FALSE(r.host.buttonEnabled[1]);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
    EXPECT_EQ(r.gauges[0].Progress(), r.gauges[0].MaxValue());
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"CH1: Serial port failure"});
    // Nothing runs on afterwards: the watchdog leaves the channel alone.
    for (int i = 0; i < 2000; ++i) r.engine.Timer1Timer();
    // Timeout still held 500 from the search, so 2000 ticks would have run it out and added a
    // time-out line if the channel had stayed busy.
    EXPECT_EQ(r.log.lines.size(), 1u);
}

TEST(ReceiveError, OnAnIdleUnitsChannelLogsThePortErrorOnce) {
    Searched r;
    r.Rx(2, IdentFrame("DravikT36AT"));
    r.log.lines.clear();
    // Set to a known colour first, because a failed end paints the gauge red; still blue
    // afterwards means EndOperation's failure path did not run.
    r.gauges[1].SetForeColor(GaugeColor::Blue);
    r.engine.CommReceiveError(2);
    EXPECT_EQ(r.ctx.Ch(2).Found, 0);
    EXPECT_FALSE(r.comms[1].open);
    EXPECT_FALSE(r.host.buttonEnabled[2]);
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"CH2: Serial port failure"});
    EXPECT_EQ(r.ctx.Ch(2).State, csIdle);
    EXPECT_EQ(r.gauges[1].color, GaugeColor::Blue) << "no operation ended";
    // Found is already 0 by now, so the channel is treated like a port without a unit and adds no
    // second line.
    r.engine.CommReceiveError(2);  // a late repeat of the same failure
    EXPECT_EQ(r.log.lines.size(), 1u);
}

TEST(ReceiveError, OnAPortWithoutAUnitLogsNothing) {
    Searched r;  // no answer to the probe on channel 3
    r.log.lines.clear();
    r.engine.CommReceiveError(3);
    // The port is closed all the same, though no unit was lost that would be worth a line.
    EXPECT_FALSE(r.comms[2].open);
    EXPECT_TRUE(r.log.lines.empty());
}

}  // namespace
}  // namespace dvt

namespace dvt {
namespace {

// The texts come from a file: placeholders without arguments or of the wrong
// kind must not read anything that was not passed.
TEST(Identification, HostileMessageTextsAreFormattedSafely) {
    testing_fakes::EngineRig r;
    // The unit number is the one argument, yet the first placeholder is %s: it must come out as
    // "1" and not be taken as a pointer. The remaining placeholders have no argument, and in
    // printf %n would even write to memory.
    r.ctx.MessageTexts["cstFindDev"] = "Search %s%s%s %n %08x";
    r.ctx.MessageTexts["cstFindDev1"] = "Unit %d %s %s %x %%";
    r.lister.ports = {"ttyUSB0"};
    r.engine.BitBtnFindDevClick();
    const auto name = std::string("DravikT36AT");
    r.engine.CommReceiveData(1, sim::SlipFrame(sim::IdentAnswerPacket(name, std::uint8_t(name.size() - 1))));
    ASSERT_EQ(r.log.lines.size(), 2u);
    EXPECT_EQ(r.log.lines[0].rfind("Search 1", 0), 0u) << r.log.lines[0];
    // The %% must have been reduced in the finished line, so the text went through the formatter
    // and was not logged raw.
    EXPECT_EQ(r.log.lines[1].find("%%"), std::string::npos) << r.log.lines[1];
    // Odd texts change the log lines alone; the unit is identified as usual.
    EXPECT_EQ(r.ctx.Ch(1).Found, 1);
}

}  // namespace
}  // namespace dvt
