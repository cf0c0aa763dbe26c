// Start-up defaults, the memory map of a chosen chip, the EEPROM-writing box
// and the snapshot that the chip dialog's Cancel restores.
#include <gtest/gtest.h>

#include <algorithm>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "FakeChipHost.h"

namespace dvt {
namespace {

// Works in three stages: fill the context with values the start-up should not leave behind, call
// InitChipSettings once, then check the reset fields and the kept ones. Without the first stage a
// forgotten assignment could pass unnoticed.
TEST(InitChipSettings, SetsTheStartUpDefaultsAndBindsTheChannels) {
    auto ctx = MakeContext();
    TChipSettings& s = ctx->ChipSettings;
    // Dirty everything the start-up sets, and a few things it leaves.
    SelectChipByName(*ctx, "ATmega328PB");
    // The reset fields get values that differ from the defaults expected below, such as SnAddress
    // 5 against 0xFFFFFF and EepromPageSize 64 against 4. A new start-up field needs such a value
    // here, or its check proves little.
    s.OptionFlags = 7;
    s.SnAddress = 5;
    s.ProgStepSkipMask = 0x7F;
    s.Fuse5 = 1;
    s.Fuse8 = 9;
    s.Lock16 = 9;
    s.SamSubType = 8;
    s.AddressMode = 0x60;
    s.EepromPageSize = 64;
    s.SnStart = 1234;
    ctx->TargetFileLoaded = ctx->ChipSelected = ctx->UserRowDirty = 1;
    ctx->DevicesFound = 3;
    ctx->LogSaveCounter = 7;
    ctx->TotalOk = ctx->TotalNg = 7;
    // The whole array is filled, including the part past kUserRowUsed, so that the checks below
    // can tell exactly where the reset stops.
    ctx->UserRowImage.fill(0x12);
    ctx->LockRegionBits.fill(0x34);
    // Channel numbers start at 1, so the loop runs up to and including kChannelCount.
    for (int n = 1; n <= kChannelCount; ++n) {
        TChannel& ch = ctx->Ch(n);
        ch.Found = ch.AutoRun = ch.Busy = 1;
        ch.BlockTotal = ch.BlockIndex = ch.RxCount = 9;
        ch.State = csProgram;
        ch.NgCount = ch.OkCount = 9;
        ch.Timeout = 77;
    }

    FakeChipHost host;
    InitChipSettings(*ctx, &host);

    EXPECT_EQ(s.FamilyCode, 0);
    EXPECT_EQ(s.ChipIndex, 0);
    EXPECT_EQ(s.OptionFlags, 0);
    EXPECT_EQ(s.ChipFlags, 0x10);
    EXPECT_EQ(s.ControlFlags, 0x80);
    EXPECT_EQ(s.ProgStepSkipMask, 0);
    EXPECT_EQ(s.FlashSize, 128);
    EXPECT_EQ(s.FlashPageCount, 256);
    EXPECT_EQ(s.FlashPageSize, 64);
    EXPECT_EQ(s.EepromPageSize, 4);
    EXPECT_EQ(s.SnAddress, 0xFFFFFF);
    EXPECT_EQ(s.FuseHigh, 0xDF);
    // The list holds copies of the fields, so a failure shows the wrong value but not which fuse
    // it came from.
    for (std::uint8_t v : {s.FuseLow, s.FuseExt, s.LockByte, s.Fuse5, s.Fuse6, s.Fuse7}) EXPECT_EQ(v, 0xFF);
    EXPECT_EQ(s.Fuse8, 0);
    EXPECT_EQ(s.Lock16, 0);
    EXPECT_EQ(s.FlashPollTime, 45);
    EXPECT_EQ(s.EepromPollTime, 50);
    EXPECT_EQ(s.SamSubType, 0);
    EXPECT_EQ(s.AddressMode, 0);
    EXPECT_EQ(ctx->TargetFileLoaded, 0);
    EXPECT_EQ(ctx->ChipSelected, 0);
    EXPECT_EQ(ctx->UserRowDirty, 0);
    EXPECT_EQ(ctx->LogSaveCounter, 0u);
    EXPECT_EQ(ctx->TotalOk, 0);
    EXPECT_EQ(ctx->TotalNg, 0);
    EXPECT_TRUE(std::all_of(ctx->UserRowImage.begin(), ctx->UserRowImage.begin() + kUserRowUsed,
                            [](std::uint8_t b) { return b == 0xFF; }));
    // The first byte past the used part must still be 0x12: the reset writes 0xFF to indexes 0 to
    // kUserRowUsed - 1 and then stops.
    EXPECT_EQ(ctx->UserRowImage[kUserRowUsed], 0x12);
    EXPECT_TRUE(std::all_of(ctx->LockRegionBits.begin(), ctx->LockRegionBits.end(),
                            [](std::uint8_t b) { return b == 0; }));
    for (int n = 1; n <= kChannelCount; ++n) {
        const TChannel& ch = ctx->Ch(n);
        EXPECT_EQ(ch.State, csIdle);
        // Each of these flags was set to 1 above, so a single one left over makes the sum nonzero.
        // The counters below are summed for the same reason.
        EXPECT_EQ(ch.Found + ch.AutoRun + ch.Busy, 0);
        EXPECT_EQ(ch.BlockTotal + ch.BlockIndex + ch.RxCount, 0);
        EXPECT_EQ(ch.NgCount + ch.OkCount, 0);
        // The binding goes by channel number: channel n must get the host's objects for that same
        // n, so a shift by one or a shared object fails here.
        EXPECT_EQ(ch.Comm, host.Comm(n));
        EXPECT_EQ(ch.Gauge, host.Gauge(n));
        EXPECT_EQ(ch.Timeout, 77) << "not a start-up field";
    }
    // Not start-up fields: they keep what they held.
    EXPECT_EQ(s.ChipName, "ATmega328PB");
    // The 1024 bytes here and the dialog code 3 below are not assigned by hand above; they date
    // from selecting ATmega328PB before the start-up ran.
    EXPECT_EQ(s.EepromSize, 1024);
    EXPECT_EQ(s.SnStart, 1234u);
    EXPECT_EQ(s.MegaDialogCode, 3);
    EXPECT_EQ(ctx->DevicesFound, 3);
}

// One family with its sizes and the address ranges they must give. flashSize is a coded word:
// below 0x8000 it counts KB, and with bit 15 set the remaining bits count bytes, so 0x8080 means
// 128 bytes. eepromSize is in plain bytes. Both ends are inclusive.
struct LayoutRow {
    const char* what;
    std::uint8_t family;
    std::uint16_t flashSize, eepromSize;
    std::uint32_t flashBase, flashEnd;
    std::int32_t eepromBase, eepromEnd;  // -7: kept from before
};

// Written into both EEPROM address fields before the call. A row that expects it back states that
// the layout must not touch those fields for a chip without EEPROM.
constexpr std::int32_t kKept = -7;

// An end is base plus size minus one. For megaAVR 0, 48 KB is 0xC000 bytes, so 0x4000 + 0xC000 - 1
// = 0xFFFF; its 256 EEPROM bytes from 0x1400 end at 0x14FF.
const LayoutRow kLayouts[] = {
    {"tinyAVR 0/1/2 32 KB", famUpdiTiny, 32, 256, 0x8000, 0xFFFF, 0x1400, 0x14FF},
    {"megaAVR 0 48 KB", famUpdiMega, 48, 256, 0x4000, 0xFFFF, 0x1400, 0x14FF},
    {"AVR DA 128 KB", famAvrDa, 128, 512, 0, 0x1FFFF, 0x1400, 0x15FF},
    {"SAM4S 2048 KB", famSam4S, 2048, 0, 0x400000, 0x5FFFFF, kKept, kKept},
    {"SAM G5x 512 KB", famSamG5, 512, 0, 0x400000, 0x47FFFF, kKept, kKept},
    {"SAM D/L 256 KB", famSamDL, 256, 0, 0, 0x3FFFF, kKept, kKept},
    {"SAM4L 512 KB", famSam4L, 512, 0, 0, 0x7FFFF, kKept, kKept},
    {"24xx01 128 bytes", famI2cEeprom, 0x8080, 0, 0, 127, kKept, kKept},
    {"touch 4 KB", famTouch, 4, 0, 0, 0xFFF, kKept, kKept},
    {"TPI 512 bytes", famTpiTiny, 0x8200, 0, 0, 0x1FF, kKept, kKept},
    {"ATmega8", famMega8, 8, 512, 0, 0x1FFF, 0, 0x1FF},
    {"XMEGA 136 KB", famXmega, 136, 2048, 0, 0x21FFF, 0, 0x7FF},
    {"AT90PWM 16 KB", famLowPowerAvr, 16, 512, 0, 0x3FFF, 0, 0x1FF},
};

// The parameterised cases are registered as Families/Layout, so the plain tests named Layout
// further down form a suite of their own and take no parameter.
class Layout : public testing::TestWithParam<LayoutRow> {};

TEST_P(Layout, MapsFlashAndEepromAndSetsTheEepromControls) {
    const LayoutRow& r = GetParam();
    auto ctx = MakeContext();
    TChipSettings& s = ctx->ChipSettings;
    // The inputs are written straight into the record instead of choosing a chip, so the result
    // depends on the family and the two sizes alone and not on any name parser.
    s.FamilyCode = r.family;
    s.FlashSize = r.flashSize;
    s.EepromSize = r.eepromSize;
    s.EepromBase = s.EepromEnd = kKept;
    FakeChipHost host;
    ApplyChipMemoryLayout(*ctx, &host);
    EXPECT_EQ(s.FlashBase, r.flashBase);
    EXPECT_EQ(s.FlashEnd, r.flashEnd);
    EXPECT_EQ(s.EepromBase, r.eepromBase);
    EXPECT_EQ(s.EepromEnd, r.eepromEnd);
    EXPECT_EQ(host.eepPageVisible, r.eepromSize != 0);
    if (r.eepromSize) {
        EXPECT_TRUE(host.enWrtEepEnabled);
        EXPECT_TRUE(host.snfeEnabled) << "only the serial-number box enables it again";
    } else {
        // Disabled, then unticked; SNFE unticked, then disabled.
        const std::vector<std::string> tail{"wrtEn-", "wrt-", "snfe-", "snfeEn-"};
        // Must stop the test when there are too few calls, because the next line steps back four
        // entries from the end. Just the last four calls are compared; whatever the layout called
        // earlier is left open.
        ASSERT_GE(host.calls.size(), tail.size());
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), host.calls.end() - long(tail.size())));
    }
    const ImageSpan span = FlashImageSpan(s);
    // A base above 0x10000 is stored from index 0 of the image, while a lower one is used as the
    // index itself. SAM4S at 0x400000 therefore starts at 0, but megaAVR 0 starts at 0x4000 and
    // covers 0xC000 bytes.
    EXPECT_EQ(span.First, r.flashBase > 0x10000 ? 0 : r.flashBase);
    EXPECT_EQ(span.Count, std::size_t(r.flashEnd - r.flashBase + 1));
}

