/*
 * Gives the UPDI chip families their default fuse and lock values, their window layout and their
 * text reports, and enters all of these in the shared handler table. A set-up writes its defaults
 * into ChipSettings and then switches the controls. The setting reports later format those same
 * fields, while the read-back reports format the bytes of one channel's RxPacket and consult
 * ChipSettings at most for the family code and the number of user rows. Reports only read the
 * context and return lines; an invalid channel gives an empty result. Channel numbers start at 1,
 * but the AVR DA readers take a chip index from 0, so the registration converts between them.
 */
#include "HdlChipSetXTiny.h"

#include <string>
#include <string_view>

#include "FamilySetupSteps.h"
#include "FormatText.h"

namespace dvt {

namespace {

using namespace updi;

using Packet = std::span<const std::uint8_t>;

// The long rule separates the blocks of the read-information reports; the short one frames the
// current-setting reports.
constexpr std::string_view kLongRule = "------------------------------------------------------";
constexpr std::string_view kShortRule = ">----------------------------------------";

// Every fixed field of the answers lies inside the packet buffer.
static_assert(kFamilyIdAt + kFamilyIdLength <= kPacketSize);
static_assert(kOcdVersionAt + kVersionLength <= kPacketSize);
static_assert(kSignatureAt + 16 * kSignatureRows <= kPacketSize);
// DeviceIdText, the fixed-size subspan in ShowUpdiInfo and the byte lookups in ShowUpdiDxInfo
// index the packet without a run-time check, so these bounds have to hold at compile time. Moving
// an offset or enlarging a field must keep them true.
static_assert(kFuseBufferAt + kFuseBufferLength <= kPacketSize);
static_assert(kDxLockKeyAt + 4 <= kPacketSize && kDxFusesAt + kDxFuseCount <= kPacketSize);

// --- set-ups ---------------------------------------------------------------

struct UpdiDefaults {
    // The set-ups fill this by position, so the order here fixes the meaning of each number in
    // their brace lists. The names are those of the shared settings record, not of the UPDI fuses:
    // LockByte carries OSCCFG, and the real lock value sits in Lock16.
    std::uint8_t FuseLow, FuseHigh, LockByte, FuseExt, Fuse5, Fuse6, Fuse7, Fuse8;
    std::uint16_t Lock16;
};

// Overwrites just these nine fields; everything else in ChipSettings, such as the chip name and
// family code, stays as the chip choice left it.
void WriteDefaults(TChipSettings& s, const UpdiDefaults& d) {
    s.FuseLow = d.FuseLow;        // WDTCFG
    s.FuseHigh = d.FuseHigh;      // BODCFG
    s.LockByte = d.LockByte;      // OSCCFG
    s.FuseExt = d.FuseExt;        // TCD0CFG (tinyAVR only)
    s.Fuse5 = d.Fuse5;            // SYSCFG0
    s.Fuse6 = d.Fuse6;            // SYSCFG1
    s.Fuse7 = d.Fuse7;            // APPEND / CODESIZE
    s.Fuse8 = d.Fuse8;            // BOOTEND / BOOTSIZE
    s.Lock16 = d.Lock16;          // LOCKBIT, or the low half of the AVR DA key
}

// tinyAVR 2 parts whose oscillator and SYSCFG1 defaults differ.
bool IsTinyAvr2Name(std::string_view name) {
    // Matching is by prefix, so one entry covers several pin counts: "ATtiny162" accepts
    // ATtiny1624 and ATtiny1626 but not ATtiny1614. A shorter prefix such as "ATtiny16" would
    // wrongly take in the older parts too.
    return name.starts_with("ATtiny322") || name.starts_with("ATtiny82") || name.starts_with("ATtiny42") ||
           name.starts_with("ATtiny162");
}

// Every fuse label and edit of the classic layout, and its EEPROM-write box:
// these families never read them, so none stays where it could be typed in.
constexpr std::string_view kClassicFuseControls[] = {
    "EditFuseLo",  "EditFuseHi",  "EditLockB",    "EditExtFuse", "EditExtLock", "EditFS5",  "LabelFuseLo",
    "LabelFuseHI", "LabelLock",   "LabelExtFuse", "LabelExtLock", "LabelFS5",   "EnWrtEep",
};

// Shared by all three set-ups. The window may still show what the previous family needed, so
// controls are hidden explicitly as well as shown.
void ShowUpdiLayout(const DvtContext& ctx, IFormControls& c) {
    // The AVR fuse-edit refreshes make several of these visible, so they must be hidden again when
    // the user moves from such a chip to a UPDI one.
    for (std::string_view name : kClassicFuseControls) c.SetVisible(std::string(name), false);

    c.SetVisible("ChkBoxUpdiOPulUP", true);
    c.SetVisible("PanelUPDI", true);

    c.SetVisible("WriteUserSignature1", true);
    c.SetVisible("ReadUserSignature1", true);

    // The timing tab gives way to the user-signature tab, and the page index moves to 1 with it;
    // the AVR set-ups do the reverse and select index 0.
    c.SetVisible("TabSheetTim", false);
    c.SetVisible("TabSheetUsrSig", true);
    c.SetItemIndex("PageControlPrg", 1);

    c.ShowUserSignature();

    // The UPDI baud-rate code: the value goes in under the classic range,
    // then the range narrows.
    c.SetValue("SpinEditSclkTim", 50);
    // The value 50 already lies between 10 and 255, so narrowing the range does not disturb it. A
    // clock left by another family, such as the 2000 of the TPI set-up, would not fit.
    c.SetRange("SpinEditSclkTim", 10, 255, 5);
    c.SetVisible("SpinEditSclkTim", true);

    // The TPI set-up shows this list and leaves it on item 3, so it is both hidden and put back to
    // its first item.
    c.SetVisible("ComBoxPDISpd", false);
    c.SetItemIndex("ComBoxPDISpd", 0);

    c.SetCaption("LabelClkSpd", ctx.LanguageChinese == 1 ? "UPDI速度选择：       " : "UPDI BaudRate Select:");

    const std::string load = "Load User Data from File";
    const std::string save = "Save User Data to File";
    // Passing true gives the view's popup items the same two captions as the file menu.
    ShowUserSignatureMenus(c, load, save, true);
}

// --- report helpers --------------------------------------------------------

std::string Hex2(std::uint8_t b) { return FormatText("%0.2x", {unsigned(b)}); }

// Bytes as "%0.2x " each.
std::string HexBytes(Packet p, std::size_t at, std::size_t n) {
    // Stops at the end of the packet if the requested count reaches further, so a short buffer
    // gives fewer bytes. Each byte is followed by a blank, including the last.
    std::string s;
    for (std::size_t i = at; i < at + n && i < p.size(); ++i) s += Hex2(p[i]) + " ";
    return s;
}

// Rows of 16 bytes from `at`, labelled by `label(r)`; a row that would run
// past the buffer is not printed, whatever the row count says.
template <typename Label>
void AddHexRows(Lines& out, Packet p, std::size_t at, std::size_t rows, Label label) {
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t from = at + 16 * r;
        // The first test must come before the subtraction, because sizes are unsigned and a start
        // past the end would wrap to a huge remainder. With a 40-byte span and `at` 0, rows start
        // at 0 and 16; the row at 32 has only 8 bytes left and ends the loop.
        if (from > p.size() || p.size() - from < 16) break;
        out.push_back(label(r) + HexBytes(p, from, 16));
    }
}

std::string UserRowLabel(std::size_t r) { return FormatText("0x%0.3x:", {r}); }

// The family ID: up to its first NUL, anything else unprintable as '.'.
std::string FamilyIdText(Packet p) {
    std::string s;
    for (std::size_t i = kFamilyIdAt; i < kFamilyIdAt + kFamilyIdLength && i < p.size(); ++i) {
        const std::uint8_t b = p[i];
        if (b == 0) break;
        s.push_back(b >= 0x20 && b < 0x7F ? char(b) : '.');
    }
    return s;
}

// Joins three signature bytes in packet order, so 0x12, 0x34, 0x56 prints as 0x123456. They are
// indexed unchecked, so the packet must reach kSignatureAt + 2.
std::string DeviceIdText(Packet p) {
    return FormatText("0x%0.2x%0.2x%0.2x", {unsigned(p[kSignatureAt]), unsigned(p[kSignatureAt + 1]),
                                            unsigned(p[kSignatureAt + 2])});
}

// Each read-back report tests this before it asks for the channel's packet, and returns no lines
// when it fails.
bool ValidChannel(int channel) { return channel >= 1 && channel <= kChannelCount; }

// Returns a view of the channel's own buffer, not a copy: it must not outlive the context, and it
// shows whatever the buffer holds at the time of reading.
Packet AnswerOf(const DvtContext& ctx, int channel) {
    const auto& rx = ctx.Ch(channel).RxPacket;
    return Packet(rx.data(), rx.size());
}

// The format must hold exactly one integer placeholder; the byte is widened to unsigned to match
// it.
std::string Field(std::string_view fmt, std::uint8_t v) { return FormatText(fmt, {unsigned(v)}); }

// Lines 3 to 11 of the tinyAVR/megaAVR setting report, from any source.
struct UpdiFuseValues {
    // Filled by position from either ChipSettings or a fuse buffer, so both callers must follow
    // this order, with the lock byte last.
    std::uint8_t Wdt, Bod, Osc, Tcd0, Sys0, Sys1, Append, BootEnd, Lock;
};

// Prints nine lines with TCD0CFG and eight without. Both the setting report and the read-back
// decoder come through here, so their lines can be compared one to one.
void AddUpdiFuseLines(Lines& out, const UpdiFuseValues& v, bool withTcd0) {
    out.push_back(Field("   WDTCFG  = 0x%0.2x,", v.Wdt));
    out.push_back(Field("   BODCFG  = 0x%0.2x,", v.Bod));
    out.push_back(Field("   OSCCFG  = 0x%0.2x,", v.Osc));
    if (withTcd0) out.push_back(Field("   TCD0CFG = 0x%0.2x,", v.Tcd0));
    out.push_back(Field("   SYSCFG0 = 0x%0.2x.", v.Sys0));
    out.push_back(Field("   SYSCFG1 = 0x%0.2x.", v.Sys1));
    out.push_back(Field("   APPEND  = 0x%0.2x.", v.Append));
    out.push_back(Field("   BOOTEND = 0x%0.2x.", v.BootEnd));
    out.push_back(Field("   LOCKBIT = 0x%0.2x.", v.Lock));
}

// The signature and user-signature blocks of a read-information report.
void AddSignatureBlock(Lines& out, Packet p, int n) {
    out.push_back(FormatText("> Chip %d Product Signature Data :", {n}));
    // The format appends a zero digit to the row label, turning a row number into a byte address:
    // 0x110 prints as 0x1100 and the next row as 0x1110.
    AddHexRows(out, p, kSignatureAt, kSignatureRows,
               [](std::size_t r) { return FormatText("0x%0.3x0:", {0x110 + r}); });
}

// `at` is the place in the packet, whereas `firstLabel` only affects the printed address. The
// label leaves off the last hex digit, so 0x130 prints as 0x1300.
void AddUserSignatureBlock(Lines& out, Packet p, int n, std::size_t at, std::size_t rows, unsigned firstLabel) {
    out.push_back(FormatText("> Chip %d User Signature Data :", {n}));
    AddHexRows(out, p, at, rows, [firstLabel](std::size_t r) { return FormatText("0x%0.3x0:", {firstLabel + r}); });
}

}  // namespace

