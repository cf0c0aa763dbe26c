// How much of a data answer the report of the chosen chip reads: the highest
// packet offset it reads, plus one, less the 8 header bytes. The settings the
// reports follow (calibration bytes, flash and EEPROM pages) move the span.
#include <gtest/gtest.h>

#include "ReportSpans.h"

namespace dvt {
namespace {

// One row of the table: the settings that move the spans, and the two spans expected for them. A
// span counts from behind the 8 header bytes, so a report that reads up to byte 17 gives 17 + 1 -
// 8 = 10.
struct SpanCase {
    const char* what;
    std::uint8_t family;
    std::uint8_t calibration;   // Fuse8
    std::uint16_t flashPage;    // FlashPageSize
    std::uint8_t eepromPage;    // EepromPageSize
    std::size_t info;
    std::size_t userRow;
};

// The XMEGA rows show how the page size enters: with data from offset 20, a 128-byte page gives 20
// + 128 + 256 - 8 = 396, and a 256-byte page adds 128 to that.
TEST(ReportSpans, FollowTheChosenChip) {
    const SpanCase cases[] = {
        {"TPI: identification bytes 14-17", 0x00, 0, 32, 0, 10, 0},
        {"TPI, last code", 0x0F, 0, 32, 0, 10, 0},
        {"ISP without calibration: lock bits at 16", 0x20, 0, 128, 4, 9, 0},
        {"ISP with one calibration byte at 20", 0x10, 1, 32, 4, 13, 0},
        {"ISP with four calibration bytes", 0x26, 4, 128, 4, 16, 0},
        {"ISP, last code", 0x6F, 3, 128, 4, 15, 0},
        {"tinyAVR 2: OCD version at 1571-1573, 32-byte user row", 0x70, 0, 64, 32, 1566, 32},
        {"megaAVR 0: 64-byte user row", 0x78, 0, 128, 64, 1566, 64},
        {"AVR DA: always 8 user-row rows", 0x74, 0, 512, 1, 1566, 128},
        {"a UPDI code without a user-row report", 0x71, 0, 64, 32, 1566, 0},
        {"XMEGA 128-byte page: 128 + 256 from 20", 0x80, 0, 128, 32, 396, 0},
        {"XMEGA 256-byte page", 0x80, 0, 256, 32, 524, 0},
        {"XMEGA 512-byte page", 0x9F, 0, 512, 32, 780, 0},
        {"SAM D/L: unique ID 856-871", 0xA0, 0, 64, 0, 864, 256},
        {"SAM C", 0xA2, 0, 64, 0, 864, 256},
        {"SAM D5x/E5x: 32 user-row rows", 0xA8, 0, 512, 0, 864, 512},
        {"SAM4L: unique ID 628-643", 0xB0, 0, 512, 0, 636, 512},
        {"SAM4S: unique ID 48-63", 0xB8, 0, 512, 0, 56, 512},
        {"SAM G5x: GPNVM 80-83", 0xC0, 0, 512, 0, 76, 512},
        {"touch", 0xFA, 0, 64, 0, 0, 0},
        {"serial EEPROM", 0xFD, 0, 64, 0, 0, 0},
        {"no family", 0xB1, 0, 64, 0, 0, 0},
    };
    for (const SpanCase& c : cases) {
        // Zeroed settings for each row, so that no page size or calibration byte carries over from
        // the row before.
        TChipSettings s{};
        s.FamilyCode = c.family;
        s.Fuse8 = c.calibration;
        s.FlashPageSize = c.flashPage;
        s.EepromPageSize = c.eepromPage;
        EXPECT_EQ(ReadInfoDataBytes(s), c.info) << c.what;
        EXPECT_EQ(ReadUserRowDataBytes(s), c.userRow) << c.what;
    }
}

TEST(ReportSpans, NeverMoreThanAnAnswerCanCarry) {
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int f = 0; f <= 0xFF; ++f) {
        TChipSettings s{};
        s.FamilyCode = std::uint8_t(f);
        // These are the largest values the field types of SpanCase can hold, so a span that
        // followed them without a limit would outgrow the packet.
        s.Fuse8 = 0xFF;
        s.FlashPageSize = 0xFFFF;
        s.EepromPageSize = 0xFF;
        // The packet has to hold the 8 header bytes, the data and 2 more bytes.
        EXPECT_LE(8 + ReadInfoDataBytes(s) + 2, kPacketSize) << f;
        EXPECT_LE(8 + ReadUserRowDataBytes(s) + 2, kPacketSize) << f;
    }
}

}  // namespace
}  // namespace dvt
