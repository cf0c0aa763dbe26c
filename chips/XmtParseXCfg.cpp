/*
 * Reads an Xcfg text of bracketed sections into the touch fields of ChipSettings, the TouchObjects
 * table and the flash image. XcfgReader::Run takes it line by line; a section heading sets state_
 * and kind_, and these decide how Handle treats the lines that follow. Object lines work on the
 * newest table entry and on address_, so the heading and OBJECT_ADDRESS must come before the
 * fields. An error changes r_.Result, which ends the loop. The layout check waits for the whole
 * file, because the information block grows with the number of objects.
 */
#include "XmtParseXCfg.h"

#include <algorithm>
#include <optional>

#include "DVxParsFileAT.h"
#include "FormatText.h"
#include "MessageTexts.h"
#include "NumberText.h"

namespace dvt {

namespace {

using Outcome = TouchFileResult::Outcome;

constexpr std::uint8_t kEchoSection = 254;
constexpr std::size_t kMaxEntries = kTouchObjectCount - 1;  // entry 0 stays empty

// Strips spaces only; tabs stay part of the line.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// substr stops at the end of s, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The text after the first '=' ("" without one).
std::string_view AfterEquals(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A run of decimal digits only, at most `limit`.
std::optional<std::uint32_t> Decimal(std::string_view s, std::uint32_t limit) {
    // An empty text is no number, not 0. The limit test after each digit also keeps v from
    // overflowing: with limit 255, "256" fails at its last digit.
    if (s.empty()) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + std::uint32_t(c - '0');
        if (v > limit) return std::nullopt;
    }
    return v;
}

class XcfgReader {
public:
    XcfgReader(DvtContext& ctx, bool details) : ctx_(ctx), s_(ctx.ChipSettings), details_(details) {}

    // Good for one call per reader, since the result is moved out at the end.
    TouchFileResult Run(std::string_view text) {
        ResetTouchReaderState(ctx_);
        Log(std::string(52, '.'));
        std::size_t pos = 0;
        // Ends at the first line that fails, so r_.Line still names that line afterwards.
        while (pos < text.size() && r_.Loaded()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            ++r_.Line;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            line = Trim(line);
            if (line.empty()) continue;
            Handle(line);
        }
        if (r_.Loaded()) CheckLayout();
        if (!r_.Loaded()) {
            // Follows the reason already logged, for a conversion error as well as a format error.
            Log(std::string(kTouchFormatErrorLine));
            return std::move(r_);
        }
        // Must precede BuildTouchInfoBlock, which needs the final count.
        s_.TouchObjectCount = s_.TouchEntryCount;
        Log(FormatText("> Total %d Object has been parsed.", {s_.TouchObjectCount}));
        for (std::string& l : BuildTouchInfoBlock(ctx_)) Log(std::move(l));
        return std::move(r_);
    }

private:
    // Text from the file may hold anything; the log gets no control character.
    void Log(std::string line) { r_.Log.push_back(LogText(line)); }
    void LineReason(const std::string& why) {
        Log("    " + MsgText(ctx_, "cstLineReason", {(unsigned long long)r_.Line, why}));
    }
    void Refuse(const std::string& why) {
        r_.Result = Outcome::FormatError;
        LineReason(why);
    }
    // The value after '='; 0 without one. Not a number: the conversion error.
    std::optional<std::int32_t> Value(std::string_view line) {
        // A line without '=' counts as 0, whereas a '=' with nothing behind it still goes through
        // the conversion.
        if (line.find('=') == std::string_view::npos) return 0;
        const std::string_view text = AfterEquals(line);
        if (auto v = TryStrToInt(text)) return v;
        r_.Result = Outcome::ConversionError;
        r_.BadNumber = std::string(text);
        LineReason(ConvertErrorMessage(ctx_, text));
        return std::nullopt;
    }
    // Objects must lie behind the information block that the end of the file
    // builds over addresses 0 .. 6n + 9; an object there would be overwritten.
    void NoteAddress(std::uint32_t address) {
        // The strict comparison keeps the first line that reached the lowest address, for the
        // message in CheckLayout.
        if (address < lowest_) lowest_ = address, lowestLine_ = r_.Line;
    }
    void CheckLayout() {
        // No single line is at fault here, so the reason is logged without a line number.
        if (s_.TouchEntryCount == 0) {
            r_.Result = Outcome::FormatError;
            return Log("    " + MsgText(ctx_, "cstXcfgNoObjectSection"));
        }
        // Last address of the block: two objects give 21, so a lowest address of 22 passes and 21
        // is refused.
        const std::uint32_t blockEnd = 6u * s_.TouchEntryCount + 9;
        if (lowest_ > blockEnd) return;
        // Set back from the last line of the file to the one that gave the address.
        r_.Line = lowestLine_;
        Refuse(MsgText(ctx_, "cstXcfgObjectInInfoBlock", {lowest_, blockEnd}));
    }