// --- set-ups ---------------------------------------------------------------

void SetupUpdiTiny(DvtContext& ctx, IFormControls& controls) {
    // Decided from the chip name, which must therefore be in ChipSettings before this set-up runs.
    const bool tiny2 = IsTinyAvr2Name(ctx.ChipSettings.ChipName);
    // ATtiny1624 gets OSCCFG 0x7E and SYSCFG1 0xFF, while ATtiny1614 gets 0x02 and 0x07. The casts
    // are required because a brace list refuses to narrow an int chosen at run time to a byte.
    WriteDefaults(ctx.ChipSettings, {0x00, 0x00, std::uint8_t(tiny2 ? 0x7E : 0x02), 0x00, 0xF6,
                                     std::uint8_t(tiny2 ? 0xFF : 0x07), 0x00, 0x00, 0xFFC5});
    ShowUpdiLayout(ctx, controls);
}

void SetupUpdiMega(DvtContext& ctx, IFormControls& controls) {
    // The fourth value, 0xFF, goes to FuseExt, which the setting report prints as TCD0CFG only for
    // family 0x70.
    WriteDefaults(ctx.ChipSettings, {0x00, 0x01, 0x02, 0xFF, 0xFE, 0x07, 0x00, 0x00, 0xFFC5});
    ShowUpdiLayout(ctx, controls);
}

