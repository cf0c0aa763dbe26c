/*
 * Keeps a touch controller's memory map in FlashImage and its decoded values in ChipSettings, and
 * moves data between the two. A raw image or a read-back is parsed from the image into the record,
 * while a configuration file's reader fills the record and TouchObjects first and then has the
 * information block built from them. Either way TakeTouchImage comes last, because the header
 * fields, the sizes and the image sums depend on the range and the CRC already being in the
 * record. The remaining functions turn that state into log lines or the raw export, and set up the
 * main window when a chip is chosen.
 */
#include "XmtTouchSett.h"

#include <algorithm>
#include <tuple>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "DVxParsFileAT.h"
#include "FormatText.h"
#include "TextCut.h"

namespace dvt {

namespace {

constexpr std::string_view kDotRule = "....................................................";
constexpr std::uint32_t kCrc24Poly = 0x80001B;

// Counted from the stored "minus one" bytes: 1..256.
constexpr std::uint32_t Count(std::uint8_t minusOne) { return std::uint32_t(minusOne) + 1; }

// A read-only view of the live image, not a copy: it shows later writes to FlashImage and must not
// be kept across a resize.
std::span<const std::uint8_t> Image(const DvtContext& ctx) { return ctx.FlashImage; }

}  // namespace

// The register is shifted once per 16-bit word, not once per bit. With crc 0x800000 and a zero
// word the shift gives 0x1000000; bit 24 is set, so the polynomial is folded in and the mask
// leaves 0x80001B.
std::uint32_t Crc24Step(std::uint32_t crc, std::uint8_t first, std::uint8_t second) {
    const std::uint32_t word = std::uint32_t(first) | std::uint32_t(second) << 8;
    std::uint32_t r = (crc << 1) ^ word;
    if (r & 0x1000000u) r ^= kCrc24Poly;
    return r & 0xFFFFFFu;
}

std::uint32_t Crc24Range(std::span<const std::uint8_t> image, std::uint32_t first, std::uint32_t last) {
    // Runs before image.size() - 1 is formed, so an empty image returns here instead of wrapping
    // to a huge end.
    if (last < first || first >= image.size()) return 0;
    // 64-bit positions: a range ending at the last 16-bit address still ends.
    const std::uint64_t end = std::min<std::uint64_t>(last, image.size() - 1);
    std::uint32_t crc = 0;
    std::uint64_t i = first;
    for (; i + 1 <= end; i += 2) crc = Crc24Step(crc, image[i], image[i + 1]);
    // Only an odd number of bytes leaves i on end. For 0..6 the loop takes the pairs 0-1, 2-3 and
    // 4-5, and byte 6 is paired with 0 here; for an even count i is already end + 1.
    if (i == end) crc = Crc24Step(crc, image[i], 0);
    return crc;
}

bool PutImageByte(std::span<std::uint8_t> image, std::uint32_t& cursor, std::uint8_t b) {
    if (cursor > kTouchLastAddress || cursor >= image.size()) return false;
    image[cursor++] = b;
    return true;
}

// Past the image it yields 0 and still advances, so a caller that reads a fixed number of bytes
// always gets that many and its cursor stays in step.
std::uint8_t GetImageByte(std::span<const std::uint8_t> image, std::uint32_t& cursor) {
    const std::uint8_t b = cursor < image.size() ? image[cursor] : 0;
    ++cursor;
    return b;
}

// The value goes into the sixth byte of a table entry when BuildTouchInfoBlock writes it. A type
// not listed gets 0, so a new object type that reports must be added here.
std::uint8_t TouchReportIdCount(std::uint8_t type) {
    switch (type) {
    case 9: return 16;
    case 24: return 4;
    case 6: case 15: case 19: case 25: case 27: case 42: case 43: case 46: case 56: case 57: case 61: case 62:
    case 63: case 65: case 66: case 68: case 70: case 73: case 82:
        return 1;
    default: return 0;
    }
}

TouchTableEntry TouchEntryAt(std::span<const std::uint8_t> image, std::uint32_t i) {
    // The table starts behind the 7 header bytes and has 6 bytes per entry, so entry 2 starts at
    // index 19. Nothing checks the index: the caller must pass an i whose entry lies inside the
    // image. The sixth byte, the report ID count, is not taken over.
    const std::uint8_t* e = &image[7 + 6 * i];
    TouchTableEntry t;
    t.Type = e[0];
    t.Address = e[1] | std::uint32_t(e[2]) << 8;
    t.Size = Count(e[3]);
    t.Instances = Count(e[4]);
    return t;
}

TouchConfigRange TouchConfigRangeOf(std::span<const std::uint8_t> image, std::uint32_t objectCount) {
    TouchConfigRange r;
    for (std::uint32_t i = 0; i < objectCount; ++i) {
        const TouchTableEntry e = TouchEntryAt(image, i);
        // The first object replaces the default range 10..9 instead of being compared with it;
        // otherwise the default start of 10 would win over every higher address. An object at
        // 0x0100 with 10 bytes and one at 0x0200 with 4 give 0x0100..0x0203 and Size 14, so Size
        // leaves out the gap.
        r.Start = i ? std::min(r.Start, e.Address) : e.Address;
        r.End = i ? std::max(r.End, e.Last()) : e.Last();
        r.Size += e.Bytes();
    }
    return r;
}

namespace {

// The range into the record's 16-bit fields: an end past the controller's
// last address stops there.
void SetTouchConfigRange(TChipSettings& s, const TouchConfigRange& r) {
    s.TouchConfigStart = std::uint16_t(r.Start);
    s.TouchConfigEnd = std::uint16_t(std::min(r.End, kTouchLastAddress));
    s.TouchConfigSize = std::uint16_t(r.Size);
}

}  // namespace

// Works without bounds checks on the table: the object count is a byte, so with 255 objects the
// block ends at index 1539 and FlashImage must hold at least 1540 bytes. The stored CRC is only
// logged beside the calculated one; a difference does not stop the parse, and the record keeps the
// calculated value.
Lines ParseTouchInfoBlock(DvtContext& ctx) {
    TChipSettings& s = ctx.ChipSettings;
    const auto image = Image(ctx);
    s.TouchFamilyId = image[0];
    s.TouchVariantId = image[1];
    s.TouchVersion = image[2];
    s.TouchBuild = image[3];
    s.TouchMatrixX = image[4];
    s.TouchMatrixY = image[5];
    s.TouchObjectCount = image[6];
    const std::uint32_t n = s.TouchObjectCount;
    const TouchConfigRange range = TouchConfigRangeOf(image, n);
    SetTouchConfigRange(s, range);

    // The CRC covers the header and the table but not its own three bytes. With 2 objects that is
    // 0..18, and the stored CRC sits low byte first at 19..21.
    s.TouchInfoCrc = Crc24Range(image, 0, 6 * n + 6);
    Lines out;
    out.push_back(FormatText("> Calculated CRC_24 Sum = 0x%0.8x.", {s.TouchInfoCrc}));
    const std::uint32_t at = 7 + 6 * n;
    const std::uint32_t stored = image[at] | image[at + 1] << 8 | image[at + 2] << 16;
    out.push_back(FormatText("> Read Data CRC_24 Sum  = 0x%0.8x.", {stored}));
    // Without objects the data CRC is 0. The range is taken as one run from start to end, so bytes
    // in gaps between objects count too.
    s.TouchDataCrc = range.Size ? Crc24Range(image, s.TouchConfigStart, s.TouchConfigEnd) : 0;
    out.push_back(FormatText("> Calculate Object Data CRC_24 Sum = 0x%0.8x.", {s.TouchDataCrc}));
    return out;
}

// The header and CRC bytes come from the record as the reader left them; the CRC is the file's
// value and is not recalculated from the table. The one cursor runs through header, entries and
// CRC, so the order of the writes is the layout.
Lines BuildTouchInfoBlock(DvtContext& ctx) {
    TChipSettings& s = ctx.ChipSettings;
    const std::span<std::uint8_t> image(ctx.FlashImage);
    std::uint32_t cursor = 0;
    for (std::uint8_t b : {s.TouchFamilyId, s.TouchVariantId, s.TouchVersion, s.TouchBuild, s.TouchMatrixX,
                           s.TouchMatrixY, s.TouchObjectCount})
        PutImageByte(image, cursor, b);
    // TouchObjects is used from index 1 here, while the table in the image counts from 0:
    // TouchObjects[1] becomes entry 0 at index 7.
    for (std::size_t i = 1; i <= s.TouchEntryCount; ++i) {
        const TTouchObjectEntry& e = ctx.TouchObjects[i];
        for (std::uint8_t b : {e.ObjType, std::uint8_t(e.Address), std::uint8_t(e.Address >> 8), e.SizeMinus1,
                               e.InstMinus1, TouchReportIdCount(e.ObjType)})
            PutImageByte(image, cursor, b);
    }
    // The table just written gives the range, as it does for a .bin.
    SetTouchConfigRange(s, TouchConfigRangeOf(image, s.TouchEntryCount));
    // Low byte first, as ParseTouchInfoBlock reads it: 0x123456 is stored as 56 34 12.
    for (int k = 0; k < 3; ++k) PutImageByte(image, cursor, std::uint8_t(s.TouchInfoCrc >> (8 * k)));
    return ShowTouchVersionInfo(s);
}

void SetTouchSizesFromConfig(TChipSettings& s) {
    s.FlashPageSize = s.TouchConfigEnd;
    // Kilobytes rounded up, with a floor of 4: an end address of 5000 gives 4 + 1 = 5, and one of
    // 900 gives 1, which is raised to 4.
    std::uint16_t kb = std::uint16_t(s.TouchConfigEnd / 1024 + (s.TouchConfigEnd % 1024 ? 1 : 0));
    s.FlashSize = std::max<std::uint16_t>(kb, 4);
    s.AppFlashSize = s.FlashSize;
    // From here ChipIndex holds the family ID of the loaded image and no longer the interface code
    // SetupTouch put there.
    s.ChipIndex = s.TouchFamilyId;
}

void SetTouchDefaultSizes(TChipSettings& s) {
    s.FlashPageSize = 256;
    s.FlashPageCount = 16;
}

void SetTouchInfoCrcSums(TChipSettings& s) {
    // The 24-bit CRC is split over two 16-bit fields: 0xABCDEF gives EepromSum 0xCDEF and
    // EepromCheckValue 0x00AB.
    s.EepromSum = std::uint16_t(s.TouchInfoCrc);
    s.EepromCheckValue = std::uint16_t(s.TouchInfoCrc >> 16);
}

void CopyTouchValues(const TChipSettings& from, TChipSettings& to) {
    // The single list of fields that make up the touch state. A new touch field in TChipSettings
    // must be added here too, or ClearTouchConfiguration would leave its old value standing.
    static constexpr auto kFields = std::make_tuple(
        &TChipSettings::TouchFamilyId, &TChipSettings::TouchVariantId, &TChipSettings::TouchVersion,
        &TChipSettings::TouchBuild, &TChipSettings::TouchVendorId, &TChipSettings::TouchMatrixX,
        &TChipSettings::TouchMatrixY, &TChipSettings::TouchObjectCount, &TChipSettings::TouchEntryCount,
        &TChipSettings::TouchConfigStart, &TChipSettings::TouchConfigEnd, &TChipSettings::TouchConfigSize,
        &TChipSettings::TouchConfigCrc, &TChipSettings::TouchInfoCrc, &TChipSettings::TouchDataCrc);
    std::apply([&](auto... field) { ((to.*field = from.*field), ...); }, kFields);
}

void ClearTouchConfiguration(DvtContext& ctx) {
    // A default-constructed record supplies the start values, so they follow the initialisers of
    // TChipSettings and are not repeated here.
    static const TChipSettings startUp;
    TChipSettings& s = ctx.ChipSettings;
    CopyTouchValues(startUp, s);
    s.FlashSum = startUp.FlashSum;
    s.FlashCheckValue = startUp.FlashCheckValue;
    // Has to follow CopyTouchValues, since the pair is derived from the TouchInfoCrc that call has
    // just reset.
    SetTouchInfoCrcSums(s);
    ctx.TargetFileLoaded = 0;
    ctx.TouchImageLoaded = 0;
}

void CopyTouchIdentityToHeader(TChipSettings& s) {
    s.FuseLow = s.TouchFamilyId;
    s.FuseHigh = s.TouchVariantId;
    s.LockByte = s.TouchObjectCount;
    SetTouchInfoCrcSums(s);
}

// The steps depend on each other: the tail is cleared before any CRC or sum reads it, the parse
// supplies identity and range, the sizes come from the range, and the sums cover the sized range.
// FlashImage must hold at least kTouchImageBytes bytes, or the fill would start past its end.
Lines TakeTouchImage(DvtContext& ctx, TouchImageSource source) {
    TChipSettings& s = ctx.ChipSettings;
    // A unit never receives what lies past the block: the sums and the data
    // CRC count 0 there, as they do for the same image read back.
    std::fill(ctx.FlashImage.begin() + std::ptrdiff_t(kTouchImageBytes), ctx.FlashImage.end(), std::uint8_t(0));
    Lines out;
    if (source != TouchImageSource::ConfigFile) out = ParseTouchInfoBlock(ctx);
    if (source == TouchImageSource::RawImage) s.TouchConfigCrc = 0;
    CopyTouchIdentityToHeader(s);
    SetTouchSizesFromConfig(s);
    const std::uint32_t bytes = std::min<std::uint32_t>(s.FlashBytes(), std::uint32_t(ctx.FlashImage.size()));
    // With no bytes, bytes - 1 would wrap to the highest 32-bit value, so both sums are set to 0
    // without a call.
    s.FlashCheckValue = bytes ? CalcImageCheckValue(ctx.FlashImage, 0, bytes - 1) : 0;
    s.FlashSum = bytes ? std::uint16_t(CalcImageByteSum(ctx.FlashImage, 0, bytes - 1)) : 0;
    if (std::string overrun = TouchBlockOverrunLine(ctx); !overrun.empty()) out.push_back(std::move(overrun));
    return out;
}

std::string TouchBlockOverrunLine(const DvtContext& ctx) {
    const std::uint32_t end = ctx.ChipSettings.TouchConfigEnd;
    // The end is the address of the last byte: 6143 is the last one that fits, and 6144 already
    // gives the line.
    if (end < kTouchImageBytes) return {};
    return FormatText(ctx.Msg("cstTouchConfigPastBlock"), {end, unsigned(kTouchImageBytes)});
}

// Reads the image without changing the record, so a refused file leaves the settings as they were.
// It must run before TakeTouchImage puts the image's values into the record.
TouchFileResult CheckTouchImageFile(const DvtContext& ctx, std::uint64_t fileBytes) {
    const auto image = Image(ctx);
    const std::uint32_t n = image[6];
    const std::uint32_t blockEnd = 6 * n + 9;  // the information block: 0 .. 6n + 9
    const TouchConfigRange range = TouchConfigRangeOf(image, n);
    TouchFileResult r;
    auto refuse = [&](const std::string& why) {
        r.Result = TouchFileResult::Outcome::FormatError;
        r.Log.emplace_back(kTouchFormatErrorLine);
        r.Log.push_back("    " + why);
        return r;
    };
    // Addresses count from 0, hence the + 1. Two objects give blockEnd 21; if the last object ends
    // at 4999, 5000 bytes are needed. The cap means a file may stop at 6144 bytes even when its
    // objects reach further.
    const std::uint64_t needed =
        std::min<std::uint64_t>(std::max<std::uint64_t>(blockEnd, range.End) + 1, kTouchImageBytes);
    auto shortFile = [&] {
        return refuse(FormatText(ctx.Msg("cstTouchFileShort"), {(unsigned long long)fileBytes, needed}));
    };
    // A table the file cuts off holds the zeros of the cleared image.
    if (fileBytes <= blockEnd) return shortFile();
    for (std::uint32_t i = 0; i < n; ++i) {
        const TouchTableEntry e = TouchEntryAt(image, i);
        // An object starting at or below blockEnd would share bytes with the header, table or CRC.
        // With 2 objects the first address allowed is 22.
        if (e.Address <= blockEnd)
            return refuse(FormatText(ctx.Msg("cstTouchObjectInInfoBlock"), {e.Type, e.Address, blockEnd}));
        if (e.Last() > kTouchLastAddress)
            return refuse(FormatText(ctx.Msg("cstTouchObjectPastLastAddress"), {e.Type, e.Last()}));
    }
    if (fileBytes < needed) return shortFile();
    return r;
}

// More than a report: it also fills the header fields, which is why it takes the record by
// non-const reference. The range and CRCs must be final before the call.
Lines ShowTouchVersionInfo(TChipSettings& s) {
    CopyTouchIdentityToHeader(s);
    return {
        std::string(kDotRule),
        "> Version Information Header are : ",
        FormatText("    Family ID=%0.3d, Variant =%0.3d, VERSION =%0.3d.",
                   {s.TouchFamilyId, s.TouchVariantId, s.TouchVersion}),
        FormatText("    Build ID =%0.3d, Matrix X=%0.3d, Matrix Y=%0.3d.",
                   {s.TouchBuild, s.TouchMatrixX, s.TouchMatrixY}),
        FormatText("    Total Object Number is : %0.3d.", {s.TouchObjectCount}),
        " ",
        FormatText("> Read File Info Block  CRC_24 = 0x%0.8x.", {s.TouchInfoCrc}),
        FormatText("> Read File Config Data CRC_24 = 0x%0.8x.", {s.TouchConfigCrc}),
        FormatText("> Total Object Config Data is : %d (0x%0.4x).", {s.TouchConfigSize, s.TouchConfigSize}),
        FormatText("> Config Start Address = 0x%0.4x, End Address = 0x%0.4x",
                   {s.TouchConfigStart, s.TouchConfigEnd}),
        std::string(kDotRule),
    };
}

Lines ShowTouchObjectTable(const DvtContext& ctx) {
    const auto image = Image(ctx);
    Lines out{"-------------- Show Current Object Element Tab -----------------"};
    out.push_back(FormatText(" F_ID= 0x%0.2x, V_ID= 0x%0.2x, Ver = 0x%0.2x, BID = 0x%0.2x, M_X = 0x%0.2x, "
                             "M_Y = 0x%0.2x, T_O = 0x%0.2x.",
                             {image[0], image[1], image[2], image[3], image[4], image[5], image[6]}));
    for (std::uint32_t i = 0; i < image[6]; ++i) {
        const std::uint8_t* e = &image[7 + 6 * i];
        const unsigned address = e[1] | e[2] << 8;
        out.push_back(FormatText(" T= %0.3d, Addr= 0x%0.4x(%0.3d), Size= %0.3d, INST= %0.2d, IDS= %0.2d,",
                                 {e[0], address, address, Count(e[3]), Count(e[4]), e[5]}));
    }
    out.emplace_back("-------------- End of the Object Element Tab --------------");
    return out;
}

// The header lines come from the record and the object lines from the image, so both must describe
// the same configuration.
RawConfigText BuildRawConfigText(const DvtContext& ctx) {
    const TChipSettings& s = ctx.ChipSettings;
    const auto image = Image(ctx);
    RawConfigText r;
    std::string& t = r.Text;
    t += "OBP_RAW V1\n";
    t += FormatText("%0.2x %0.2x %0.2x %0.2x %0.2x %0.2x %0.2x\n",
                    {s.TouchFamilyId, s.TouchVariantId, s.TouchVersion, s.TouchBuild, s.TouchMatrixX,
                     s.TouchMatrixY, s.TouchObjectCount});
    t += FormatText("%0.6x\n", {s.TouchInfoCrc});
    t += FormatText("%0.6x\n", {s.TouchConfigCrc});
    for (std::uint32_t i = 0; i < s.TouchObjectCount; ++i) {
        const TouchTableEntry e = TouchEntryAt(image, i);
        for (std::uint32_t k = 0; k < e.Instances; ++k) {
            // Instances lie one behind the other: for an object at 0x0200 with 16 bytes, instance
            // 2 starts at 0x0220. GetImageByte then moves this cursor through the instance.
            std::uint32_t cursor = e.Address + k * e.Size;
            if (cursor + e.Size - 1 > kTouchLastAddress) {
                r.Log.push_back(FormatText(ctx.Msg("cstRawCfgEndsBefore"), {e.Type, k}));
                return r;
            }
            t += FormatText("%0.4x %0.4x %0.4x", {e.Type, k, e.Size});
            for (std::uint32_t j = 0; j < e.Size; ++j) t += FormatText(" %0.2x", {GetImageByte(image, cursor)});
            t += '\n';
        }
    }
    return r;
}

Lines WriteRawConfigFile(const DvtContext& ctx, const std::string& folder) {
    RawConfigText r = BuildRawConfigText(ctx);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kRawConfigFileName;
    try {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(r.Text.data());
        // The last argument is the index of the last byte, not a length. The text holds at least
        // its header lines, so it is never -1.
        SaveBinaryFile(path, std::span<const std::uint8_t>(bytes, r.Text.size()), 0, std::int64_t(r.Text.size()) - 1);
    } catch (const FileIoError& e) {
        r.Log.push_back(FormatText(ctx.Msg("cstRawCfgNotWritten"), {e.Path(), MsgText(ctx, e.Reason())}));
    }
    return r.Log;
}

std::string LogText(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t')
            c = ' ';
        else if (IsControlChar(c))
            c = '.';
    return out;
}

// ---- main window ----

void SetupTouch(DvtContext& ctx, IFormControls& c) {
    TChipSettings& s = ctx.ChipSettings;
    c.SetVisible("ChkBoxPull", false);
    c.SetChecked("ChkBoxPull", false);
    c.SetVisible("SpeedButtonRD", true);
    c.SetVisible("PanelXTouch", true);
    c.SetItemIndex("RadioGpVolt", 0);
    c.SetValue("SpinEditVddTim", 50);
    c.SetVisible("TabSheetTim", false);
    c.SetVisible("TabSheetUsrSig", false);
    c.SetChecked("EnWrtEep", false);
    s.EepromSize = 0;
    c.SetItemIndex("ComBoxPDISpd", 0);
    c.SetVisible("ComBoxPDISpd", false);
    c.SetValue("SpinEditSclkTim", 300);
    c.SetVisible("SpinEditSclkTim", true);
    c.SetCaption("LabelClkSpd", "SCL Clock Select(KHZ):");
    for (const char* item : {"MenuLoadUser", "MenuSaveUser", "LoadUserSigFile1", "SaveUserSigFile1"})
        c.SetVisible(item, false);
    c.SetItemIndex("RadioGrpAdS", s.Lock16 == 0x94 ? 0 : 1);
    // Whatever was loaded before was loaded for that choice: a code image is
    // no configuration, and a configuration's header (identity, sizes, CRCs)
    // would go out with this chip's defaults, so the operator loads it again
    // for this one.
    UnloadTargetFile(ctx);
    // The interface code follows the controller's place in the touch series.
    // The chip dialog leaves that place in ChipIndex, but a project leaves
    // the code it saved there (0xA2 would become 0xA4): a name the table
    // holds gives the place itself.
    std::uint8_t place = s.ChipIndex;
    if (const auto at = FindChip(s.ChipName); at && ChipSeriesTable()[std::size_t(at->Series)].FamilyCode == famTouch)
        place = std::uint8_t(at->Index);
    static constexpr std::uint8_t kInterface[] = {0xA2, 0xA4, 0x84};
    // Places 0, 1 and 2 give 0xA2, 0xA4 and 0x84; any other value falls back to 0xA4.
    s.ChipIndex = place < 3 ? kInterface[place] : std::uint8_t(0xA4);
}

// Has to run before SetupTouch: that function then replaces the 100 set here with 50 and hides
// some controls for good measure, so the reverse order would undo the touch layout.
void ShowNonTouchControls(std::uint8_t familyCode, IFormControls& c) {
    c.SetValue("SpinEditVddTim", 100);
    c.ShowPage("TabSheetTim");  // page 0 of PageControlPrg
    // Every family code from 0xFA up hides the whole list; a lower code shows it again, which
    // brings the controls back after a touch controller was chosen.
    const bool show = familyCode < 0xFA;
    for (const char* name :
         {"BitBtnCFG", "SpdBtnBlankChk", "SpdBtnErase", "SpdBtnWrtConfig", "AutoSpdBtnX", "SpdBtnVerify",
          "SpdBtnLdPrj", "EditFuseLo", "EditFuseHi", "EditLockB", "LabelFuseHI", "LabelFuseLo", "LabelLock",
          "EnWrtEep", "TabSheetSN", "TabSheetTim", "SAMLockPanel", "BlankCheck1", "EraseChip1",
          "ReadUserSignature1", "LoadEEPDataFile1", "SaveEEPDatatoFile2", "LoadUserSigFile1", "SaveUserSigFile1",
          "ProgramConfig1", "AutoProgram1", "ReadSTM32xChipID1", "VeriufyDownload1", "ShowConfigurationSetting1"})
        c.SetVisible(name, show);
}

// The handlers are stored by enum value, so the chip choice reaches the touch code through the set
// and not by name. The fuse-edit entry only sets the default page sizes and returns no log lines.
void RegisterTouchHandlers(FamilyHandlerSet& set) {
    set.Setup[std::size_t(FamilySetup::Touch)] = SetupTouch;
    set.FuseEdits[std::size_t(FuseEditRefresh::TouchDefaults)] = [](DvtContext& ctx, IFormControls&) {
        SetTouchDefaultSizes(ctx.ChipSettings);
        return Lines{};
    };
}

}  // namespace dvt
