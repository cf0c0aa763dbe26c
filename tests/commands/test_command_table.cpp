// The command buttons: what each command sets on the channels it starts, the
// packet it sends first, the time-out in force after it, and the boxes of its
// preconditions.
#include "CommandRig.h"

namespace dvt {
namespace {

using namespace testing_fakes;

// Stands for "do not compare" in firstParameter: the test skips the parameter check on this value,
// so a row that really expected 0xFFFF could not be checked this way.
constexpr std::uint16_t kAnyParameter = 0xFFFF;  // the settings packet's bytes 1-2 are random

// One row gives the command to run and what every started channel must show afterwards. gaugeMax
// depends on the rig's 12 KB chip: 12 is the flash size, 1012 is that size plus 1000, and in the
// 500 and 2000 rows it equals the time-out.
struct CommandCase {
    Command command;
    std::uint8_t state;
    int autoRun;  // -1: left as it was (7)
    std::uint16_t timeout;
    int gaugeMax;
    std::uint8_t firstCommand;
    std::uint16_t firstParameter;
    const char* logLine;  // of channel 1
    bool channel1Only;
    bool clearsRx;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << CommandSpecOf(c.command).Handler; }

class CommandTableTest : public ::testing::TestWithParam<CommandCase> {};

// Each channel gets recognisable leftovers, the command runs once, and then every channel is
// compared with the row. Options must be collected once for the whole command, not once per
// channel.
TEST_P(CommandTableTest, StartsEveryIdleFoundChannelAsTheTableSays) {
    const CommandCase& k = GetParam();
    CommandRig r;  // 12 KB flash, classic megaAVR
    for (int n = 1; n <= 4; ++n) {
        // 7 is neither of the values a command writes here (0 or 1), so a command that should
        // leave AutoRun alone can be told from one that sets it.
        r.ctx.Ch(n).AutoRun = 7;
        r.ctx.Ch(n).RxCount = 3;  // bytes held from an earlier answer
        // 0xC0 is SLIP's frame delimiter, so the held bytes look like the start of a frame. Rows
        // with clearsRx expect the count to go from 3 to 0, the others expect it to stay 3.
        r.ctx.Ch(n).RxBuffer[0] = 0xC0;
    }
    r.commands.Run(k.command);

    EXPECT_EQ(r.collects, 1);
    EXPECT_TRUE(r.dialogs.shown.empty());
    for (int n = 1; n <= 4; ++n) {
        const TChannel& c = r.ctx.Ch(n);
        // Channel 1 starts in every row; channels 2 to 4 start unless the row is one of the two
        // read-backs of chip memory and EEPROM.
        const bool started = n == 1 || !k.channel1Only;
        SCOPED_TRACE("channel " + std::to_string(n));
        // A channel that was not started has sent no packet, so the loop must move on before the
        // checks below ask for its last one.
        if (!started) {
            EXPECT_EQ(r.Sent(n), 0u);
            EXPECT_EQ(c.Busy, 0);
            continue;
        }
        EXPECT_EQ(c.State, k.state);
        EXPECT_EQ(c.Busy, 1);
        EXPECT_EQ(int(c.AutoRun), k.autoRun < 0 ? 7 : k.autoRun);
        EXPECT_EQ(c.Timeout, k.timeout);
        EXPECT_EQ(r.gauges[n - 1].MaxValue(), k.gaugeMax);
        EXPECT_EQ(r.gauges[n - 1].color, GaugeColor::Blue);
        EXPECT_EQ(c.RxCount, k.clearsRx ? 0 : 3);
        // Emptying the buffer and taking what the port holds go together: one take per started
        // channel, or none for the read of the user row, which leaves both alone.
        EXPECT_EQ(r.comms[n - 1].takes, k.clearsRx ? 1 : 0) << "what the port still holds";
        // This has to be an ASSERT, because the next line decodes the last packet and needs one to
        // exist. A count of exactly 1 also makes the last packet the first one sent.
        ASSERT_EQ(r.Sent(n), 1u);
        const unit::Packet p = r.Last(n);
        EXPECT_TRUE(p.Ok()) << unit::DecodeStatusName(p.Status);
        EXPECT_EQ(p.Command, k.firstCommand);
        if (k.firstParameter != kAnyParameter) EXPECT_EQ(p.Parameter, k.firstParameter);
    }
    EXPECT_TRUE(r.Logged(k.logLine));
    // One line per started channel and nothing more. Commands limited to channel 1 are checked for
    // their own line but not for the total.
    if (!k.channel1Only) EXPECT_EQ(r.log.lines.size(), 4u);
}

// AutoRun and Erase start with the same state, packet, time-out and log line; they differ in
// AutoRun (1 against 0) and in the gauge (12 against 2000). The lambda's result becomes part of
// the test name, so handler names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTableTest,
    ::testing::Values(
        CommandCase{Command::AutoRun, csErase, 1, 2000, 12, 0x93, 3, "cstChipNChipErase 1", false, true},
        CommandCase{Command::Download, csDownload, -1, 300, 12, 0x53, kAnyParameter, "cstProgDownData 1", false, true},
        CommandCase{Command::BlankCheck, csBlankCheck, 0, 1500, 1012, 0x93, 5, "cstChipNchipnull 1", false, true},
        CommandCase{Command::Erase, csErase, 0, 2000, 2000, 0x93, 3, "cstChipNChipErase 1", false, true},
        CommandCase{Command::Program, csProgram, 0, 1000, 12, 0x95, 0, "cstChipNStartchipprog 1", false, true},
        CommandCase{Command::Verify, csVerify, 0, 300, 12, 0x9B, 0, "cstChipNStartDataValid 1", false, true},
        CommandCase{Command::WriteConfig, csWriteConfig, 0, 500, 500, 0x93, 0x35, "cstChipNWriteFuseByte 1", false,
                    true},
        CommandCase{Command::ReadUserRow, csReadUserRow, -1, 500, 500, 0x93, 0x5C, "cstChipNRetrieveChipUserSign 1",
                    false, false},
        CommandCase{Command::WriteUserRow, csWriteUserRow, -1, 500, 500, 0x93, 0x5A, "cstChipNWriteChipUserSign 1",
                    false, true},
        CommandCase{Command::ReadInfo, csReadInfo, -1, 500, 500, 0x93, 0x37, "cstChipNReadChip 1", false, true},
        CommandCase{Command::ReadChipMemory, csReadFlash, -1, 300, 12, 0x9B, 0, "cstReadchipMainFlash", true, true},
        CommandCase{Command::ReadEeprom, csReadEeprom, -1, 1000, 12, 0x9D, 0, "Read Chip EEP Data...........", true,
                    true}),
    [](const auto& info) { return std::string(CommandSpecOf(info.param.command).Handler); });

// The rows' ids must run 0, 1, 2 and so on without gaps. Loops in this file also rely on that when
// they turn an index into a Command.
TEST(Commands, TableRowsAreInCommandOrder) {
    for (std::size_t i = 0; i < kCommandCount; ++i) EXPECT_EQ(std::size_t(CommandTable()[i].Id), i);
}

// The same command logs a different line here than in the table above, where the rig's default
// chip gives cstChipNWriteFuseByte. Comparing the whole log also shows that no second line is
// written.
TEST(Commands, WriteConfigurationOfASamChipNamesTheUserRowAndSecurity) {
    CommandRig r(1);
    r.Chip(0xA0, 256, 0);
    r.commands.SpdBtnWrtConfigClick();
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"cstChipWriteUseRowAndSecu 1"});
    const unit::Packet p = r.Last(1);
    ASSERT_TRUE(p.LockRegionBits.has_value());
    EXPECT_EQ(p.Data.size(), 1024u);  // the user row goes with it
}