void SetupUpdiDx(DvtContext& ctx, IFormControls& controls) {
    // Here Lock16 is the low half of a 32-bit key; ShowUpdiDxSetting puts 0x5CC5 in front, so the
    // default reads 0x5CC5C55C.
    WriteDefaults(ctx.ChipSettings, {0x00, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x00, 0x00, 0xC55C});
    ShowUpdiLayout(ctx, controls);
}

// --- setting reports -------------------------------------------------------

Lines ShowUpdiSetting(const DvtContext& ctx) {
    const TChipSettings& s = ctx.ChipSettings;
    Lines out{std::string(kShortRule), "> Current Chip Setting :"};
    // Only the low byte of Lock16 is the lock fuse in this layout: the default 0xFFC5 prints as
    // 0xC5.
    AddUpdiFuseLines(out,
                     {s.FuseLow, s.FuseHigh, s.LockByte, s.FuseExt, s.Fuse5, s.Fuse6, s.Fuse7, s.Fuse8,
                      std::uint8_t(s.Lock16)},
                     s.FamilyCode == 0x70);
    out.emplace_back(kShortRule);
    return out;
}

Lines ShowUpdiDxSetting(const DvtContext& ctx) {
    const TChipSettings& s = ctx.ChipSettings;
    return {
        std::string(kShortRule),
        "> Current Chip Setting :",
        Field("   WDTCFG  = 0x%0.2x,", s.FuseLow),
        Field("   BODCFG  = 0x%0.2x,", s.FuseHigh),
        Field("   OSCCFG  = 0x%0.2x,", s.LockByte),
        Field("   SYSCFG0 = 0x%0.2x.", s.Fuse5),
        Field("   SYSCFG1 = 0x%0.2x.", s.Fuse6),
        Field("   CODESIZE = 0x%0.2x.", s.Fuse7),
        Field("   BOOTSIZE = 0x%0.2x.", s.Fuse8),
        // The high half of the lock key is fixed.
        FormatText("   LOCKBIT = 0x5CC5%0.4x.", {unsigned(s.Lock16)}),
    };
}

