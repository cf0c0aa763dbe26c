// The answer state machine: each step's answers, the automatic run's chain,
// the verify compare with its box, the read-back into the images and the
// watchdog, driven through the receive path with hand-made answers.
#include "CommandRig.h"

#include <numeric>

#include "ATxComRT.h"
#include "ReportSpans.h"
#include "XmtTouchSett.h"

namespace dvt {
namespace {

using namespace testing_fakes;

// No Chip() call here, so the rig's default flash is programmed. A block is 4 KB and the request's
// parameter counts in KB, so 12 KB gives the parameters 0, 4 and 8, and the third answer brings
// the index to 12, the end of the flash.
TEST(Program, A12KBFlashProgramsBlocks0_4_8AndEndsOnTheThirdAnswer) {
    CommandRig r(1);
    r.commands.SpdBtnProgClick();
    std::vector<std::uint16_t> blocks;
    for (int i = 0; i < 3; ++i) {
        // The request is read before its answer is given, because a good answer makes the handler
        // send the next block at once and Last(1) then returns that one.
        blocks.push_back(r.Last(1).Parameter);
        EXPECT_EQ(r.ctx.Ch(1).Busy, 1);
        // The middle block is answered with 6 instead of 0: both count as success for a step that
        // expects no data, so the chain must go on to block 8.
        r.Status(1, i == 1 ? 0x06 : 0x00);
    }
    EXPECT_EQ(blocks, (std::vector<std::uint16_t>{0, 4, 8}));
    // Three requests in all: the last answer ends the operation and must not ask for a block at
    // 12.
    EXPECT_EQ(r.Sent(1), 3u);
    EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    EXPECT_EQ(r.log.lines.back(), "cstC1Programmingoperationsucc");
}

// Each good answer makes the handler send the next step, so one click followed by Serve runs the
// whole chain. Serve returns the requests it answered as command/parameter in hex.
TEST(AutomaticRun, ChainsEveryStepWithItsTextsInOrder) {
    CommandRig r(1);
    r.Chip(0x20, 8, 512);
    // Brings the EEPROM into the chain: its write (99) after the last flash block and its compare
    // (9D) after the last verify block.
    r.ctx.ChipSettings.WriteEeprom = 1;
    FillPattern(r);
    r.commands.AutoSpdBtnXClick();
    const std::vector<std::string> seen = Serve(r, 1);
    // Erase, two flash blocks, EEPROM write, two verify blocks, EEPROM read for the compare, then
    // the configuration write. 8 KB of flash makes two blocks of 4 KB, hence the parameters 0 and
    // 4 for both 95 and 9B.
    EXPECT_EQ(seen, (std::vector<std::string>{"93/3", "95/0", "95/4", "99/0", "9B/0", "9B/4", "9D/0", "93/35"}));
    // The whole log is compared, so an extra or missing line fails too. The programming success
    // line appears once, after the EEPROM write and not after the flash blocks, since the two
    // count as one programming phase.
    EXPECT_EQ(r.log.lines, (std::vector<std::string>{
                               "cstChipNChipErase 1", "cstC1Erasechipoperationsucc", "cstC1StartingChipProg",
                               "cstC1WriteEEPDataMem", "cstC1Programmingoperationsucc", "cstC1StartFlashDataValid",
                               "cstC1Flashdatavalidationsucc", "cstC1StartEEPDataValid", "cstC1EEPdatavalidationsucc",
                               "cstC1WriteConfigData", "cstC1WriteConfigByteoperationsucc"}));
    EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    EXPECT_EQ(r.gauges[0].Progress(), r.gauges[0].MaxValue());
}

// The last step writes the user row whenever the box is ticked, for every
// family; the window keeps the box to the chip chosen now.
TEST(AutomaticRun, FlashOnlyVerifyTextAndTheWriteStepByTheUserRowBox) {
    // One 4 KB block and no EEPROM keep the chain short. Families 0x70 to 0x78 get the flash base
    // 0x8000, so FillPattern and the compare work on that part of the image.
    for (std::uint8_t family : {0x00, 0x20, 0x70, 0x74, 0x78, 0x80, 0xA0, 0xA2, 0xA8, 0xB0, 0xB8, 0xC0}) {
        for (bool ticked : {false, true}) {
            CommandRig r(1);
            r.Chip(family, 4, 0, family >= 0x70 && family <= 0x78 ? 0x8000 : 0);
            r.userRowBox = ticked;
            FillPattern(r);
            r.commands.AutoSpdBtnXClick();
            const std::vector<std::string> seen = Serve(r, 1);
            SCOPED_TRACE(std::to_string(family) + (ticked ? ", ticked" : ""));
            // The box decides the parameter of the final 93 command: 5A for the user row, 35 for
            // the configuration. The closing success line checked below is the same for both.
            EXPECT_EQ(seen.back(), ticked ? "93/5A" : "93/35");
            EXPECT_TRUE(r.Logged("cstC1StartDataValid"));
            EXPECT_TRUE(r.Logged(ticked ? "C1: Start Prog UserSignature Data....." : "cstC1WriteConfigData"));
            EXPECT_EQ(r.log.lines.back(), "cstC1WriteConfigByteoperationsucc");
        }
    }
}

// The parameter is the zero-based index of the answer that fails.
class StepFailure : public ::testing::TestWithParam<int> {};

TEST_P(StepFailure, AFailureAtAnyStepStopsTheChainThere) {
    const int at = GetParam();
    CommandRig r(1);
    r.Chip(0x20, 8, 512);
    r.ctx.ChipSettings.WriteEeprom = 1;
    FillPattern(r);
    r.commands.AutoSpdBtnXClick();
    // Serve answers with success up to index at and gives that one the status 0x45. With at = 3
    // the erase and both flash blocks pass, the EEPROM write fails, and seen holds four requests.
    const std::vector<std::string> seen = Serve(r, 1, at, 0x45);
    EXPECT_EQ(int(seen.size()), at + 1);  // nothing is sent after the failing answer
    EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
    // The general execution error must be the last line, so no success text of the failed step or
    // start text of a following one may come after it.
    EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrExeCmd");
    EXPECT_FALSE(r.Logged("cstC1WriteConfigByteoperationsucc"));
}

// Indices 0 to 7 match the eight requests that ChainsEveryStepWithItsTextsInOrder lists for the
// same chip settings. If the chain gets longer or shorter, this range has to follow.
INSTANTIATE_TEST_SUITE_P(AutomaticRun, StepFailure, ::testing::Range(0, 8));

// The step from erase to programming sets up the gauge again for the new count of blocks. With two
// channels this has to happen on the gauge of the channel that answered, gauges[n - 1].
TEST(AutomaticRun, EraseToProgramGaugeRunsAgainstTheBlockCountOnEveryChannel) {
    CommandRig r(2);
    // With the top bit set the size is in bytes instead of KB: 0x8200 is 0x200, or 512 bytes.
    // Taken as KB it would give thousands of blocks, and the gauge maximum below would not be 1.
    r.Chip(0x10, 0x8200, 0);  // 512 bytes: one block
    r.commands.AutoSpdBtnXClick();
    for (int n = 1; n <= 2; ++n) {
        r.Status(n, 0);
        EXPECT_EQ(r.ctx.Ch(n).State, csProgram);
        EXPECT_EQ(r.gauges[n - 1].MaxValue(), 1) << n;
        EXPECT_EQ(r.ctx.Ch(n).Timeout, 1000);  // the block sender re-armed it
    }
}

// A blank check has three kinds of outcome: empty, not empty, and an error code. Status 0x15 is a
// verdict about the chip, so it turns the gauge red but logs no "CH2:" error line, while 0x13 does
// log one.
TEST(BlankCheck, Outcomes) {
    struct Row {
        std::uint8_t status;
        GaugeColor color;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {0x00, GaugeColor::Blue, {"cstC2Thechipisempty"}},
        {0x06, GaugeColor::Blue, {"cstC2Thechipisempty"}},
        {0x15, GaugeColor::Red, {"cstC2Thechipisnotempty"}},  // no answer line
        {0x13, GaugeColor::Red, {"CH2: cstStrDefRdPrtErr"}},
    };
    for (const Row& row : rows) {
        CommandRig r(2);
        // A busy channel is passed over when a command starts.
        r.ctx.Ch(1).Busy = 1;  // only channel 2 starts
        r.commands.SpdBtnBlankChkClick();
        // Drops the lines logged at the start, so that the comparison covers just what the answer
        // causes.
        r.log.lines.clear();
        r.Status(2, row.status);
        EXPECT_EQ(r.log.lines, row.lines) << int(row.status);
        EXPECT_EQ(r.gauges[1].color, row.color);
        EXPECT_EQ(r.ctx.Ch(2).State, csIdle);
    }
}

// A step that expects data accepts only a data answer that covers what it reads.
TEST(DataSteps, AnythingButASufficientDataAnswerFailsAndLeavesTheImagesAlone) {
    // Each row is one way for the first answer of a read-back to be unusable, with the single log
    // line it must give. A flash block needs 4096 data bytes, so 4095 is one short.
    struct Row {
        const char* what;
        Bytes payload;  // empty: a hand-made frame below
        const char* line;
        bool badCheck = false;
    };
    // The two success codes fail differently where data are expected: 6 is logged as an unexpected
    // code with its value, while a bare 0 counts as a data answer that is too short and gives the
    // packet error.
    const Row rows[] = {
        {"success code 6 where data are expected", {0x06}, "CH1: cstErrStrDefFormatS 0x06."},
        {"status-only answer 0", {0x00}, "CH1: cstStrDefErrPkt"},
        {"short data answer", Bytes(4095, 0x11), "CH1: cstStrDefErrPkt"},
        {"an error code", {0x13}, "CH1: cstStrDefRdPrtErr"},
        {"wrong check value", Bytes(4096, 0x11), "CH1: cstStrDefErrPktChkSum", true},
    };
    for (const Row& row : rows) {
        CommandRig r(1);
        r.commands.ReadChipMemory1Click();
        // The answer is built from the request bytes just sent, so it matches the request and just
        // the payload or the check value can be at fault.
        std::vector<std::uint8_t> answer = sim::AnswerPacket(r.Last(1).Bytes, row.payload);
        // Changing one bit of the last byte spoils the check value while the length and the data
        // stay right, which separates this case from the short answer.
        if (row.badCheck) answer.back() ^= 0x01;
        const std::vector<std::uint8_t> before(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 8192);
        r.log.lines.clear();
        r.Raw(1, sim::SlipFrame(answer));
        SCOPED_TRACE(row.what);
        EXPECT_EQ(r.log.lines, std::vector<std::string>{row.line});
        EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
        EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), r.ctx.FlashImage.begin()));
        // The failed answer leads neither to a repeat of the request nor to the next block.
        EXPECT_EQ(r.Sent(1), 1u);
    }
}

