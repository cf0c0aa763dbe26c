/*
 * Puts the settings record and channels into their start-up state and derives, from the family and
 * sizes in TChipSettings, the flash and EEPROM address ranges, the part of each image they cover,
 * the EEPROM sums and the size captions. ApplyChipMemoryLayout ties this together: it sets the
 * flash range, unloads a touch configuration that no longer fits, then refreshes the sums, so
 * FamilyCode, FlashSize and EepromSize must be set before it runs. A null host skips the window
 * updates and the channel binding but none of the calculation.
 */
#include "ChipInitSetts.h"

#include <algorithm>

#include "ChipSelectATx.h"
#include "DVxParsFileAT.h"
#include "FormatText.h"
#include "ParseELF.h"
#include "XmtTouchSett.h"

namespace dvt {

void InitChipSettings(DvtContext& ctx, IChipHost* host) {
    TChipSettings& s = ctx.ChipSettings;
    s.OptionFlags = 0;
    ctx.TargetFileLoaded = 0;
    ctx.TouchImageLoaded = 0;
    ctx.ChipSelected = 0;

    for (int n = 1; n <= kChannelCount; ++n) {
        TChannel& ch = ctx.Ch(n);
        ch.Found = ch.AutoRun = ch.Busy = 0;
        ch.BlockTotal = ch.BlockIndex = ch.RxCount = 0;
        ch.State = csIdle;
        ch.NgCount = ch.OkCount = 0;
    }

    ctx.LogSaveCounter = 0;
    ctx.TotalOk = ctx.TotalNg = 0;

    s.FlashSize = 128;
    s.FlashPageCount = 256;
    s.FamilyCode = 0;
    s.ChipIndex = 0;
    s.SnAddress = 0xFFFFFF;
    ctx.UserRowDirty = 0;
    s.OptionFlags = 0;
    s.ChipFlags = 0x10;
    s.ControlFlags = 0x80;
    s.ProgStepSkipMask = 0;

    // Name parsers write only the values their rules mention, so these defaults can show through:
    // ParseTinyTpiChip sets FuseHigh and leaves the other fuse bytes as it finds them.
    s.FuseHigh = 0xDF;
    s.FuseLow = s.FuseExt = s.LockByte = s.Fuse5 = s.Fuse6 = s.Fuse7 = 0xFF;
    s.Fuse8 = 0;
    s.Lock16 = 0;

    s.FlashPollTime = 45;
    s.EepromPollTime = 50;
    s.FlashPageSize = 64;
    s.EepromPageSize = 4;
    s.SamSubType = 0;
    s.AddressMode = 0;

    // Without a host the channels keep the Comm and Gauge pointers they had.
    if (host) {
        for (int n = 1; n <= kChannelCount; ++n) {
            ctx.Ch(n).Comm = host->Comm(n);
            ctx.Ch(n).Gauge = host->Gauge(n);
        }
    }

    std::fill_n(ctx.UserRowImage.begin(), kUserRowUsed, std::uint8_t(0xFF));
    ctx.LockRegionBits.fill(0);
}

std::string FlashSizeCaption(const TChipSettings& s, std::string_view pageFormat) {
    // Bit 15 marks a size in bytes: 0x8200 & 0x7FFF gives "512 Byte", while 16 goes through
    // pageFormat together with the page size.
    if (s.FlashSize & 0x8000) return FormatText("%d Byte", {s.FlashSize & 0x7FFF});
    return FormatText(pageFormat, {s.FlashSize, s.FlashPageSize});
}

std::string EepromSizeCaption(const TChipSettings& s) {
    return s.EepromSize != 0 ? FormatText("%dByte", {s.EepromSize}) : std::string("NILL");
}

std::uint32_t FlashBaseFor(std::uint8_t familyCode) {
    switch (familyCode) {
        case famUpdiTiny: return 0x8000;
        case famUpdiMega: return 0x4000;
        case famSam4S:
        case famSamG5: return 0x400000;
        default: return 0;
    }
}

std::uint32_t FlashEndFor(std::uint32_t flashBase, std::uint16_t flashSize) {
    const std::uint64_t bytes = FlashSizeBytes(flashSize);
    // With base 0 the - 1 below would wrap round and be capped to 0xFFFFFFFF, so an empty size
    // leaves first. 16384 bytes at 0x8000 end at 0xBFFF.
    if (bytes == 0) return flashBase;
    return std::uint32_t(std::min<std::uint64_t>(std::uint64_t(flashBase) + bytes - 1, 0xFFFFFFFFu));
}

void UnloadTargetFile(DvtContext& ctx) {
    std::fill(ctx.FlashImage.begin(), ctx.FlashImage.end(), std::uint8_t(0xFF));
    ctx.EepromImage.fill(0xFF);
    std::fill_n(ctx.UserRowImage.begin(), kUserRowUsed, std::uint8_t(0xFF));
    ctx.UserRowDirty = 0;
    ctx.SignatureData.fill(0);
    ForgetFileConfiguration(ctx);
    ctx.FuseDataLoaded = ctx.LockDataLoaded = ctx.HexConfigPresent = ctx.FileAddrRelative = 0;
    ctx.FileDigest.fill(0);
    ctx.FileDigestText.clear();
    ctx.FileChecksum = 0;
    ctx.ImageStart = ctx.ImageEnd = 0;
    ctx.FileBytesLoaded = 0;
    ctx.ReadBackSinceLoad = 0;
    ClearTouchConfiguration(ctx);  // nothing loaded, the touch values and sums afresh
}

void ApplyChipMemoryLayout(DvtContext& ctx, IChipHost* host) {
    TChipSettings& s = ctx.ChipSettings;
    s.FlashBase = FlashBaseFor(s.FamilyCode);
    // Needs the FlashBase of the line above, which replaces one written by a name parser.
    s.FlashEnd = FlashEndFor(s.FlashBase, s.FlashSize);
    if (host) host->SetEepromPageVisible(s.EepromSize != 0);
    // A touch controller's configuration is no program for any other chip:
    // leaving the controller unloads it, as choosing one unloads a code image.
    if (s.FamilyCode != famTouch && ctx.TouchImageLoaded) UnloadTargetFile(ctx);
    // The sums of this chip's EEPROM range (0 and 0 without one), never those
    // of the chip or the touch configuration before.
    UpdateEepromSums(ctx);
    if (s.EepromSize != 0) {
        const bool updi = s.FamilyCode == famUpdiTiny || s.FamilyCode == famUpdiMega || s.FamilyCode == famAvrDa;
        // 256 bytes at 0x1400 end at 0x14FF. A chip without EEPROM never gets here and keeps the
        // old EepromBase and EepromEnd.
        s.EepromBase = updi ? 0x1400 : 0;
        s.EepromEnd = s.EepromBase + s.EepromSize - 1;
        if (host) host->SetEnWrtEepEnabled(true);
        return;
    }
    if (host) {
        host->SetEnWrtEepEnabled(false);
        host->SetEnWrtEepChecked(false);
        host->SetCheckBoxSNFEChecked(false);
        host->SetCheckBoxSNFEEnabled(false);
    }
}

bool UpdateEepWriteCheck(DvtContext& ctx, IChipHost* host) {
    const std::size_t n = EepromImageCount(ctx.ChipSettings);
    // Erased bytes are 0xFF, so one other value counts as data. With no EEPROM the range is empty
    // and the box is unticked.
    const bool data = std::any_of(ctx.EepromImage.begin(), ctx.EepromImage.begin() + std::ptrdiff_t(n),
                                  [](std::uint8_t b) { return b != 0xFF; });
    if (host) host->SetEnWrtEepChecked(data);
    return data;
}

ImageSpan FlashImageSpan(const TChipSettings& s) {
    if (s.FlashEnd < s.FlashBase) return {};
    // A base of 0x400000 would lie far outside the image, so such flash starts at index 0; a base
    // of 0x8000 stays index 0x8000.
    const std::uint64_t first = s.FlashBase > 0x10000 ? 0 : s.FlashBase;
    // 64 bits, because the range 0..0xFFFFFFFF would give a count of 0 in 32.
    const std::uint64_t count = std::uint64_t(s.FlashEnd) - s.FlashBase + 1;
    if (first >= kFlashImageSize) return {};
    return {std::size_t(first), std::size_t(std::min<std::uint64_t>(count, kFlashImageSize - first))};
}

std::size_t EepromImageCount(const TChipSettings& s) {
    return std::min<std::size_t>(s.EepromSize, kEepromImageSize);
}

void UpdateEepromSums(DvtContext& ctx) {
    TChipSettings& s = ctx.ChipSettings;
    if (s.FamilyCode == famTouch) {
        SetTouchInfoCrcSums(s);
        return;
    }
    const std::size_t n = EepromImageCount(s);
    // The test for n comes first because n - 1 would wrap for an empty EEPROM.
    s.EepromCheckValue = n ? CalcImageCheckValue(ctx.EepromImage, 0, std::uint32_t(n - 1)) : 0;
    s.EepromSum = n ? std::uint16_t(CalcImageByteSum(ctx.EepromImage, 0, std::uint32_t(n - 1))) : 0;
}

}  // namespace dvt