// --- read-back reports -----------------------------------------------------

Lines DecodeUpdiFuses(const DvtContext& ctx, std::span<const std::uint8_t, 16> b, int chipIndex) {
    Lines out{FormatText("> Read Chip %d FUSE Setting :", {chipIndex + 1})};
    // Positions 3 and 9 of the buffer are passed over, so the indexes jump from 2 to 4 and from 8
    // to 10. Closing these gaps would put values under the wrong fuse names.
    AddUpdiFuseLines(out, {b[0], b[1], b[2], b[4], b[5], b[6], b[7], b[8], b[10]},
                     ctx.ChipSettings.FamilyCode == 0x70);
    return out;
}

namespace {

// The versions, device ID and fuse-buffer heading both UPDI reports print.
void AddVersionLines(Lines& out, const Packet& p, int n) {
    out.push_back(FormatText("> Read Chip %d NVM Version : ", {n}) + HexBytes(p, kNvmVersionAt, kVersionLength));
    out.push_back(FormatText("> Read Chip %d OCD Version : ", {n}) + HexBytes(p, kOcdVersionAt, kVersionLength));
    out.push_back(FormatText("> Read Chip %d DevID: ", {n}) + DeviceIdText(p));
    out.push_back(FormatText("> Read Chip %d FUSE Data Buffer: ", {n}));
}

}  // namespace

