// SAM read-information and read-user-row reports: the lines they print from
// a channel's answer, per family and channel, and what they copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FamilyHandlers.h"
#include "HdlChipSettSAMx.h"
#include "ReportSpans.h"

namespace {

using dvt::DvtContext;
using dvt::Lines;
using dvt::ReadReport;

// 251 is prime, so the pattern drifts against the 16-byte rows and a block read from the wrong
// offset prints different bytes. Offset 344, for example, holds 344 - 251 = 93 = 0x5D, not 0x58 as
// a plain low byte would give.
std::uint8_t Pattern(std::size_t i) { return std::uint8_t(i % 251); }
// The other channels' answers: bytes with the top bit set where the
// pattern's would not be, so a row read from the wrong channel differs.
std::uint8_t OtherPattern(std::size_t i) { return std::uint8_t(0xFF - i % 97); }

// Channels count from 1. All of them get a completely filled packet, and only the requested one
// holds the pattern the expected lines are built from. FamilyCode is set directly, so no chip has
// to be selected for these tests.
std::unique_ptr<DvtContext> Context(std::uint8_t family, int channel) {
    auto ctx = dvt::MakeContext();
    ctx->ChipSettings.FamilyCode = family;
    for (int n = 1; n <= dvt::kChannelCount; ++n) {
        auto& p = ctx->Ch(n).RxPacket;
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = n == channel ? Pattern(i) : OtherPattern(i);
        ctx->Ch(n).RxPacketLen = std::uint16_t(p.size());
    }
    return ctx;
}

// The trailing space belongs to the result: the reports print one after the last byte of a row
// too, so Bytes leaves it in place.
std::string Hex2(unsigned v) {
    static const char d[] = "0123456789ABCDEF";
    return {d[(v >> 4) & 0xF], d[v & 0xF], ' '};
}

// The expected text of `count` pattern bytes from `offset`.
std::string Bytes(std::size_t offset, std::size_t count) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) s += Hex2(Pattern(offset + i));
    return s;
}

// Fixed width with leading zeros, highest digit first: Hex(31, 3) gives "01F". Bits above the
// requested digits are dropped, so the caller must choose a width that holds the value.
std::string Hex(unsigned v, int digits) {
    std::string s;
    for (int i = digits - 1; i >= 0; --i) s += "0123456789ABCDEF"[(v >> (4 * i)) & 0xF];
    return s;
}

// Rows labelled by byte offset ("0x140:") or by row number ("0x01F:").
void OffsetRows(Lines& l, std::size_t offset, std::size_t rows) {
    // The label is the row number in two hex digits with a literal 0 behind it, which multiplies
    // it by 16: row 20 prints "0x140:", byte 320. It counts from the start of the block, not of
    // the packet, and holds up to row 255.
    for (std::size_t r = 0; r < rows; ++r) l.push_back("0x" + Hex(unsigned(r), 2) + "0:" + Bytes(offset + 16 * r, 16));
}
// Same bytes as OffsetRows, but the label is the bare row number in three digits, so row 1 reads
// "0x001:" where OffsetRows gives "0x010:".
void NumberRows(Lines& l, std::size_t offset, std::size_t rows) {
    for (std::size_t r = 0; r < rows; ++r) l.push_back("0x" + Hex(unsigned(r), 3) + ":" + Bytes(offset + 16 * r, 16));
}

const std::string kRule(54, '-');

// Replaces the first '#' only. The format must contain one: without it find returns npos and
// replace throws std::out_of_range.
std::string Chip(const char* fmt, int n) {
    std::string s = fmt;
    s.replace(s.find('#'), 1, std::to_string(n));
    return s;
}

