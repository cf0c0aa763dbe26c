// Progress packets of stand-alone production: the step table, the counters,
// the order of a finished part's lines and the production log every 500 parts.
#include "CommandRig.h"

#include "HdlRxInfoPkt.h"

namespace dvt {
namespace {

using namespace testing_fakes;

// Puts a real progress handler on the four-channel rig. The base is built first, so engine exists
// when the handler takes it. The member named progress hides the one CommandRig has, so in these
// tests r.progress is the handler.
struct ProgressRig : CommandRig {
    TProgressHandler progress{engine};
    // Taking the log size rather than a plain count lets a test prove that a part's lines were
    // written before the save.
    std::vector<std::size_t> saves;  // log size at each save
    bool saveFails = false;

    ProgressRig() : CommandRig(4) {
        // The text is set to its own key, so the tests can look for the key in the log.
        ctx.MessageTexts["cstWriteLogFileErr"] = "cstWriteLogFileErr";
        progress.Bind();
        // The lambda holds this, so a copied rig would still write to the original's saves. A
        // failing save fills in the error and is not added to saves.
        progress.SaveProductionLog = [this](std::string* error) {
            if (saveFails) {
                *error = "read-only";
                return false;
            }
            saves.push_back(log.lines.size());
            return true;
        };
    }
    // Sends the packet framed through the channel's receive path, not straight to the handler, so
    // framing and the checks on the way are part of each test.
    void Packet(int n, std::uint8_t step, std::uint8_t result = 0, std::uint16_t pos = 0, std::uint16_t end = 0) {
        Raw(n, sim::SlipFrame(sim::ProgressPacket(step, result, pos, end)));
    }
};

// Input packet on the left, expected gauge and line on the right. The line depends on the channel
// as well as the step: step 0x10 reads differently on channels 1 and 3.
struct StepCase {
    int channel;
    std::uint8_t step;
    std::uint16_t pos, end;
    int gaugePos, gaugeMax;
    const char* line;  // null: no line
};

TEST(Progress, StepTableMovesTheGaugeAndLogsOnce) {
    const StepCase cases[] = {
        {1, 0x10, 0, 0, 5, 100, "Chip 1 : Initial Programming Interface ...."},
        {3, 0x10, 0, 0, 5, 100, "Chip 3 : Start Auto-Programming...."},
        {2, 0x20, 0, 0, 50, 100, "Chip 2 : Chip Blank Checking...."},
        {1, 0x30, 0, 0, 50, 100, "Chip 1 : Do Chip Erasing...."},
        {1, 0x40, 0, 64, 2, 64, "Chip 1 : Do Main Flash Programming...."},
        {4, 0x50, 0, 8, 2, 8, "Chip 4 : Do EEP Data Programming...."},
        {1, 0x70, 0, 0, 50, 100, "Chip 1 : Do Main Flash Verification...."},
        {2, 0x80, 0, 0, 50, 100, "Chip 2 : Do EEP Data Verification...."},
        {1, 0xA0, 0, 0, 50, 100, "Chip 1 : Do Chip Option Byte Programming...."},
        {1, 0x33, 0, 0, 7, 100, ""},  // an unknown step: a line with only the time stamp, gauge untouched
    };
    for (const StepCase& k : cases) {
        // A fresh rig per row keeps a step logged by one row from affecting the next.
        ProgressRig r;
        FakeGauge& g = r.gauges[k.channel - 1];
        // The gauge starts at 7 of 100 in red, values that show what a step leaves alone. Step
        // 0x40 at position 0 of 64 gives 2 of 64, while the unknown step 0x33 leaves 7 of 100.
        g.SetMaxValue(100);
        g.SetProgress(7);
        g.color = GaugeColor::Red;
        r.Packet(k.channel, k.step, 0, k.pos, k.end);
        SCOPED_TRACE(int(k.step));
        EXPECT_EQ(r.log.lines, std::vector<std::string>{k.line});
        EXPECT_EQ(g.Progress(), k.gaugePos);
        EXPECT_EQ(g.MaxValue(), k.gaugeMax);
        // Of these steps just 0x10 turns the gauge blue; the rest keep the red set above.
        EXPECT_EQ(g.color, k.step == 0x10 ? GaugeColor::Blue : GaugeColor::Red);
        EXPECT_EQ(r.ctx.TotalOk + r.ctx.TotalNg, 0);
    }
}

// The gauge shows the position plus 2: position 4 gives 6 and position 8 gives 10. The line comes
// with the first packet of the step and is not repeated.
TEST(Progress, ProgrammingPositionsMoveTheGaugeWithoutLines) {
    ProgressRig r;
    r.Packet(1, 0x40, 0, 0, 64);
    r.Packet(1, 0x40, 0, 4, 64);
    EXPECT_EQ(r.gauges[0].Progress(), 6);
    r.Packet(1, 0x40, 0, 8, 64);
    EXPECT_EQ(r.gauges[0].Progress(), 10);
    EXPECT_EQ(r.log.lines, std::vector<std::string>{"Chip 1 : Do Main Flash Programming...."});
}

// Result 6 counts as OK and the other results here as NG. The order is the total, then the
// channel's counts, then the outcome. 0x1E has a text of its own, while 0x45 and 0x31 are printed
// as hex codes.
TEST(Progress, CompletionsCountAndLogInOrder) {
    struct Row {
        int channel;
        std::uint8_t result;
        std::vector<std::string> lines;
        GaugeColor color;
    };
    const Row rows[] = {
        {1, 6, {"Total OK Number is : 1, NG is 0", "Chip 1 : OK=1, NG=0.", "Chip 1 : Progrmming Completed : Successed !"},
         GaugeColor::Blue},
        {2, 6, {"Total OK Number is : 1, NG is 0", "Chip 2 : OK=1, NG=0.", "Chip 2 : Progrmming Completed : Successed!"},
         GaugeColor::Blue},
        {3, 0x1E, {"Total OK Number is : 0, NG is 1", "Chip 3 : OK=0, NG=1.",
                   "Chip 3 : Progrmming Completed : Error：芯片未设定读保护！"},
         GaugeColor::Red},
        {4, 0x45, {"Total OK Number is : 0, NG is 1", "Chip 4 : OK=0, NG=1.",
                   "Chip 4 : Progrmming Completed : Failed : Error=0x45!"},
         GaugeColor::Red},
        {1, 0x31, {"Total OK Number is : 0, NG is 1", "Chip 1 : OK=0, NG=1.",
                   "Chip 1 : Progrmming Completed : Failed : Error=0x31!"},
         GaugeColor::Red},
    };
    for (const Row& row : rows) {
        ProgressRig r;
        r.Packet(row.channel, 0x10);
        // Removes the line of the start step, leaving the three lines of the completion for an
        // exact comparison.
        r.log.lines.clear();
        r.Packet(row.channel, 0xF0, row.result);
        EXPECT_EQ(r.log.lines, row.lines);
        const FakeGauge& g = r.gauges[row.channel - 1];
        EXPECT_EQ(g.color, row.color);
        // The gauge is filled for a failed part too; the colour alone tells the two apart.
        EXPECT_EQ(g.Progress(), g.MaxValue());
        EXPECT_EQ(r.ctx.Ch(row.channel).State, csIdle);  // no operation is touched
    }
}

TEST(Progress, CountersPerChannelAndInTotal) {
    ProgressRig r;
    const std::uint8_t results[] = {6, 6, 0x45, 6, 0x1E};
    // Five results over four channels pair up completely in 20 packets, so each channel gets every
    // result once: 3 OK and 2 NG, or 12 and 8 in total. The last packet, i = 19, is channel 4 with
    // 0x1E, which the final line check expects.
    for (int i = 0; i < 20; ++i) r.Packet(1 + i % 4, 0xF0, results[i % 5]);
    EXPECT_EQ(r.ctx.TotalOk, 12);
    EXPECT_EQ(r.ctx.TotalNg, 8);
    int ok = 0, ng = 0;
    for (int n = 1; n <= 4; ++n) {
        ok += r.ctx.Ch(n).OkCount;
        ng += r.ctx.Ch(n).NgCount;
    }
    EXPECT_EQ(ok, 12);
    EXPECT_EQ(ng, 8);
    EXPECT_EQ(r.log.lines.back(), "Chip 4 : Progrmming Completed : Error：芯片未设定读保护！");
}

TEST(Progress, OnlyWholeCleanProgressPacketsCount) {
    ProgressRig r;
    // FD 10 00 00 00 00 00 F3 sums to 0; with F2 it does not.
    r.Raw(1, sim::SlipFrame({0xFD, 0x10, 0, 0, 0, 0, 0, 0xF3}));
    EXPECT_EQ(r.log.lines.size(), 1u);
    r.Raw(1, sim::SlipFrame({0xFD, 0x10, 0, 0, 0, 0, 0, 0xF2}));
    EXPECT_EQ(r.log.lines.size(), 1u);
    // Handed a packet that is not one (byte 0) or is shorter than 8 bytes.
    TChannel& c = r.ctx.Ch(1);
    // These eight bytes also sum to 0 (FE + F0 + 06 + 0C = 200 hex), so the first byte is the one
    // thing wrong. They go straight to the handler, which must make its own checks.
    const std::uint8_t notProgress[] = {0xFE, 0xF0, 6, 0, 0, 0, 0, 0x0C};
    std::copy(std::begin(notProgress), std::end(notProgress), c.RxPacket.begin());
    c.RxPacketLen = 8;
    r.progress.HandleProgressPkt(1);
    c.RxPacket[0] = 0xFD;
    // With FD in front, 0D restores the zero sum (FD + F0 + 06 + 0D = 200 hex), which leaves the
    // length of 7 as the only reason to refuse.
    c.RxPacket[7] = 0x0D;
    c.RxPacketLen = 7;
    r.progress.HandleProgressPkt(1);
    EXPECT_EQ(r.ctx.TotalOk + r.ctx.TotalNg, 0);
    // A completion spoilt on the line, repeated after a good one, counts once.
    Bytes done = sim::SlipFrame(sim::ProgressPacket(0xF0, 6, 0, 0));
    r.Raw(2, done);
    // 0xDB is SLIP's escape byte and must be followed by 0xDC or 0xDD, so the 0x01 breaks the
    // frame although all the packet's own bytes are still there.
    done.insert(done.begin() + 2, {0xDB, 0x01});
    r.Raw(2, done);
    EXPECT_EQ(r.ctx.TotalOk, 1);
}

// A progress packet's whole form: eight bytes that sum to 0, alone or with
// the two bytes of a check value, which is not examined.
TEST(Progress, OnlyAProgressPacketsWholeFormCounts) {
    struct Case {
        const char* what;
        std::size_t length;
        // Concerns the first eight bytes alone, not the padding that makes up a longer length.
        bool balanced;
        bool counts;
    };
    const Case cases[] = {
        {"eight bytes", 8, true, true},
        {"with a check value, unfilled", 10, true, true},
        {"unbalanced", 8, false, false},
        {"unbalanced, with a check value", 10, false, false},
        {"nine bytes", 9, true, false},
        {"eleven bytes", 11, true, false},
        {"a long stretch", 300, true, false},
    };
    for (const Case& c : cases) {
        ProgressRig r;
        Bytes p = sim::ProgressPacket(0xF0, 6, 0, 0);
        // Adding 1 to the last of the eight bytes turns their sum from 0 into 1.
        if (!c.balanced) p[7] = std::uint8_t(p[7] + 1);
        // Longer cases are padded with 0x11. At length 10 the two added bytes stand where a check
        // value would and the part still counts; at 9, 11 or 300 the same good eight bytes are
        // refused.
        p.resize(c.length, 0x11);
        r.Raw(1, sim::SlipFrame(p));
        EXPECT_EQ(r.ctx.TotalOk, c.counts ? 1 : 0) << c.what;
        EXPECT_EQ(r.log.lines.empty(), !c.counts) << c.what;
    }
}

// Line noise between a unit's progress packets never reaches the counters or
// the log: the counts and lines are those of the packets alone.
TEST(Progress, NoiseBetweenPacketsChangesNoCountAndNoLine) {
    ProgressRig quiet, noisy;
    // A fixed seed makes every run use the same noise, so a failure can be repeated.
    NoiseSource source(12345);
    auto noise = [&source](std::size_t n) {
        Bytes b = source(n);
        // Stretches that begin like a progress packet, the worst case of noise.
        for (std::size_t i = 0; i + 1 < n; i += 97) {
            b[i] = 0xC0;
            b[i + 1] = 0xFD;
        }
        return b;
    };
    for (int part = 0; part < 200; ++part) {
        const int n = 1 + part % 4;
        // Both rigs get identical packets and one gets noise as well, so the quiet rig supplies
        // the expected values. Noise also falls between two packets of the same step, where a lost
        // or repeated step would show in the lines.
        for (ProgressRig* r : {&quiet, &noisy}) {
            if (r == &noisy) r->Raw(n, noise(2000));
            r->Packet(n, 0x10);
            r->Packet(n, 0x40, 0, 0, 16);
            if (r == &noisy) r->Raw(n, noise(500));
            r->Packet(n, 0x40, 0, 4, 16);
            // Every seventh part fails, 29 of the 200, so both counters are exercised.
            r->Packet(n, 0xF0, part % 7 == 0 ? 0x1E : 6);
        }
    }
    EXPECT_EQ(noisy.ctx.TotalOk, quiet.ctx.TotalOk);
    EXPECT_EQ(noisy.ctx.TotalNg, quiet.ctx.TotalNg);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(noisy.ctx.Ch(n).OkCount, quiet.ctx.Ch(n).OkCount);
        EXPECT_EQ(noisy.ctx.Ch(n).NgCount, quiet.ctx.Ch(n).NgCount);
    }
    EXPECT_EQ(noisy.log.lines, quiet.log.lines);
}

TEST(Progress, EveryFiveHundredthPartSavesTheProductionLog) {
    ProgressRig r;
    for (int i = 0; i < 499; ++i) r.Packet(1 + i % 4, 0xF0, 6);
    EXPECT_TRUE(r.saves.empty());
    // The 500th part is a failed one on purpose: OK and NG parts count alike towards the save,
    // whatever their channel.
    r.Packet(4, 0xF0, 0x45);
    ASSERT_EQ(r.saves.size(), 1u);
    EXPECT_EQ(r.saves[0], 500u * 3);  // saved with the 500th part's lines in it
    EXPECT_EQ(r.ctx.LogSaveCounter, 0u);
    r.Packet(1, 0xF0, 6);
    EXPECT_EQ(r.saves.size(), 1u);
    // With the part just before the loop these make 500 since the first save, so the second comes
    // at part 1000, all but one of them on a single channel.
    for (int i = 0; i < 499; ++i) r.Packet(2, 0xF0, 6);
    EXPECT_EQ(r.saves.size(), 2u);
    EXPECT_EQ(r.ctx.TotalOk + r.ctx.TotalNg, 1000);
}

// The error line follows the three lines of the 500th part. The counter returns to 0 although the
// save failed, so the next part does not try again.
TEST(Progress, AProductionLogThatCannotBeWrittenIsReportedAndCountingGoesOn) {
    ProgressRig r;
    r.saveFails = true;
    for (int i = 0; i < 500; ++i) r.Packet(1, 0xF0, 6);
    // Guards the n - 4 index below, which would wrap around on a shorter log.
    ASSERT_GE(r.log.lines.size(), 4u);
    const std::size_t n = r.log.lines.size();
    EXPECT_EQ(r.log.lines[n - 4], "Total OK Number is : 500, NG is 0");
    EXPECT_EQ(r.log.lines[n - 3], "Chip 1 : OK=500, NG=0.");
    EXPECT_EQ(r.log.lines[n - 2], "Chip 1 : Progrmming Completed : Successed !");
    EXPECT_EQ(r.log.lines[n - 1], "cstWriteLogFileErr");
    EXPECT_EQ(r.ctx.LogSaveCounter, 0u);
    r.Packet(1, 0xF0, 6);
    EXPECT_EQ(r.ctx.TotalOk, 501);
}

// The completion is counted, but it does not answer the erase: channel 2 keeps its state and stays
// busy, still waiting for its own answer.
TEST(Progress, PacketsOnABusyChannelLeaveItsOperationAlone) {
    ProgressRig r;
    r.commands.SpdBtnEraseClick();
    const std::uint16_t timeout = r.ctx.Ch(2).Timeout;
    r.Packet(2, 0xF0, 6);
    EXPECT_EQ(r.ctx.Ch(2).State, csErase);
    EXPECT_EQ(r.ctx.Ch(2).Busy, 1);
    EXPECT_EQ(r.ctx.Ch(2).Timeout, 1000);  // a frame re-arms it, as any frame does
    EXPECT_NE(timeout, 0);
    EXPECT_EQ(r.ctx.TotalOk, 1);
}

}  // namespace
}  // namespace dvt
