// Whole commands end to end: the engine, the answer state machine and the
// command table with the real serial components, against simulated units on
// pseudo-terminals, up to four at once.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <memory>
#include <sstream>

#include "QtWait.h"
#include "SimUnit.h"
#include "TComm.h"
#include "CommandPtyRig.h"

namespace dvt {
namespace {

using namespace testing_wait;
using namespace testing_fakes;
using sim::FaultAction;
using sim::FaultRule;
using sim::Memory;
using sim::SimUnit;

// Adds a chip description with image data to the base rig, and helpers that look at a run from
// both ends: the packets and memory of the simulated unit, and the log lines of the program.
struct PtyRig : CommandPtyRig {
    // No file is read in these tests. The flag stands for a loaded file, and Chip fills the images
    // directly.
    explicit PtyRig(int unitCount) : CommandPtyRig(unitCount) { ctx.TargetFileLoaded = 1; }

    // A classic megaAVR-like chip with a patterned image.
    void Chip(std::uint16_t kb, std::uint16_t eeprom, bool writeEeprom) {
        TChipSettings& s = ctx.ChipSettings;
        s.FamilyCode = 0x20;
        s.FlashSize = kb;
        s.EepromSize = eeprom;
        s.FlashBase = 0;
        // The end address is inclusive: 64 KB gives 65535.
        s.FlashEnd = kb * 1024u - 1;
        s.WriteEeprom = writeEeprom;
        // i * 31 alone repeats every 256 bytes, so the page number is mixed in. Offset 0 gives
        // 0x00 and offset 256 gives 0x01, which exposes a block written to the wrong page.
        for (std::size_t i = 0; i < kb * 1024u; ++i) ctx.FlashImage[i] = std::uint8_t((i * 31) ^ (i >> 8));
        // The whole EEPROM image is filled, also when the chip has less EEPROM or none. The first
        // bytes are 3, 8, 13.
        for (std::size_t i = 0; i < kEepromImageSize; ++i) ctx.EepromImage[i] = std::uint8_t(i * 5 + 3);
    }