// The maximum is 256 + 1000 = 1256. Ten timer ticks move the gauge on by 10 and bring the time-out
// from 1500 down to 1490; the gauge is compared with its own start because that value is not fixed
// here.
TEST(Commands, BlankCheckGaugeRunsLikeAClockAgainstFlashSizePlus1000) {
    CommandRig r(1);
    r.Chip(0x20, 256, 0);
    r.commands.SpdBtnBlankChkClick();
    EXPECT_EQ(r.gauges[0].MaxValue(), 1256);
    const int start = r.gauges[0].Progress();
    for (int i = 0; i < 10; ++i) r.engine.Timer1Timer();
    EXPECT_EQ(r.gauges[0].Progress(), start + 10);
    EXPECT_EQ(r.ctx.Ch(1).Timeout, 1490);
}

struct PreconditionCase {
    Command command;
    bool chip, file;
    const char* box;  // null: the command runs
};
void PrintTo(const PreconditionCase& c, std::ostream* os) {
    *os << CommandSpecOf(c.command).Handler << " chip " << c.chip << " file " << c.file;
}

class PreconditionTest : public ::testing::TestWithParam<PreconditionCase> {};

// A stopped command must leave no trace: one box, no options collected, no packet, channels still
// idle and an empty log. When both chip and file are missing, still just one box appears, so the
// order of the checks is visible.
TEST_P(PreconditionTest, AMissingChipOrFileStopsTheCommandBeforeAnything) {
    const PreconditionCase& k = GetParam();
    CommandRig r;
    r.ctx.ChipSelected = k.chip;
    r.ctx.TargetFileLoaded = k.file;
    r.commands.Run(k.command);
    // Rows without a box must return here, since the checks below describe a stopped command and
    // would compare the text with a null pointer.
    if (!k.box) {
        EXPECT_TRUE(r.dialogs.shown.empty());
        EXPECT_EQ(r.collects, 1);
        return;
    }
    ASSERT_EQ(r.dialogs.shown.size(), 1u);
    EXPECT_EQ(r.dialogs.shown[0].text, k.box);
    EXPECT_EQ(r.dialogs.shown[0].kind, MsgKind::Information);
    EXPECT_EQ(r.dialogs.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(r.collects, 0);  // options not collected
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(r.Sent(n), 0u);
        EXPECT_EQ(r.ctx.Ch(n).State, csIdle);
        EXPECT_EQ(r.ctx.Ch(n).Busy, 0);
    }
    EXPECT_TRUE(r.log.lines.empty());
}