INSTANTIATE_TEST_SUITE_P(Families, Layout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutRow>& info) {
                             // Test names may not contain spaces or slashes, so "tinyAVR 0/1/2 32
                             // KB" becomes "tinyAVR_0_1_2_32_KB". Rows must still differ after
                             // this replacement, since duplicate names are rejected.
                             std::string n;
                             for (const char* c = info.param.what; *c; ++c)
                                 n += std::isalnum((unsigned char)*c) ? *c : '_';
                             return n;
                         });

// With an inclusive end, an empty size would give base - 1, which wraps to 0xFFFFFFFF for base 0.
// FlashEndFor returns the base itself instead.
TEST(Layout, FlashEndNeverWrapsAndAnEmptySizeStaysAtTheBase) {
    EXPECT_EQ(FlashEndFor(0, 0), 0u);
    EXPECT_EQ(FlashEndFor(0x4000, 0), 0x4000u);
    EXPECT_EQ(FlashEndFor(0x400000, 0x8000), 0x400000u) << "zero bytes with bit 15 set";
    // 0x7FFF is the largest size that still counts KB: 32767 * 1024 = 33553408 bytes.
    EXPECT_EQ(FlashEndFor(0x400000, 0x7FFF), 0x400000u + 0x7FFFu * 1024 - 1);
    // This base plus nearly 32 MB passes the 32-bit limit, so the end is held at the highest
    // address instead of wrapping to a low one.
    EXPECT_EQ(FlashEndFor(0xFFFFF000u, 0x7FFF), 0xFFFFFFFFu);

    auto ctx = MakeContext();
    ctx->ChipSettings.FamilyCode = famUpdiMega;
    ctx->ChipSettings.FlashSize = 0;
    // The layout also has to work without a host: the addresses are computed and the dialog
    // controls are skipped.
    ApplyChipMemoryLayout(*ctx, nullptr);
    EXPECT_EQ(ctx->ChipSettings.FlashEnd, 0x4000u);
}