    // Hides the base function, which returns a pointer. A missing unit is recorded as a failure
    // and the first unit is handed out instead, so the calling test goes on without a null
    // pointer. The rig must own at least one unit.
    SimUnit& UnitOf(int n) {
        SimUnit* u = CommandPtyRig::UnitOf(n);
        if (!u) ADD_FAILURE() << "no unit on channel " << n;
        return u ? *u : *units.front();
    }
    // Looks at all four channels whatever the number of units. The result says something about a
    // command only if that command has already marked its channels busy. False means the time ran
    // out.
    bool AllIdle(int ms = kPatienceMs) {
        return WaitFor(
            [&] {
                for (int n = 1; n <= 4; ++n)
                    if (ctx.Ch(n).Busy) return false;
                return true;
            },
            ms);
    }
    // The commands a unit received after the identification, as "93/3".
    std::vector<std::string> Commands(int n) {
        std::vector<std::string> out;
        for (const Bytes& p : UnitOf(n).Packets()) {
            // Identification packets start with 0xA3 and are dropped, as are packets too short to
            // hold the two bytes after the command.
            if (p.size() < 3 || p[0] == 0xA3) continue;
            char name[16];
            // The two bytes after the command are a little-endian number printed without leading
            // zeros: 93 35 00 becomes "93/35".
            std::snprintf(name, sizeof name, "%02X/%X", p[0], unsigned(p[1] | (p[2] << 8)));
            // A packet starting with 0x53 is listed by that byte alone, without the number that
            // follows it.
            out.emplace_back(p[0] == 0x53 ? "53" : name);
        }
        return out;
    }
    // Picks one channel's lines out of the shared log and keeps their order, so lines of channels
    // running at the same time can be compared one channel at a time. The "cstProg1OpTimeOut" form
    // is not matched, so tests for it read the log directly.
    std::vector<std::string> LinesOf(int n) const {
        std::vector<std::string> out;
        const std::string c = "cstC" + std::to_string(n), ch = "CH" + std::to_string(n) + ":";
        const std::string cmd = " " + std::to_string(n);
        // Three forms belong to channel 1: a "cstC1" prefix, a "CH1:" prefix, and "cstChipN" with
        // the number at the end, as in "cstChipNChipErase 1". The length test comes first so that
        // the subtraction in compare cannot wrap below zero.
        for (const std::string& l : log.lines)
            if (l.rfind(c, 0) == 0 || l.rfind(ch, 0) == 0 ||
                (l.rfind("cstChipN", 0) == 0 && l.size() > cmd.size() && l.compare(l.size() - cmd.size(), cmd.size(), cmd) == 0))
                out.push_back(l);
        return out;
    }
    // Reads the simulated chip's memory directly, without the protocol, so a fault in the
    // read-back path cannot hide a programming fault. EEPROM counts only when the settings ask for
    // it to be written.
    bool ChipHoldsImage(int n) {
        const TChipSettings& s = ctx.ChipSettings;
        const Bytes flash = UnitOf(n).Chip().Read(Memory::Flash, 0, s.FlashBytes());
        const Bytes eep = UnitOf(n).Chip().Read(Memory::Eeprom, 0, s.EepromSize);
        return std::equal(flash.begin(), flash.end(), ctx.FlashImage.begin()) &&
               (!s.WriteEeprom || std::equal(eep.begin(), eep.end(), ctx.EepromImage.begin()));
    }
};

// The log lines of one channel for a full automatic run with EEPROM, in order: erase, program
// flash and EEPROM, verify both, write the configuration.
std::vector<std::string> RunTexts(int n) {
    const std::string c = "cstC" + std::to_string(n);
    return {"cstChipNChipErase " + std::to_string(n), c + "Erasechipoperationsucc", c + "StartingChipProg",
            c + "WriteEEPDataMem", c + "Programmingoperationsucc", c + "StartFlashDataValid",
            c + "Flashdatavalidationsucc", c + "StartEEPDataValid", c + "EEPdatavalidationsucc",
            c + "WriteConfigData", c + "WriteConfigByteoperationsucc"};
}

TEST(EndToEnd, AutomaticRunOnFourChannelsAtOnce) {
    PtyRig r(4);
    r.Chip(64, 1024, true);
    for (int n = 1; n <= 4; ++n) r.UnitOf(n).Chip().Fill(Memory::Flash, 0x00);  // not erased
    r.commands.AutoSpdBtnXClick();
    ASSERT_TRUE(r.AllIdle());
    // The expected packets of a 64 KB run. Flash goes in 4 KB blocks numbered by their start in
    // KB, so there are 16 packets from 95/0 to 95/3C and again 16 from 9B/0 to 9B/3C. With erase,
    // the two EEPROM packets and the configuration that makes 36.
    std::vector<std::string> want = {"93/3"};
    for (int b = 0; b < 64; b += 4) want.push_back("95/" + (std::stringstream() << std::hex << std::uppercase << b).str());
    want.push_back("99/0");
    for (int b = 0; b < 64; b += 4) want.push_back("9B/" + (std::stringstream() << std::hex << std::uppercase << b).str());
    want.insert(want.end(), {"9D/0", "93/35"});
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE("channel " + std::to_string(n));
        // The full list is compared, so a repeated, missing or reordered packet on a channel fails
        // the test even when the chip ends up right.
        EXPECT_EQ(r.Commands(n), want);
        EXPECT_EQ(r.LinesOf(n), RunTexts(n));
        EXPECT_EQ(r.gauges[n - 1].color, GaugeColor::Blue);
        EXPECT_EQ(r.gauges[n - 1].Progress(), r.gauges[n - 1].MaxValue());
        EXPECT_TRUE(r.ChipHoldsImage(n));
    }
    EXPECT_TRUE(r.dialogs.shown.empty());
}

TEST(EndToEnd, BlankCheckOfAProgrammedUnitIsRedWithoutAnAnswerLine) {
    PtyRig r(1);
    r.Chip(16, 0, false);
    // One programmed byte in 16 KB is enough to make the chip count as not empty.
    r.UnitOf(1).Chip().Write(Memory::Flash, 100, Bytes{0x12});
    r.commands.SpdBtnBlankChkClick();
    ASSERT_TRUE(r.AllIdle());
    // The entire log is compared, which also proves that no "CH1:" line was added to the result
    // line.
    EXPECT_EQ(r.log.lines, (std::vector<std::string>{"cstChipNchipnull 1", "cstC1Thechipisnotempty"}));
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
}

TEST(EndToEnd, ReadBackOfChannel1EqualsWhatWasProgrammed) {
    PtyRig r(1);
    r.Chip(32, 512, true);
    r.commands.SpdBtnEraseClick();
    ASSERT_TRUE(r.AllIdle());
    r.commands.SpdBtnProgClick();
    ASSERT_TRUE(r.AllIdle());
    // Copies are needed because the read-back writes into the same image buffers that served as
    // the source for programming.
    const Bytes flash(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 32 * 1024);
    const Bytes eep(r.ctx.EepromImage.begin(), r.ctx.EepromImage.begin() + 512);
    // Wiping both images to 0xFF means that a match afterwards can only come from bytes read out
    // of the chip.
    std::fill(r.ctx.FlashImage.begin(), r.ctx.FlashImage.end(), std::uint8_t(0xFF));
    r.ctx.EepromImage.fill(0xFF);
    r.commands.ReadChipMemory1Click();
    ASSERT_TRUE(r.AllIdle());
    EXPECT_TRUE(std::equal(flash.begin(), flash.end(), r.ctx.FlashImage.begin()));
    EXPECT_TRUE(std::equal(eep.begin(), eep.end(), r.ctx.EepromImage.begin()));
    EXPECT_EQ(r.log.lines.back(), "cstC1ReadEEPdatasucc");
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
}

TEST(EndToEnd, APlantedMismatchAsksAndEndsRed) {
    struct Row {
        std::vector<MsgResult> answers;
        std::size_t boxes;
    };
    // Two Yes answers carry the verify past both planted mismatches, so two boxes appear. Abort
    // ends it at the first one. Both ways have to finish red.
    for (const Row& row : {Row{{MsgResult::Yes, MsgResult::Yes}, 2}, Row{{MsgResult::Abort}, 1}}) {
        PtyRig r(2);
        r.Chip(16, 0, false);
        for (int n = 1; n <= 2; ++n) r.UnitOf(n).Chip().Write(Memory::Flash, 0, Bytes(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 16384));
        // The two addresses are neighbours in the same 4 KB block, so after a Yes the comparison
        // has to resume inside the block to find the second one.
        r.UnitOf(2).Chip().FlipByte(Memory::Flash, 0x2345);
        r.UnitOf(2).Chip().FlipByte(Memory::Flash, 0x2346);
        r.dialogs.answers = row.answers;
        r.commands.SpdBtnVerifyClick();
        ASSERT_TRUE(r.AllIdle());
        ASSERT_EQ(r.dialogs.shown.size(), row.boxes);
        // The box names the address, the file's byte and the chip's byte. At 0x2345 the pattern
        // gives 0x5B ^ 0x23 = 0x78 and the flipped byte is 0x87, so the numbers are 9029, 120 and
        // 135.
        EXPECT_EQ(r.dialogs.shown[0].text,
                  FormatText("cstC2BufAddr %d %d %d", {0x2345, unsigned(r.ctx.FlashImage[0x2345]),
                                                        unsigned(std::uint8_t(~r.ctx.FlashImage[0x2345]))}));
        EXPECT_EQ(r.LinesOf(2).back(), "CH2: cstStrDefErrVerify");
        EXPECT_EQ(r.gauges[1].color, GaugeColor::Red);
        // Channel 1 ran the same verify without a planted fault, and the box for channel 2 must
        // not change its result.
        EXPECT_EQ(r.LinesOf(1).back(), "cstC1Flashdatavalidationsucc");
        EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    }
}

TEST(EndToEnd, WhileTheMismatchBoxIsOpenTimeOutsWaitAndARestartIsNotDisturbed) {
    PtyRig r(1);
    r.Chip(16, 0, false);
    r.UnitOf(1).Chip().Write(Memory::Flash, 0, Bytes(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 16384));
    r.UnitOf(1).Chip().FlipByte(Memory::Flash, 0x10);
    int boxes = 0;
    // The callback runs inside the dialog call, while the verify is still waiting for its answer.
    // Whatever it does therefore happens in the middle of the command.
    r.dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) {
        ++boxes;
        // A verify times out after 300 ticks, so 1500 would end it several times over if the count
        // went on during the box.
        for (int i = 0; i < 1500; ++i) r.engine.Timer1Timer();  // the box stays open past the time-out
        Settle(50);
    };
    r.commands.SpdBtnVerifyClick();
    ASSERT_TRUE(r.AllIdle());
    EXPECT_EQ(boxes, 1);
    // The count has to be zero. A time-out line here would mean that the operation ended behind
    // the open box.
    EXPECT_FALSE(std::count(r.log.lines.begin(), r.log.lines.end(), "cstC1Operationtimeout"));
    EXPECT_EQ(std::count(r.log.lines.begin(), r.log.lines.end(), "CH1: cstStrDefErrVerify"), 1);

