// What an operator does while units run: a command started on the idle units
// must not change the record the running ones send, the automatic run ends
// as it started, and what a port held when a command starts is handled as
// it was before the command.
#include "CommandRig.h"

namespace dvt {
namespace {

using namespace testing_fakes;

enum class Collect { Same, Changed, BadNumber };

struct OptionsCase {
    bool unitRunning;  // channel 2 busy
    Collect collect;
    bool starts;       // the erase starts on channel 1
    bool recordTakesChange;
};
void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << (c.unitRunning ? "running" : "idle") << "/" << int(c.collect);
}

class ChangedOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ChangedOptions, WaitUntilNoUnitRuns) {
    const OptionsCase& k = GetParam();
    CommandRig r(2);
    r.ctx.ChipSettings.FuseHigh = 0x99;
    if (k.unitRunning) {
        r.ctx.Ch(2).Busy = 1;
        r.ctx.Ch(2).State = csVerify;
    }
    r.commands.Hooks().CollectProgOptions = [&](TChipSettings& into) {
        if (k.collect == Collect::Same) return true;
        into.FuseHigh = 0xD9;  // an edit the operator made meanwhile
        return k.collect == Collect::Changed;  // a bad number stops after the fields before it
    };
    const TChipSettings before = r.ctx.ChipSettings;
    r.commands.SpdBtnEraseClick();

    EXPECT_EQ(r.Sent(1), k.starts ? 1u : 0u);
    EXPECT_EQ(r.ctx.Ch(1).Busy, k.starts ? 1 : 0);
    EXPECT_EQ(r.ctx.ChipSettings.FuseHigh, k.recordTakesChange ? 0xD9 : 0x99);
    if (!k.recordTakesChange) EXPECT_TRUE(r.ctx.ChipSettings == before);
    EXPECT_EQ(r.Logged(r.Held(HeldAction::ChangedOptions)), k.unitRunning && k.collect == Collect::Changed);
    EXPECT_EQ(r.Sent(2), !k.unitRunning && k.starts ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ChangedOptions,
    ::testing::Values(OptionsCase{false, Collect::Same, true, false}, OptionsCase{false, Collect::Changed, true, true},
                      // Idle, a bad number keeps what the steps before it took.
                      OptionsCase{false, Collect::BadNumber, false, true},
                      OptionsCase{true, Collect::Same, true, false}, OptionsCase{true, Collect::Changed, false, false},
                      OptionsCase{true, Collect::BadNumber, false, false}));

TEST(Running, TheAutomaticRunEndsWithTheStepItStartedWith) {
    for (bool ticked : {false, true}) {
        CommandRig r(1);
        r.Chip(0x20, 4, 0);
        FillPattern(r);
        r.userRowBox = ticked;
        r.commands.AutoSpdBtnXClick();
        r.userRowBox = !ticked;  // the operator clicks the box during the run
        const std::vector<std::string> seen = Serve(r, 1);
        EXPECT_EQ(seen.back(), ticked ? "93/5A" : "93/35") << ticked;
        EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    }
}

// A unit in stand-alone production streams progress packets; a command
// start takes whatever the port holds and handles it in the channel's state
// before the command: progress packets count, an answer that belongs to no
// request is dropped, and an unfinished frame is dropped unseen.
TEST(Running, WhatThePortHeldAtACommandStartIsHandledAsBeforeIt) {
    CommandRig r(1);
    const Bytes done = sim::SlipFrame(sim::ProgressPacket(0xF0, 6, 0, 0));
    const Bytes stale = sim::SlipFrame(sim::AnswerPacket(Bytes{0x93, 0x03, 0x00, 0x03, 0x20, 0x00}, {0x45}));
    const Bytes unfinished = sim::SlipFrame(sim::ProgressPacket(0x10, 0, 0, 0));
    const std::size_t cut = 5;
    r.comms[0].onTake = [&] {
        Bytes held = done;
        held.insert(held.end(), stale.begin(), stale.end());
        held.insert(held.end(), done.begin(), done.end());
        held.insert(held.end(), unfinished.begin(), unfinished.begin() + cut);
        r.Raw(1, held);
    };
    r.commands.SpdBtnEraseClick();
    EXPECT_EQ(r.progress.size(), 2u);
    EXPECT_EQ(r.ctx.Ch(1).State, csErase);
    EXPECT_EQ(r.ctx.Ch(1).Busy, 1);
    EXPECT_EQ(r.ctx.Ch(1).RxCount, 0);
    // The rest of the unfinished frame opens nothing; the erase's own answer ends it.
    r.Raw(1, Bytes(unfinished.begin() + cut, unfinished.end()));
    EXPECT_EQ(r.ctx.Ch(1).Busy, 1);
    r.Status(1, 0x00);
    EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    EXPECT_EQ(r.LinesStartingWith("CH1: "), 0);
    EXPECT_EQ(r.progress.size(), 2u);
}

TEST(Running, TheDeviceSearchWaitsForRunningUnits) {
    CommandRig r(2);
    r.commands.SpdBtnEraseClick();
    r.Status(2, 0x00);  // channel 2 done, channel 1 still erasing
    r.lister.ports = {"/dev/ttyUSB0", "/dev/ttyUSB1"};
    r.engine.BitBtnFindDevClick();
    EXPECT_EQ(r.log.lines.back(), r.Held(HeldAction::DeviceSearch));
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(r.comms[n - 1].open);
        EXPECT_EQ(r.comms[n - 1].closes, 0);
        EXPECT_EQ(r.ctx.Ch(n).Found, 1);
    }
    EXPECT_EQ(r.ctx.Ch(1).Busy, 1);
    r.Status(1, 0x00);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    r.engine.BitBtnFindDevClick();  // idle now: the search runs
    EXPECT_EQ(r.comms[0].opened.size(), 1u);
}

}  // namespace
}  // namespace dvt