    void Handle(std::string_view line) {
        // Run passes no empty line, so front and back exist. A match has at least two characters,
        // which Section relies on when it cuts off the brackets.
        if (line.front() == '[' && line.back() == ']') return Section(line);
        // Both members start at 0, so lines before the first heading are logged like comments.
        if (state_ == 0) return HeaderLine(line);
        if (state_ == kEchoSection) return Log("   " + std::string(line));
        ObjectLine(line);
    }

    void Section(std::string_view line) {
        if (line == "[COMMENTS]") {
            state_ = 0, kind_ = 0;
            return Log("> Xcfg File Comments Information : ");
        }
        if (line == "[VERSION_INFO_HEADER]") {
            state_ = 0, kind_ = 1;
            if (details_) Log("> Parse \"Version_Info_Header\" Information : ");
            return;
        }
        if (line == "[APPLICATION_INFO_HEADER]") {
            state_ = 0, kind_ = 2;
            return Log("> Xcfg File Application Information : ");
        }
        // [NAME_T<type> INSTANCE <n>]
        const std::string_view inner = line.substr(1, line.size() - 2);
        // Finds the first 'T' with a digit after it. In "[GEN_POWER_T7 INSTANCE 0]" that is the T
        // of "T7", which gives type 7 and then instance 0.
        std::size_t t = 0;
        while (t + 1 < inner.size() && !(inner[t] == 'T' && IsDigit(inner[t + 1]))) ++t;
        const std::size_t typeEnd = inner.find(' ', t);
        const std::size_t blank = inner.find(' ');
        if (t + 1 >= inner.size() || typeEnd == std::string_view::npos)
            return Refuse(MsgText(ctx_, "cstXcfgSectionNeedsType"));
        const auto type = Decimal(inner.substr(t + 1, typeEnd - t - 1), 255);
        if (!type) return Refuse(MsgText(ctx_, "cstXcfgTypeNotNumber"));
        // Starts behind the first blank of the heading, so a blank inside the name leaves
        // something other than "INST" here and the heading is refused.
        std::string_view rest = inner.substr(blank + 1);
        if (!StartsWith(rest, "INST")) return Refuse(MsgText(ctx_, "cstXcfgSectionNeedsInstance"));
        const std::size_t gap = rest.find(' ');
        if (gap == std::string_view::npos) return Refuse(MsgText(ctx_, "cstXcfgSectionNeedsInstance"));
        rest = rest.substr(gap);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const auto instance = Decimal(rest, 255);
        if (!instance) return Refuse(MsgText(ctx_, "cstXcfgInstanceNotNumber"));

        // The type number itself becomes the state, so lines under a type 254 heading are only
        // logged, though the object still gets its table entry.
        state_ = std::uint8_t(*type);
        TTouchObjectEntry* last = s_.TouchEntryCount ? &ctx_.TouchObjects[s_.TouchEntryCount] : nullptr;
        if (last && last->ObjType == *type) {
            // Further instances share one entry, which holds the latest number: instances 0 and 1
            // of a type leave InstMinus1 at 1. A type that returns after another one gets a new
            // entry.
            last->InstMinus1 = std::uint8_t(*instance);
        } else {
            if (s_.TouchEntryCount >= kMaxEntries) return Refuse(MsgText(ctx_, "cstXcfgTooManyObjects"));
            TTouchObjectEntry& e = ctx_.TouchObjects[++s_.TouchEntryCount];
            e.ObjType = std::uint8_t(*type);
            e.InstMinus1 = std::uint8_t(*instance);
        }
        if (details_ && *type != 0) {
            Log("> Xcfg File : Parse \"" + std::string(line) + "\" :");
            Log(FormatText("    T = %d, INS = %d.", {*type, *instance}));
        }
    }

    void HeaderLine(std::string_view line) {
        if (kind_ == 0) return Log("    " + std::string(line));
        // Four letters tell the keys apart. "VERS" is a byte field in the version section but
        // plain text in the application section.
        const std::string_view key = line.substr(0, 4);
        if (kind_ == 1) {
            if (key == "PROD") return Log("    " + std::string(line));
            std::uint8_t* byteField = key == "FAMI"   ? &s_.TouchFamilyId
                                      : key == "VARI" ? &s_.TouchVariantId
                                      : key == "VERS" ? &s_.TouchVersion
                                      : key == "BUIL" ? &s_.TouchBuild
                                      : key == "VEND" ? &s_.TouchVendorId
                                                      : nullptr;
            std::uint32_t* crcField = key == "CHEC" ? &s_.TouchConfigCrc : key == "INFO" ? &s_.TouchInfoCrc : nullptr;
            if (!byteField && !crcField) return Invalid(line);
            const auto v = Value(line);
            if (!v) return;
            // Keeps the low 8 bits of the value.
            if (byteField) *byteField = std::uint8_t(*v);
            // A negative result keeps its bit pattern: -1 is stored as 0xFFFFFFFF.
            if (crcField) *crcField = std::uint32_t(*v);
            return;
        }
        // Cuts a long name or version to 101 characters for the log.
        const std::string text(AfterEquals(line).substr(0, 101));
        if (key == "NAME") return Log("    Name     = " + text);
        if (key == "VERS") return Log("    Version  = " + text);
        Invalid(line);
    }

