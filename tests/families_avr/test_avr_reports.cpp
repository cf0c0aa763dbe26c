// The TPI and ISP read-information reports: lines from the answering
// channel's packet only, with its number, and the optional lines.
#include <gtest/gtest.h>

#include <string>

#include "AvrTestKit.h"
#include "HdlChipSettAvr.h"

namespace dvt {
namespace {

using avrtest::FillPackets;
using avrtest::MentionsForeign;

// Low offsets hold their own number as the byte value, so each printed value tells where it was
// read: the ID at offsets 14 to 17, the lock bits at 8, the configuration byte at 10 and the
// calibration at 12.
TEST(AvrTpiInfo, EveryChannelReadsItsOwnPacket) {
    for (int n = 1; n <= kChannelCount; ++n) {
        SCOPED_TRACE(n);
        auto ctx = MakeContext();
        FillPackets(*ctx, n);
        RecordingFormControls rec;
        const std::string c = "Chip " + std::to_string(n);
        EXPECT_EQ(ShowAvrTpiInfo(*ctx, rec, n),
                  (Lines{">" + c + " ID is : 0x0E,0x0F,0x10,0x11", ">" + c + " Lock Bit is : 0x08",
                         ">" + c + " Config Word is : 0x0A", ">" + c + " Calibration is : 0x0C"}));
        // The report only returns lines; it must not touch the window.
        EXPECT_TRUE(rec.steps.empty());
    }
}

// One chip record and the optional lines it should lead to. The extended line follows bit 0 of
// chipFlags, and fuse8 is the number of calibration bytes, with 0 meaning no such line.
struct IspCase {
    std::uint8_t chipFlags;
    std::uint8_t fuse8;
    bool extLine;
    const char* calibration;  // nullptr: no calibration line
};

TEST(AvrIspInfo, ExtendedFuseAndCalibrationLinesFollowTheChip) {
    // Calibration bytes start at offset 20, so a count of 3 prints 0x14 0x15 0x16. The flags and
    // counts are mixed so that either optional line also appears without the other.
    const IspCase cases[] = {
        {0x10, 0, false, nullptr},
        {0x01, 0, true, nullptr},
        {0x00, 1, false, "0x14 "},
        {0x05, 3, true, "0x14 0x15 0x16 "},
        {0x11, 4, true, "0x14 0x15 0x16 0x17 "},
    };
    for (int n = 1; n <= kChannelCount; ++n) {
        for (const IspCase& k : cases) {
            SCOPED_TRACE("channel " + std::to_string(n) + " flags " + std::to_string(k.chipFlags) + " fuse8 " +
                         std::to_string(k.fuse8));
            auto ctx = MakeContext();
            ctx->ChipSettings.ChipFlags = k.chipFlags;
            ctx->ChipSettings.Fuse8 = k.fuse8;
            FillPackets(*ctx, n);
            RecordingFormControls rec;
            const std::string c = ">Chip " + std::to_string(n);
            Lines expected = {c + " ID is : 0x08,0x09,0x0A", c + " Fuse Low Byte is : 0x0C",
                              c + " Fuse Hi Byte is  : 0x0D"};
            // Lines are added in report order: the extended fuse belongs between the high fuse and
            // the lock bits, and the calibration comes last.
            if (k.extLine) expected.push_back(c + " Extend Fuse Byte is  : 0x0E");
            expected.push_back(c + " Lock Bits is : 0x10");
            if (k.calibration) expected.push_back(c + " Calibrate Byte is :" + k.calibration);
            EXPECT_EQ(ShowAvrIspInfo(*ctx, rec, n), expected);
        }
    }
}

TEST(AvrIspInfo, LargestCalibrationCountStaysInThePacket) {
    auto ctx = MakeContext();
    // With 255 bytes from offset 20, the last one read is at offset 274. The pattern restarts
    // after 251 values, so offsets 273 and 274 hold 22 and 23, printed as 0x16 and 0x17.
    ctx->ChipSettings.Fuse8 = 255;
    FillPackets(*ctx, 4);
    RecordingFormControls rec;
    const Lines lines = ShowAvrIspInfo(*ctx, rec, 4);
    // The ID, two fuse lines, the lock bits and the calibration make five; a fresh record has bit
    // 0 of ChipFlags clear, so there is no extended line. This must hold before back() is used.
    ASSERT_EQ(lines.size(), 5u);
    const std::string prefix = ">Chip 4 Calibrate Byte is :";
    const std::string& cal = lines.back();
    ASSERT_EQ(cal.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(cal.size(), prefix.size() + 255 * 5);           // "0x%0.2x " each
    EXPECT_EQ(cal.substr(prefix.size(), 10), "0x14 0x15 ");   // offsets 20, 21
    EXPECT_EQ(cal.substr(cal.size() - 10), "0x16 0x17 ");     // offsets 273, 274
    EXPECT_FALSE(MentionsForeign(lines));
}

TEST(AvrReports, HexIsUpperCaseWithTwoDigits) {
    auto ctx = MakeContext();
    ctx->ChipSettings.ChipFlags = 0x01;
    ctx->ChipSettings.Fuse8 = 2;
    TChannel& ch = ctx->Ch(2);
    // Pairs of packet offset and value. They include 0x0B, 0x0F and 0x00, which need a leading
    // zero, and values with letters, which show the case of the digits.
    const std::uint8_t bytes[][2] = {{8, 0x1E}, {9, 0xA5}, {10, 0x0B}, {12, 0xFF}, {13, 0xD9},
                                     {14, 0x0F}, {16, 0xEC}, {20, 0xAB}, {21, 0x00}};
    for (const auto& b : bytes) ch.RxPacket[b[0]] = b[1];
    RecordingFormControls rec;
    EXPECT_EQ(ShowAvrIspInfo(*ctx, rec, 2),
              (Lines{">Chip 2 ID is : 0x1E,0xA5,0x0B", ">Chip 2 Fuse Low Byte is : 0xFF",
                     ">Chip 2 Fuse Hi Byte is  : 0xD9", ">Chip 2 Extend Fuse Byte is  : 0x0F",
                     ">Chip 2 Lock Bits is : 0xEC", ">Chip 2 Calibrate Byte is :0xAB 0x00 "}));
}

TEST(AvrReports, ChannelOutsideOneToFourPrintsNothing) {
    auto ctx = MakeContext();
    RecordingFormControls rec;
    // 0 and 5 lie just outside the valid numbers on either side. The result must be an empty list,
    // not a partial report.
    for (int n : {0, 5, -1}) {
        EXPECT_TRUE(ShowAvrTpiInfo(*ctx, rec, n).empty()) << n;
        EXPECT_TRUE(ShowAvrIspInfo(*ctx, rec, n).empty()) << n;
    }
}

}  // namespace
}  // namespace dvt