Lines ShowUpdiInfo(const DvtContext& ctx, int n) {
    if (!ValidChannel(n)) return {};
    const Packet p = AnswerOf(ctx, n);
    Lines out;
    out.emplace_back(kLongRule);
    out.push_back(FormatText("> Read Chip %d Family ID : ", {n}) + FamilyIdText(p));
    AddVersionLines(out, p, n);
    out.push_back("   " + HexBytes(p, kFuseBufferAt, kFuseBufferLength));
    // The fixed-size subspan must match the 16-byte parameter, so a different kFuseBufferLength
    // would not compile. The decoder adds 1 to its index for the heading, hence n - 1.
    const Lines fuses = DecodeUpdiFuses(ctx, p.subspan<kFuseBufferAt, kFuseBufferLength>(), n - 1);
    out.insert(out.end(), fuses.begin(), fuses.end());
    out.emplace_back(kLongRule);
    AddSignatureBlock(out, p, n);
    out.emplace_back(kLongRule);
    // The row count follows the chip chosen in ChipSettings, not the packet, so the right chip
    // must be selected for the block to have the right length.
    AddUserSignatureBlock(out, p, n, kUserSignatureAt, UpdiUserSignatureRows(ctx.ChipSettings), 0x130);
    out.emplace_back(kLongRule);
    return out;
}

Lines ShowUpdiDxInfo(const DvtContext& ctx, int chipIndex) {
    const int n = chipIndex + 1;
    if (!ValidChannel(n)) return {};
    const Packet p = AnswerOf(ctx, n);
    // Unchecked lookup. The fuse offsets below go up to 8, which the compile-time bound covers as
    // long as kDxFuseCount is at least 9.
    auto at = [&](std::size_t i) { return p[i]; };
    Lines out;
    out.emplace_back(kLongRule);
    out.push_back(FormatText("> Read %d Family ID : ", {n}) + FamilyIdText(p));
    AddVersionLines(out, p, n);
    // The raw line puts the fuses first and the four key bytes after them in stored order, so the
    // key appears reversed compared with the LOCKBIT line.
    out.push_back("   " + HexBytes(p, kDxFusesAt, kDxFuseCount) + HexBytes(p, kDxLockKeyAt, 4));
    out.push_back(FormatText("> Read Chip %d FUSE Setting :", {n}));
    out.push_back(Field("   WDTCFG  = 0x%0.2x,", at(kDxFusesAt + 0)));
    out.push_back(Field("   BODCFG  = 0x%0.2x,", at(kDxFusesAt + 1)));
    out.push_back(Field("   OSCCFG  = 0x%0.2x,", at(kDxFusesAt + 2)));
    out.push_back(Field("   SYSCFG0 = 0x%0.2x.", at(kDxFusesAt + 5)));
    out.push_back(Field("   SYSCFG1 = 0x%0.2x.", at(kDxFusesAt + 6)));
    out.push_back(Field("   CODESIZE = 0x%0.2x.", at(kDxFusesAt + 7)));
    out.push_back(Field("   BOOTSIZE = 0x%0.2x.", at(kDxFusesAt + 8)));
    // The 32-bit key is stored least significant byte first; it prints most
    // significant digit first.
    const unsigned keyHigh = unsigned(at(kDxLockKeyAt + 2)) | unsigned(at(kDxLockKeyAt + 3)) << 8;
    // For stored bytes 5C C5 C5 5C, the upper pair gives 0x5CC5 and the lower pair 0xC55C, printed
    // together as 0x5CC5C55C. Shifts bind tighter than the bitwise or, so no further parentheses
    // are needed.
    const unsigned keyLow = unsigned(at(kDxLockKeyAt + 0)) | unsigned(at(kDxLockKeyAt + 1)) << 8;
    out.push_back(FormatText("   LOCKBIT = 0x%0.4x%0.4x.", {keyHigh, keyLow}));
    out.emplace_back(kLongRule);
    AddSignatureBlock(out, p, n);
    out.emplace_back(kLongRule);
    AddUserSignatureBlock(out, p, n, kDxUserSignatureAt, UpdiUserSignatureRows(ctx.ChipSettings), 0x108);
    out.emplace_back(kLongRule);
    return out;
}

