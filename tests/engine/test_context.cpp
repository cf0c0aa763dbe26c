/*
 * Pins down what a new context starts with, the width and sign of its record fields, how a flash
 * size word becomes a byte count, and the least size of the transmit frame. The type checks are
 * static_asserts, so a changed field type stops the build instead of failing at run time. Each
 * test builds what it needs, and no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DefinDVT36.h"

namespace dvt {
namespace {

TEST(Context, FreshInstanceHoldsStartUpDefaults) {
    auto ctx = MakeContext();
    const TChipSettings& s = ctx->ChipSettings;
    EXPECT_EQ(s.FamilyCode, 0);
    EXPECT_EQ(s.FlashSize, 128);
    EXPECT_EQ(s.FlashPageSize, 64);
    EXPECT_EQ(s.FlashPageCount, 256);
    EXPECT_EQ(s.FuseHigh, 0xDF);
    for (std::uint8_t v : {s.FuseLow, s.FuseExt, s.LockByte, s.Fuse5, s.Fuse6, s.Fuse7}) EXPECT_EQ(v, 0xFF);
    EXPECT_EQ(s.Fuse8, 0);
    EXPECT_EQ(s.Lock16, 0);
    EXPECT_EQ(s.SnAddress, 0xFFFFFF);
    EXPECT_EQ(s.ChipFlags, 0x10);
    EXPECT_EQ(s.ControlFlags, 0x80);
    EXPECT_EQ(s.FlashPollTime, 45);
    EXPECT_EQ(s.EepromPollTime, 50);
    EXPECT_EQ(s.EepromPageSize, 4);

    // Channel numbers start at 1, so the loop includes kChannelCount itself.
    for (int n = 1; n <= kChannelCount; ++n) {
        const TChannel& ch = ctx->Ch(n);
        EXPECT_EQ(ch.State, csIdle);
        EXPECT_EQ(ch.Found, 0);
        EXPECT_EQ(ch.Busy, 0);
        EXPECT_EQ(ch.RxCount, 0);
    }
    // The image has two parts with different fills: bytes 0 to 1023 are 0xFF and the rest are 0. A
    // single fill over the whole image would fail one of the two checks.
    EXPECT_TRUE(std::all_of(ctx->UserRowImage.begin(), ctx->UserRowImage.begin() + 1024,
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(ctx->UserRowImage.begin() + 1024, ctx->UserRowImage.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(ctx->LockRegionBits.begin(), ctx->LockRegionBits.end(),
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(ctx->FlashImage.size(), kFlashImageSize);
    EXPECT_TRUE(std::all_of(ctx->FileDigest.begin(), ctx->FileDigest.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST(Context, FieldWidthsAndSignedness) {
    TChipSettings s;
    static_assert(sizeof(s.FlashSize) == 2 && sizeof(s.SnStart) == 4 && sizeof(s.TouchConfigCrc) == 4);
    static_assert(std::is_signed_v<decltype(s.SnStep)> && sizeof(s.SnStep) == 2);
    static_assert(std::is_signed_v<decltype(s.CountLimit)> && std::is_signed_v<decltype(s.SnAddress)>);
    static_assert(std::is_signed_v<decltype(s.EepromBase)> && !std::is_signed_v<decltype(s.FlashBase)>);
    static_assert(std::is_signed_v<decltype(DvtContext::FileChecksum)>);
    static_assert(sizeof(TChannel::Timeout) == 2 && std::is_signed_v<decltype(TChannel::OkCount)>);
    // A CountLimit of -1 and an SnAddress of -1 survive as signed values.
    s.CountLimit = -1;
    s.SnAddress = -1;
    EXPECT_LT(s.CountLimit, 0);
    EXPECT_LT(s.SnAddress, 0);
}

TEST(Context, FlashSizeIsKilobytesUnlessBit15) {
    struct Row { std::uint16_t word; std::uint32_t bytes; };
    // With bit 15 clear the word counts units of 1,024 bytes, so 128 gives 131,072. With bit 15
    // set the low 15 bits are the bytes themselves, so 0x8200 gives 512. The largest kilobyte
    // word, 0x7FFF, gives 33,553,408, which needs a 32-bit result.
    for (Row r : {Row{128, 131072}, Row{0x8200, 512}, Row{0x8080, 128}, Row{2048, 2097152}, Row{0, 0},
                  Row{0x8000, 0}, Row{0x7FFF, 0x7FFFu * 1024}}) {
        EXPECT_EQ(FlashSizeBytes(r.word), r.bytes) << std::hex << r.word;
    }
}

TEST(Context, TxFrameHoldsWorstCaseTouchBlock) {
    // A 6,144-byte touch block packet is 6,218 bytes; every byte escaped.
    EXPECT_GE(kTxFrameSize, 2u * 6218 + 7);
}

}  // namespace
}  // namespace dvt