// The blocks follow one another without gaps: 8 + 21 * 16 = 344 starts the user signature. Family
// 0xA0 has 256 bytes there and 256 of AUX1 from 600; the other families have 512 bytes of user
// signature. Both ways end at 856, so the unique ID has one offset for all of them.
Lines ExpectedCdleInfo(std::uint8_t family, int n) {
    Lines l = {kRule, Chip("------------------ Chip # DSU Data -------------------", n)};
    OffsetRows(l, 8, 21);
    l.push_back(Chip("----------------- Chip # User Signature Data -------------------", n));
    OffsetRows(l, 344, family == 0xA0 ? 16 : 32);
    if (family == 0xA0) {
        l.push_back(Chip("----------------- Chip # AUX1 Data -------------------", n));
        OffsetRows(l, 600, 16);
    }
    l.push_back(Chip("--------------- Chip # Unique ID Data -----------------", n));
    l.push_back(">Unique ID=" + Bytes(856, 16));
    l.push_back(kRule);
    return l;
}

// Blocks start at 8, 40 and 104, and the user page ends at 104 + 512 = 616. The unique ID is read
// from 628, so the 12 bytes between them are not printed.
Lines ExpectedSam4LInfo(int n) {
    Lines l = {kRule, Chip("--------------- Chip # FLASHCALW Data ----------------", n)};
    OffsetRows(l, 8, 2);
    l.push_back(Chip("------------------ Chip # SAMP Data---------------", n));
    OffsetRows(l, 40, 4);
    l.push_back(Chip("------------------ Chip # User Page---------------", n));
    OffsetRows(l, 104, 32);
    // The channel 4 heading starts with one dash more than those of the other channels. The texts
    // are compared exactly, so the difference has to be kept here.
    l.push_back(n == 4 ? "--------------- Chip 4 Unique ID Data -----------------"
                       : Chip("-------------- Chip # Unique ID Data -----------------", n));
    l.push_back(">Unique ID=" + Bytes(628, 16));
    l.push_back(kRule);
    return l;
}

// Descriptor rows fill 8 to 39, the ID 40 to 47 and the unique ID 48 to 63. Unlike the CDLE and
// SAM4L reports, this one has no dashed rule at either end, and the unique ID row carries no
// label.
Lines ExpectedSam4SInfo(int n) {
    Lines l = {Chip("--------- Chip # Flash Descriptor Data ------------", n)};
    OffsetRows(l, 8, 2);
    l.push_back(Chip("> Chip # ID : ", n) + Bytes(40, 8));
    l.push_back(Chip("--------- Chip # Unquie ID ------------", n));
    l.push_back(Bytes(48, 16));
    return l;
}

// Shares the SAM4S offsets up to byte 63, but numbers its descriptor rows, prints a second unique
// ID row from 64 and ends with four GPNVM bytes from 80.
Lines ExpectedSamG5Info(int n) {
    Lines l = {Chip("--------- Chip # Flash Descriptor Data ------------", n)};
    NumberRows(l, 8, 2);
    l.push_back(Chip("> Chip # ID : ", n) + Bytes(40, 8));
    l.push_back(Chip("--------- Chip # Unquie ID ------------", n));
    l.push_back(Bytes(48, 16));
    l.push_back(Bytes(64, 16));
    l.push_back(Chip("> Chip # GPNVM Data : ", n) + Bytes(80, 4));
    return l;
}

// Heading, length and label style vary independently. SAM4L on channel 3 has a heading one dash
// shorter; CDLE families other than 0xA8 print 16 rows instead of 32; and row numbers replace byte
// offsets for SAMG5 on all channels but for CDLE on channel 1 only. The last of 32 rows is thus
// "0x01F:" or "0x1F0:".
Lines ExpectedUserPage(ReadReport r, std::uint8_t family, int n) {
    const bool shortHeader = r == ReadReport::Sam4LUserPage && n == 3;
    Lines l = {shortHeader ? "----------- Read Chip 3 User Page---------------"
                           : Chip("------------ Read Chip # User Page---------------", n)};
    const std::size_t rows = r == ReadReport::SamCDLEUserPage && family != 0xA8 ? 16 : 32;
    const bool numbered = r == ReadReport::SamG5UserPage || (r == ReadReport::SamCDLEUserPage && n == 1);
    if (numbered) NumberRows(l, 8, rows);
    else OffsetRows(l, 8, rows);
    return l;
}

