// Stand-alone cycles of the simulated unit: the progress packets a cycle
// writes, the cycles that follow a download's reset, the command line.
#include <gtest/gtest.h>

#include "ATxComRT.h"
#include "ParsRxPktRT.h"
#include "SimOptions.h"
#include "SimUnit.h"

namespace dvt::sim {
namespace {

// The packets in `wire` as the program's receive path cuts them out.
std::vector<Bytes> Packets(const Bytes& wire) {
    auto ch = std::make_unique<TChannel>();
    std::vector<Bytes> out;
    ReceiveRxBytes(*ch, wire, [&](std::uint16_t len) {
        Bytes p(kPacketSize);
        std::size_t n = 0;
        if (SlipDecode(std::span<const std::uint8_t>(ch->RxFrame.data(), len), p, n) == lsOk) {
            p.resize(n);
            out.push_back(p);
        }
    });
    return out;
}

TEST(Cycles, OneCycleIsItsStepsInOrderEachBalanced) {
    CyclePlan plan;
    plan.flashEnd = 12;
    plan.junkBetween = true;
    plan.repeatCompletionDamaged = true;
    const std::vector<Bytes> packets = Packets(CycleBytes(0x1E, plan));
    std::vector<std::uint8_t> steps;
    for (const Bytes& p : packets) {
        ASSERT_EQ(p.size(), 8u);
        EXPECT_EQ(p[0], 0xFD);
        unsigned sum = 0;
        for (std::uint8_t b : p) sum += b;
        EXPECT_EQ(sum & 0xFF, 0u);
        steps.push_back(p[1]);
    }
    // The repeated, spoilt completion is not a frame.
    EXPECT_EQ(steps, (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x40, 0x40, 0x40, 0x50, 0x70, 0x80, 0xA0, 0xF0}));
    EXPECT_EQ(packets[4][3], 4);   // positions 0, 4, 8
    EXPECT_EQ(packets[4][5], 12);  // of 12
    EXPECT_EQ(packets.back()[2], 0x1E);
}

TEST(Cycles, TheResetThatEndsADownloadStartsThePlannedCycles) {
    SimUnit unit;  // answers come back through Respond
    CyclePlan plan;
    plan.cycles = 3;
    plan.results = {6, 0x45};
    unit.SetCyclePlan(plan);
    const Bytes reset = {0x8A, 'R', 'E', 'S', 'T', 0xA8, 2, 0, 0, 0, 0xCD, 0x02};
    const std::vector<Bytes> packets = Packets(unit.Respond(reset).Joined());
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets[0][0], 0x8A);  // the reset's own answer first
    std::vector<std::uint8_t> results;
    for (const Bytes& p : packets)
        if (p[0] == 0xFD && p[1] == 0xF0) results.push_back(p[2]);
    EXPECT_EQ(results, (std::vector<std::uint8_t>{6, 0x45, 6}));
    EXPECT_EQ(unit.CompletionsSent(), (std::map<std::uint8_t, unsigned>{{6, 2}, {0x45, 1}}));
}

TEST(Cycles, CommandLine) {
    const auto o = ParseCommandLine({"--units", "2", "--cycles", "40", "--unit", "2", "--results", "06,1e,45"});
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->perUnit[0].cycles.cycles, 40u);
    EXPECT_EQ(o->perUnit[0].cycles.results, (std::vector<std::uint8_t>{6}));
    EXPECT_EQ(o->perUnit[1].cycles.results, (std::vector<std::uint8_t>{6, 0x1E, 0x45}));
    for (const char* bad : {"x", "", "100001"}) EXPECT_FALSE(ParseCommandLine({"--cycles", bad}).has_value()) << bad;
    for (const char* bad : {"1G", "06,,1E", "100", ""}) EXPECT_FALSE(ParseCommandLine({"--results", bad}).has_value()) << bad;
}

}  // namespace
}  // namespace dvt::sim