Lines ShowUpdiUserRow(const DvtContext& ctx, int n) {
    if (!ValidChannel(n)) return {};
    Lines out{FormatText("------------ Read Chip %d User Signatue --------------", {n})};
    // A user-row answer has its own offset, kUserRowAt, unlike the user-signature block inside a
    // read-information answer.
    AddHexRows(out, AnswerOf(ctx, n), kUserRowAt, UpdiUserSignatureRows(ctx.ChipSettings), UserRowLabel);
    return out;
}

Lines ShowUpdiDxUserRow(const DvtContext& ctx, int chipIndex) {
    const int n = chipIndex + 1;
    if (!ValidChannel(n)) return {};
    Lines out{FormatText("------------ Read Chip %d User Signatue --------------", {n})};
    // The row count is a constant here, so unlike ShowUpdiUserRow the result does not depend on
    // the chosen chip's settings.
    AddHexRows(out, AnswerOf(ctx, n), kUserRowAt, kDxUserRowRows, UserRowLabel);
    return out;
}

// --- the family table ------------------------------------------------------

void RegisterUpdiHandlers(FamilyHandlerSet& set) {
    // The enum value is the array index. A slot that no module fills holds an empty std::function,
    // and calling one throws std::bad_function_call.
    set.Setup[std::size_t(FamilySetup::UpdiTiny)] = SetupUpdiTiny;
    set.Setup[std::size_t(FamilySetup::UpdiMega)] = SetupUpdiMega;
    set.Setup[std::size_t(FamilySetup::UpdiDx)] = SetupUpdiDx;

    // The UPDI families have no fuse edits: their refresh is the report.
    auto setting = [](DvtContext& ctx, IFormControls&) { return ShowUpdiSetting(ctx); };
    auto dxSetting = [](DvtContext& ctx, IFormControls&) { return ShowUpdiDxSetting(ctx); };
    // The same callables serve both arrays, so a refresh after a chip choice and the explicit
    // setting command print identical lines. The lambdas only drop the controls argument, which
    // these reports do not need.
    set.FuseEdits[std::size_t(FuseEditRefresh::Updi)] = setting;
    set.FuseEdits[std::size_t(FuseEditRefresh::UpdiDx)] = dxSetting;
    set.Settings[std::size_t(SettingReport::Updi)] = setting;
    set.Settings[std::size_t(SettingReport::UpdiDx)] = dxSetting;

    set.Reads[std::size_t(ReadReport::UpdiInfo)] = [](DvtContext& ctx, IFormControls&, int channel) {
        return ShowUpdiInfo(ctx, channel);
    };
    set.Reads[std::size_t(ReadReport::UpdiDxInfo)] = [](DvtContext& ctx, IFormControls&, int channel) {
        // The table passes a channel from 1, and the report adds the 1 back: channel 3 becomes
        // index 2 and is read as channel 3 again. Channel 0 becomes -1, returns to 0 and is
        // rejected by ValidChannel.
        return ShowUpdiDxInfo(ctx, channel - 1);
    };
    set.Reads[std::size_t(ReadReport::UpdiUserRow)] = [](DvtContext& ctx, IFormControls&, int channel) {
        return ShowUpdiUserRow(ctx, channel);
    };
    set.Reads[std::size_t(ReadReport::UpdiDxUserRow)] = [](DvtContext& ctx, IFormControls&, int channel) {
        return ShowUpdiDxUserRow(ctx, channel - 1);
    };
}

}  // namespace dvt
