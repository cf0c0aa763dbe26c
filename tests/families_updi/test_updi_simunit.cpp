// The simulated unit's UPDI answers, read through the reports: what the
// configuration write stored comes back in the fuse lines, the chip's
// identity in the ID lines, its user row in the user-signature rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ChipSelectATx.h"
#include "HdlChipSetXTiny.h"
#include "ReportSpans.h"
#include "SimUnit.h"

namespace dvt {
namespace {

using sim::Bytes;
using sim::Memory;
using sim::SimChip;

std::string Hex(std::uint8_t b) {
    // Two hex digits and the terminating zero need three characters, and a byte never gives more
    // than two digits.
    char s[4];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

// Each byte is followed by a space, the last one too, as in the report rows this text is compared
// with. The caller must make sure that 16 bytes exist from the given offset on.
std::string Row(const Bytes& b, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < from + 16; ++i) s += Hex(b[i]) + " ";
    return s;
}

// The chip after a configuration write of these values.
struct Config {
    // Each byte repeats its own digit and no two are equal, so a report line that reads the wrong
    // field shows a recognisable value.
    std::uint8_t FuseLow = 0x11, FuseHigh = 0x22, LockByte = 0x33, FuseExt = 0x44, Fuse5 = 0x55, Fuse6 = 0x66,
                 Fuse7 = 0x77, Fuse8 = 0x88;
    std::uint16_t Lock16 = 0xC55C;
};

void Configure(SimChip& chip, const Config& c) {
    // Lock16 is stored low byte first: 0xC55C puts 0x5C at kLock16 and 0xC5 one byte later.
    const std::pair<std::size_t, std::uint8_t> fields[] = {
        {SimChip::kFuseLow, c.FuseLow}, {SimChip::kFuseHigh, c.FuseHigh}, {SimChip::kLockByte, c.LockByte},
        {SimChip::kFuseExt, c.FuseExt}, {SimChip::kFuse5, c.Fuse5},       {SimChip::kFuse6, c.Fuse6},
        {SimChip::kFuse7, c.Fuse7},     {SimChip::kFuse8, c.Fuse8},       {SimChip::kLock16, std::uint8_t(c.Lock16)},
        {SimChip::kLock16 + 1, std::uint8_t(c.Lock16 >> 8)},
    };
    for (const auto& [at, v] : fields) chip.Write(Memory::Config, at, std::span<const std::uint8_t>(&v, 1));
    Bytes row(SimChip::kUserRowBytes);
    // The values count up from 0x40, so the first row of 16 ends at 0x4F and the second starts at
    // 0x50. A report row taken from a neighbouring offset cannot match.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t(0x40 + i);
    chip.Write(Memory::UserRow, 0, row);
}

// The answer data into channel n's packet, as the receive path leaves it.
void Receive(DvtContext& ctx, int n, const Bytes& data) {
    auto& p = ctx.Ch(n).RxPacket;
    std::fill(p.begin(), p.end(), 0);
    // The size is checked before the copy, which would otherwise run past the end of the packet.
    ASSERT_LE(8 + data.size(), p.size());
    std::copy(data.begin(), data.end(), p.begin() + 8);
    // The length counts the 8 bytes ahead of the data and 2 bytes behind it, so 64 data bytes give
    // 74.
    ctx.Ch(n).RxPacketLen = std::uint16_t(8 + data.size() + 2);
}

Bytes Request(std::uint8_t family) {
    Bytes r(40, 0);
    // The family code at index 4 is the only byte set in these requests; the rest stay zero.
    r[4] = family;
    return r;
}

TEST(UpdiSimUnit, TinyAndMegaAnswersReadBackWhatWasWritten) {
    struct Case {
        const char* chip;
        const char* familyId;
        bool tcd0;
    };
    for (const Case& c : {Case{"ATtiny3216x", "tinyAVR", true}, Case{"ATmega4809", "megaAVR", false}}) {
        auto ctx = MakeContext();
        ASSERT_TRUE(SelectChipByName(*ctx, c.chip));
        SimChip chip;
        Config cfg;
        Configure(chip, cfg);
        const Bytes info = ReadInfoData(chip, Request(ctx->ChipSettings.FamilyCode));
        ASSERT_GE(info.size(), ReadInfoDataBytes(ctx->ChipSettings));
        Receive(*ctx, 3, info);

        const Lines l = ShowUpdiInfo(*ctx, 3);
        EXPECT_EQ(l[1], std::string("> Read Chip 3 Family ID : ") + c.familyId) << c.chip;
        const auto id = chip.Identity().deviceId;
        EXPECT_EQ(l[4], "> Read Chip 3 DevID: 0x" + Hex(id[0]) + Hex(id[1]) + Hex(id[2])) << c.chip;
        Lines fuses = {"   WDTCFG  = 0x11,", "   BODCFG  = 0x22,", "   OSCCFG  = 0x33,", "   TCD0CFG = 0x44,",
                       "   SYSCFG0 = 0x55.",  "   SYSCFG1 = 0x66.",  "   APPEND  = 0x77.",  "   BOOTEND = 0x88.",
                       "   LOCKBIT = 0x5C."};
        // Index 3 is the TCD0CFG line. Without it the LOCKBIT line and whatever follows the fuses
        // move up by one.
        if (!c.tcd0) fuses.erase(fuses.begin() + 3);
        EXPECT_TRUE(std::equal(fuses.begin(), fuses.end(), l.begin() + 8)) << c.chip;

        const Bytes row = chip.Read(Memory::UserRow, 0, 64);
        // The header's place follows the number of fuse lines: 8 + 9 + 7 = 24 with TCD0CFG and 23
        // without it.
        const std::size_t userHeader = 8 + fuses.size() + 7;
        ASSERT_LT(userHeader, l.size());
        EXPECT_EQ(l[userHeader], "> Chip 3 User Signature Data :");
        // The number of rows shown comes from EepromPageSize at 16 bytes a row, so a page of 32
        // bytes gives 2. The 64 bytes read above must cover them all.
        const std::size_t rows = ctx->ChipSettings.EepromPageSize / 16u;
        // The first 7 characters are the row's address label. The user-row report further down has
        // a label one character shorter, hence the 6 there.
        for (std::size_t r = 0; r < rows; ++r) EXPECT_EQ(l[userHeader + 1 + r].substr(7), Row(row, 16 * r));

        const Bytes userRow = ReadUserRowData(chip, Request(ctx->ChipSettings.FamilyCode));
        ASSERT_GE(userRow.size(), ReadUserRowDataBytes(ctx->ChipSettings));
        Receive(*ctx, 2, userRow);
        const Lines u = ShowUpdiUserRow(*ctx, 2);
        ASSERT_EQ(u.size(), 1 + rows);
        for (std::size_t r = 0; r < rows; ++r) EXPECT_EQ(u[1 + r].substr(6), Row(row, 16 * r));
    }
}

TEST(UpdiSimUnit, AvrDaAnswerReadsBackWhatWasWritten) {
    auto ctx = MakeContext();
    ASSERT_TRUE(SelectChipByName(*ctx, "AVR128DA48"));
    SimChip chip;
    Config cfg;
    Configure(chip, cfg);
    Receive(*ctx, 4, ReadInfoData(chip, Request(0x74)));

    // The AVR DA reports take an index one below the channel: the answer was put into channel 4,
    // index 3 reads it, and the text says 4.
    const Lines l = ShowUpdiDxInfo(*ctx, 3);
    EXPECT_EQ(l[1], "> Read 4 Family ID : AVR DA ");
    const Lines fuses = {"   WDTCFG  = 0x11,", "   BODCFG  = 0x22,",  "   OSCCFG  = 0x33,",
                         "   SYSCFG0 = 0x55.",  "   SYSCFG1 = 0x66.",  "   CODESIZE = 0x77.",
                         "   BOOTSIZE = 0x88.", "   LOCKBIT = 0x5CC5C55C."};
    EXPECT_TRUE(std::equal(fuses.begin(), fuses.end(), l.begin() + 8));

    const Bytes row = chip.Read(Memory::UserRow, 0, 128);
    EXPECT_EQ(l[23], "> Chip 4 User Signature Data :");
    EXPECT_EQ(l[24], "0x1080:" + Row(row, 0));
    EXPECT_EQ(l[25], "0x1090:" + Row(row, 16));

    Receive(*ctx, 1, ReadUserRowData(chip, Request(0x74)));
    const Lines u = ShowUpdiDxUserRow(*ctx, 0);
    // One header and 128 / 16 = 8 rows make the nine lines.
    ASSERT_EQ(u.size(), 9u);
    for (std::size_t r = 0; r < 8; ++r) EXPECT_EQ(u[1 + r].substr(6), Row(row, 16 * r));
}

}  // namespace
}  // namespace dvt
