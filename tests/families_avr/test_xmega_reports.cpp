// The XMEGA read-information report: header lines, the user signature row
// (one flash page) and the product signature row, per channel, for every
// page size the chip table gives and for sizes that do not fit the packet.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AvrTestKit.h"
#include "HdlChipSettXMega.h"

namespace dvt {
namespace {

using avrtest::FillPackets;
using avrtest::MentionsForeign;

const std::string kRule(54, '-');

// A row as the report prints it, built here from the pattern i % 251.
std::string PatternRow(std::size_t r, std::size_t offset) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%03X:", unsigned(r));
    std::string s = buf;
    for (std::size_t i = 0; i < 16; ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", unsigned((offset + i) % 251));
        s += buf;
    }
    return s;
}

struct Shape {
    std::size_t userRows;
    std::size_t productAt;
    std::size_t productRows;
};

Lines Expected(int n, const Shape& shape) {
    const std::string c = ">Chip " + std::to_string(n);
    Lines l = {c + " Device ID is : 0x08,0x09,0x0A", c + " Fuse Byte is : 0x0C,0x0D,0x0E,0x10,0x11",
               c + " Lock Bits is : 0x13", kRule, c + " User Signature Data :"};
    for (std::size_t r = 0; r < shape.userRows; ++r) l.push_back(PatternRow(r, 20 + 16 * r));
    l.push_back(kRule);
    l.push_back(c + " Product Signature Data :");
    for (std::size_t r = 0; r < shape.productRows; ++r) l.push_back(PatternRow(r, shape.productAt + 16 * r));
    l.push_back(kRule);
    return l;
}

Lines Report(DvtContext& ctx, int n) {
    RecordingFormControls rec;
    Lines l = ShowXmegaInfo(ctx, rec, n);
    EXPECT_TRUE(rec.steps.empty());
    return l;
}

TEST(XmegaInfo, ExampleLinesOfA256BytePage) {
    auto ctx = MakeContext();
    ctx->ChipSettings.FlashPageSize = 256;
    FillPackets(*ctx, 1);
    const Lines l = Report(*ctx, 1);
    ASSERT_EQ(l.size(), 5u + 16 + 2 + 16 + 1);
    EXPECT_EQ(l[0], ">Chip 1 Device ID is : 0x08,0x09,0x0A");
    EXPECT_EQ(l[1], ">Chip 1 Fuse Byte is : 0x0C,0x0D,0x0E,0x10,0x11");
    EXPECT_EQ(l[2], ">Chip 1 Lock Bits is : 0x13");
    EXPECT_EQ(l[3], "------------------------------------------------------");
    EXPECT_EQ(l[4], ">Chip 1 User Signature Data :");
    EXPECT_EQ(l[5], "0x000:14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 ");
    EXPECT_EQ(l[20], "0x00F:09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 ");  // offsets 260-275
    EXPECT_EQ(l[21], l[3]);
    EXPECT_EQ(l[22], ">Chip 1 Product Signature Data :");
    EXPECT_EQ(l[23], "0x000:19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 ");  // offset 276
    EXPECT_EQ(l[38].substr(0, 6), "0x00F:");
    EXPECT_EQ(l[39], l[3]);
}

TEST(XmegaInfo, PageSizesAndChannels) {
    const std::pair<std::uint16_t, Shape> pages[] = {
        {128, {8, 148, 16}},
        {256, {16, 276, 16}},
        {512, {32, 532, 16}},
        {16, {1, 36, 16}},
        {24, {1, 44, 16}},   // rows of whole 16 bytes; the product row starts right after the page
        {15, {0, 35, 16}},   // below 16: no user-signature rows
        {8, {0, 28, 16}},
        {0, {0, 20, 16}},
    };
    for (int n = 1; n <= kChannelCount; ++n) {
        for (const auto& [page, shape] : pages) {
            SCOPED_TRACE("channel " + std::to_string(n) + " page " + std::to_string(page));
            auto ctx = MakeContext();
            ctx->ChipSettings.FlashPageSize = page;
            FillPackets(*ctx, n);
            const Lines l = Report(*ctx, n);
            EXPECT_EQ(l, Expected(n, shape));
            EXPECT_FALSE(MentionsForeign(l));
        }
    }
}

// Offsets 11, 15 and 18 are not part of the report.
TEST(XmegaInfo, SkipsTheUnprintedBytes) {
    auto ctx = MakeContext();
    ctx->ChipSettings.FlashPageSize = 128;
    FillPackets(*ctx, 3);
    TChannel& ch = ctx->Ch(3);
    for (std::size_t at : {11u, 15u, 18u}) ch.RxPacket[at] = 0xFD;
    const Lines l = Report(*ctx, 3);
    EXPECT_EQ(l, Expected(3, {8, 148, 16}));
    for (const std::string& line : l) EXPECT_EQ(line.find("FD"), std::string::npos) << line;
}

// A project file or a unit can bring any page size: rows stop where the
// packet buffer ends, and a row that would cross its end is left out.
TEST(XmegaInfo, PageSizesBeyondThePacketStopAtItsEnd) {
    const std::size_t size = kPacketSize;  // 10240
    struct Big {
        std::uint16_t page;
        Shape shape;
    };
    const Big cases[] = {
        // 0xFFFF: 4095 rows asked, (10240 - 20) / 16 = 638 fit; the product
        // row would start past the buffer.
        {0xFFFF, {638, 20 + 0xFFFF, 0}},
        // The page ends inside the buffer; 100 bytes remain for the product
        // row: 6 whole rows.
        {std::uint16_t(size - 20 - 100 - 20), {(size - 140) / 16, size - 100 - 20, 7}},
        {std::uint16_t(size - 20 - 100), {(size - 120) / 16, size - 100, 6}},
        {std::uint16_t(size - 20), {(size - 20) / 16, size, 0}},
        {std::uint16_t(size - 20 - 16), {(size - 36) / 16, size - 16, 1}},
        {std::uint16_t(size - 20 - 15), {(size - 35) / 16, size - 15, 0}},
    };
    for (const Big& b : cases) {
        SCOPED_TRACE(b.page);
        auto ctx = MakeContext();
        ctx->ChipSettings.FlashPageSize = b.page;
        FillPackets(*ctx, 2);
        const Lines l = Report(*ctx, 2);
        EXPECT_EQ(l, Expected(2, b.shape));
        EXPECT_FALSE(MentionsForeign(l));
    }
}

TEST(XmegaInfo, ChannelOutsideOneToFourPrintsNothing) {
    auto ctx = MakeContext();
    for (int n : {0, 5}) EXPECT_TRUE(Report(*ctx, n).empty()) << n;
}

}  // namespace
}  // namespace dvt