// With both missing, Program names the file and Verify names the chip. Erase and BlankCheck run
// without a file. Cases are named by index because commands repeat and GoogleTest needs unique
// names.
INSTANTIATE_TEST_SUITE_P(
    Commands, PreconditionTest,
    ::testing::Values(PreconditionCase{Command::Program, false, false, "cstLoadTargetFile"},  // file first
                      PreconditionCase{Command::Program, false, true, "cstChipTySelAndConf"},
                      PreconditionCase{Command::Verify, false, false, "cstChipTySelAndConf"},  // chip first
                      PreconditionCase{Command::Verify, true, false, "cstLoadTargetFile"},
                      PreconditionCase{Command::AutoRun, true, false, "cstLoadTargetFile"},
                      PreconditionCase{Command::Download, true, false, "cstLoadTargetFile"},
                      PreconditionCase{Command::Erase, false, true, "cstChipTySelAndConf"},
                      PreconditionCase{Command::Erase, true, false, nullptr},
                      PreconditionCase{Command::BlankCheck, true, false, nullptr},
                      PreconditionCase{Command::ReadInfo, false, true, "cstChipTySelAndConf"},
                      PreconditionCase{Command::ReadChipMemory, false, true, "cstChipTySelAndConf"},
                      PreconditionCase{Command::ReadChipMemory, true, false, nullptr},
                      PreconditionCase{Command::ReadEeprom, false, false, "cstChipTySelAndConf"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Commands, OptionsThatDoNotParseStopTheCommand) {
    CommandRig r;
    // This replaces the rig's own hook, so collects no longer tells anything in this test; the
    // missing packets and log lines do.
    r.commands.Hooks().CollectProgOptions = [](TChipSettings&) { return false; };
    r.commands.SpdBtnEraseClick();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(r.Sent(n), 0u);
    EXPECT_TRUE(r.log.lines.empty());
}

TEST(Commands, BusyChannelsAreSkippedWithoutAWord) {
    CommandRig r(2);
    // The busy state is written straight into the context, so channel 2 has sent nothing and any
    // packet on it would come from the erase.
    r.ctx.Ch(2).Busy = 1;
    r.ctx.Ch(2).State = csProgram;
    r.commands.SpdBtnEraseClick();
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"cstChipNChipErase 1"});
    EXPECT_EQ(r.Sent(2), 0u);
    EXPECT_EQ(r.ctx.Ch(2).State, csProgram);
}