TEST(Layout, ImageSpanStaysInsideTheImage) {
    TChipSettings s;
    s.FlashBase = 0x400000;
    s.FlashEnd = FlashEndFor(s.FlashBase, 0x7FFF);
    // The base lies above 0x10000, so the span starts at index 0, and the nearly 32 MB of flash is
    // cut to the whole image.
    EXPECT_EQ(FlashImageSpan(s).First, 0u);
    EXPECT_EQ(FlashImageSpan(s).Count, kFlashImageSize);

    s.FlashBase = 0x8000;
    s.FlashEnd = FlashEndFor(s.FlashBase, 0x7FFF);
    EXPECT_EQ(FlashImageSpan(s).First, 0x8000u);
    // Here the span starts at its address, so the limit is what remains of the image after 0x8000
    // and not the full image size.
    EXPECT_EQ(FlashImageSpan(s).Count, kFlashImageSize - 0x8000);

    s.FlashBase = 0x10000;  // not above 0x10000: indexed by address
    s.FlashEnd = 0x1FFFF;
    EXPECT_EQ(FlashImageSpan(s).First, 0x10000u);
    EXPECT_EQ(FlashImageSpan(s).Count, 0x10000u);

    // An end one below the base describes an empty range and must give a count of zero.
    s.FlashBase = 0x100;
    s.FlashEnd = 0xFF;
    EXPECT_EQ(FlashImageSpan(s).Count, 0u);
}

