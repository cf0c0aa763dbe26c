/*
 * Publishes the loaded images. Each hex view gets a HexLayout derived from the chip settings, and
 * the EEPROM and user-signature boxes are ticked from the bytes that layout shows. The two
 * summaries write addresses and sums to the log; ShowFileSummary also stores the flash sum and
 * check value in the shared chip settings and sets two status panels. The layout functions only
 * compute, so they need neither a host nor a log.
 */
#include "ImageViews.h"

#include <algorithm>

#include "ChipInitSetts.h"
#include "DVxParsFileAT.h"
#include "FamilyDispatch.h"
#include "FormatText.h"

namespace dvt {

namespace {
// Image index of an address: the address itself in the classic map, the
// offset from FlashBase where the flash lies above 64 KiB.
bool HighFlash(const TChipSettings& s) { return s.FlashBase > 0x10000; }
}  // namespace

// Families not listed get 0, so a result of 0 does not tell a known family from an unknown one.
std::uint32_t UserSignatureBase(std::uint8_t familyCode) {
    switch (familyCode) {
    case 0xA0:
    case 0xA2:
    case 0xA8:
        return 0x804000;
    case 0xB0:
        return 0x800000;
    case 0xB8:
    case 0xC0:
        return 0x400000;
    case 0x70:
        return 0x1300;
    case 0x74:
        return 0x1080;
    default:
        return 0;
    }
}

// Differs from UserSignatureBase on purpose of display: families whose files use a high base such
// as 0x804000 are labelled from 0 here, and only the two low bases are kept.
std::uint32_t UserSignatureViewBase(std::uint8_t familyCode) {
    return familyCode == 0x70 ? 0x1300 : familyCode == 0x74 ? 0x1080 : 0;
}

std::size_t UserSignatureRows(const TChipSettings& s) {
    std::size_t rows = 0;
    switch (s.FamilyCode) {
    case 0xA0:
        rows = 16;
        break;
    case 0xA8:
        rows = 32;
        break;
    case 0x70:
    case 0x78:
    case 0x74:
        // Integer division gives whole rows: a 32-byte page takes 2, and a page size below 16
        // gives none.
        rows = s.EepromPageSize / 16u;
        break;
    default:
        rows = s.FlashPageSize / 16u;
        break;
    }
    // The page sizes come from the chip table, a project file or a unit; the
    // view never names a row the user-row image does not hold.
    return std::min(rows, kUserRowImageSize / 16u);
}

// The row labels start at FlashBase, but the bytes start at a separate image index. A flash at
// 0x8000 is read from index 0x8000, while one at 0x8000000 is read from index 0. The layout
// constructor then cuts the row count to what the flash image holds.
HexLayout FlashViewLayout(const TChipSettings& s, std::int64_t start, std::int64_t end) {
    const std::size_t firstIndex = HighFlash(s) ? 0 : std::size_t(s.FlashBase / 16) * 16;
    return HexLayout(s.FlashBase, firstIndex, HexLayout::RowsFor(start, end), kFlashImageSize, 8);
}

// The EEPROM image starts at index 0 whatever the base, so the base affects only the labels.
HexLayout EepromViewLayout(const TChipSettings& s) {
    return HexLayout(std::uint32_t(s.EepromBase), 0, s.EepromSize / 16u, kEepromImageSize, 6);
}

HexLayout UserSignatureViewLayout(const TChipSettings& s) {
    return HexLayout(UserSignatureViewBase(s.FamilyCode), 0, UserSignatureRows(s), kUserRowImageSize, 6);
}

std::string TImageViews::Text(const char* key, std::int64_t value) const {
    // The texts print 32-bit registers: -1 reads FFFFFFFF, as the file results hold it.
    return FormatText(ctx_.Msg(key), {(unsigned long long)std::uint32_t(value)});
}

void TImageViews::ShowFlashData(std::int64_t start, std::int64_t end) {
    host_.ShowHexView(HexViewId::Flash, ctx_.FlashImage, FlashViewLayout(ctx_.ChipSettings, start, end));
}

void TImageViews::ShowEepData() {
    const TChipSettings& s = ctx_.ChipSettings;
    // A chip without EEPROM hides the page and also clears the boxes, so ticks left from an
    // earlier chip do not stay on a hidden page.
    if (s.EepromSize == 0) {
        host_.SetEepromPageVisible(false);
        host_.SetEepromBoxes(false);
        return;
    }
    host_.SetEepromPageVisible(true);
    const HexLayout layout = EepromViewLayout(s);
    host_.ShowHexView(HexViewId::Eeprom, ctx_.EepromImage, layout);
    // Judged with the same layout as the view, so bytes beyond the shown rows cannot tick the
    // boxes.
    host_.SetEepromBoxes(layout.AnyProgrammed(ctx_.EepromImage));
}

void TImageViews::ShowUserSignature() {
    host_.SetUserRowEraseBox(ctx_.UserRowDirty != 0);
    const HexLayout layout = UserSignatureViewLayout(ctx_.ChipSettings);
    host_.ShowHexView(HexViewId::UserSignature, ctx_.UserRowImage, layout);
    // A family without the page has no user row to write: a row left from
    // another chip must not tick the boxes.
    host_.SetUserSignatureBoxes(HasUserSignaturePage(ctx_.ChipSettings.FamilyCode) &&
                                layout.AnyProgrammed(ctx_.UserRowImage));
}

void TImageViews::ShowFileSummary(std::int64_t start, std::int64_t end) {
    TChipSettings& s = ctx_.ChipSettings;
    std::uint32_t sum = 0;
    std::uint16_t check = 0;
    // An empty or negative range skips the calculation, and both results are then stored and shown
    // as 0.
    if (end >= start && start >= 0) {
        // Converts addresses to image indices. For a high flash, 0x8000000..0x80000FF becomes
        // 0..0xFF; in the classic map the addresses are used as they are. Values are capped before
        // the 32-bit casts, which would otherwise wrap a larger number to a small index.
        const std::int64_t first = HighFlash(s) ? 0 : start;
        const std::int64_t last = std::min<std::int64_t>(HighFlash(s) ? end - start : end, 0xFFFFFFFF);
        sum = CalcImageByteSum(ctx_.FlashImage, std::uint32_t(std::min<std::int64_t>(first, 0xFFFFFFFF)),
                               std::uint32_t(last));
        check = CalcImageCheckValue(ctx_.FlashImage, std::uint32_t(std::min<std::int64_t>(first, 0xFFFFFFFF)),
                                    std::uint32_t(last));
    }
    // Stored before the log lines below, which read these fields back. The sum keeps its low 16
    // bits, so 0x12345 is shown as 2345.
    s.FlashCheckValue = check;
    s.FlashSum = std::uint16_t(sum);

    log_.AddInfo(Text("cstTargetFileFirstAddr", ctx_.ImageStart));
    log_.AddInfo(Text("cstDestinationFileTail", ctx_.ImageEnd));
    log_.AddInfo(Text("cstFileCheckSum4", ctx_.FileChecksum));
    log_.AddInfo(kSummaryRule);
    log_.AddInfo(Text("cstTargetFlashFirstAddr", s.FlashBase));
    log_.AddInfo(Text("cstDestinationFlashTailAddr", s.FlashEnd));
    host_.SetStatusPanel(0, Text("cstFileCheckSum4", ctx_.FileChecksum & 0xFFFF));
    // The same two values are logged either way. Without a chosen chip they carry the file's
    // labels, and the second panel shows its bare caption with no value.
    if (ctx_.ChipSelected) {
        log_.AddInfo(Text("cstMainFlashCheckSum4", s.FlashSum));
        log_.AddInfo(Text("cstMainFlashCRCSum", s.FlashCheckValue));
        host_.SetStatusPanel(1, Text("cstChipchecksum4", s.FlashSum));
    } else {
        log_.AddInfo(Text("cstFileCheckSum4", s.FlashSum));
        log_.AddInfo(Text("cstFileCRCSum", s.FlashCheckValue));
        host_.SetStatusPanel(1, ctx_.Msg("cstChipCheckSum"));
    }
    log_.AddInfo(kSummaryRule);
}

void TImageViews::ShowEepSummary() {
    const TChipSettings& s = ctx_.ChipSettings;
    // Must come before the log lines: s is a reference into ctx_, so they print whatever this call
    // has updated there.
    UpdateEepromSums(ctx_);
    log_.AddInfo(Text("cstTargetEEPDataFirstAddr", s.EepromBase));
    log_.AddInfo(Text("cstTargetEEPDataTailAddr", s.EepromEnd));
    log_.AddInfo(Text("cstEEPDataCheckSum", s.EepromSum));
    log_.AddInfo(kSummaryRule);
}

}  // namespace dvt
