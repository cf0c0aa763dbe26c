// How much of a data answer each family's reports read: the highest packet
// offset a report reads, plus one, less the 8 header bytes.
#include <gtest/gtest.h>

#include "ReportSpans.h"

namespace dvt {
namespace {

struct SpanCase {
    std::uint8_t family;
    std::size_t info;
    std::size_t userRow;
};

TEST(ReportSpans, ByFamilyAndAtEveryRangeEdge) {
    const SpanCase cases[] = {
        {0x00, 10, 0},    {0x0F, 10, 0},                      // TPI: identification bytes 14-17
        {0x10, 16, 0},    {0x26, 16, 0},   {0x6F, 16, 0},     // ISP: 4 calibration bytes from 20
        {0x70, 1566, 64}, {0x78, 1566, 64},                   // UPDI: OCD version 1571-1573
        {0x71, 1566, 0},  {0x7F, 1566, 0},                    // no user-row report for these codes
        {0x74, 1566, 128},                                    // AVR DA: always 8 user-row rows
        {0x80, 780, 0},   {0x9F, 780, 0},                     // XMEGA: 512-byte page + 256 from 20
        {0xA0, 864, 256}, {0xA2, 864, 256}, {0xAF, 864, 256}, // SAM C/D/L: unique ID 856-871
        {0xA8, 864, 512},                                     // SAM D5x/E5x: 32 user-row rows
        {0xB0, 636, 512},                                     // SAM4L: unique ID 628-643
        {0xB8, 56, 512},                                      // SAM4S: unique ID 48-63
        {0xC0, 76, 512},                                      // SAM G5x: GPNVM 80-83
        {0xB1, 0, 0},     {0xB7, 0, 0},    {0xBF, 0, 0},    {0xC1, 0, 0},
        {0xFA, 0, 0},     {0xFD, 0, 0},    {0xFF, 0, 0},
    };
    for (const SpanCase& c : cases) {
        EXPECT_EQ(ReadInfoDataBytes(c.family), c.info) << std::hex << int(c.family);
        EXPECT_EQ(ReadUserRowDataBytes(c.family), c.userRow) << std::hex << int(c.family);
    }
}

TEST(ReportSpans, EveryReportFitsThePacketBuffer) {
    for (int f = 0; f <= 0xFF; ++f) {
        EXPECT_LE(8 + ReadInfoDataBytes(std::uint8_t(f)) + 2, 10240u);
        EXPECT_LE(8 + ReadUserRowDataBytes(std::uint8_t(f)) + 2, 10240u);
    }
}

}  // namespace
}  // namespace dvt