    void Invalid(std::string_view line) { Log("> Invalid Information of \"" + std::string(line) + "\"."); }

    void ObjectLine(std::string_view line) {
        // Lines come here only after an object heading was accepted, so there is at least one
        // entry and this is never the empty entry 0.
        TTouchObjectEntry& e = ctx_.TouchObjects[s_.TouchEntryCount];
        if (StartsWith(line, "OBJECT_ADDRESS")) {
            const auto v = Value(line);
            if (!v) return;
            // The sign is tested first, as the cast would turn a negative value into a huge one.
            if (*v < 0 || std::uint32_t(*v) > kTouchLastAddress) return Refuse(MsgText(ctx_, "cstXcfgAddressAbove"));
            address_ = std::uint32_t(*v);
            NoteAddress(address_);
            // The table keeps the address of instance 0 alone; later instances only move address_
            // for the fields that follow.
            if (e.InstMinus1 == 0) e.Address = std::uint16_t(address_);
            if (details_) Log(FormatText("    Object Address = 0x%0.3x.", {e.Address}));
            return;
        }
        if (StartsWith(line, "OBJECT_SIZE")) {
            const auto v = Value(line);
            if (!v) return;
            if (*v < 1 || *v > 256) return Refuse(MsgText(ctx_, "cstTouchObjectSize"));
            // One size serves all instances of the entry, and the last OBJECT_SIZE line wins.
            e.SizeMinus1 = std::uint8_t(*v - 1);
            if (details_) Log(FormatText("    Object Size    = 0x%0.3x.", {unsigned(e.SizeMinus1) + 1}));
            return;
        }
        // <offset> <size> <name>=<value>
        const std::size_t b1 = line.find(' ');
        // Without this test npos + 1 would be 0 and the search would start again at the front of
        // the line.
        const std::size_t b2 = b1 == std::string_view::npos ? b1 : line.find(' ', b1 + 1);
        if (b2 == std::string_view::npos) return Refuse(MsgText(ctx_, "cstXcfgFieldNeedsSize"));
        // The limit keeps address_ + offset below from wrapping in 32 bits.
        const auto offset = Decimal(line.substr(0, b1), 0xFFFFF);
        const auto size = Decimal(line.substr(b1 + 1, b2 - b1 - 1), 0xFFFFF);
        if (!offset || !size) return Refuse(MsgText(ctx_, "cstXcfgFieldNotDecimal"));
        const auto v = Value(line);
        if (!v) return;
        // Sizes 1 and 4 are taken as given; any other size is written as two bytes.
        const std::uint32_t bytes = *size == 1 ? 1 : *size == 4 ? 4 : 2;
        std::uint32_t cursor = address_ + *offset;
        if (cursor + bytes - 1 > kTouchLastAddress) return Refuse(MsgText(ctx_, "cstXcfgFieldAbove"));
        NoteAddress(cursor);
        const std::span<std::uint8_t> image(ctx_.FlashImage);
        // Low byte first: 0x1234 with size 2 sends 0x34, then 0x12. With address_ 0x100 and offset
        // 2 the field starts at 0x102.
        for (std::uint32_t k = 0; k < bytes; ++k) PutImageByte(image, cursor, std::uint8_t(std::uint32_t(*v) >> (8 * k)));
    }

    DvtContext& ctx_;
    TChipSettings& s_;
    bool details_;
    TouchFileResult r_;
    // state_ is 0 in a header section, otherwise the object type. kind_ matters only while state_
    // is 0: 0 comments, 1 version, 2 application.
    std::uint8_t state_ = 0, kind_ = 0;
    std::uint32_t address_ = 0;
    // Starts above every address accepted, so the first one noted replaces it.
    std::uint32_t lowest_ = kTouchLastAddress + 1;  // lowest object or field address met
    std::size_t lowestLine_ = 0;
};

}  // namespace

// Shared with the OBP_RAW reader. That one overwrites the matrix size from its identity line; the
// Xcfg reader has no key for it, so 32 by 52 stands.
void ResetTouchReaderState(DvtContext& ctx) {
    TChipSettings& s = ctx.ChipSettings;
    s.TouchMatrixX = 32;
    s.TouchMatrixY = 52;
    s.TouchEntryCount = 0;
    s.TouchObjectCount = 0;
    ctx.TouchObjects.fill(TTouchObjectEntry{});
}

TouchFileResult ReadXcfgText(DvtContext& ctx, std::string_view text, bool parseDetails) {
    return XcfgReader(ctx, parseDetails).Run(text);
}

TouchFileResult ReadXcfgFile(DvtContext& ctx, const std::string& path, bool parseDetails) {
    // Kept in a local because the reader works on views into these bytes; the result holds its own
    // strings.
    const FileBytes bytes = ReadWholeFile(path);
    return ReadXcfgText(ctx, bytes.Text(), parseDetails);
}

}  // namespace dvt