TEST(UpdateEepWriteCheck, TicksOnlyForDataWithinTheEepromAndTheImage) {
    auto ctx = MakeContext();
    FakeChipHost host;
    // 0xFF is the erased state and counts as no data, so the first call has to leave the box
    // unticked.
    ctx->EepromImage.fill(0xFF);
    ctx->ChipSettings.EepromSize = 512;
    EXPECT_FALSE(UpdateEepWriteCheck(*ctx, &host));
    EXPECT_FALSE(host.enWrtEepChecked);

    ctx->EepromImage[512] = 0;  // beyond this chip's EEPROM
    EXPECT_FALSE(UpdateEepWriteCheck(*ctx, &host));
    // With 512 bytes the valid indexes are 0 to 511. This is the last one that counts, whereas the
    // byte at 512 just above did not.
    ctx->EepromImage[511] = 0;
    EXPECT_TRUE(UpdateEepWriteCheck(*ctx, &host));
    EXPECT_TRUE(host.enWrtEepChecked);

    // Clears both bytes set earlier, so that the very last image byte is the sole reason for the
    // next tick.
    ctx->EepromImage.fill(0xFF);
    ctx->EepromImage[kEepromImageSize - 1] = 0x12;
    ctx->ChipSettings.EepromSize = 0xFFFF;  // larger than the image: scan the image only
    EXPECT_TRUE(UpdateEepWriteCheck(*ctx, &host));
    EXPECT_EQ(EepromImageCount(ctx->ChipSettings), kEepromImageSize);

    // The 0x12 is still in the image, but a chip without EEPROM has nothing to scan. The box was
    // ticked by the previous call, so this also shows that it gets unticked again.
    ctx->ChipSettings.EepromSize = 0;
    EXPECT_FALSE(UpdateEepWriteCheck(*ctx, &host));
    EXPECT_FALSE(host.enWrtEepChecked);
}