    // A read-back asked for while the box is open is refused: the verify ends
    // as the mismatch it is and the image stays the file's. Once the channel
    // is idle, the read-back takes the chip's bytes, none of the verify's.
    r.log.lines.clear();
    // Kept to prove that the refused read-back left the image alone, since the chip holds the
    // inverted byte at this address.
    const std::uint8_t fileByte = r.ctx.FlashImage[0x10];
    r.dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) { r.commands.ReadChipMemory1Click(); };
    r.commands.SpdBtnVerifyClick();
    ASSERT_TRUE(r.AllIdle());
    EXPECT_EQ(std::count(r.log.lines.begin(), r.log.lines.end(), "CH1: cstStrDefErrVerify"), 1);
    EXPECT_EQ(r.ctx.FlashImage[0x10], fileByte);
    r.dialogs.whileOpen = nullptr;
    r.commands.ReadChipMemory1Click();
    ASSERT_TRUE(r.AllIdle());
    EXPECT_EQ(r.log.lines.back(), "cstC1MainFlashreadsucc");
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    // The chip's byte and not the file's: 0x10 * 31 is 0x1F0, its low byte is 0xF0, and inverted
    // that is 0x0F.
    EXPECT_EQ(r.ctx.FlashImage[0x10], std::uint8_t(~(((0x10 * 31) ^ 0) & 0xFF)));
}

