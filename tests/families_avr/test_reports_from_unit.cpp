// The reports read the answers the simulated unit gives: a chip whose
// configuration was written with the program's settings header answers a
// read-information request, and the report prints that chip's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "AvrTestKit.h"
#include "ChipSelectATx.h"
#include "CommATM1.h"
#include "HdlChipSettAvr.h"
#include "HdlChipSettXMega.h"
#include "SimUnit.h"

namespace dvt {
namespace {

using sim::Bytes;
using sim::SimChip;

// Writes the chip's configuration as a configuration write would, asks the
// unit for the chip's information and puts the decoded answer into the
// channel's RxPacket as the receive path does.
void AnswerReadInformation(DvtContext& ctx, int n, SimChip& chip) {
    std::array<std::uint8_t, kSettingsHeaderSize> header{};
    WriteSettingsHeaderFields(ctx.ChipSettings, header);
    std::array<std::uint8_t, SimChip::kUserRowBytes> userRow{};
    for (std::size_t i = 0; i < userRow.size(); ++i) userRow[i] = std::uint8_t(0x40 + i);
    const std::array<std::uint8_t, SimChip::kLockRegionBytes> locks{};
    chip.WriteConfig(header, userRow, locks);

    Bytes request(kSettingsHeaderPos + kSettingsHeaderSize, 0);
    request[0] = 0x5A;  // any command byte: the layout follows the family code
    request[3] = 3;
    request[4] = ctx.ChipSettings.FamilyCode;
    request[5] = ctx.ChipSettings.ChipIndex;
    std::copy(header.begin(), header.end(), request.begin() + kSettingsHeaderPos);
    const Bytes answer = sim::AnswerPacket(request, sim::ReadInfoData(chip, request));

    TChannel& ch = ctx.Ch(n);
    ch.RxPacket.fill(0);
    ASSERT_LE(answer.size(), ch.RxPacket.size());
    std::copy(answer.begin(), answer.end(), ch.RxPacket.begin());
    ch.RxPacketLen = std::uint16_t(answer.size());
}

TEST(ReportsFromUnit, TpiChip) {
    auto ctx = MakeContext();
    ASSERT_TRUE(SelectChipByName(*ctx, "ATtiny10"));
    ctx->ChipSettings.LockByte = 0xFC;
    ctx->ChipSettings.FuseLow = 0xFE;
    SimChip chip;
    chip.SetIdentity({{0x1E, 0x90, 0x03, 0x00}, {0x7A, 0, 0, 0}, {}});
    AnswerReadInformation(*ctx, 3, chip);
    RecordingFormControls rec;
    EXPECT_EQ(ShowAvrTpiInfo(*ctx, rec, 3),
              (Lines{">Chip 3 ID is : 0x1E,0x90,0x03,0x00", ">Chip 3 Lock Bit is : 0xFC",
                     ">Chip 3 Config Word is : 0xFE", ">Chip 3 Calibration is : 0x7A"}));
}

TEST(ReportsFromUnit, IspChipWithExtendedFuseAndCalibration) {
    auto ctx = MakeContext();
    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega128(L)"));
    ASSERT_EQ(ctx->ChipSettings.ChipFlags & 1, 1);
    ASSERT_EQ(ctx->ChipSettings.Fuse8, 4);
    ctx->ChipSettings.FuseLow = 0xE4;
    ctx->ChipSettings.FuseHigh = 0x89;
    ctx->ChipSettings.FuseExt = 0xFD;
    ctx->ChipSettings.LockByte = 0xEC;
    SimChip chip;
    chip.SetIdentity({{0x1E, 0x97, 0x02, 0x00}, {0xA1, 0xA2, 0xA3, 0xA4}, {}});
    AnswerReadInformation(*ctx, 1, chip);
    RecordingFormControls rec;
    EXPECT_EQ(ShowAvrIspInfo(*ctx, rec, 1),
              (Lines{">Chip 1 ID is : 0x1E,0x97,0x02", ">Chip 1 Fuse Low Byte is : 0xE4",
                     ">Chip 1 Fuse Hi Byte is  : 0x89", ">Chip 1 Extend Fuse Byte is  : 0xFD",
                     ">Chip 1 Lock Bits is : 0xEC", ">Chip 1 Calibrate Byte is :0xA1 0xA2 0xA3 0xA4 "}));
}

TEST(ReportsFromUnit, XmegaChipUserAndProductSignature) {
    auto ctx = MakeContext();
    ASSERT_TRUE(SelectChipByName(*ctx, "ATxmega128A1"));
    ASSERT_EQ(ctx->ChipSettings.FamilyCode, famXmega);
    const std::size_t page = ctx->ChipSettings.FlashPageSize;
    ASSERT_GE(page, 128u);
    TChipSettings& s = ctx->ChipSettings;
    s.FuseLow = 0x00;
    s.FuseHigh = 0xAA;
    s.FuseExt = 0xFE;
    s.Fuse6 = 0xF3;
    s.Fuse7 = 0xE1;
    s.LockByte = 0xBC;
    SimChip chip;
    chip.SetIdentity({{0x1E, 0x97, 0x4C, 0x00}, {0x11, 0x22, 0x33, 0x44}, {}});
    AnswerReadInformation(*ctx, 4, chip);
    RecordingFormControls rec;
    const Lines l = ShowXmegaInfo(*ctx, rec, 4);
    ASSERT_EQ(l.size(), 5 + page / 16 + 2 + 16 + 1);
    EXPECT_EQ(l[0], ">Chip 4 Device ID is : 0x1E,0x97,0x4C");
    EXPECT_EQ(l[1], ">Chip 4 Fuse Byte is : 0x00,0xAA,0xFE,0xF3,0xE1");
    EXPECT_EQ(l[2], ">Chip 4 Lock Bits is : 0xBC");
    // The user row the configuration write stored, 0x40 + i.
    EXPECT_EQ(l[5], "0x000:40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F ");
    // The product signature row: calibration bytes first.
    const std::size_t product = 5 + page / 16 + 2;
    EXPECT_EQ(l[product - 1], ">Chip 4 Product Signature Data :");
    EXPECT_EQ(l[product].substr(0, 18), "0x000:11 22 33 44 ");
}

}  // namespace
}  // namespace dvt