// The read-back collects flash first and EEPROM second, and takes both into the images after the
// last answer. What belonged to the loaded file (digest, digest text, checksum) no longer
// describes the images, so it must be cleared.
TEST(ReadBack, FlashAndEepromBecomeTheLoadedTarget) {
    CommandRig r(1);
    r.Chip(0x20, 8, 512);
    r.ctx.TargetFileLoaded = 0;
    r.ctx.FileDigest.fill(0xAB);
    r.ctx.FileDigestText = "ABAB";
    r.ctx.FileChecksum = 0x1234;
    r.ctx.EepromImage.fill(0x42);  // an earlier file's
    r.commands.ReadChipMemory1Click();
    Bytes chipFlash(8192), chipEep(512);
    for (std::size_t i = 0; i < chipFlash.size(); ++i) chipFlash[i] = std::uint8_t(i ^ 0x5A);
    for (std::size_t i = 0; i < chipEep.size(); ++i) chipEep[i] = std::uint8_t(i + 1);
    r.Reply(1, Bytes(chipFlash.begin(), chipFlash.begin() + 4096));
    // The first 4 KB are in, so the next request asks for the block at 4 KB. After the second
    // block the index is 8, the flash size, and the EEPROM request 0x9D follows.
    EXPECT_EQ(r.Last(1).Parameter, 4);
    r.Reply(1, Bytes(chipFlash.begin() + 4096, chipFlash.end()));
    EXPECT_EQ(r.Last(1).Command, 0x9D);
    r.Reply(1, chipEep);

    EXPECT_TRUE(std::equal(chipFlash.begin(), chipFlash.end(), r.ctx.FlashImage.begin()));
    EXPECT_TRUE(std::equal(chipEep.begin(), chipEep.end(), r.ctx.EepromImage.begin()));
    // The earlier file left 0x42 in the whole EEPROM image. Without the fill past byte 511, old
    // file bytes would remain behind the 512 that were read.
    EXPECT_TRUE(std::all_of(r.ctx.EepromImage.begin() + 512, r.ctx.EepromImage.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));  // erased past the chip's EEPROM
    EXPECT_EQ(r.ctx.TargetFileLoaded, 1);
    EXPECT_EQ(r.ctx.FileChecksum, 0);
    EXPECT_TRUE(r.ctx.FileDigestText.empty());
    EXPECT_TRUE(std::all_of(r.ctx.FileDigest.begin(), r.ctx.FileDigest.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(r.log.lines, (std::vector<std::string>{"cstReadchipMainFlash", "cstC1MainFlashreadsuccStartreadingEEPdata",
                                                     "cstC1ReadEEPdatasucc"}));
    // The views get the range of image indices that was read: 8 KB from index 0 ends at 8191. They
    // are listed in call order, flash before EEPROM.
    EXPECT_EQ(r.views, (std::vector<std::string>{"ShowFileSummary 0..8191", "ShowFlashData 0..8191", "ShowEepSummary",
                                                 "ShowEepData"}));
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
}

// With an EEPROM size of 0 the last flash block ends the operation. No EEPROM was read, so its
// image keeps the old 0x42 and the EEPROM views are not refreshed.
TEST(ReadBack, AChipWithoutEepromEndsAfterTheFlashAndKeepsTheEepromImage) {
    CommandRig r(1);
    r.Chip(0x70, 4, 0, 0x8000);
    r.ctx.EepromImage.fill(0x42);
    r.commands.ReadChipMemory1Click();
    r.Reply(1, Bytes(4096, 0x24));
    EXPECT_EQ(r.ctx.FlashImage[0x8000], 0x24);
    EXPECT_EQ(r.ctx.FlashImage[0x8FFF], 0x24);
    EXPECT_EQ(r.ctx.EepromImage[0], 0x42);
    // The base 0x8000 is part of the image index for this family: 0x8000 is 32768, and 4 KB more
    // end at 36863.
    EXPECT_EQ(r.views, (std::vector<std::string>{"ShowFileSummary 32768..36863", "ShowFlashData 32768..36863"}));
    EXPECT_EQ(r.log.lines.back(), "cstC1MainFlashreadsucc");
}

// BlockIndex is set by hand to jump to the edges instead of serving a thousand blocks. The channel
// must still walk through the full size the chip claims, while rows beyond the image are dropped
// without failing the operation.
TEST(ReadBack, RowsOutsideTheImagesAreNeverWritten) {
    CommandRig r(1);
    // A geometry no chip of the table has: 4 MB of flash and 8 KB of EEPROM.
    r.Chip(0x20, 4096, 8192);
    r.commands.ReadChipMemory1Click();
    TChannel& c = r.ctx.Ch(1);
    // 2044 KB is 0x1FF000, so this block fills the last 4 KB of a 2 MB image. The answer then
    // moves the index on by 4, to 2048, the first block past the end.
    c.BlockIndex = 2044;  // the last block inside the image
    r.Reply(1, Bytes(4096, 0x77));
    EXPECT_EQ(c.BlockIndex, 2048);
    r.Reply(1, Bytes(4096, 0x99));  // entirely past the image: dropped
    // The last block of a 4096 KB flash: its answer brings the index to 4096 and starts the EEPROM
    // read.
    c.BlockIndex = 4092;
    r.Reply(1, Bytes(4096, 0x99));
    // A fatal check, since the EEPROM answer below makes sense only if this request is the pending
    // one.
    ASSERT_EQ(r.Last(1).Command, 0x9D);
    // The flash rows are held back until the EEPROM answer has arrived too, so the image still has
    // its erased value here although block 2044 was accepted long before.
    EXPECT_EQ(r.ctx.FlashImage[kFlashImageSize - 1], 0xFF);  // nothing before the last answer
    r.Reply(1, Bytes(8192, 0x31));  // twice the EEPROM image
    EXPECT_EQ(r.ctx.FlashImage[kFlashImageSize - 1], 0x77);
    EXPECT_EQ(r.ctx.FlashImage[kFlashImageSize - 4096], 0x77);
    // The byte just before the block at 2044 was not read in this run and stays 0xFF, so the write
    // began exactly at its own row.
    EXPECT_EQ(r.ctx.FlashImage[kFlashImageSize - 4097], 0xFF);
    EXPECT_EQ(r.ctx.EepromImage[kEepromImageSize - 1], 0x31);
    EXPECT_EQ(c.State, csIdle);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
}

// For the base 0x400000 the image index leaves the base out, unlike 0x8000: block 1024 goes to
// 1024 * 1024 = 0x100000 and block 2044 to 0x1FF000.
TEST(ReadBack, HighFlashBlocksMapToTheirOwnRows) {
    CommandRig r(1);
    r.Chip(0xB8, 2048, 0, 0x400000);
    r.commands.ReadChipMemory1Click();
    r.ctx.Ch(1).BlockIndex = 1024;
    r.Reply(1, Bytes(4096, 0x5C));
    r.ctx.Ch(1).BlockIndex = 2044;
    r.Reply(1, Bytes(4096, 0x5D));
    // 2044 + 4 reaches the flash size of 2048 and there is no EEPROM, so the operation has ended
    // and the rows are in the image.
    ASSERT_EQ(r.ctx.Ch(1).State, csIdle);
    EXPECT_EQ(r.ctx.FlashImage[0x100000], 0x5C);
    EXPECT_EQ(r.ctx.FlashImage[0x100FFF], 0x5C);
    EXPECT_EQ(r.ctx.FlashImage[0x1FF000], 0x5D);
    EXPECT_EQ(r.ctx.FlashImage[0x0FFFFF], 0xFF);
    // Index 0 must stay erased: 1024 and 0 have the same low byte, so a block number cut to 8 bits
    // would put the data here.
    EXPECT_EQ(r.ctx.FlashImage[0], 0xFF);
}

// What a read-back may change, all of it.
struct ReadBackTargets {
    std::vector<std::uint8_t> flash, eeprom, userRow;
    std::array<std::uint8_t, 32> digest;
    std::string digestText;
    std::uint32_t fileChecksum;
    std::uint16_t flashSum, flashCheck, eepromSum, eepromCheck;
    std::uint16_t flashSize;
    std::uint8_t loaded;
    explicit ReadBackTargets(const DvtContext& c)
        : flash(c.FlashImage.begin(), c.FlashImage.end()), eeprom(c.EepromImage.begin(), c.EepromImage.end()),
          userRow(c.UserRowImage.begin(), c.UserRowImage.end()), digestText(c.FileDigestText),
          fileChecksum(c.FileChecksum), flashSum(c.ChipSettings.FlashSum), flashCheck(c.ChipSettings.FlashCheckValue),
          eepromSum(c.ChipSettings.EepromSum), eepromCheck(c.ChipSettings.EepromCheckValue),
          flashSize(c.ChipSettings.FlashSize), loaded(c.TargetFileLoaded) {
        // The digest is copied in the body because it is an array member filled from the context's
        // first 32 bytes, not from a value of the same type.
        std::copy(c.FileDigest.begin(), c.FileDigest.begin() + 32, digest.begin());
    }
    // The defaulted comparison covers each member in turn, so a field added to this struct is
    // compared as well once the constructor fills it.
    bool operator==(const ReadBackTargets&) const = default;
};

// A read-back that fails at any of its answers, whichever way, leaves the
// images, the file's sums and digest and the views exactly as they were.
TEST(ReadBack, AFailureAtAnyAnswerLeavesImagesSumsAndViewsAsTheyWere) {
    // One read-back command with the chip it runs on. The command is a pointer to a member
    // function, so the same loop can start different reads.
    struct Case {
        const char* what;
        std::uint8_t family;
        std::uint16_t flashSize, eepromSize;
        std::uint32_t base;
        void (TCommands::*command)();
        // How many answers the full read takes, and so how many places it can fail at: 12 KB of
        // flash are three blocks, plus one answer for the EEPROM if there is one.
        int answers;
    };
    const Case cases[] = {
        {"flash and EEPROM", 0x20, 12, 512, 0, &TCommands::ReadChipMemory1Click, 4},
        {"flash only", 0x70, 12, 0, 0x8000, &TCommands::ReadChipMemory1Click, 3},
        {"EEPROM", 0x20, 8, 512, 0, &TCommands::ReadEEPData1Click, 1},
        {"touch configuration", 0xFA, 6, 0, 0, &TCommands::ReadChipMemory1Click, 1},
    };
    enum class Failure { ErrorCode, ShortAnswer, CheckValue, TimeOut };
    for (const Case& c : cases) {
        for (int failAt = 0; failAt < c.answers; ++failAt) {
            // A fresh rig for each combination, since a failed run leaves a red gauge and log
            // lines behind. For "flash and EEPROM" that makes 4 answers times 4 failures, 16 runs.
            for (Failure failure : {Failure::ErrorCode, Failure::ShortAnswer, Failure::CheckValue, Failure::TimeOut}) {
                SCOPED_TRACE(std::string(c.what) + ", answer " + std::to_string(failAt) + ", failure " +
                             std::to_string(int(failure)));
                CommandRig r(1);
                r.Chip(c.family, c.flashSize, c.eepromSize, c.base);
                FillPattern(r);
                // The values set from here on are recognisable and differ from zero, so clearing
                // or recalculating them on a failed read would show in the comparison.
                r.ctx.UserRowImage.fill(0x4B);
                r.ctx.FileDigest.fill(0xAB);
                r.ctx.FileDigestText = "ABAB";
                r.ctx.FileChecksum = 0x12345678;
                r.ctx.ChipSettings.FlashSum = 0x1111;
                r.ctx.ChipSettings.FlashCheckValue = 0x2222;
                r.ctx.ChipSettings.EepromSum = 0x3333;
                int touchRoutines = 0;
                AnswerHooks& h = r.answers.Hooks();
                // The three hooks share one counter, because a failed read may call none of them.
                h.TakeTouchImage = h.WriteRawConfigFile = h.ShowTouchVersionInfo =
                    [&] { ++touchRoutines; };
                // Taken before the command starts, so a change made at the start of the read
                // counts as well as one made by its answers.
                const ReadBackTargets before(r.ctx);

                (r.commands.*c.command)();
                for (int k = 0; k < failAt; ++k) {
                    // The size follows the pending request: the EEPROM command gets the chip's
                    // EEPROM size, the touch family its own larger block, other flash requests 4
                    // KB.
                    const std::size_t size = r.Last(1).Command == 0x9D ? c.eepromSize
                                             : c.family == 0xFA         ? kTouchBlockBytes
                                                                        : kFlashBlockBytes;
                    r.Reply(1, Bytes(size, std::uint8_t(0xC3 + k)));
                }
                // The good answers must have left the read waiting for one more. Otherwise the
                // failure below would meet an idle channel and the test would pass without testing
                // anything.
                ASSERT_EQ(r.ctx.Ch(1).Busy, 1);
                switch (failure) {
                case Failure::ErrorCode: r.Status(1, 0x13); break;
                case Failure::ShortAnswer: r.Reply(1, Bytes(5, 0xC3)); break;
                case Failure::CheckValue: {
                    // The payload is at least as long as any of the pending requests needs, so the
                    // length check passes and the changed check value is what fails.
                    Bytes answer = sim::AnswerPacket(r.Last(1).Bytes, Bytes(kTouchBlockBytes, 0xC3));
                    answer.back() ^= 0x01;
                    r.Raw(1, sim::SlipFrame(answer));
                    break;
                }
                case Failure::TimeOut:
                    // The loop stops as soon as the channel is free. The limit of 2000 ticks keeps
                    // a watchdog that does not expire from hanging the test; the Busy check below
                    // then reports it.
                    for (int tick = 0; tick < 2000 && r.ctx.Ch(1).Busy; ++tick) r.engine.Timer1Timer();
                    break;
                }
                EXPECT_EQ(r.ctx.Ch(1).Busy, 0);
                EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
                EXPECT_TRUE(ReadBackTargets(r.ctx) == before);
                EXPECT_TRUE(r.views.empty());
                EXPECT_EQ(touchRoutines, 0);
            }
        }
    }
}

// The hook runs the real TakeTouchImage on the block read back, so the test covers the path from
// the answer through the sums to the log.
TEST(ReadBack, TouchConfigurationSumIsTheLow16BitsOfTheByteSum) {
    CommandRig r(1);
    r.Chip(0xFA, 6, 0);
    int rawWrites = 0;
    r.answers.Hooks().WriteRawConfigFile = [&] { ++rawWrites; };
    r.answers.Hooks().TakeTouchImage = [&] { TakeTouchImage(r.ctx, TouchImageSource::ReadBack); };
    r.commands.ReadChipMemory1Click();
    Bytes block(kTouchBlockBytes);
    // High byte values push the sum past 16 bits. Sixteen bytes from 0xF0 to 0xFF add up to 3960,
    // times 256 groups is 1013760, less 246 for the byte zeroed below is 1013514; the low 16 bits
    // are 30474, or 0x770A.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(0xF0 + i % 16);
    block[6] = 0;  // no objects: the configuration is empty, the sums cover the smallest size, 4 KB
    r.Reply(1, block);
    // The size set above was 6 KB; taking the image replaces it with the size the data call for.
    EXPECT_EQ(r.ctx.ChipSettings.FlashSize, 4);
    const std::uint32_t sum = std::accumulate(block.begin(), block.begin() + 4096, 0u);
    EXPECT_EQ(r.ctx.ChipSettings.FlashSum, std::uint16_t(sum));
    EXPECT_EQ(r.ctx.ChipSettings.FlashCheckValue, CheckValue(std::span(block).first(4096)));
    // The whole block goes into the flash image, although the sums stop after the first 4096
    // bytes.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), r.ctx.FlashImage.begin()));
    EXPECT_EQ(rawWrites, 1);
    EXPECT_EQ(r.ctx.TargetFileLoaded, 1);
    // Keeps the index size() - 2 below from wrapping round when the log is too short.
    ASSERT_GE(r.log.lines.size(), 2u);
    EXPECT_EQ(r.log.lines[r.log.lines.size() - 2], FormatText("cstAllDataCheckSum %x", {unsigned(std::uint16_t(sum))}));
    EXPECT_EQ(r.log.lines.back(), "");
}

// The compare goes row by row, 16 bytes each, and stops after the first row with a difference.
// Bytes 0x22, 0x25 and 0x2F share the row 0x20 to 0x2F: Yes moves on to the next differing byte in
// it, while Abort ends the boxes after the first.
TEST(Verify, MismatchBoxesInTheFirstDifferingRowOnly) {
    struct Row {
        std::vector<MsgResult> answers;
        std::size_t boxes;
    };
    const Row rows[] = {{{MsgResult::Yes, MsgResult::Yes, MsgResult::Yes}, 3}, {{MsgResult::Abort}, 1}};
    for (const Row& row : rows) {
        CommandRig r(1);
        r.Chip(0x20, 8, 0);
        FillPattern(r);
        r.commands.SpdBtnVerifyClick();
        Bytes chip(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 4096);
        // XOR with a non-zero value guarantees a difference whatever the pattern holds at that
        // place.
        chip[0x22] ^= 1;
        chip[0x25] ^= 2;
        chip[0x2F] ^= 4;
        chip[0x40] ^= 8;  // a later row: never shown
        r.dialogs.answers = row.answers;
        r.Reply(1, chip);
        ASSERT_EQ(r.dialogs.shown.size(), row.boxes);
        // The box gives the image index, the byte in the image and the byte from the chip, in that
        // order.
        EXPECT_EQ(r.dialogs.shown[0].text,
                  FormatText("cstC1BufAddr %d %d %d", {0x22, unsigned(r.ctx.FlashImage[0x22]), unsigned(chip[0x22])}));
        EXPECT_EQ(r.dialogs.shown[0].buttons, MsgButtons::YesAbort);
        EXPECT_EQ(r.dialogs.shown[0].kind, MsgKind::Error);
        EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrVerify");
        EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
        EXPECT_EQ(r.Sent(1), 1u);  // no next block
    }
}

// firstIndex is where the block's first byte lies in the flash image. The base 0x8000 is added to
// it, the base 0x400000 is not: block 4 gives 4 * 1024 = 0x1000, and block 1024 gives 0x100000.
TEST(Verify, BlockAddressesFollowTheFlashBase) {
    struct Row {
        std::uint8_t family;
        std::uint16_t kb;
        std::uint32_t base;
        std::uint16_t block;
        std::size_t firstIndex;
    };
    const Row rows[] = {{0x70, 16, 0x8000, 0, 0x8000}, {0xB8, 512, 0x400000, 4, 0x1000}, {0xC0, 2048, 0x400000, 1024, 0x100000}};
    for (const Row& row : rows) {
        CommandRig r(1);
        r.Chip(row.family, row.kb, 0, row.base);
        r.commands.SpdBtnVerifyClick();
        r.ctx.Ch(1).BlockIndex = row.block;
        Bytes chip(4096, 0xFF);  // as the empty image holds
        chip[0] = 0xEE;
        r.Reply(1, chip);
        ASSERT_EQ(r.dialogs.shown.size(), 1u) << int(row.family);
        EXPECT_EQ(r.dialogs.shown[0].text, FormatText("cstC1BufAddr %d %d %d", {unsigned(row.firstIndex), 0xFF, 0xEE}));
    }
}

// A flash smaller than 4 KB still gets a full block as its answer, and the compare must stop at
// the flash end. 2 KB are 128 rows of 16 bytes, so 127 is the last; 0x8200 means 512 bytes, 32
// rows, so 31 is the last.
TEST(Verify, SmallFlashComparesOnlyItsRows) {
    struct Row {
        std::uint16_t flashSize;
        std::size_t lastRowCompared;
    };
    for (const Row row : {Row{2, 127}, Row{0x8200, 31}}) {
        CommandRig r(1);
        r.Chip(0x10, row.flashSize, 0);
        r.commands.SpdBtnVerifyClick();
        Bytes chip(4096, 0xFF);  // as the empty image holds
        // For 2 KB this is byte 128 * 16 = 2048, for 512 bytes it is byte 512: the first one that
        // is no longer flash.
        chip[(row.lastRowCompared + 1) * 16] = 0x01;  // first row past the flash: not compared
        r.Reply(1, chip);
        EXPECT_TRUE(r.dialogs.shown.empty());
        EXPECT_EQ(r.log.lines.back(), "cstC1Flashdatavalidationsucc");
        // A second rig, because the first verify has ended with success. The pair pins the limit
        // from both sides, here with byte 2047 or 511.
        CommandRig s(1);
        s.Chip(0x10, row.flashSize, 0);
        s.commands.SpdBtnVerifyClick();
        chip.assign(4096, 0xFF);
        chip[row.lastRowCompared * 16 + 15] = 0x01;  // last byte of the last row: compared
        s.Reply(1, chip);
        EXPECT_EQ(s.dialogs.shown.size(), 1u);
    }
}

// Bytes 10 and 20 lie in different rows of 16. Answering Yes to the first box must not bring up a
// second one for the later row.
TEST(Verify, TwoEepromDifferencesGiveOneBox) {
    CommandRig r(1);
    r.Chip(0x20, 4, 256);
    // Makes the verify go on to the EEPROM once the flash has matched.
    r.ctx.ChipSettings.WriteEeprom = 1;
    FillPattern(r);
    r.commands.SpdBtnVerifyClick();
    r.Reply(1, Bytes(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 4096));
    ASSERT_EQ(r.Last(1).Command, 0x9D);
    // The EEPROM compare is a single request, so the gauge no longer counts blocks and its maximum
    // is set to 100.
    EXPECT_EQ(r.gauges[0].MaxValue(), 100);
    Bytes eep(r.ctx.EepromImage.begin(), r.ctx.EepromImage.begin() + 256);
    eep[10] ^= 1;
    eep[20] ^= 1;
    r.dialogs.answers = {MsgResult::Yes};
    r.Reply(1, eep);
    ASSERT_EQ(r.dialogs.shown.size(), 1u);
    EXPECT_EQ(r.dialogs.shown[0].text, FormatText("cstC1BufAddr %d %d %d", {10, unsigned(r.ctx.EepromImage[10]), unsigned(eep[10])}));
    EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrVerify");
}

// The box opens inside the handling of the answer, so timer ticks and received bytes can arrive
// while that handler is still running. Without the hold, the watchdog could end the operation
// first and the handler would end it a second time.
TEST(Verify, WhileTheBoxIsOpenTheWatchdogWaitsAndReceivedBytesAreHeld) {
    CommandRig r(2);
    r.Chip(0x20, 4, 0);
    r.commands.SpdBtnVerifyClick();
    Bytes chip(4096, 0xFF);  // as the empty image holds
    chip[5] = 0x55;
    // Starts at -1, so the expected 0 also proves that the callback ran.
    int progressDuringBox = -1;
    r.dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) {
        for (int i = 0; i < 3000; ++i) r.engine.Timer1Timer();  // far past every time-out
        r.Raw(1, sim::SlipFrame(sim::ProgressPacket(0x10, 0, 0, 0)));
        progressDuringBox = int(r.progress.size());
    };
    r.Reply(1, chip);
    EXPECT_EQ(progressDuringBox, 0);
    EXPECT_EQ(r.progress.size(), 1u);  // held during the box, handled after it
    EXPECT_FALSE(r.Logged("cstC1Operationtimeout"));
    // A second ending, by the watchdog or by the held bytes, would add another line for this
    // channel.
    EXPECT_EQ(r.LinesStartingWith("CH1: "), 1);  // the operation ends once
    EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrVerify");
    // Channel 2's time-out ran meanwhile.
    EXPECT_TRUE(r.Logged("cstC2Operationtimeout"));
}

// Channel 1 is busy with the verify while its box is open: a read-back asked
// for then is refused, the verify ends as the mismatch it found, and the
// image stays the file's.
TEST(Verify, AReadBackAskedForWhileTheBoxIsOpenIsRefused) {
    CommandRig r(1);
    r.Chip(0x20, 4, 0);
    r.commands.SpdBtnVerifyClick();
    // The count of requests before the answer. It must be the same at the end: the refused reads
    // send nothing and the mismatch asks for no further block.
    const std::size_t sent = r.Sent(1);
    Bytes chip(4096, 0xFF);  // as the empty image holds
    chip[5] = 0x55;
    r.dialogs.whileOpen = [&](const ScriptedDialogs::Shown&) {
        r.commands.ReadChipMemory1Click();
        r.commands.ReadEEPData1Click();
    };
    r.Reply(1, chip);
    const TChannel& c = r.ctx.Ch(1);
    EXPECT_EQ(c.State, csIdle);
    EXPECT_EQ(r.Sent(1), sent);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
    // One refusal line for each of the two commands; the EEPROM read is refused under the same
    // action as the flash read.
    EXPECT_EQ(std::count(r.log.lines.begin(), r.log.lines.end(), r.Held(HeldAction::ReadChip)), 2);
    EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrVerify");
    // Still the image's own value and not the 0x55 the chip answered with.
    EXPECT_EQ(r.ctx.FlashImage[5], 0xFF);
}

// The family picks the report that prints the answer, and some families have none. A report may
// read past a short answer's end, so the rest of the packet buffer must be zero and not hold bytes
// of an earlier answer.
TEST(ReadInfo, ReportsByFamilyWithZerosBeyondTheAnswer) {
    struct Row {
        std::uint8_t family;
        ReadReport report;
        bool userSignatureView;
    };
    const Row rows[] = {
        {0x00, ReadReport::AvrTpiInfo, false}, {0x24, ReadReport::AvrIspInfo, false},
        {0x74, ReadReport::UpdiDxInfo, false}, {0x78, ReadReport::UpdiInfo, false},
        {0x80, ReadReport::XmegaInfo, false},  {0xA2, ReadReport::SamCDLEInfo, true},
        {0xB0, ReadReport::Sam4LInfo, false},  {0xB8, ReadReport::Sam4SInfo, false},
        {0xC0, ReadReport::SamG5Info, false},  {0xFD, ReadReport::None, false},
        {0xFA, ReadReport::None, false},
    };
    for (const Row& row : rows) {
        CommandRig r(3);
        // Channel 1 stays out: a SAM chip's information on channel 1 replaces
        // the user row, and such a read runs alone.
        r.ctx.Ch(1).Found = 0;
        r.Chip(row.family, 64, 0);
        std::vector<std::pair<ReadReport, int>> ran;
        bool zeroed = false;
        // Starts at 1, so entry 0 gets no hook. Each lambda takes its own copy of i, because a
        // reference would refer to a loop variable that is gone when the report runs.
        for (std::size_t i = 1; i < kReadReportCount; ++i)
            r.answers.Hooks().Reports[i] = [&, i](int n) {
                ran.emplace_back(ReadReport(i), n);
                const TChannel& c = r.ctx.Ch(n);
                zeroed = std::all_of(c.RxPacket.begin() + c.RxPacketLen, c.RxPacket.end(),
                                     [](std::uint8_t b) { return b == 0; });
            };
        int views = 0;
        r.answers.Hooks().ShowUserSignature = [&] { ++views; };
        r.ctx.Ch(3).RxPacket.fill(0xEE);  // an earlier, longer answer
        // The smallest answer the report of this family accepts. It is the limit tested from both
        // sides: need - 1 bytes are refused, need bytes are printed.
        const std::size_t need = ReadInfoDataBytes(r.ctx.ChipSettings);
        SCOPED_TRACE(int(row.family));
        // A need of 0 has no shorter answer to try, and need - 1 would wrap to a huge size.
        if (need > 0) {
            // One byte short of what the report reads: refused, nothing printed.
            r.commands.ReadAvrxxChipID1Click();
            r.Reply(3, Bytes(need - 1, 0x12));
            EXPECT_TRUE(ran.empty());
            EXPECT_EQ(r.log.lines.back(), "CH3: cstStrDefErrPkt");
        }
        r.commands.ReadAvrxxChipID1Click();
        r.Reply(3, Bytes(need, 0x12));
        if (row.report == ReadReport::None) {
            EXPECT_TRUE(ran.empty());
        } else {
            ASSERT_EQ(ran.size(), 1u);
            EXPECT_EQ(ran[0], std::make_pair(row.report, 3));
            EXPECT_TRUE(zeroed);
        }
        // Counted over both reads: the refused short answer must not open the user signature view
        // either.
        EXPECT_EQ(views, row.userSignatureView ? 1 : 0);
        EXPECT_EQ(r.ctx.Ch(3).State, csIdle);
        EXPECT_EQ(r.gauges[2].color, GaugeColor::Blue);
    }
}

// The same limit as for the chip information: a row that is one byte short prints nothing and
// fails as a packet error, and the exact length prints once.
TEST(ReadUserRow, AnAnswerShorterThanTheRowsPrintedIsRefused) {
    for (std::uint8_t family : {0x70, 0x74, 0xA0, 0xA8, 0xB0, 0xB8, 0xC0}) {
        CommandRig r(1);
        r.Chip(family, 64, 0);
        r.ctx.ChipSettings.EepromPageSize = 32;
        int reports = 0;
        // The counter sits on the report chosen for this family, so running another family's
        // report would leave it at 0.
        r.answers.Hooks().Reports[std::size_t(ReadUserRowReportFor(family))] = [&](int) { ++reports; };
        const std::size_t need = ReadUserRowDataBytes(r.ctx.ChipSettings);
        // A fatal check, because a need of 0 would make the size need - 1 below wrap round.
        ASSERT_GT(need, 0u);
        r.commands.ReadUserSignature1Click();
        r.Reply(1, Bytes(need - 1, 0x12));
        EXPECT_EQ(reports, 0) << int(family);
        EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrPkt");
        r.commands.ReadUserSignature1Click();
        r.Reply(1, Bytes(need, 0x12));
        EXPECT_EQ(reports, 1) << int(family);
        EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    }
}

// The choice is not by plain ranges: 0x74 lies between 0x70 and 0x78 but has a report of its own,
// while those two share one.
TEST(ReadUserRow, ReportsByFamily) {
    EXPECT_EQ(ReadUserRowReportFor(0x70), ReadReport::UpdiUserRow);
    EXPECT_EQ(ReadUserRowReportFor(0x78), ReadReport::UpdiUserRow);
    EXPECT_EQ(ReadUserRowReportFor(0x74), ReadReport::UpdiDxUserRow);
    EXPECT_EQ(ReadUserRowReportFor(0xA8), ReadReport::SamCDLEUserPage);
    EXPECT_EQ(ReadUserRowReportFor(0xB0), ReadReport::Sam4LUserPage);
    EXPECT_EQ(ReadUserRowReportFor(0xB8), ReadReport::Sam4SUserPage);
    EXPECT_EQ(ReadUserRowReportFor(0xC0), ReadReport::SamG5UserPage);
    EXPECT_EQ(ReadUserRowReportFor(0x20), ReadReport::None);
    EXPECT_EQ(ReadUserRowReportFor(0x80), ReadReport::None);
}

// The order is settings (53), the flash image in blocks of 4 KB (55 with 0 and 4), then the 4096
// EEPROM bytes in a single packet (5A). The reset goes out after the last good answer, when the
// operation is already over, so it is not in the list of served steps.
TEST(Download, SettingsImageOneEepromPacketThenTheReset) {
    CommandRig r(1);
    r.Chip(0x20, 8, 4096);
    r.ctx.ChipSettings.WriteEeprom = 1;
    r.commands.SpdBtnDownLoadClick();
    const std::vector<std::string> seen = Serve(r, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"53", "55/0", "55/4", "5A/0"}));
    EXPECT_TRUE(r.Last(1).IsReset);
    EXPECT_EQ(r.Last(1).Command, 0x8A);
    EXPECT_EQ(r.log.lines.back(), "cstDownLoadAccuSS1");
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    // The reset's answer arrives with the channel idle and changes nothing.
    r.Status(1, 0);
    EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
    EXPECT_TRUE(r.progress.empty());
}