struct ReportCase {
    const char* name;
    std::uint8_t family;
    bool info;  // read information, else read user row
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in failures;
// otherwise it would dump the struct as raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// The order of the tests matters: everything up to 0xAF takes the CDLE layout, 0xB0 and 0xB8 are
// matched exactly, and any other value falls through to SAMG5. A new family above 0xAF needs its
// own line before the last return.
Lines Expected(const ReportCase& c, int n) {
    if (!c.info) return ExpectedUserPage(dvt::ReadUserRowReportFor(c.family), c.family, n);
    if (c.family <= 0xAF) return ExpectedCdleInfo(c.family, n);
    if (c.family == 0xB0) return ExpectedSam4LInfo(n);
    if (c.family == 0xB8) return ExpectedSam4SInfo(n);
    return ExpectedSamG5Info(n);
}

// The name becomes part of the generated test name, so it must be unique and use only letters,
// digits and underscores. 0xAF is the upper edge of the CDLE range in Expected.
const ReportCase kReports[] = {
    {"info_samdl", 0xA0, true},     {"info_samc", 0xA2, true},      {"info_samd5e5", 0xA8, true},
    {"info_0xAF", 0xAF, true},      {"info_sam4l", 0xB0, true},     {"info_sam4s", 0xB8, true},
    {"info_samg5", 0xC0, true},     {"row_samdl", 0xA0, false},     {"row_samc", 0xA2, false},
    {"row_samd5e5", 0xA8, false},   {"row_0xA4", 0xA4, false},      {"row_sam4l", 0xB0, false},
    {"row_sam4s", 0xB8, false},     {"row_samg5", 0xC0, false},
};

class SamReports : public ::testing::TestWithParam<std::tuple<ReportCase, int>> {};

// Through the table the answer machine uses, on every channel; also with
// page sizes that no chip has, which these reports never look at.
TEST_P(SamReports, PrintTheChannelsOwnBytesAsLaidOut) {
    const auto& [c, n] = GetParam();
    // The report is chosen by family code, so a wrong mapping as well as a wrong layout makes the
    // comparison fail for the read-information cases.
    const ReadReport r = c.info ? dvt::ReadInfoReportFor(c.family) : dvt::ReadUserRowReportFor(c.family);
    const dvt::FamilyHandlerSet set = dvt::MakeFamilyHandlers();
    // This refers into the local handler set, which therefore has to stay alive until the last
    // call in the loop.
    const auto& report = set.Reads[std::size_t(r)];
    ASSERT_TRUE(report) << dvt::ReadReportName(r);

    // A new context for each pair of page sizes keeps the runs independent, since the CDLE report
    // on channel 1 writes to the user row image. 0xFFFF and 255 are the largest values the casts
    // below can pass on.
    for (const auto& [flashPage, eepromPage] : {std::pair<int, int>{64, 4}, {0xFFFF, 255}, {0, 0}}) {
        auto ctx = Context(c.family, n);
        ctx->ChipSettings.FlashPageSize = std::uint16_t(flashPage);
        ctx->ChipSettings.EepromPageSize = std::uint8_t(eepromPage);
        dvt::RecordingFormControls controls;
        EXPECT_EQ(report(*ctx, controls, n), Expected(c, n)) << "page " << flashPage;
        // The window refreshes the user-signature view after the CDLE report.
        EXPECT_TRUE(controls.steps.empty());
    }
}

// Range excludes its end, so this runs channels 1 to 4: 14 cases times 4 channels make 56 tests.
INSTANTIATE_TEST_SUITE_P(Table, SamReports, ::testing::Combine(::testing::ValuesIn(kReports), ::testing::Range(1, 5)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_ch" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The lines as they stand, for the spots where a formatter slip would show.
TEST(SamReportLines, LiteralRowsAndLabels) {
    auto ctx = Context(0xA0, 1);
    const Lines cdle = dvt::ShowSamCDLEInfo(*ctx, 1);
    // The terms follow the printed order: rule, DSU heading, 21 rows, heading, 16 rows, heading,
    // 16 rows, heading, unique ID, rule. The DSU rows therefore take indexes 2 to 22 and the user
    // signature starts at 24.
    ASSERT_EQ(cdle.size(), 1u + 1 + 21 + 1 + 16 + 1 + 16 + 1 + 1 + 1);
    EXPECT_EQ(cdle[0], "------------------------------------------------------");
    EXPECT_EQ(cdle[1], "------------------ Chip 1 DSU Data -------------------");
    EXPECT_EQ(cdle[2], "0x000:08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 ");
    EXPECT_EQ(cdle[22].substr(0, 6), "0x140:");  // the DSU block's last row
    EXPECT_EQ(cdle[24], "0x000:5D 5E 5F 60 61 62 63 64 65 66 67 68 69 6A 6B 6C ");  // 344 % 251 = 93
    // The unique ID stands just before the closing rule. Its first byte is 856 % 251 = 103 = 0x67.
    EXPECT_EQ(cdle[cdle.size() - 2], ">Unique ID=67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 ");

    ctx = Context(0xC0, 2);
    const Lines g5 = dvt::ShowSamG5Info(*ctx, 2);
    ASSERT_EQ(g5.size(), 8u);
    EXPECT_EQ(g5[0], "--------- Chip 2 Flash Descriptor Data ------------");
    EXPECT_EQ(g5[2], "0x001:18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 ");
    EXPECT_EQ(g5[3], "> Chip 2 ID : 28 29 2A 2B 2C 2D 2E 2F ");
    EXPECT_EQ(g5[4], "--------- Chip 2 Unquie ID ------------");
    EXPECT_EQ(g5[7], "> Chip 2 GPNVM Data : 50 51 52 53 ");

    ctx = Context(0xA8, 1);
    const Lines row = dvt::ShowSamCDLEUserPage(*ctx, 1);
    ASSERT_EQ(row.size(), 33u);
    EXPECT_EQ(row[0], "------------ Read Chip 1 User Page---------------");
    EXPECT_EQ(row[32], "0x01F:02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 ");  // 8 + 31 * 16 = 504

    ctx = Context(0xA2, 3);
    const Lines row3 = dvt::ShowSamCDLEUserPage(*ctx, 3);
    ASSERT_EQ(row3.size(), 17u);
    // Channel 3 labels by byte offset, so row 15 reads "0x0F0:"; channel 1 would print "0x00F:".
    EXPECT_EQ(row3[16].substr(0, 6), "0x0F0:");
}

TEST(SamCdleInfo, ChannelOneCopiesTheUserSignatureItPrintsIntoTheUserRowImage) {
    for (const std::uint8_t family : {std::uint8_t(0xA0), std::uint8_t(0xA2), std::uint8_t(0xA8)}) {
        // Equals the user signature rows printed: 16 * 16 or 32 * 16 bytes.
        const std::size_t copied = family == 0xA0 ? 256 : 512;
        for (int n = 1; n <= 4; ++n) {
            auto ctx = Context(family, n);
            std::fill(ctx->UserRowImage.begin(), ctx->UserRowImage.end(), 0x5A);
            ctx->UserRowDirty = 0;
            dvt::ShowSamCDLEInfo(*ctx, n);
            // The whole image is checked, so a copy that runs too long fails as well as one that
            // is too short: for 0xA0, byte 256 must still be 0x5A.
            for (std::size_t i = 0; i < ctx->UserRowImage.size(); ++i) {
                const std::uint8_t want = n == 1 && i < copied ? Pattern(344 + i) : 0x5A;
                ASSERT_EQ(ctx->UserRowImage[i], want) << "family " << int(family) << " ch" << n << " byte " << i;
            }
            // Filling the image from a report must not mark it as changed.
            EXPECT_EQ(ctx->UserRowDirty, 0);
        }
    }
}

TEST(SamReports, OtherReportsCopyNothing) {
    for (const auto& c : kReports) {
        // CDLE information reports are left out because they do copy, as the test above pins down.
        if (c.info && c.family <= 0xAF) continue;
        auto ctx = Context(c.family, 1);
        const auto image = ctx->UserRowImage;
        const auto locks = ctx->LockRegionBits;
        const ReadReport r = c.info ? dvt::ReadInfoReportFor(c.family) : dvt::ReadUserRowReportFor(c.family);
        dvt::RecordingFormControls controls;
        dvt::MakeFamilyHandlers().Reads[std::size_t(r)](*ctx, controls, 1);
        EXPECT_EQ(ctx->UserRowImage, image) << c.name;
        EXPECT_EQ(ctx->LockRegionBits, locks) << c.name;
    }
}

// The answer check refuses an answer shorter than what the report reads, so
// every byte printed lies inside the answer the unit sent.
TEST(SamReports, ReadNothingPastTheSpanTheAnswerCheckDemands) {
    for (const auto& c : kReports) {
        auto ctx = Context(c.family, 1);
        // The span counts data bytes only; the packet has 8 header bytes before them, hence the 8
        // + need below.
        const std::size_t need =
            c.info ? dvt::ReadInfoDataBytes(ctx->ChipSettings) : dvt::ReadUserRowDataBytes(ctx->ChipSettings);
        ASSERT_GT(need, 0u) << c.name;
        // Built from Pattern, not from the packet, so clearing the tail cannot change the
        // expectation. The 0xA0 information report reads up to byte 871, so a span below 864 would
        // turn its last bytes into 00 and fail.
        const Lines full = Expected(c, 1);
        // Bytes past the span are zero, as after a short answer: nothing changes.
        auto& p = ctx->Ch(1).RxPacket;
        std::fill(p.begin() + std::ptrdiff_t(8 + need), p.end(), 0);
        ctx->Ch(1).RxPacketLen = std::uint16_t(8 + need);
        const ReadReport r = c.info ? dvt::ReadInfoReportFor(c.family) : dvt::ReadUserRowReportFor(c.family);
        dvt::RecordingFormControls controls;
        EXPECT_EQ(dvt::MakeFamilyHandlers().Reads[std::size_t(r)](*ctx, controls, 1), full) << c.name;
    }
}

TEST(SamReports, AChannelOutsideOneToFourPrintsNothing) {
    auto ctx = Context(0xA0, 1);
    const auto image = ctx->UserRowImage;
    // The image comparison after the loop shows that the CDLE report turns a bad channel away
    // before its copy step.
    for (int n : {0, 5, -1}) {
        EXPECT_TRUE(dvt::ShowSamCDLEInfo(*ctx, n).empty());
        EXPECT_TRUE(dvt::ShowSamG5UserPage(*ctx, n).empty());
        EXPECT_TRUE(dvt::ShowSam4LInfo(*ctx, n).empty());
    }
    EXPECT_EQ(ctx->UserRowImage, image);
}

TEST(SamHexRow, StopsAtTheEndOfThePacket) {
    const std::vector<std::uint8_t> p = {0x00, 0x0A, 0xA0, 0xFF, 0x5C};
    EXPECT_EQ(dvt::SamHexRow("0x000:", p, 0, 16), "0x000:00 0A A0 FF 5C ");
    EXPECT_EQ(dvt::SamHexRow("x", p, 3, 16), "xFF 5C ");
    EXPECT_EQ(dvt::SamHexRow("x", p, 1, 2), "x0A A0 ");
    EXPECT_EQ(dvt::SamHexRow("x", p, 5, 16), "x");
    // An offset near the top of size_t must not wrap back into the buffer: adding 8 to it gives 0,
    // so a check on the sum alone would print bytes from the start.
    EXPECT_EQ(dvt::SamHexRow("x", p, std::size_t(-8), 16), "x");
    EXPECT_EQ(dvt::SamHexRow(">", {}, 0, 16), ">");
}

}  // namespace
