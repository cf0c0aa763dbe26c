#include "HdlChipSettAvr.h"

#include "FormatText.h"
#include "ReportSpans.h"

namespace dvt {

namespace {

// ChipFlags bit 0: the chip has an extended fuse byte.
constexpr std::uint8_t kFlagExtFuse = 0x01;

using answer::kIspCalibrationAt;

const std::string kShortRule = ">----------------------------------------";

std::string Hex2(std::uint8_t b) { return FormatText("0x%0.2x", {unsigned(b)}); }

bool ValidChannel(int channel) { return channel >= 1 && channel <= kChannelCount; }

// A byte of the channel's decoded answer; nothing past the buffer is read.
std::uint8_t PacketByte(const TChannel& ch, std::size_t offset) {
    return offset < ch.RxPacket.size() ? ch.RxPacket[offset] : 0;
}

void Hide(IFormControls& c, std::initializer_list<const char*> names) {
    for (const char* n : names) c.SetVisible(n, false);
}
void Show(IFormControls& c, std::initializer_list<const char*> names) {
    for (const char* n : names) c.SetVisible(n, true);
}

// The five edits that the classic refreshes fill (step 3 of both).
void FillClassicFuseEdits(const TChipSettings& s, IFormControls& c) {
    c.SetText("EditLockB", Hex2(s.LockByte));
    c.SetText("EditFuseLo", Hex2(s.FuseLow));
    c.SetText("EditFuseHi", Hex2(s.FuseHigh));
    c.SetText("EditExtFuse", Hex2(s.FuseExt));
    c.SetText("EditExtLock", Hex2(s.Fuse5));
}

// The user-signature file commands, which these families have no use for.
void HideUserSignatureMenu(IFormControls& c) { Hide(c, {"N3", "LoadUserSigFile1", "SaveUserSigFile1"}); }

}  // namespace

// --- set-ups -----------------------------------------------------------------

void SetupAvrTpi(DvtContext& ctx, IFormControls& c) {
    c.SetVisible("PanelUPDI", false);
    c.SetVisible("ChkBoxEnVPP", true);  // 12 V programming; stays unticked
    c.SetItemIndex("RadioGpVolt", 1);   // 5.0V, fixed for TPI
    c.SetEnabled("RadioGpVolt", false);
    c.SetVisible("TabSheetTim", true);
    c.SetItemIndex("PageControlPrg", 0);
    c.SetVisible("TabSheetUsrSig", false);
    c.SetValue("SpinEditSclkTim", 2000);
    c.SetVisible("ComBoxPDISpd", true);
    c.SetVisible("SpinEditSclkTim", false);
    c.SetItemIndex("ComBoxPDISpd", 3);  // "Speed Level 4"
    c.SetCaption("LabelClkSpd", ctx.LanguageChinese == 1 ? "TPI速度选择(KHZ)：     " : "TPI Speed Select(KHZ):  ");
    HideUserSignatureMenu(c);
}

void SetupAvrIsp(DvtContext& ctx, IFormControls& c) {
    c.SetVisible("PanelUPDI", false);
    c.SetVisible("TabSheetTim", true);
    c.SetItemIndex("PageControlPrg", 0);
    c.SetVisible("TabSheetUsrSig", false);
    c.SetValue("SpinEditSclkTim", 200);  // kHz
    c.SetVisible("ComBoxPDISpd", false);
    c.SetVisible("SpinEditSclkTim", true);
    c.SetCaption("LabelClkSpd", ctx.LanguageChinese == 1 ? "SCLK速度选择(KHZ)：     " : "SCLK Speed(KHZ): ");
    HideUserSignatureMenu(c);
}

void SetupI2cTarget(DvtContext& ctx, IFormControls& c) {
    c.SetVisible("ChkBoxPull", true);  // "Disable Internal Pull-Up"
    c.SetChecked("ChkBoxPull", false);
    c.SetVisible("LabelDevAddr", true);
    c.SetVisible("EditDevAdr", true);
    c.SetItemIndex("RadioGpVolt", 1);  // 5.0V; the group stays enabled
    c.SetValue("SpinEditSclkTim", 800);  // kHz
    // The clock is the spin box's value here (the option collection turns it
    // into the clock code), so the spin box is the control to show, whatever
    // the previous family showed, under the caption of the other I2C family.
    c.SetCaption("LabelClkSpd", "SCL Clock Select(KHZ):");
    c.SetVisible("ComBoxPDISpd", false);
    c.SetVisible("SpinEditSclkTim", true);
    // The device address; the option collection reads it back into LockByte.
    c.SetText("EditDevAdr", Hex2(ctx.ChipSettings.LockByte));
    c.SetVisible("TabSheetEEP", false);
    // A serial EEPROM has no user signature: no page, no file commands.
    c.SetVisible("TabSheetUsrSig", false);
    HideUserSignatureMenu(c);
    Hide(c, {"PanelUPDI", "BitBtnCFG", "AutoSpdBtnX", "SpdBtnErase", "SpdBtnBlankChk", "SpdBtnWrtConfig", "EditFuseHi",
             "EditFuseLo", "EditLockB", "EditExtFuse", "LabelFuseHI", "LabelFuseLo", "LabelLock", "LabelExtFuse"});
}

// --- fuse-edit refreshes -----------------------------------------------------

Lines ShowAvrTpiFuseEdits(DvtContext& ctx, IFormControls& c) {
    c.SetCaption("LabelFuseLo", "CFG Byte:");
    c.SetCaption("LabelFuseHI", "FuseHI:");
    c.SetCaption("LabelExtFuse", "ExtFuse:");
    c.SetCaption("LabelExtLock", "ExtLock:");
    Hide(c, {"LabelFS5", "EditFS5", "LabelExtLock", "EditExtLock"});
    Show(c, {"LabelLock", "LabelFuseLo"});
    Hide(c, {"LabelFuseHI"});
    Show(c, {"EditLockB", "EditFuseLo"});
    Hide(c, {"EditFuseHi", "EditExtFuse"});
    // The hidden edits still hold the record's bytes, so parsing them back
    // leaves the record as it is.
    FillClassicFuseEdits(ctx.ChipSettings, c);
    Hide(c, {"EditExtFuse", "LabelExtFuse"});
    return {};
}

Lines ShowAvrIspFuseEdits(DvtContext& ctx, IFormControls& c) {
    c.SetCaption("LabelFuseLo", "FuseLo:");
    c.SetCaption("LabelFuseHI", "FuseHI:");
    c.SetCaption("LabelExtFuse", "ExtFuse:");
    c.SetCaption("LabelExtLock", "ExtLock:");
    Hide(c, {"LabelFS5", "EditFS5", "LabelExtLock", "EditExtLock"});
    Show(c, {"LabelFuseLo", "LabelFuseHI", "LabelLock", "EditFuseLo", "EditFuseHi", "EditExtFuse", "EditLockB"});
    FillClassicFuseEdits(ctx.ChipSettings, c);
    const bool ext = (ctx.ChipSettings.ChipFlags & kFlagExtFuse) != 0;
    c.SetVisible("EditExtFuse", ext);
    c.SetVisible("LabelExtFuse", ext);
    return {};
}

// --- current settings --------------------------------------------------------

Lines ShowAvrTpiSetting(DvtContext& ctx, IFormControls& c) {
    c.ParseFuseEdits();
    const TChipSettings& s = ctx.ChipSettings;
    return {
        kShortRule,
        "> Current Chip Setting :",
        "> Chip Lock Bits   : " + Hex2(s.LockByte),
        "> Configuration Byte : " + Hex2(s.FuseLow),
        kShortRule,
    };
}

Lines ShowAvrIspSetting(DvtContext& ctx, IFormControls& c) {
    c.ParseFuseEdits();
    const TChipSettings& s = ctx.ChipSettings;
    Lines out = {
        kShortRule,
        "> Current Chip Setting :",
        "> Chip Lock Bits   : " + Hex2(s.LockByte),
        "> Fuse Low Byte    : " + Hex2(s.FuseLow),
        "> Fuse High Byte   : " + Hex2(s.FuseHigh),
    };
    if (s.ChipFlags & kFlagExtFuse) out.push_back("> Extend Fuse Byte : " + Hex2(s.FuseExt));
    out.push_back(kShortRule);
    return out;
}

// --- read-information reports ------------------------------------------------

Lines ShowAvrTpiInfo(DvtContext& ctx, IFormControls&, int channel) {
    if (!ValidChannel(channel)) return {};
    const TChannel& ch = ctx.Ch(channel);
    auto at = [&](std::size_t i) { return unsigned(PacketByte(ch, i)); };
    return {
        FormatText(">Chip %d ID is : 0x%0.2x,0x%0.2x,0x%0.2x,0x%0.2x",
                   {channel, at(answer::kTpiIdAt), at(answer::kTpiIdAt + 1), at(answer::kTpiIdAt + 2),
                    at(answer::kTpiIdAt + 3)}),
        FormatText(">Chip %d Lock Bit is : 0x%0.2x", {channel, at(8)}),
        FormatText(">Chip %d Config Word is : 0x%0.2x", {channel, at(10)}),
        FormatText(">Chip %d Calibration is : 0x%0.2x", {channel, at(12)}),
    };
}

Lines ShowAvrIspInfo(DvtContext& ctx, IFormControls&, int channel) {
    if (!ValidChannel(channel)) return {};
    const TChipSettings& s = ctx.ChipSettings;
    const TChannel& ch = ctx.Ch(channel);
    auto at = [&](std::size_t i) { return unsigned(PacketByte(ch, i)); };
    Lines out = {
        FormatText(">Chip %d ID is : 0x%0.2x,0x%0.2x,0x%0.2x", {channel, at(8), at(9), at(10)}),
        FormatText(">Chip %d Fuse Low Byte is : 0x%0.2x", {channel, at(12)}),
        FormatText(">Chip %d Fuse Hi Byte is  : 0x%0.2x", {channel, at(13)}),
    };
    if (s.ChipFlags & kFlagExtFuse) out.push_back(FormatText(">Chip %d Extend Fuse Byte is  : 0x%0.2x", {channel, at(14)}));
    out.push_back(FormatText(">Chip %d Lock Bits is : 0x%0.2x", {channel, at(16)}));
    if (s.Fuse8 != 0) {
        std::string line = FormatText(">Chip %d Calibrate Byte is :", {channel});
        // Fuse8 calibration bytes, as far as the packet buffer reaches.
        for (std::size_t i = kIspCalibrationAt; i < kIspCalibrationAt + s.Fuse8 && i < ch.RxPacket.size(); ++i)
            line += Hex2(ch.RxPacket[i]) + " ";
        out.push_back(std::move(line));
    }
    return out;
}

// --- registration ------------------------------------------------------------

void RegisterAvrHandlers(FamilyHandlerSet& set) {
    set.Setup[std::size_t(FamilySetup::AvrTpi)] = SetupAvrTpi;
    set.Setup[std::size_t(FamilySetup::AvrIsp)] = SetupAvrIsp;
    set.Setup[std::size_t(FamilySetup::I2cTarget)] = SetupI2cTarget;
    set.FuseEdits[std::size_t(FuseEditRefresh::AvrTpi)] = ShowAvrTpiFuseEdits;
    set.FuseEdits[std::size_t(FuseEditRefresh::AvrIsp)] = ShowAvrIspFuseEdits;
    set.Settings[std::size_t(SettingReport::AvrTpi)] = ShowAvrTpiSetting;
    set.Settings[std::size_t(SettingReport::AvrIsp)] = ShowAvrIspSetting;
    set.Reads[std::size_t(ReadReport::AvrTpiInfo)] = ShowAvrTpiInfo;
    set.Reads[std::size_t(ReadReport::AvrIspInfo)] = ShowAvrIspInfo;
}

}  // namespace dvt