// An unknown state must not leave the channel busy for good. The answer is a plain success, status
// 0, and still has to end the operation in red, logged as an unexpected code.
TEST(Dispatch, AStateWithoutAHandlerEndsTheOperationAsFailed) {
    CommandRig r(2);
    for (int n : {1, 2}) {
        TChannel& c = r.ctx.Ch(n);
        // Two ways to have no handler: a number that stands for no state, and a state that exists
        // but is not served on this channel.
        c.State = n == 1 ? 40 : csReadFlash;  // channel 2 has no read-back
        // The operation is started by hand, since no command would lead into these states. The
        // request sent below gives the answer something to match.
        r.engine.BeginOperation(n, 100, true);
        c.Timeout = 100;
        SendCommand(r.ctx, n, cmdReadFlash, 0);
        r.Status(n, 0x00);
        EXPECT_EQ(c.State, csIdle) << n;
        EXPECT_EQ(c.Busy, 0);
        EXPECT_EQ(r.gauges[n - 1].color, GaugeColor::Red);
        EXPECT_EQ(r.log.lines.back(), "CH" + std::to_string(n) + ": cstErrStrDefFormatS 0x00.");
    }
}

TEST(Receive, OnAnIdleChannelOnlyACleanProgressPacketReachesTheProgressHandler) {
    CommandRig r(1);
    r.Raw(1, sim::SlipFrame(sim::ProgressPacket(0xF0, 6, 0, 0)));
    ASSERT_EQ(r.progress.size(), 1u);
    r.Raw(1, sim::SlipFrame(sim::AnswerPacket({0x93, 3, 0, 3, 0x20, 0}, {0})));  // a late answer
    Bytes damaged = sim::SlipFrame(sim::ProgressPacket(0xF0, 6, 0, 0));
    // 0xDB is the SLIP escape byte and must be followed by 0xDC or 0xDD. With 0x01 after it the
    // frame cannot be decoded, so it must not count as a progress packet.
    damaged.insert(damaged.begin() + 3, {0xDB, 0x01});
    r.Raw(1, damaged);
    EXPECT_EQ(r.progress.size(), 1u);
    // Handed a damaged frame directly (as a receive path would that let it through).
    TChannel& c = r.ctx.Ch(1);
    std::copy(damaged.begin(), damaged.begin() + 12, c.RxFrame.begin());
    // Closes the 12 copied bytes with the SLIP end byte, which makes the length of 13 passed to
    // HandleAnswer.
    c.RxFrame[12] = 0xC0;
    r.answers.HandleAnswer(1, 13);
    EXPECT_EQ(r.progress.size(), 1u);
    // While busy the same frame fails the operation as a frame error.
    r.commands.SpdBtnEraseClick();
    r.log.lines.clear();
    r.answers.HandleAnswer(1, 13);
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"CH1: cstStrDefErrPkt"});
}

