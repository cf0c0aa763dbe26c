/*
 * Lays out the window for XMEGA chips, shows their fuse bytes and reports what a unit read. The
 * fuse edits and the setting report both take their values from ChipSettings, while the read
 * report decodes the RxPacket of one channel and uses ChipSettings only for the size of the
 * signature block. RegisterXmegaHandlers enters the four routines in the handler tables directly,
 * as their signatures already fit.
 */
#include "HdlChipSettXMega.h"

#include "FamilySetupSteps.h"
#include "FormatText.h"

namespace dvt {

namespace {

const std::string kShortRule = ">----------------------------------------";
const std::string kRule = "------------------------------------------------------";

constexpr std::size_t kRowBytes = 16;

// The "0x" prefix matters beyond looks: ParseFuseEdits ignores an edit whose text does not begin
// with it, so text written here can be read back.
std::string Hex2(std::uint8_t b) { return FormatText("0x%0.2x", {unsigned(b)}); }

// Up to `rows` rows of 16 bytes from packet offset `from`, labelled 0x000:,
// 0x001:, ...; only rows that lie wholly inside the packet buffer are printed.
void AddRows(Lines& out, const TChannel& ch, std::size_t from, std::size_t rows) {
    const std::size_t size = ch.RxPacket.size();
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t at = from + r * kRowBytes;
        // The first test keeps size - at from wrapping below zero. A row with only 15 bytes left
        // is dropped whole, unlike in the SAM reports, which print a cut row.
        if (at > size || size - at < kRowBytes) break;
        std::string line = FormatText("0x%0.3x:", {r});
        for (std::size_t i = 0; i < kRowBytes; ++i) line += FormatText("%0.2x ", {unsigned(ch.RxPacket[at + i])});
        out.push_back(std::move(line));
    }
}

}  // namespace

void SetupXmega(DvtContext& ctx, IFormControls& c) {
    c.SetVisible("PanelUPDI", false);
    c.SetVisible("TabSheetTim", false);
    c.SetVisible("TabSheetUsrSig", true);
    c.SetItemIndex("PageControlPrg", 1);
    c.ShowUserSignature();
    UseSpeedList(c, 2000, 4);  // "Speed Level 5"
    c.SetCaption("LabelClkSpd", ctx.LanguageChinese == 1 ? "PDI速度选择(KHZ)：     " : "PDI Speed Select(KHZ):  ");
    const std::string load = "Load User Signature Data from File";
    const std::string save = "Save User Signature Data to File";
    ShowUserSignatureMenus(c, load, save, true);
}

Lines ShowXmegaFuseEdits(DvtContext& ctx, IFormControls& c) {
    for (const char* n : {"LabelFS5", "EditFS5", "EditExtFuse", "LabelExtFuse", "LabelExtLock", "EditExtLock",
                          "LabelFuseLo", "LabelFuseHI", "LabelLock", "EditFuseLo", "EditFuseHi", "EditLockB"})
        c.SetVisible(n, true);
    // LabelLock and LabelFS5 get no caption here and keep the one they have.
    c.SetCaption("LabelFuseLo", "Fuse B0:");
    c.SetCaption("LabelFuseHI", "Fuse B1:");
    c.SetCaption("LabelExtFuse", "Fuse B2:");
    c.SetCaption("LabelExtLock", "Fuse B4:");
    const TChipSettings& s = ctx.ChipSettings;
    c.SetText("EditLockB", Hex2(s.LockByte));
    c.SetText("EditFuseLo", Hex2(s.FuseLow));
    c.SetText("EditFuseHi", Hex2(s.FuseHigh));
    c.SetText("EditExtFuse", Hex2(s.FuseExt));
    // EditExtLock stands for Fuse6 here; when the edits are parsed, ParseFuseEdits stores its
    // value in both Fuse5 and Fuse6.
    c.SetText("EditExtLock", Hex2(s.Fuse6));
    c.SetText("EditFS5", Hex2(s.Fuse7));
    return {};
}

Lines ShowXmegaSetting(DvtContext& ctx, IFormControls&) {
    const TChipSettings& s = ctx.ChipSettings;
    return {
        kShortRule,
        "> Current Chip Setting :",
        "> Chip Fuse Byte is : " + Hex2(s.FuseLow) + "," + Hex2(s.FuseHigh) + "," + Hex2(s.FuseExt) + "," +
            Hex2(s.Fuse6) + "," + Hex2(s.Fuse7) + ".",
        "> Chip Lock Bits is : " + Hex2(s.LockByte),
        kShortRule,
    };
}

Lines ShowXmegaInfo(DvtContext& ctx, IFormControls&, int channel) {
    // Has to come before ctx.Ch, which would otherwise be asked for a channel outside 1 to
    // kChannelCount.
    if (channel < 1 || channel > kChannelCount) return {};
    const TChannel& ch = ctx.Ch(channel);
    const std::size_t page = ctx.ChipSettings.FlashPageSize;
    // There is no bounds check, so RxPacket must hold at least 20 bytes; the highest offset used
    // is 19.
    auto at = [&](std::size_t i) { return unsigned(ch.RxPacket[i]); };  // fixed offsets below 20
    // Fuse bytes sit at 12 plus their number, in line with the captions B0, B1, B2 and B4 for
    // offsets 12, 13, 14 and 16. Offsets 15 and 18 are not printed.
    Lines out = {
        FormatText(">Chip %d Device ID is : 0x%0.2x,0x%0.2x,0x%0.2x", {channel, at(8), at(9), at(10)}),
        FormatText(">Chip %d Fuse Byte is : 0x%0.2x,0x%0.2x,0x%0.2x,0x%0.2x,0x%0.2x",
                   {channel, at(12), at(13), at(14), at(16), at(17)}),
        FormatText(">Chip %d Lock Bits is : 0x%0.2x", {channel, at(19)}),
        kRule,
        FormatText(">Chip %d User Signature Data :", {channel}),
    };
    AddRows(out, ch, answer::kXmegaUserSigAt, XmegaUserSignatureRows(ctx.ChipSettings));
    out.push_back(kRule);
    out.push_back(FormatText(">Chip %d Product Signature Data :", {channel}));
    // The start depends on the page size and not on the rows printed above, so a wrong
    // FlashPageSize shifts this block. Its row labels begin again at 0x000:.
    AddRows(out, ch, answer::kXmegaUserSigAt + page, answer::kXmegaProductSigBytes / kRowBytes);
    out.push_back(kRule);
    return out;
}

void RegisterXmegaHandlers(FamilyHandlerSet& set) {
    set.Setup[std::size_t(FamilySetup::Xmega)] = SetupXmega;
    set.FuseEdits[std::size_t(FuseEditRefresh::Xmega)] = ShowXmegaFuseEdits;
    set.Settings[std::size_t(SettingReport::Xmega)] = ShowXmegaSetting;
    set.Reads[std::size_t(ReadReport::XmegaInfo)] = ShowXmegaInfo;
}

}  // namespace dvt