TEST(Commands, NoUnitFoundIsLoggedAfterTheOptionsAreCollected) {
    CommandRig r(0);
    for (Command c : {Command::AutoRun, Command::Download, Command::BlankCheck, Command::Erase, Command::Program,
                      Command::Verify, Command::WriteConfig, Command::ReadUserRow, Command::WriteUserRow,
                      Command::ReadInfo})
        r.commands.Run(c);
    r.commands.ReadChipMemory1Click();
    r.commands.ReadEEPData1Click();
    // Ten commands through Run plus two menu clicks make 12 collections, one each even with no
    // unit. The read-backs use another text, and since they run last their two lines end the list.
    EXPECT_EQ(r.collects, 12);
    std::vector<std::string> want(10, "cstDevNotConn");
    want.insert(want.end(), 2, "cstDeviceNotConnected");
    EXPECT_EQ(r.log.lines, want);
}

// A read-back while any unit runs would store what it replaced or hand the
// running units a half-read image: it waits, with a line that says why, and
// nothing else starts while it runs.
TEST(Commands, TheReadBackRunsAlone) {
    // The read-back uses channel 1, so the pass with channel 2 busy shows that a unit it does not
    // need holds it back as well. Both read-backs are refused before the options are collected.
    for (int busy = 1; busy <= 2; ++busy) {
        CommandRig r(2);
        r.ctx.Ch(busy).Busy = 1;
        r.ctx.Ch(busy).State = csVerify;
        r.commands.ReadChipMemory1Click();
        r.commands.ReadEEPData1Click();
        EXPECT_EQ(r.Sent(1), 0u) << busy;
        EXPECT_EQ(r.ctx.Ch(busy).State, csVerify);
        EXPECT_EQ(r.log.lines, std::vector<std::string>(2, r.Held(HeldAction::ReadChip)));
        EXPECT_EQ(r.collects, 0);
    }
    CommandRig r(2);
    r.commands.ReadChipMemory1Click();
    ASSERT_EQ(r.ctx.Ch(1).State, csReadFlash);
    // Drops the lines of the read-back's own start, so that the log then holds exactly one refusal
    // per command.
    r.log.lines.clear();
    // The read-backs are in this loop too, so a second one is refused like any other command.
    // Channel 1 still has just the first packet of the running one.
    for (std::size_t i = 0; i < kCommandCount; ++i) r.commands.Run(Command(i));
    EXPECT_EQ(r.log.lines,
              std::vector<std::string>(kCommandCount, r.Held(HeldAction::WhileImagesTaken)));
    EXPECT_EQ(r.Sent(1), 1u);
    EXPECT_EQ(r.Sent(2), 0u);
}

TEST(Commands, AutomaticRunDownloadAndVerifyActivateTheToolBarFirst) {
    CommandRig r(0);
    int activations = 0;
    r.commands.Hooks().ActivateToolBar = [&] { ++activations; };
    r.ctx.ChipSelected = 0;  // even when a precondition then stops the command
    // The rig has no unit and no chip is selected, yet the tool bar is activated three times, so
    // activation comes before both checks.
    for (std::size_t i = 0; i < kCommandCount; ++i) r.commands.Run(Command(i));
    EXPECT_EQ(activations, 3);
}

TEST(Commands, ATouchControllerProgramsItsWholeBlockInOnePacket) {
    CommandRig r(1);
    r.Chip(0xFA, 6, 0);
    // Multiplying by 7 and keeping the low byte makes neighbouring bytes differ (index 37 gives
    // 259, stored as 3), so data shifted by a byte would not match.
    for (std::size_t i = 0; i < kTouchBlockBytes; ++i) r.ctx.FlashImage[i] = std::uint8_t(i * 7);
    r.commands.SpdBtnProgClick();
    const unit::Packet p = r.Last(1);
    // The size must be settled first: std::equal reads as many bytes from the image as the packet
    // holds.
    ASSERT_EQ(p.Data.size(), kTouchBlockBytes);
    EXPECT_TRUE(std::equal(p.Data.begin(), p.Data.end(), r.ctx.FlashImage.begin()));
}

}  // namespace
}  // namespace dvt