// A progress packet is not an answer: it goes to its own handler and must not be taken as success
// for the pending block, which would move the index to 4 and send a second request.
TEST(Receive, AProgressPacketDuringARunLeavesTheOperationWhereItWas) {
    CommandRig r(1);
    r.commands.SpdBtnProgClick();
    r.Raw(1, sim::SlipFrame(sim::ProgressPacket(0x40, 0, 10, 100)));
    EXPECT_EQ(r.progress.size(), 1u);
    EXPECT_EQ(r.ctx.Ch(1).State, csProgram);
    EXPECT_EQ(r.ctx.Ch(1).BlockIndex, 0);
    EXPECT_EQ(r.Sent(1), 1u);
}

// The tick has to test for zero before counting down. An unsigned time-out lowered from 0 would
// wrap to its largest value and keep the channel busy for a very long time.
TEST(Watchdog, ATimeOutOfZeroRunsOutAtOnceAndNeverWraps) {
    CommandRig r(1);
    r.commands.SpdBtnEraseClick();
    r.ctx.Ch(1).Timeout = 0;
    r.engine.Timer1Timer();
    EXPECT_EQ(r.ctx.Ch(1).Busy, 0);
    EXPECT_EQ(r.ctx.Ch(1).Timeout, 0);
    EXPECT_EQ(r.log.lines.back(), "cstC1Operationtimeout");
}