TEST(ChipChoiceSnapshot, RestoresWhatAChoiceWroteAndNothingElse) {
    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega128(L)"));
    // Full copies serve as the reference, separate from the snapshot under test. ChipParse needs
    // its own copy because it is held outside ChipSettings.
    const TChipSettings before = ctx->ChipSettings;
    const TChipParse parseBefore = ctx->ChipParse;
    const ChipChoiceSnapshot snap = CaptureChipChoice(*ctx);

    // A SAM4S chip differs from the ATmega in family, sizes and addresses, so a field missing from
    // the snapshot is likely to show up as changed.
    ASSERT_TRUE(ApplyChipChoice(*ctx, 23, 30, "ATSAM4SD32CA-xxx"));
    ctx->ChipSettings.SnStart = 42;  // written meanwhile by someone else
    ctx->ChipSettings.ClockCode = 9;
    // Comes after the two foreign writes above on purpose: putting the whole old record back would
    // lose 42 and 9, while restoring just the fields of a choice keeps them.
    RestoreChipChoice(*ctx, snap);

    const TChipSettings& s = ctx->ChipSettings;
    EXPECT_EQ(s.ChipName, before.ChipName);
    EXPECT_EQ(s.FamilyCode, before.FamilyCode);
    EXPECT_EQ(s.ChipIndex, before.ChipIndex);
    EXPECT_EQ(s.FlashSize, before.FlashSize);
    EXPECT_EQ(s.AppFlashSize, before.AppFlashSize);
    EXPECT_EQ(s.FlashPageSize, before.FlashPageSize);
    EXPECT_EQ(s.FlashPageCount, before.FlashPageCount);
    EXPECT_EQ(s.EepromSize, before.EepromSize);
    EXPECT_EQ(s.EepromPageSize, before.EepromPageSize);
    EXPECT_EQ(s.FlashBase, before.FlashBase);
    EXPECT_EQ(s.FlashEnd, before.FlashEnd);
    EXPECT_EQ(s.FuseHigh, before.FuseHigh);
    EXPECT_EQ(s.FuseLow, before.FuseLow);
    EXPECT_EQ(s.FuseExt, before.FuseExt);
    EXPECT_EQ(s.ChipFlags, before.ChipFlags);
    EXPECT_EQ(s.MegaDialogCode, before.MegaDialogCode);
    EXPECT_EQ(s.FlashPollTime, before.FlashPollTime);
    EXPECT_EQ(s.EepromPollTime, before.EepromPollTime);
    EXPECT_EQ(ctx->ChipParse.ParsedFlashSize, parseBefore.ParsedFlashSize);
    EXPECT_EQ(ctx->ChipParse.ParsedEepromSize, parseBefore.ParsedEepromSize);
    EXPECT_EQ(s.SnStart, 42u);
    EXPECT_EQ(s.ClockCode, 9);
}

}  // namespace
}  // namespace dvt
