/*
 * Prepares the window and the settings for a chosen SAM chip, and turns a unit's answer packet
 * into log lines. Each set-up writes the family defaults to ChipSettings and UserRowImage first,
 * then hands over to ShowSwdLayout for the controls. The reports check the channel number, take a
 * view of that channel's RxPacket and build their rows with AddRows and SamHexRow, which both stop
 * at the packet's end. UserRowImage is shared state: the set-ups put defaults there, and
 * ShowSamCDLEInfo overwrites them with what channel 1 read. RegisterSamHandlers enters the
 * routines in the handler tables.
 */
#include "HdlChipSettSAMx.h"

#include "ReportSpans.h"

#include <algorithm>
#include <array>

#include "FamilySetupSteps.h"
#include "FormatText.h"

namespace dvt {

namespace {

// ---------------------------------------------------------------- set-ups

// The SAM families' flash-controller variants, as the unit knows them.
constexpr std::uint8_t kSubTypeCDL = 0;
constexpr std::uint8_t kSubType4L = 1;
constexpr std::uint8_t kSubType4S = 2;
constexpr std::uint8_t kSubTypeG5 = 6;
constexpr std::uint8_t kSubTypeD5E5 = 8;

constexpr std::array<std::uint8_t, 8> kSamCUserRow = {0xFF, 0x88, 0xA0, 0xB2, 0xBB, 0xF8, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 8> kSamL22UserRow = {0x47, 0x9A, 0x00, 0xA0, 0x9B, 0x02, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 8> kSamL21UserRow = {0xFF, 0x86, 0x1E, 0xB1, 0xBB, 0xF8, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 8> kSamD09UserRow = {0xFF, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 8> kSamDAUserRow = {0xFA, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 8> kSamDUserRow = {0xFF, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF};
// Twenty bytes instead of eight, so SetupSamD5E5 replaces more of UserRowImage than the other
// set-ups; WriteUserRow takes the count from the array's size.
constexpr std::array<std::uint8_t, 20> kSamD5E5UserRow = {0x39, 0x92, 0x9A, 0xFE, 0x80, 0xFF, 0xEC,
                                                          0xAE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0x10, 0x40, 0x80, 0x00};

const char* const kLoadUserPage = "Load User Page Data from File";
const char* const kSaveUserPage = "Save User Page Data to File";

// Two limits end the loop, the source's length and the image's, so a row that is too long is cut
// instead of written past the image. Image bytes outside the written range keep their old values.
void WriteUserRow(DvtContext& ctx, std::size_t first, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size() && first + i < ctx.UserRowImage.size(); ++i)
        ctx.UserRowImage[first + i] = bytes[i];
}

// SAM4L, SAM4S and SAM G5x: bytes 1-7 erased, byte 0 kept.
void EraseUserRowTail(DvtContext& ctx) {
    // Starts at 1 because byte 0 has to survive. The bound is a fixed 8 and not the image's size,
    // so UserRowImage must hold at least eight bytes.
    for (std::size_t i = 1; i < 8; ++i) ctx.UserRowImage[i] = 0xFF;
}

// Fuse6 and Fuse7 are not part of this reset; the set-ups that need Fuse7 cleared do it
// themselves.
void ResetConfigBytes(TChipSettings& s) {
    s.FuseLow = s.FuseHigh = s.LockByte = s.FuseExt = s.Fuse5 = 0xFF;
}

struct SwdLayout {
    bool bootOnFlashBox;     // ChkBoxNVM1
    bool userPageMenuItems;  // the user-signature view's pop-up items say "User Page"
};

// Everything after the defaults: the window's SWD layout.
void ShowSwdLayout(DvtContext& ctx, IFormControls& c, SwdLayout l) {
    c.SetVisible("PanelUPDI", false);
    c.SetVisible("TabSheetTim", false);

    c.SetVisible("SAMLockPanel", true);
    c.SetVisible("ChkBoxNVM1", l.bootOnFlashBox);

    c.SetVisible("TabSheetUsrSig", true);
    c.ShowPage("TabSheetSN");

    c.ShowUserSignature();

    // The last argument counts from 0: the XMEGA set-up passes 4 for "Speed Level 5", so 0 picks
    // the first level.
    UseSpeedList(c, 2000, 0);

    c.SetCaption("LabelClkSpd",
                 ctx.LanguageChinese == 1 ? "SWD速度选择(KHZ)：     " : "SWD SWCLK Select(KHZ):");

    ShowUserSignatureMenus(c, kLoadUserPage, kSaveUserPage, l.userPageMenuItems);
}

// ---------------------------------------------------------------- reports

using answer::kDataStart;
using answer::kRowBytes;

// Row labels: the row's byte offset in its block ("0x140:"), or the row
// number itself in three digits ("0x01F:").
enum class Label { Offset, Number };

// The Offset style appends a literal 0 to the hexadecimal row number, which multiplies it by 16:
// row 20 is 0x14 and gives "0x140:". The Number style labels the same row "0x014:".
std::string RowLabel(Label style, std::size_t row) {
    return style == Label::Offset ? FormatText("0x%0.2x0:", {row}) : FormatText("0x%0.3x:", {row});
}

// Rows of 16 bytes from `offset`; no row begins past the packet's end, and a
// row that the end cuts prints only the bytes inside.
// When `copy` is given, each byte printed is also stored there at row x 16 +
// column, as far as `copy` reaches.
void AddRows(Lines& out, std::span<const std::uint8_t> packet, std::size_t offset, std::size_t rows, Label style,
             std::span<std::uint8_t> copy = {}) {
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t at = offset + r * kRowBytes;
        // Also guards the subtraction below: past this test, packet.size() - at is at least 1 and
        // cannot wrap.
        if (at >= packet.size()) break;
        out.push_back(SamHexRow(RowLabel(style, r), packet, at, kRowBytes));
        // Repeats the cut that SamHexRow makes, so the copy never reads beyond the packet. With a
        // packet of 590 bytes and rows from 344, row 15 starts at 584 and n is 6.
        const std::size_t n = std::min(kRowBytes, packet.size() - at);
        // The default copy has size 0, so this condition fails at once and the row is only
        // printed.
        for (std::size_t i = 0; i < n && r * kRowBytes + i < copy.size(); ++i)
            copy[r * kRowBytes + i] = packet[at + i];
    }
}

// The reports test this before they call PacketOf, so ctx.Ch is reached only with a number in
// range.
bool ValidChannel(int channel) { return channel >= 1 && channel <= kChannelCount; }

// Gives a view of the channel's buffer, not a snapshot; a report has to finish with it before the
// buffer changes.
std::span<const std::uint8_t> PacketOf(const DvtContext& ctx, int channel) { return ctx.Ch(channel).RxPacket; }

std::string ChipText(std::string_view fmt, int channel) { return FormatText(fmt, {channel}); }

const char* const kRule = "------------------------------------------------------";

// Common body of the four read-user-row reports, which differ only in header text, row count and
// label style. A bad channel gives an empty list, without even the header.
Lines UserPageReport(const DvtContext& ctx, int channel, std::string_view header, std::size_t rows, Label style) {
    Lines out;
    if (!ValidChannel(channel)) return out;
    out.push_back(ChipText(header, channel));
    AddRows(out, PacketOf(ctx, channel), kDataStart, rows, style);
    return out;
}

const char* const kUserPageHeader = "------------ Read Chip %d User Page---------------";

// The flash-descriptor reports of SAM4S and SAM G5x share their first lines.
void DescriptorAndId(Lines& out, std::span<const std::uint8_t> p, int channel, Label style) {
    out.push_back(ChipText("--------- Chip %d Flash Descriptor Data ------------", channel));
    AddRows(out, p, kDataStart, 2, style);
    out.push_back(SamHexRow(ChipText("> Chip %d ID : ", channel), p, 40, 8));
    // This header comes last so that each caller can append its own unique ID rows straight after
    // it.
    out.push_back(ChipText("--------- Chip %d Unquie ID ------------", channel));
}

}  // namespace

// ---------------------------------------------------------------- set-ups

std::span<const std::uint8_t> SamDLDefaultUserRow(std::string_view name) {
    // No prefix here is the start of another, so the order of the tests does not matter. Any other
    // name, an empty one included, ends at kSamDUserRow. The arrays have static storage, so the
    // returned span stays valid.
    if (name.starts_with("ATSAML22")) return kSamL22UserRow;
    if (name.starts_with("ATSAML21")) return kSamL21UserRow;
    if (name.starts_with("ATSAMD09")) return kSamD09UserRow;
    if (name.starts_with("ATSAMDA")) return kSamDAUserRow;
    return kSamDUserRow;
}

void SetupSamC(DvtContext& ctx, IFormControls& c) {
    // Unlike the SAM D5x/E5x, SAM4 and SAM G5x set-ups, this one and SetupSamDL do not reset the
    // fuse and lock bytes.
    WriteUserRow(ctx, 0, kSamCUserRow);
    ctx.ChipSettings.SamSubType = kSubTypeCDL;
    ctx.ChipSettings.AddressMode = 0;
    ShowSwdLayout(ctx, c, {.bootOnFlashBox = true, .userPageMenuItems = false});
}

void SetupSamDL(DvtContext& ctx, IFormControls& c) {
    // The name is read from the control, so MCUNameEdit must already hold the chosen chip when
    // this runs; otherwise the defaults of another chip are written.
    WriteUserRow(ctx, 0, SamDLDefaultUserRow(c.Text("MCUNameEdit")));
    ctx.ChipSettings.SamSubType = kSubTypeCDL;
    ctx.ChipSettings.AddressMode = 0;
    ShowSwdLayout(ctx, c, {.bootOnFlashBox = true, .userPageMenuItems = false});
}

void SetupSamD5E5(DvtContext& ctx, IFormControls& c) {
    TChipSettings& s = ctx.ChipSettings;
    ResetConfigBytes(s);
    s.Fuse7 = 0;
    WriteUserRow(ctx, 0, kSamD5E5UserRow);
    s.SamSubType = kSubTypeD5E5;
    s.AddressMode = 0;
    ShowSwdLayout(ctx, c, {.bootOnFlashBox = false, .userPageMenuItems = true});
}

void SetupSam4L(DvtContext& ctx, IFormControls& c) {
    TChipSettings& s = ctx.ChipSettings;
    // Fuse7 keeps its value here, whereas the SAM4S and SAM G5x set-ups clear it.
    ResetConfigBytes(s);
    EraseUserRowTail(ctx);
    s.SamSubType = kSubType4L;
    s.AddressMode = 0;
    ShowSwdLayout(ctx, c, {.bootOnFlashBox = true, .userPageMenuItems = false});
}

void SetupSam4S(DvtContext& ctx, IFormControls& c) {
    TChipSettings& s = ctx.ChipSettings;
    ResetConfigBytes(s);
    // Starting value only: for SAM4S and SAM G5x, ApplyProgOptions later sets Fuse7 to 1 or 0 from
    // ChkBoxNVM1.
    s.Fuse7 = 0;
    EraseUserRowTail(ctx);
    s.SamSubType = kSubType4S;
    s.AddressMode = 0;
    ShowSwdLayout(ctx, c, {.bootOnFlashBox = true, .userPageMenuItems = true});
}

void SetupSamG5(DvtContext& ctx, IFormControls& c) {
    TChipSettings& s = ctx.ChipSettings;
    ResetConfigBytes(s);
    s.Fuse7 = 0;
    EraseUserRowTail(ctx);
    s.SamSubType = kSubTypeG5;
    s.AddressMode = 0;
    ShowSwdLayout(ctx, c, {.bootOnFlashBox = true, .userPageMenuItems = true});
}

Lines HideSamFuseEditors(DvtContext& ctx, IFormControls& c) {
    std::uint8_t& flags = ctx.ChipSettings.ControlFlags;
    // Bit 3 is written on each refresh, so a change of family cannot leave the old state behind:
    // flags of 0x21 become 0x29, and go back to 0x21 for 0xC0. ApplyProgOptions rebuilds
    // ControlFlags with bit 3 at 0, so the set bit lasts only until that runs.
    if (ctx.ChipSettings.FamilyCode == 0xC0) flags = std::uint8_t(flags & ~0x08u);
    else flags = std::uint8_t(flags | 0x08u);
    // Only the visibility changes; the texts in the edits and the bytes in ChipSettings stay as
    // they are.
    for (const char* name : {"LabelFuseLo", "LabelFuseHI", "LabelExtFuse", "LabelLock", "LabelExtLock", "LabelFS5",
                             "EditFuseLo", "EditFuseHi", "EditExtFuse", "EditLockB", "EditExtLock", "EditFS5"})
        c.SetVisible(name, false);
    return {};
}

Lines ShowSamSetting(DvtContext&, IFormControls&) { return {}; }

// ---------------------------------------------------------------- reports

std::string SamHexRow(std::string_view label, std::span<const std::uint8_t> packet, std::size_t offset,
                      std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(label);
    // Compares count with the bytes left instead of adding it to offset, so a huge count cannot
    // overflow. For a packet of 50 bytes, offset 40 and count 16, min(16, 10) puts the end at 50.
    // An offset at or past the packet's end makes the range empty and leaves the label alone.
    const std::size_t end = offset < packet.size() ? offset + std::min(count, packet.size() - offset) : offset;
    for (std::size_t i = offset; i < end; ++i) {
        // High nibble first: 0x4A becomes "4A ". The blank follows the last byte too.
        s.push_back(kDigits[packet[i] >> 4]);
        s.push_back(kDigits[packet[i] & 0xF]);
        s.push_back(' ');
    }
    return s;
}

Lines ShowSamCDLEInfo(DvtContext& ctx, int channel) {
    Lines out;
    if (!ValidChannel(channel)) return out;
    const std::span<const std::uint8_t> p = PacketOf(ctx, channel);
    // Chooses the packet layout: 0xA0 has a shorter signature block followed by an AUX1 block, and
    // the other families served here have one longer signature block.
    const bool samDL = ctx.ChipSettings.FamilyCode == 0xA0;

    out.push_back(kRule);
    out.push_back(ChipText("------------------ Chip %d DSU Data -------------------", channel));
    // 21 rows are 336 bytes, labelled 0x000: to 0x140:.
    AddRows(out, p, kDataStart, 21, Label::Offset);

    out.push_back(ChipText("----------------- Chip %d User Signature Data -------------------", channel));
    // Channel 1's user signature becomes the user row the window shows.
    std::span<std::uint8_t> copy;
    // This is why the context is not const here. For channels 2 to 4 the span stays empty and
    // UserRowImage is untouched.
    if (channel == 1) copy = ctx.UserRowImage;
    // 16 rows cover offsets 344 to 599, so they end where the AUX1 block begins; 32 rows cover 344
    // to 855. Only bytes that are present in the packet and fit in UserRowImage are copied.
    AddRows(out, p, 344, samDL ? 16 : 32, Label::Offset, copy);

    if (samDL) {
        out.push_back(ChipText("----------------- Chip %d AUX1 Data -------------------", channel));
        AddRows(out, p, 600, 16, Label::Offset);
    }

    out.push_back(ChipText("--------------- Chip %d Unique ID Data -----------------", channel));
    out.push_back(SamHexRow(">Unique ID=", p, answer::kSamCDLEUniqueIdAt, answer::kSamUniqueIdLength));
    out.push_back(kRule);
    return out;
}

Lines ShowSam4LInfo(const DvtContext& ctx, int channel) {
    Lines out;
    if (!ValidChannel(channel)) return out;
    const std::span<const std::uint8_t> p = PacketOf(ctx, channel);

    out.push_back(kRule);
    out.push_back(ChipText("--------------- Chip %d FLASHCALW Data ----------------", channel));
    AddRows(out, p, kDataStart, 2, Label::Offset);
    out.push_back(ChipText("------------------ Chip %d SAMP Data---------------", channel));
    // The blocks lie end to end: 4 rows from 40 end at 103, and the user page starts at 104 and
    // takes 512 bytes.
    AddRows(out, p, 40, 4, Label::Offset);
    out.push_back(ChipText("------------------ Chip %d User Page---------------", channel));
    AddRows(out, p, 104, 32, Label::Offset);
    // Channel 4's header carries one hyphen more.
    out.push_back(ChipText(channel == 4 ? "--------------- Chip %d Unique ID Data -----------------"
                                        : "-------------- Chip %d Unique ID Data -----------------",
                           channel));
    out.push_back(SamHexRow(">Unique ID=", p, answer::kSam4LUniqueIdAt, answer::kSamUniqueIdLength));
    out.push_back(kRule);
    return out;
}

Lines ShowSam4SInfo(const DvtContext& ctx, int channel) {
    Lines out;
    if (!ValidChannel(channel)) return out;
    const std::span<const std::uint8_t> p = PacketOf(ctx, channel);
    DescriptorAndId(out, p, channel, Label::Offset);
    // The label is empty because DescriptorAndId has already added the header line for these
    // bytes.
    out.push_back(SamHexRow("", p, answer::kSam4SUniqueIdAt, answer::kSamUniqueIdLength));
    return out;
}

Lines ShowSamG5Info(const DvtContext& ctx, int channel) {
    Lines out;
    if (!ValidChannel(channel)) return out;
    const std::span<const std::uint8_t> p = PacketOf(ctx, channel);
    // With Number labels the second descriptor row reads "0x001:", where the SAM4S report prints
    // "0x010:".
    DescriptorAndId(out, p, channel, Label::Number);
    // The unique ID block is 32 bytes here, 48 to 79, printed as two unlabelled rows.
    out.push_back(SamHexRow("", p, 48, 16));
    out.push_back(SamHexRow("", p, 64, 16));
    out.push_back(SamHexRow(ChipText("> Chip %d GPNVM Data : ", channel), p, answer::kSamG5GpnvmAt,
                             answer::kSamG5GpnvmLength));
    return out;
}

Lines ShowSamCDLEUserPage(const DvtContext& ctx, int channel) {
    // Only 0xA8 uses the full row count; the other families of this report use the short one.
    const std::size_t rows =
        ctx.ChipSettings.FamilyCode == 0xA8 ? answer::kSamUserRowRows : answer::kSamShortUserRowRows;
    // Channel 1 labels its rows by number and the other channels by byte offset, so row 1 is
    // "0x001:" or "0x010:".
    return UserPageReport(ctx, channel, kUserPageHeader, rows, channel == 1 ? Label::Number : Label::Offset);
}

Lines ShowSam4LUserPage(const DvtContext& ctx, int channel) {
    // Channel 3's header carries one hyphen less.
    return UserPageReport(ctx, channel,
                          channel == 3 ? "----------- Read Chip %d User Page---------------" : kUserPageHeader,
                          answer::kSamUserRowRows,
                          Label::Offset);
}

Lines ShowSam4SUserPage(const DvtContext& ctx, int channel) {
    return UserPageReport(ctx, channel, kUserPageHeader, answer::kSamUserRowRows, Label::Offset);
}

Lines ShowSamG5UserPage(const DvtContext& ctx, int channel) {
    return UserPageReport(ctx, channel, kUserPageHeader, answer::kSamUserRowRows, Label::Number);
}

// ---------------------------------------------------------------- table

void RegisterSamHandlers(FamilyHandlerSet& set) {
    // The enum value is the table index, so each handler lands in the slot of its own enumerator.
    auto setup = [&set](FamilySetup s, void (*f)(DvtContext&, IFormControls&)) {
        set.Setup[std::size_t(s)] = f;
    };
    setup(FamilySetup::SamC, &SetupSamC);
    setup(FamilySetup::SamDL, &SetupSamDL);
    setup(FamilySetup::SamD5E5, &SetupSamD5E5);
    setup(FamilySetup::Sam4L, &SetupSam4L);
    setup(FamilySetup::Sam4S, &SetupSam4S);
    setup(FamilySetup::SamG5, &SetupSamG5);

    set.FuseEdits[std::size_t(FuseEditRefresh::HideSam)] = &HideSamFuseEditors;
    set.Settings[std::size_t(SettingReport::Sam)] = &ShowSamSetting;

    // Adapts reports that need neither the controls nor a writable context to the wider signature
    // of the table. The pointer f is captured by value because the parameter is gone once this
    // helper returns.
    auto read = [&set](ReadReport r, Lines (*f)(const DvtContext&, int)) {
        set.Reads[std::size_t(r)] = [f](DvtContext& ctx, IFormControls&, int channel) { return f(ctx, channel); };
    };
    // Bound by hand: ShowSamCDLEInfo takes a non-const context, so it does not match the pointer
    // type that the read helper accepts.
    set.Reads[std::size_t(ReadReport::SamCDLEInfo)] = [](DvtContext& ctx, IFormControls&, int channel) {
        return ShowSamCDLEInfo(ctx, channel);
    };
    read(ReadReport::Sam4LInfo, &ShowSam4LInfo);
    read(ReadReport::Sam4SInfo, &ShowSam4SInfo);
    read(ReadReport::SamG5Info, &ShowSamG5Info);
    read(ReadReport::SamCDLEUserPage, &ShowSamCDLEUserPage);
    read(ReadReport::Sam4LUserPage, &ShowSam4LUserPage);
    read(ReadReport::Sam4SUserPage, &ShowSam4SUserPage);
    read(ReadReport::SamG5UserPage, &ShowSamG5UserPage);
}

}  // namespace dvt