TEST(Watchdog, OnlyFramesReArmTheTimeOut) {
    CommandRig r(1);
    r.commands.SpdBtnVerifyClick();
    ASSERT_EQ(r.ctx.Ch(1).Timeout, 300);
    // No byte here is the frame delimiter 0xC0: the odd places hold 0xFF and the even ones stay
    // below 0x80. The receiver therefore sees a long stretch of bytes without any frame.
    Bytes noise(200);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = i % 2 ? 0xFF : std::uint8_t(i & 0x7F);
    // 299 of the 300 ticks pass, so the channel must still be busy, and one more tick has to end
    // it.
    for (int tick = 0; tick < 299; ++tick) {
        r.Raw(1, noise);
        r.engine.Timer1Timer();
    }
    EXPECT_EQ(r.ctx.Ch(1).Busy, 1);
    // Now two delimiters do enclose a byte. If that were taken for a frame, the time-out would
    // start again and the next tick would not end the operation.
    r.Raw(1, Bytes{0xC0, 0x00, 0xC0, 0xFF, 0xFF});  // a stray stretch is no frame either
    r.engine.Timer1Timer();
    EXPECT_EQ(r.ctx.Ch(1).Busy, 0);
    EXPECT_EQ(r.log.lines.back(), "cstC1Operationtimeout");
}

