// The UPDI read-back reports: what a read-information or read-user-row
// answer prints, from which channel's packet, in how many rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChipSelectATx.h"
#include "HdlChipSetXTiny.h"

namespace dvt {
namespace {

using Lines = std::vector<std::string>;

// Opens and closes an information report and separates its sections. Lines are compared whole, so
// its length matters.
const std::string kRule = "------------------------------------------------------";

// The answer's channel holds i % 251 at packet byte i; every other channel
// holds 0xE7, which no expected line below contains at the places read.
constexpr std::uint8_t kOther = 0xE7;
// 251 does not divide 256, so offsets 256 apart give different values. To find the value at an
// offset, take the remainder: 520 - 502 = 18, so byte 520 holds 0x12.
std::uint8_t Pattern(std::size_t i) { return std::uint8_t(i % 251); }

// Overwrites every channel's whole packet. A test that needs particular bytes must write them
// after this call. Channels count from 1.
void FillPackets(DvtContext& ctx, int channel) {
    for (int n = 1; n <= kChannelCount; ++n) {
        auto& p = ctx.Ch(n).RxPacket;
        for (std::size_t i = 0; i < p.size(); ++i) p[i] = n == channel ? Pattern(i) : kOther;
    }
}

// 16 pattern bytes from `at`, each "XX ".
std::string PatternRow(std::size_t at) {
    std::string s;
    // Two digits, a space and the closing NUL fill the four bytes exactly.
    char b[4];
    for (std::size_t i = at; i < at + 16; ++i) {
        std::snprintf(b, sizeof b, "%02X ", Pattern(i));
        s += b;
    }
    return s;
}

// The format must hold exactly one unsigned conversion. With "0x%03X0:" the value is the address
// divided by 16: 0x110 prints "0x1100:".
std::string Label(const char* fmt, unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, fmt, v);
    return b;
}

// The same for a signed channel number, with a larger buffer for the headings. snprintf would cut
// a longer text, and the comparison would then fail.
std::string Chip(const char* fmt, int n) {
    char b[96];
    std::snprintf(b, sizeof b, fmt, n);
    return b;
}

// Choosing the chip fills in the settings the reports depend on, so a test changes single settings
// after this call. EXPECT is used because ASSERT cannot return from a function that has a result.
std::unique_ptr<DvtContext> ContextFor(const char* chip) {
    auto ctx = MakeContext();
    EXPECT_TRUE(SelectChipByName(*ctx, chip)) << chip;
    return ctx;
}

// --- tinyAVR / megaAVR read information ------------------------------------

TEST(UpdiInfoReport, TinyAvrChannelOnePrintsEveryLineOfTheAnswer) {
    auto ctx = ContextFor("ATtiny1614x");  // 32-byte user row
    FillPackets(*ctx, 1);
    // Written out by hand as a check on the computed version below. Each value leads back to its
    // offset: the fuse bytes start at 904, and 904 - 753 = 151 = 0x97; the user row starts at
    // 1032, and 1032 - 1004 = 28 = 0x1C. Fuse bytes 3 and 9 (0x9A and 0xA0) appear in the buffer
    // line but have no line of their own.
    const Lines expected = {
        kRule,
        "> Read Chip 1 Family ID : 6789:;<",
        "> Read Chip 1 NVM Version : 3E 3F 40 ",
        "> Read Chip 1 OCD Version : 41 42 43 ",
        "> Read Chip 1 DevID: 0x121314",
        "> Read Chip 1 FUSE Data Buffer: ",
        "   97 98 99 9A 9B 9C 9D 9E 9F A0 A1 A2 A3 A4 A5 A6 ",
        "> Read Chip 1 FUSE Setting :",
        "   WDTCFG  = 0x97,",
        "   BODCFG  = 0x98,",
        "   OSCCFG  = 0x99,",
        "   TCD0CFG = 0x9B,",
        "   SYSCFG0 = 0x9C.",
        "   SYSCFG1 = 0x9D.",
        "   APPEND  = 0x9E.",
        "   BOOTEND = 0x9F.",
        "   LOCKBIT = 0xA1.",
        kRule,
        "> Chip 1 Product Signature Data :",
        "0x1100:12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 ",
        "0x1110:22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 ",
        "0x1120:32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 ",
        "0x1130:42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 ",
        kRule,
        "> Chip 1 User Signature Data :",
        "0x1300:1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 29 2A 2B ",
        "0x1310:2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B ",
        kRule,
    };
    EXPECT_EQ(ShowUpdiInfo(*ctx, 1), expected);
}

// The whole report of channel n, from the pattern.
Lines ExpectedUpdiInfo(int n, bool tcd0, std::size_t userRows) {
    // The lines before the user row differ only in the channel number and the optional TCD0CFG
    // line. The fixed hex values hold for each channel because FillPackets gives the answering
    // channel the same pattern.
    Lines l = {
        kRule,
        Chip("> Read Chip %d Family ID : ", n) + "6789:;<",
        Chip("> Read Chip %d NVM Version : ", n) + "3E 3F 40 ",
        Chip("> Read Chip %d OCD Version : ", n) + "41 42 43 ",
        Chip("> Read Chip %d DevID: ", n) + "0x121314",
        Chip("> Read Chip %d FUSE Data Buffer: ", n),
        "   " + PatternRow(904),
        Chip("> Read Chip %d FUSE Setting :", n),
        "   WDTCFG  = 0x97,",
        "   BODCFG  = 0x98,",
        "   OSCCFG  = 0x99,",
    };
    if (tcd0) l.push_back("   TCD0CFG = 0x9B,");
    for (const char* s : {"   SYSCFG0 = 0x9C.", "   SYSCFG1 = 0x9D.", "   APPEND  = 0x9E.", "   BOOTEND = 0x9F.",
                          "   LOCKBIT = 0xA1."})
        l.push_back(s);
    l.push_back(kRule);
    l.push_back(Chip("> Chip %d Product Signature Data :", n));
    // Four rows of 16 bytes from packet byte 520: the last, r = 3, is labelled 0x1130 and starts
    // at byte 568.
    for (unsigned r = 0; r < 4; ++r) l.push_back(Label("0x%03X0:", 0x110 + r) + PatternRow(520 + 16 * r));
    l.push_back(kRule);
    l.push_back(Chip("> Chip %d User Signature Data :", n));
    // Label and offset advance together: with 15 rows the last is r = 14, labelled 0x13E0 and read
    // from byte 1256. With no rows, the heading is followed directly by the rule.
    for (unsigned r = 0; r < userRows; ++r) l.push_back(Label("0x%03X0:", 0x130 + r) + PatternRow(1032 + 16 * r));
    l.push_back(kRule);
    return l;
}

TEST(UpdiInfoReport, EachChannelReadsItsOwnPacketFamilyAndUserRowSize) {
    // Zero in the two override fields means "leave the setting alone", so a user-row size of 0
    // cannot be tried through this table.
    struct Case {
        const char* chip;
        std::uint8_t familyOverride;  // 0: the chip's own
        std::uint8_t userRow;         // EepromPageSize; 0: the chip's own
        bool tcd0;
        std::size_t userRows;
    };
    const Case cases[] = {
        {"ATtiny1614x", 0, 0, true, 2},     // 32-byte user row
        {"ATtiny3216x", 0, 0, true, 4},     // 64-byte user row: 0x1300: to 0x1330:
        {"ATmega4809", 0, 0, false, 4},     // megaAVR 0: no TCD0CFG, 64 bytes
        {"ATtiny1614x", 0x7B, 0, false, 2}, // an unassigned code reaches this report, without TCD0CFG
        {"ATtiny1614x", 0, 15, true, 0},    // below 16: no row
        {"ATtiny1614x", 0, 16, true, 1},
        {"ATtiny1614x", 0, 47, true, 2},
        {"ATtiny1614x", 0, 255, true, 15},  // a project file's largest value: 0x1300: to 0x13E0:
    };
    for (const Case& c : cases) {
        for (int n = 1; n <= kChannelCount; ++n) {
            auto ctx = ContextFor(c.chip);
            // Only the family code changes; the chip's other settings stay, which shows that the
            // code alone decides whether TCD0CFG is printed.
            if (c.familyOverride) ctx->ChipSettings.FamilyCode = c.familyOverride;
            if (c.userRow) ctx->ChipSettings.EepromPageSize = c.userRow;
            ctx->ChipSettings.FlashPageSize = 0xFFFF;  // never read by these reports
            // Filled afresh for each n, so a report that reads a fixed channel fails for the other
            // numbers.
            FillPackets(*ctx, n);
            EXPECT_EQ(ShowUpdiInfo(*ctx, n), ExpectedUpdiInfo(n, c.tcd0, c.userRows))
                << c.chip << " user row " << int(c.userRow) << " channel " << n;
        }
    }
}

TEST(UpdiInfoReport, TheFuseDecodeFollowsTheChosenFamilyNotTheAnswer) {
    std::array<std::uint8_t, 16> b{};
    // The low digit is the index, so an expected value names its byte: TCD0CFG = 0xF4 comes from
    // byte 4 and LOCKBIT = 0xFA from byte 10.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::uint8_t(0xF0 + i);
    auto ctx = MakeContext();
    ctx->ChipSettings.FamilyCode = 0x70;
    const Lines tiny = {"> Read Chip 3 FUSE Setting :", "   WDTCFG  = 0xF0,", "   BODCFG  = 0xF1,",
                        "   OSCCFG  = 0xF2,",           "   TCD0CFG = 0xF4,", "   SYSCFG0 = 0xF5.",
                        "   SYSCFG1 = 0xF6.",           "   APPEND  = 0xF7.", "   BOOTEND = 0xF8.",
                        "   LOCKBIT = 0xFA."};
    // The last argument counts from 0, so 2 prints "Chip 3". ShowUpdiInfo counts from 1.
    EXPECT_EQ(DecodeUpdiFuses(*ctx, b, 2), tiny);
    ctx->ChipSettings.FamilyCode = 0x78;
    Lines mega = tiny;
    mega.erase(mega.begin() + 4);
    EXPECT_EQ(DecodeUpdiFuses(*ctx, b, 2), mega);
}

TEST(UpdiInfoReport, FamilyIdStopsAtNulAndMasksUnprintableBytes) {
    struct Case {
        std::array<std::uint8_t, 7> id;
        const char* shown;
    };
    // The NUL cases drop everything after it, even printable text, and a leading NUL leaves the
    // name empty. In the last case the control bytes, 0x7F and the bytes from 0x80 up each become
    // a dot, while '~' (0x7E) is still printed.
    const Case cases[] = {
        {{'t', 'i', 'n', 'y', 'A', 'V', 'R'}, "tinyAVR"},
        {{'A', 'V', 'R', 0, 'D', 'A', ' '}, "AVR"},
        {{0, 'x', 'x', 'x', 'x', 'x', 'x'}, ""},
        {{'m', 0x01, 0x7F, 0x80, 0xFF, '\n', '~'}, "m.....~"},
    };
    for (const Case& c : cases) {
        auto ctx = ContextFor("ATtiny1614x");
        auto dx = ContextFor("AVR128DA48");
        // Both report kinds read the name from the same place, bytes 1560 to 1566, so one loop
        // prepares both packets.
        for (DvtContext* x : {ctx.get(), dx.get()}) {
            FillPackets(*x, 2);
            // Has to follow FillPackets, which would otherwise write the pattern over the name.
            std::copy(c.id.begin(), c.id.end(), x->Ch(2).RxPacket.begin() + 1560);
            // The byte after the field is never part of it.
            x->Ch(2).RxPacket[1567] = 'Z';
        }
        EXPECT_EQ(ShowUpdiInfo(*ctx, 2)[1], std::string("> Read Chip 2 Family ID : ") + c.shown);
        // Index 1 is channel 2 here, the same channel as number 2 in the line above. This report's
        // family line has no "Chip" before the number.
        EXPECT_EQ(ShowUpdiDxInfo(*dx, 1)[1], std::string("> Read 2 Family ID : ") + c.shown);
    }
}

// --- AVR DA read information -------------------------------------------------

TEST(UpdiDxInfoReport, ChannelOnePrintsEveryLineOfTheAnswer) {
    auto ctx = ContextFor("AVR128DA48");  // 32-byte user row
    FillPackets(*ctx, 1);
    // The buffer line joins nine fuse bytes, 5D to 65, and the four lock bytes from 328 (328 - 251
    // = 77 = 0x4D). Fuse bytes 3 and 4 (0x60 and 0x61) get no line of their own. The user row
    // starts at byte 392 (392 - 251 = 141 = 0x8D) and is labelled from 0x1080.
    const Lines expected = {
        kRule,
        "> Read 1 Family ID : 6789:;<",
        "> Read Chip 1 NVM Version : 3E 3F 40 ",
        "> Read Chip 1 OCD Version : 41 42 43 ",
        "> Read Chip 1 DevID: 0x121314",
        "> Read Chip 1 FUSE Data Buffer: ",
        "   5D 5E 5F 60 61 62 63 64 65 4D 4E 4F 50 ",
        "> Read Chip 1 FUSE Setting :",
        "   WDTCFG  = 0x5D,",
        "   BODCFG  = 0x5E,",
        "   OSCCFG  = 0x5F,",
        "   SYSCFG0 = 0x62.",
        "   SYSCFG1 = 0x63.",
        "   CODESIZE = 0x64.",
        "   BOOTSIZE = 0x65.",
        "   LOCKBIT = 0x504F4E4D.",
        kRule,
        "> Chip 1 Product Signature Data :",
        "0x1100:12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 ",
        "0x1110:22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F 30 31 ",
        "0x1120:32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41 ",
        "0x1130:42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 ",
        kRule,
        "> Chip 1 User Signature Data :",
        "0x1080:8D 8E 8F 90 91 92 93 94 95 96 97 98 99 9A 9B 9C ",
        "0x1090:9D 9E 9F A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC ",
        kRule,
    };
    EXPECT_EQ(ShowUpdiDxInfo(*ctx, 0), expected);
}

TEST(UpdiDxInfoReport, ChipIndexPicksTheChannelAndUserRowSizeTheRows) {
    // These sizes give 2, 4, 0 and 15 rows; 8 is less than one row.
    for (std::uint8_t userRow : {std::uint8_t(32), std::uint8_t(64), std::uint8_t(8), std::uint8_t(255)}) {
        for (int i = 0; i < kChannelCount; ++i) {
            // The chip index counts from 0, while packets and printed numbers count from 1.
            const int n = i + 1;
            auto ctx = ContextFor("AVR64DA64");
            ctx->ChipSettings.EepromPageSize = userRow;
            ctx->ChipSettings.FlashPageSize = 0xFFFF;
            FillPackets(*ctx, n);
            const Lines l = ShowUpdiDxInfo(*ctx, i);
            const std::size_t rows = userRow / 16;
            // 24 lines come before the user rows and one rule after them. The assertion guards the
            // fixed indexes used below, which would move if a line were added to the report.
            ASSERT_EQ(l.size(), 25 + rows) << "chip index " << i;
            EXPECT_EQ(l[1], Chip("> Read %d Family ID : ", n) + "6789:;<");
            EXPECT_EQ(l[3], Chip("> Read Chip %d OCD Version : ", n) + "41 42 43 ");
            EXPECT_EQ(l[7], Chip("> Read Chip %d FUSE Setting :", n));
            EXPECT_EQ(l[15], "   LOCKBIT = 0x504F4E4D.");
            EXPECT_EQ(l[17], Chip("> Chip %d Product Signature Data :", n));
            EXPECT_EQ(l[23], Chip("> Chip %d User Signature Data :", n));
            // Row r is labelled 0x1080 + 16 * r and starts at byte 392 + 16 * r, so the fifteenth
            // row is 0x1160, from byte 616.
            for (unsigned r = 0; r < rows; ++r)
                EXPECT_EQ(l[24 + r], Label("0x%03X0:", 0x108 + r) + PatternRow(392 + 16 * r)) << r;
            EXPECT_EQ(l.back(), kRule);
        }
    }
}

TEST(UpdiDxInfoReport, TheLockKeyPrintsMostSignificantDigitFirst) {
    struct Case {
        std::array<std::uint8_t, 4> bytes;  // at 328-331
        const char* line;
    };
    // The first key reads the same in either byte order, so the second case is the one that
    // settles it: 01 02 03 04 prints as 0x04030201, the byte at 331 first. The zero case shows
    // that leading zeros are kept.
    const Case cases[] = {
        {{0x5C, 0xC5, 0xC5, 0x5C}, "   LOCKBIT = 0x5CC5C55C."},
        {{0x01, 0x02, 0x03, 0x04}, "   LOCKBIT = 0x04030201."},
        {{0x00, 0x00, 0x00, 0x00}, "   LOCKBIT = 0x00000000."},
        {{0xff, 0xee, 0xdd, 0xcc}, "   LOCKBIT = 0xCCDDEEFF."},
    };
    for (const Case& c : cases) {
        auto ctx = ContextFor("AVR32DA32");
        FillPackets(*ctx, 4);
        // Written after the pattern, over the four lock bytes only.
        std::copy(c.bytes.begin(), c.bytes.end(), ctx->Ch(4).RxPacket.begin() + 328);
        EXPECT_EQ(ShowUpdiDxInfo(*ctx, 3)[15], c.line);
    }
}

// --- user-row reports --------------------------------------------------------

TEST(UpdiUserRowReport, RowsFollowTheUserRowSizeAndTheChannel) {
    struct Case {
        std::uint8_t userRow;
        std::size_t rows;
    };
    // A part row is dropped, so 15 gives the heading alone, just as 0 does, and 255 gives 15 rows.
    const Case cases[] = {{64, 4}, {32, 2}, {15, 0}, {0, 0}, {16, 1}, {255, 15}};
    for (const Case& c : cases) {
        for (int n = 1; n <= kChannelCount; ++n) {
            auto ctx = ContextFor("ATmega4809");
            ctx->ChipSettings.EepromPageSize = c.userRow;
            ctx->ChipSettings.FlashPageSize = 0xFFFF;
            FillPackets(*ctx, n);
            Lines expected = {Chip("------------ Read Chip %d User Signatue --------------", n)};
            // The label is the row's number, not an address as in the information reports, and the
            // data starts at packet byte 8. Row 1 is thus "0x001:" and begins at byte 24 (0x18).
            for (unsigned r = 0; r < c.rows; ++r) expected.push_back(Label("0x%03X:", r) + PatternRow(8 + 16 * r));
            EXPECT_EQ(ShowUpdiUserRow(*ctx, n), expected) << "user row " << int(c.userRow) << " channel " << n;
        }
    }
}

TEST(UpdiUserRowReport, ChannelOneWithA64ByteRow) {
    // The literal lines confirm the rule used in the test above: 64 bytes, packet bytes 8 to 71,
    // in four rows.
    auto ctx = ContextFor("ATtiny3216x");
    FillPackets(*ctx, 1);
    const Lines expected = {
        "------------ Read Chip 1 User Signatue --------------",
        "0x000:08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 ",
        "0x001:18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 ",
        "0x002:28 29 2A 2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 ",
        "0x003:38 39 3A 3B 3C 3D 3E 3F 40 41 42 43 44 45 46 47 ",
    };
    EXPECT_EQ(ShowUpdiUserRow(*ctx, 1), expected);
}

TEST(UpdiDxUserRowReport, AlwaysEightRowsFromTheChipIndexChannel) {
    // Unlike the report above, this one must ignore the user-row size: even 0 still gives eight
    // rows.
    for (std::uint8_t userRow : {std::uint8_t(32), std::uint8_t(0), std::uint8_t(255)}) {
        for (int i = 0; i < kChannelCount; ++i) {
            auto ctx = ContextFor("AVR128DA64");
            ctx->ChipSettings.EepromPageSize = userRow;
            FillPackets(*ctx, i + 1);
            Lines expected = {Chip("------------ Read Chip %d User Signatue --------------", i + 1)};
            // Eight rows cover 128 bytes, packet bytes 8 to 135.
            for (unsigned r = 0; r < 8; ++r) expected.push_back(Label("0x%03X:", r) + PatternRow(8 + 16 * r));
            EXPECT_EQ(ShowUpdiDxUserRow(*ctx, i), expected) << "chip index " << i;
        }
    }
}

// --- the family table and out-of-range callers -------------------------------

TEST(UpdiReportTable, ReadRowsTakeTheChannelNumber) {
    FamilyHandlerSet table;
    // Fills the table's UPDI entries; before this call there is nothing to look up.
    RegisterUpdiHandlers(table);
    auto tiny = ContextFor("ATtiny3216x");
    auto dx = ContextFor("AVR64DA48");
    // Handed to every report only to show, at the end, that none of them touched a control.
    RecordingFormControls controls;
    for (int n = 1; n <= kChannelCount; ++n) {
        FillPackets(*tiny, n);
        FillPackets(*dx, n);
        // Checks that the entry is filled, and names the report if it is not, before the entry is
        // called. The declared return type gives a reference to the table's entry instead of a
        // copy.
        const auto row = [&](ReadReport r) -> const auto& {
            EXPECT_TRUE(table.Reads[std::size_t(r)]) << ReadReportName(r);
            return table.Reads[std::size_t(r)];
        };
        EXPECT_EQ(row(ReadReport::UpdiInfo)(*tiny, controls, n), ShowUpdiInfo(*tiny, n));
        EXPECT_EQ(row(ReadReport::UpdiUserRow)(*tiny, controls, n), ShowUpdiUserRow(*tiny, n));
        // The table passes channel numbers from 1 for all reports, while the Dx functions take an
        // index from 0, so the entry has to subtract one.
        EXPECT_EQ(row(ReadReport::UpdiDxInfo)(*dx, controls, n), ShowUpdiDxInfo(*dx, n - 1));
        EXPECT_EQ(row(ReadReport::UpdiDxUserRow)(*dx, controls, n), ShowUpdiDxUserRow(*dx, n - 1));
        // The comparisons above only show that table and function agree. This line ties index n -
        // 1 to the number n in the printed text.
        EXPECT_EQ(ShowUpdiDxInfo(*dx, n - 1)[2], Chip("> Read Chip %d NVM Version : ", n) + "3E 3F 40 ");
    }
    // The reports return their lines and leave the form alone.
    EXPECT_TRUE(controls.steps.empty());
}

TEST(UpdiReportTable, ChannelsOutsideOneToFourPrintNothing) {
    auto ctx = ContextFor("ATtiny1614x");
    // 0 and 5 lie just outside the channel numbers 1 to 4. The answer is an empty list, without
    // even the heading or rule.
    for (int n : {0, 5, -1, 1000}) {
        EXPECT_TRUE(ShowUpdiInfo(*ctx, n).empty()) << n;
        EXPECT_TRUE(ShowUpdiUserRow(*ctx, n).empty()) << n;
    }
    // For the functions that count from 0 the nearest bad values are -1 and 4; 0 is valid here,
    // though it is not above.
    for (int i : {-1, 4, -1000}) {
        EXPECT_TRUE(ShowUpdiDxInfo(*ctx, i).empty()) << i;
        EXPECT_TRUE(ShowUpdiDxUserRow(*ctx, i).empty()) << i;
    }
}

}  // namespace
}  // namespace dvt