// A unit that repeats its verify answer while the mismatch box is open: the
// repeat is no answer to anything the next command sends.
TEST(EndToEnd, AnAnswerRepeatedWhileTheMismatchBoxIsOpenIsNotTakenByTheNextRun) {
    for (const MsgResult answer : {MsgResult::Abort, MsgResult::Yes}) {
        PtyRig r(2);
        r.Chip(16, 0, false);
        const Bytes image(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 16384);
        for (int n = 1; n <= 2; ++n) r.UnitOf(n).Chip().Write(Memory::Flash, 0, image);
        // Both rules hit the first verify answer. One alters the data in it, which opens the box,
        // and the other sends the answer twice. The mismatch is in the answer alone, because the
        // chip was given the right image.
        r.UnitOf(2).SetFaultRules({{.command = 0x9B, .nth = 1, .action = FaultAction::FlipData, .arg = 16},
                                   {.command = 0x9B, .nth = 1, .action = FaultAction::Twice, .arg = 40}});
        int boxes = 0;
        r.dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) {
            ++boxes;
            // Waiting here places the second copy in the time before the box is answered, when no
            // command is expecting it.
            Settle(250);  // the repeat arrives meanwhile
        };
        r.dialogs.answers = {answer};
        r.commands.SpdBtnVerifyClick();
        ASSERT_TRUE(r.AllIdle());
        ASSERT_EQ(boxes, 1);
        EXPECT_EQ(r.LinesOf(2).back(), "CH2: cstStrDefErrVerify");

        r.dialogs.whileOpen = nullptr;
        r.log.lines.clear();
        // The next run starts on the same channels right after the mismatch, so a leftover answer
        // would be matched to its first packets.
        r.commands.AutoSpdBtnXClick();
        ASSERT_TRUE(r.AllIdle());
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE("channel " + std::to_string(n));
            const std::vector<std::string> lines = r.LinesOf(n);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "cstC" + std::to_string(n) + "WriteConfigByteoperationsucc");
            // Error lines start with "CH". Counting them over all lines also catches an error
            // reported before the final success line.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("CH", 0) == 0; }), 0);
            EXPECT_EQ(r.gauges[n - 1].color, GaugeColor::Blue);
        }
        // The count is still the one from the first verify, so the second run opened no box,
        // although whileOpen had been cleared by then.
        EXPECT_EQ(boxes, 1);
    }
}