// Random bytes in place of an answer, at any step and at line rates from 20
// to 90 KB/s, end the step by its time-out exactly as silence would: no
// stretch of noise re-arms it, reaches the progress handler or the log.
TEST(Watchdog, NoiseInPlaceOfAnAnswerTimesOutLikeSilence) {
    struct Step {
        const char* what;
        void (TCommands::*command)();
        int served;  // answers given before the noise starts
    };
    // The served count picks the pending request. In the automatic run 2 leaves the second flash
    // block waiting, 3 the EEPROM write, 5 the second verify block and 7 the final write.
    const Step steps[] = {
        {"erase", &TCommands::SpdBtnEraseClick, 0},
        {"blank check", &TCommands::SpdBtnBlankChkClick, 0},
        {"program, first block", &TCommands::SpdBtnProgClick, 0},
        {"program, second block", &TCommands::SpdBtnProgClick, 1},
        {"verify", &TCommands::SpdBtnVerifyClick, 0},
        {"download", &TCommands::SpdBtnDownLoadClick, 1},
        {"write configuration", &TCommands::SpdBtnWrtConfigClick, 0},
        {"read information", &TCommands::ReadAvrxxChipID1Click, 0},
        {"read user row", &TCommands::ReadUserSignature1Click, 0},
        {"read-back, second block", &TCommands::ReadChipMemory1Click, 1},
        {"read EEPROM", &TCommands::ReadEEPData1Click, 0},
        // The automatic run: erase, two flash blocks, the EEPROM, two verify
        // blocks, the EEPROM verify, the write.
        {"automatic run, erase", &TCommands::AutoSpdBtnXClick, 0},
        {"automatic run, program", &TCommands::AutoSpdBtnXClick, 2},
        {"automatic run, EEPROM", &TCommands::AutoSpdBtnXClick, 3},
        {"automatic run, verify", &TCommands::AutoSpdBtnXClick, 5},
        {"automatic run, write", &TCommands::AutoSpdBtnXClick, 7},
    };
    NoiseSource noise(2024);
    for (const Step& step : steps) {
        // These rates mean 100 ticks a second: 200 bytes a tick are 20 KB/s, and a time-out of 300
        // ticks lasts 3 seconds.
        for (std::size_t perTick : {200u, 500u, 900u}) {  // 20, 50 and 90 KB/s
            SCOPED_TRACE(std::string(step.what) + ", " + std::to_string(perTick) + " bytes a tick");
            CommandRig r(1);
            r.Chip(0x20, 8, 512);
            r.ctx.ChipSettings.WriteEeprom = 1;
            FillPattern(r);
            (r.commands.*step.command)();
            for (int k = 0; k < step.served; ++k) ServeOne(r, 1);
            TChannel& c = r.ctx.Ch(1);
            ASSERT_EQ(c.Busy, 1);
            // Read after the served answers, because each step arms a time-out of its own and the
            // noise has to use up exactly the one pending now.
            const int timeout = c.Timeout;
            const std::uint8_t state = c.State;
            // A download that runs out logs a text of its own; the other steps share one.
            const std::string timeoutLine = state == csDownload ? "cstProg1OpTimeOut" : "cstC1Operationtimeout";
            const std::size_t lines = r.log.lines.size();
            int ticks = 0;
            // The limit lets the loop run at most one tick past the time-out. If noise re-armed
            // the watchdog, the count would end at timeout + 1 and fail below instead of looping
            // on.
            while (c.Busy && ticks <= timeout) {
                r.Raw(1, noise(perTick));
                EXPECT_EQ(c.State, state);
                r.engine.Timer1Timer();
                ++ticks;
            }
            EXPECT_EQ(ticks, timeout);
            EXPECT_EQ(c.Busy, 0);
            EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
            // Compares just the lines added since the noise began, so the time-out text must be
            // the single new one.
            EXPECT_EQ(std::vector<std::string>(r.log.lines.begin() + std::ptrdiff_t(lines), r.log.lines.end()),
                      std::vector<std::string>{timeoutLine});
            EXPECT_TRUE(r.progress.empty());
        }
    }
}

