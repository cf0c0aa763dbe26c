// Operation start and finish, the answer lines and the watchdog tick.
#include <gtest/gtest.h>

#include "ReceiveFakes.h"

namespace dvt {
namespace {

using namespace testing_fakes;

// A fresh rig per row keeps the counts apart, so each code must leave exactly one line. Both
// success codes, 0x06 and 0x00, beep; the failures stay quiet. Code 0x31 has no text loaded, so
// channel 2 gets just the prefix "CH2: ".
TEST(ShowAnswer, LineByStatus) {
    struct Row {
        int ch;
        std::uint8_t status;
        const char* line;
        bool beep;
    };
    const Row rows[] = {
        {3, 0x06, "CH3: Success", true},
        {1, 0x00, "CH1: Success", true},
        {3, 0x15, "CH3: Unknown error 0x15.", false},
        {2, 0xAB, "CH2: Unknown error 0xAB.", false},
        {4, 0xE0, "CH4: Serial port failure", false},
        {1, 0x20, "CH1: Bad frame %s %d", false},  // a text is inserted, never interpreted
        {2, 0x31, "CH2: ", false},                 // no text loaded for the key
    };
    for (const Row& r : rows) {
        EngineRig rig;
        rig.engine.ShowAnswer(r.ch, r.status);
        EXPECT_EQ(rig.log.lines, std::vector<std::string>{r.line}) << int(r.status);
        EXPECT_EQ(rig.host.beeps, r.beep ? 1 : 0) << int(r.status);
    }
}

// The gauge maximum is the value passed when useValue is set, otherwise the flash size: size 5
// with value 2000 and false gives 5. BlockTotal equals the flash size in these rows except for
// 0x8200, which gives 1.
TEST(BeginOperation, GaugeStartAndBlockCount) {
    struct Row {
        int ch;
        std::uint16_t flashSize;
        std::uint16_t value;
        bool useValue;
        int startPos;  // before the maximum is set, clamped to the old maximum (100)
        int max;
        std::uint16_t blocks;
    };
    const Row rows[] = {
        {1, 4, 2000, true, 2, 2000, 4},
        {1, 5, 2000, false, 4, 5, 5},
        {1, 0x8200, 500, true, 4, 500, 1},
        {1, 128, 0, false, 4, 128, 128},
        {2, 4, 0, false, 5, 4, 4},
        {4, 256, 1256, true, 5, 1256, 256},
    };
    for (const Row& r : rows) {
        EngineRig rig;
        rig.ctx.ChipSettings.FlashSize = r.flashSize;
        TChannel& c = rig.ctx.Ch(r.ch);
        // Non-zero on purpose: starting from 0 could not show that BeginOperation resets Phase and
        // BlockIndex.
        c.Phase = 2;
        c.BlockIndex = 8;
        // State and Timeout belong to the caller, who may set them before the start; both are
        // checked unchanged below.
        c.State = csErase;
        c.Timeout = 77;
        FakeGauge& g = rig.gauges[r.ch - 1];
        rig.engine.BeginOperation(r.ch, r.value, r.useValue);
        EXPECT_EQ(c.Busy, 1);
        EXPECT_EQ(c.Phase, 0);
        EXPECT_EQ(c.BlockIndex, 0);
        EXPECT_EQ(c.BlockTotal, r.blocks);
        EXPECT_EQ(g.MaxValue(), r.max);
        // The start position is set first and the new maximum then cuts it down: flash size 4 on
        // channel 2 starts at 5 and ends at min(5, 4) = 4.
        EXPECT_EQ(g.Progress(), std::min(r.startPos, r.max)) << r.ch << " " << r.flashSize;
        EXPECT_EQ(g.color, GaugeColor::Blue);
        EXPECT_EQ(c.State, csErase);
        EXPECT_EQ(c.Timeout, 77);
        EXPECT_EQ(rig.host.chipPageShows, 1);
    }
}

TEST(EndOperation, LeavesTheGaugeFullAndTheChannelIdle) {
    EngineRig rig;
    TChannel& c = rig.ctx.Ch(2);
    // EndOperation words its line by State and then resets it to csIdle, so State is set before
    // the end and again for the second run.
    c.State = csDownload;
    rig.engine.BeginOperation(2, 0, false);
    rig.engine.EndOperation(2, 0);
    EXPECT_EQ(c.Busy, 0);
    EXPECT_EQ(c.State, csIdle);
    EXPECT_EQ(rig.gauges[1].color, GaugeColor::Blue);
    EXPECT_EQ(rig.gauges[1].Progress(), rig.gauges[1].MaxValue());
    EXPECT_EQ(rig.log.lines, std::vector<std::string>{"Download 2 done"});

    c.State = csProgram;
    rig.engine.BeginOperation(2, 0, false);
    rig.engine.EndOperation(2, 0x31);
    EXPECT_EQ(rig.gauges[1].color, GaugeColor::Red);
    EXPECT_EQ(rig.gauges[1].Progress(), rig.gauges[1].MaxValue());
    EXPECT_EQ(rig.log.lines.size(), 1u);  // a failure writes no text of its own
}

TEST(Watchdog, TimesOutOnTheLastTickOnlyWhileBusy) {
    EngineRig rig;
    TChannel& c = rig.ctx.Ch(1);
    c.Timeout = 1000;
    // If idle channels were counted, 5000 ticks would use up 1000 five times over.
    for (int i = 0; i < 5000; ++i) rig.engine.Timer1Timer();
    EXPECT_EQ(c.Timeout, 1000);  // idle: not counted

    c.State = csVerify;
    rig.engine.BeginOperation(1, 0, false);
    // After 999 ticks one is left and the channel is still busy; the next tick ends the operation.
    c.Timeout = 1000;
    for (int i = 0; i < 999; ++i) rig.engine.Timer1Timer();
    EXPECT_EQ(c.Busy, 1);
    EXPECT_TRUE(rig.log.lines.empty());
    rig.engine.Timer1Timer();
    EXPECT_EQ(c.Busy, 0);
    EXPECT_EQ(c.State, csIdle);
    EXPECT_EQ(rig.gauges[0].color, GaugeColor::Red);
    EXPECT_EQ(rig.log.lines, std::vector<std::string>{"Chip 1 timed out"});
}

TEST(Watchdog, DownloadTimeOutTextAndClockGauge) {
    EngineRig rig;
    rig.ctx.ChipSettings.FlashSize = 256;
    TChannel& c3 = rig.ctx.Ch(3);
    c3.State = csDownload;
    rig.engine.BeginOperation(3, 0, false);
    c3.Timeout = 300;
    TChannel& c4 = rig.ctx.Ch(4);
    c4.State = csBlankCheck;
    rig.engine.BeginOperation(4, 1256, true);
    c4.Timeout = 1500;
    // Channel 3 runs out exactly here, while channel 4 keeps 1500 - 300 = 1200. Its gauge maximum
    // is 1256, so 305 is not cut off.
    for (int i = 0; i < 300; ++i) rig.engine.Timer1Timer();
    EXPECT_EQ(rig.log.lines, std::vector<std::string>{"Download 3 timed out"});
    EXPECT_EQ(rig.gauges[2].Progress(), 256);    // ended: full
    EXPECT_EQ(rig.gauges[3].Progress(), 5 + 300);  // one step per tick
    EXPECT_EQ(c4.Timeout, 1200);
}

}  // namespace
}  // namespace dvt