TEST(EndToEnd, ASilentUnitTimesOutAfterTheCommandsTickCount) {
    // One row per command: the first packet byte to keep silent on, the ticks until the time-out,
    // and the log line. Erase is given 2000 ticks, the other two 300.
    struct Row {
        Command command;
        std::uint8_t firstByte;
        int ticks;
        const char* line;
    };
    const Row rows[] = {{Command::Erase, 0x93, 2000, "cstC1Operationtimeout"},
                        {Command::Verify, 0x9B, 300, "cstC1Operationtimeout"},
                        {Command::Download, 0x53, 300, "cstProg1OpTimeOut"}};
    for (const Row& row : rows) {
        PtyRig r(1);
        r.Chip(16, 0, false);
        r.UnitOf(1).AddFaultRule({.command = row.firstByte, .action = FaultAction::Silence});
        r.commands.Run(row.command);
        // Ticks are counted only once the unit has the packet. Starting earlier could use up ticks
        // before the command was sent.
        ASSERT_TRUE(WaitFor([&] { return !r.Commands(1).empty(); }, kPatienceMs));
        Settle(30);
        // Ticks are made by calling the timer handler, so the limit is tested exactly: for erase,
        // 1999 calls leave the channel busy and the next one ends it.
        for (int i = 0; i < row.ticks - 1; ++i) r.engine.Timer1Timer();
        EXPECT_EQ(r.ctx.Ch(1).Busy, 1) << row.line;
        r.engine.Timer1Timer();
        EXPECT_EQ(r.ctx.Ch(1).Busy, 0);
        EXPECT_EQ(r.log.lines.back(), row.line);
        EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
    }
}

TEST(EndToEnd, AnUnplugMidRunEndsThatChannelRedWhileTheOthersFinish) {
    PtyRig r(4);
    r.Chip(32, 0, false);
    SimUnit& lost = r.UnitOf(3);
    // The third 0x95 packet is the block at 8 KB, so the unit vanishes after two blocks have been
    // answered.
    lost.AddFaultRule({.command = 0x95, .nth = 3, .action = FaultAction::Unplug});
    r.commands.AutoSpdBtnXClick();
    ASSERT_TRUE(r.AllIdle());
    EXPECT_EQ(r.LinesOf(3).back(), "CH3: Serial port failure");
    EXPECT_EQ(r.gauges[2].color, GaugeColor::Red);
    // A lost port also clears the found mark, so the channel no longer counts as having a unit.
    EXPECT_EQ(r.ctx.Ch(3).Found, 0);
    for (int n : {1, 2, 4}) {
        EXPECT_EQ(r.LinesOf(n).back(), "cstC" + std::to_string(n) + "WriteConfigByteoperationsucc");
        EXPECT_EQ(r.gauges[n - 1].color, GaugeColor::Blue);
        EXPECT_TRUE(r.ChipHoldsImage(n));
    }
}

struct StepFault {
    const char* what;
    FaultRule rule;
    std::size_t packets;  // the unit receives no packet after the failing one
};
// GoogleTest finds this by argument-dependent lookup and prints the step's name when a case fails.
// It has to stay in the same namespace as StepFault.
void PrintTo(const StepFault& s, std::ostream* os) { *os << s.what; }

class EndToEndStepFailure : public ::testing::TestWithParam<StepFault> {};

TEST_P(EndToEndStepFailure, TheChainStopsAtTheFailingStep) {
    const StepFault& k = GetParam();
    PtyRig r(1);
    // With 8 KB and EEPROM a complete run is eight packets: erase, two flash blocks, EEPROM, two
    // verify blocks, EEPROM verify, configuration.
    r.Chip(8, 256, true);
    r.UnitOf(1).AddFaultRule(k.rule);
    r.commands.AutoSpdBtnXClick();
    ASSERT_TRUE(r.AllIdle());
    // Gives a packet wrongly sent after the failure time to arrive, so that the count below would
    // show it.
    Settle(20);
    EXPECT_EQ(r.Commands(1).size(), k.packets);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
    EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrExeCmd");
}

// The expected count includes the failing packet: the second flash block is the third packet,
// after erase and the first block. Erase and configuration share 0x93, so their rules also name
// the sub-command. The cases are named by index because the step names contain spaces, which test
// names may not.
INSTANTIATE_TEST_SUITE_P(
    Steps, EndToEndStepFailure,
    ::testing::Values(
        StepFault{"erase", {.command = 0x93, .subCommand = 3, .action = FaultAction::Status, .arg = 0x45}, 1},
        StepFault{"second flash block", {.command = 0x95, .nth = 2, .action = FaultAction::Status, .arg = 0x45}, 3},
        StepFault{"EEPROM", {.command = 0x99, .action = FaultAction::Status, .arg = 0x45}, 4},
        StepFault{"first verify block", {.command = 0x9B, .nth = 1, .action = FaultAction::Status, .arg = 0x45}, 5},
        StepFault{"EEPROM verify", {.command = 0x9D, .action = FaultAction::Status, .arg = 0x45}, 7},
        StepFault{"configuration", {.command = 0x93, .subCommand = 0x35, .action = FaultAction::Status, .arg = 0x45}, 8}),
    [](const auto& info) { return "step" + std::to_string(info.index); });