TEST(Receive, StraysBeforeAnAnswerCostNothingAndACutFrameOnlyItself) {
    CommandRig r(1);
    r.Chip(0x20, 8, 0);
    FillPattern(r);
    r.commands.SpdBtnVerifyClick();
    const Bytes answer = sim::SlipFrame(
        sim::AnswerPacket(r.Last(1).Bytes, Bytes(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + 4096)));
    // An opening delimiter and one stray byte. The delimiter that opens the real answer closes
    // this stretch, so it must also count as the start of the next frame or the answer would be
    // lost.
    Bytes stream = {0xC0, 0x00};
    stream.insert(stream.end(), answer.begin(), answer.end());
    r.Raw(1, stream);
    EXPECT_EQ(r.Last(1).Parameter, 4);  // the first block was compared and the next asked for
    // The first part of a frame cut short costs only itself: the progress
    // packet and the answer after it are taken as sent.
    const Bytes second = sim::SlipFrame(
        sim::AnswerPacket(r.Last(1).Bytes, Bytes(r.ctx.FlashImage.begin() + 4096, r.ctx.FlashImage.begin() + 8192)));
    // The first 100 bytes of the answer, with no closing delimiter. The delimiter that opens the
    // progress packet ends this piece.
    stream.assign(second.begin(), second.begin() + 100);
    r.Raw(1, stream);
    r.Raw(1, sim::SlipFrame(sim::ProgressPacket(0x10, 0, 0, 0)));
    EXPECT_EQ(r.progress.size(), 1u);
    // The cut frame must not fail the operation, and the progress packet must not complete it: the
    // second block is still awaited.
    EXPECT_EQ(r.ctx.Ch(1).Busy, 1);
    r.Raw(1, second);
    EXPECT_EQ(r.log.lines.back(), "cstC1Flashdatavalidationsucc");
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
}

}  // namespace
}  // namespace dvt