TEST(EndToEnd, StraysAndJunkAroundAnswersDuringARunCostNothing) {
    PtyRig r(1);
    r.Chip(16, 0, false);
    r.UnitOf(1).AddFaultRule({.command = 0x9B, .nth = 2, .action = FaultAction::StrayBefore});
    // This rule has no nth, so it is not tied to one particular flash block, unlike the stray
    // answer above it.
    r.UnitOf(1).AddFaultRule({.command = 0x95, .action = FaultAction::SplitWrites, .arg = 3});
    r.UnitOf(1).SetFaults({.junkBetween = true});  // fill and junk around every answer
    r.commands.AutoSpdBtnXClick();
    ASSERT_TRUE(r.AllIdle());
    EXPECT_EQ(r.log.lines.back(), "cstC1WriteConfigByteoperationsucc");
    // The log alone would not show a block that was skipped because a stray answer was taken for
    // its own, so the memory is compared as well.
    EXPECT_TRUE(r.ChipHoldsImage(1));
}

TEST(EndToEnd, AFrameCutShortCostsThatOperationOnlyAndNoiseTimesOutLikeSilence) {
    PtyRig r(1);
    r.Chip(16, 0, false);
    r.UnitOf(1).Chip().Write(Memory::Flash, 0, Bytes(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 16384));
    r.UnitOf(1).AddFaultRule({.command = 0x9B, .nth = 2, .action = FaultAction::CutFrame});
    r.commands.SpdBtnVerifyClick();
    // Two packets mean that the first block was answered and the second, whose answer is cut
    // short, has been sent.
    ASSERT_TRUE(WaitFor([&] { return r.Commands(1).size() == 2; }, kPatienceMs));
    Settle(50);
    // The loop stops when the channel goes idle and gives up after 300 ticks, so an operation that
    // hangs fails on the log line below.
    for (int i = 0; i < 300 && r.ctx.Ch(1).Busy; ++i) r.engine.Timer1Timer();
    EXPECT_EQ(r.log.lines.back(), "cstC1Operationtimeout");
    // The next verify on the same channel runs through.
    r.UnitOf(1).ClearFaultRules();
    r.commands.SpdBtnVerifyClick();
    ASSERT_TRUE(r.AllIdle());
    EXPECT_EQ(r.log.lines.back(), "cstC1Flashdatavalidationsucc");

    // Fill and junk without an answer never re-arm the time-out.
    r.UnitOf(1).AddFaultRule({.command = 0x9B, .nth = 1, .action = FaultAction::Noise, .arg = 2});
    r.commands.SpdBtnVerifyClick();
    ASSERT_TRUE(WaitFor([&] { return r.UnitOf(1).NoiseActive(); }, kPatienceMs));
    int ticks = 0;
    // The bound of 2000 ends the loop if noise does re-arm the time-out. The exact count is
    // checked afterwards.
    while (r.ctx.Ch(1).Busy && ticks < 2000) {
        // Lets received noise reach the engine between ticks. Without it the ticks would run out
        // before any junk was seen, and the test would prove nothing.
        QCoreApplication::processEvents();
        r.engine.Timer1Timer();
        ++ticks;
    }
    r.UnitOf(1).StopNoise();
    EXPECT_EQ(ticks, 300);
    EXPECT_EQ(r.log.lines.back(), "cstC1Operationtimeout");
}

TEST(EndToEnd, AWrongCheckValueOverThePseudoTerminal) {
    PtyRig r(2);
    r.Chip(16, 0, false);
    r.UnitOf(2).AddFaultRule({.command = 0x95, .nth = 2, .action = FaultAction::BadCheckValue});
    r.commands.SpdBtnProgClick();
    ASSERT_TRUE(r.AllIdle());
    // A damaged answer is reported under its own text at once, without the ticks of a time-out,
    // and channel 1 finishes its programming.
    EXPECT_EQ(r.LinesOf(2).back(), "CH2: cstStrDefErrPktChkSum");
    EXPECT_EQ(r.LinesOf(1).back(), "cstC1Programmingoperationsucc");
}

}  // namespace
}  // namespace dvt
