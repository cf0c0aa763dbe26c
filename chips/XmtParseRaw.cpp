/*
 * Reads an OBP_RAW text into the touch fields of ChipSettings, the TouchObjects table and the
 * flash image. The lines have a fixed order: signature, seven identity numbers, two checksums,
 * then one line per object instance. Object data carries no address, so a cursor that starts
 * behind the information block gives each object its place. The first error ends the reading
 * through refuse, and what was stored up to then stays in the context. After a good read the
 * object count is set and BuildTouchInfoBlock is run.
 */
#include "XmtParseRaw.h"

#include <array>
#include <optional>
#include <vector>

#include "DVxParsFileAT.h"
#include "FormatText.h"
#include "MessageTexts.h"
#include "XmtParseXCfg.h"

namespace dvt {

namespace {

using Outcome = TouchFileResult::Outcome;

// A hexadecimal digit string no larger than limit (leading zeros allowed).
std::optional<std::uint32_t> HexNumber(std::string_view token, std::uint32_t limit) {
    if (token.empty()) return std::nullopt;
    // 64 bits, because a value up to 0xFFFFFFFF is shifted by four before the limit test. With
    // limit 0xFF, "0FF" passes and "100" fails at its third digit.
    std::uint64_t v = 0;
    for (char c : token) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        v = v << 4 | std::uint64_t(d);
        if (v > limit) return std::nullopt;
    }
    return std::uint32_t(v);
}

// The tokens are views into the line, valid as long as the text behind it.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

class Lines_ {
public:
    explicit Lines_(std::string_view text) : text_(text) {}
    // The next line without its line end; false at the end of the text.
    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        // Without a final line feed this is one past the size, which is why Next tests with >=.
        pos_ = end + 1;
        // Blank lines count too, so an error names the line as an editor shows it.
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    }
    // The next line that holds more than blanks.
    bool NextFilled(std::string_view& line) {
        while (Next(line))
            if (!Tokens(line).empty()) return true;
        return false;
    }
    std::size_t Number() const { return number_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0, number_ = 0;
};

}  // namespace

TouchFileResult ReadRawConfigText(DvtContext& ctx, std::string_view text) {
    TChipSettings& s = ctx.ChipSettings;
    ResetTouchReaderState(ctx);
    TouchFileResult r;
    Lines_ lines(text);
    // Returns a copy of r with the number of the last line read.
    auto refuse = [&](std::optional<std::string> why) {
        r.Result = Outcome::FormatError;
        r.Line = lines.Number();
        r.Log.emplace_back(kTouchFormatErrorLine);
        if (why) r.Log.push_back("    " + MsgText(ctx, "cstLineReason", {(unsigned long long)r.Line, *why}));
        return r;
    };
    // Every number of the file, checked against the width of its field; the
    // key names the field.
    std::optional<std::string> bad;
    // A bad token yields 0 and leaves its reason in `bad`; only the first reason is kept. Callers
    // must test `bad` before they rely on the number.
    auto number = [&](std::string_view token, std::uint32_t limit, std::string_view key) {
        const auto v = HexNumber(token, limit);
        if (!v && !bad) bad = MsgText(ctx, key, {LogText(token), limit});
        return v.value_or(0);
    };

    std::string_view line;
    // Next, not NextFilled: the signature must stand on the very first line.
    if (!lines.Next(line) || line.substr(0, 7) != "OBP_RAW") return refuse(std::nullopt);
    r.Log.push_back("   " + LogText(line));

    if (!lines.NextFilled(line)) return refuse(MsgText(ctx, "cstRawNoIdentity"));
    const auto id = Tokens(line);
    if (id.size() != 7) return refuse(MsgText(ctx, "cstRawIdentityCount"));
    // The order of these pointers is the order of the numbers on the identity line.
    std::uint8_t* fields[] = {&s.TouchFamilyId, &s.TouchVariantId, &s.TouchVersion, &s.TouchBuild,
                              &s.TouchMatrixX,  &s.TouchMatrixY,   &s.TouchObjectCount};
    for (std::size_t i = 0; i < 7; ++i) *fields[i] = std::uint8_t(number(id[i], 0xFF, "cstRawIdentityNotHex"));
    if (bad) return refuse(bad);
    // Kept apart because TouchObjectCount is replaced at the end by the number of entries found.
    const std::uint32_t announced = s.TouchObjectCount;

    for (std::uint32_t* crc : {&s.TouchInfoCrc, &s.TouchConfigCrc}) {
        const bool info = crc == &s.TouchInfoCrc;
        if (!lines.NextFilled(line))
            return refuse(MsgText(ctx, info ? "cstRawNoInfoCrc" : "cstRawNoConfigCrc"));
        const auto t = Tokens(line);
        if (t.size() != 1) return refuse(MsgText(ctx, "cstRawCrcLine"));
        *crc = number(t[0], 0xFFFFFFFFu, "cstRawCrcNotHex");
        if (bad) return refuse(bad);
    }

    // The information block takes 6 bytes per object and 10 more: 20 objects fill 0 to 129, and
    // data starts at 130.
    std::uint32_t cursor = 6 * announced + 10;
    s.TouchConfigStart = std::uint16_t(cursor);
    const std::span<std::uint8_t> image(ctx.FlashImage);
    while (lines.NextFilled(line)) {
        const auto t = Tokens(line);
        if (t.size() < 3) return refuse(MsgText(ctx, "cstRawObjectNeedsThree"));
        const std::uint8_t type = std::uint8_t(number(t[0], 0xFF, "cstRawTypeNotHex"));
        const std::uint8_t instance = std::uint8_t(number(t[1], 0xFF, "cstRawInstanceNotHex"));
        const std::uint32_t size = number(t[2], 0xFFFF, "cstRawSizeNotHex");
        std::array<std::uint8_t, 256> data{};
        // Tokens beyond 256 data bytes are not converted; the count tests below refuse such a
        // line.
        for (std::size_t k = 3; k < t.size() && k - 3 < data.size(); ++k)
            data[k - 3] = std::uint8_t(number(t[k], 0xFF, "cstRawDataNotHex"));
        // Tested before the size, or a size that is no number would be reported as a size of 0.
        if (bad) return refuse(bad);
        if (size < 1 || size > 256) return refuse(MsgText(ctx, "cstTouchObjectSize"));
        if (t.size() < 3 + size) return refuse(MsgText(ctx, "cstRawFewerBytes"));
        if (t.size() > 3 + size) return refuse(MsgText(ctx, "cstRawMoreBytes"));
        // Compares the address of the object's last byte, so an object may end exactly on
        // kTouchLastAddress.
        if (cursor + size - 1 > kTouchLastAddress) return refuse(MsgText(ctx, "cstRawDataAbove"));
        // Entries count from 1, so TouchEntryCount is also the index of the last one.
        TTouchObjectEntry* last = s.TouchEntryCount ? &ctx.TouchObjects[s.TouchEntryCount] : nullptr;
        if (last && last->ObjType == type) {
            // The instances of an object follow one another, all of one size:
            // the information block gives only the count and one size.
            if (instance != last->InstMinus1 + 1)
                return refuse(MsgText(ctx, "cstRawInstanceOrder", {instance, type, last->InstMinus1}));
            if (size != last->SizeMinus1 + 1u)
                return refuse(MsgText(ctx, "cstRawInstanceSize", {instance, type, size, last->SizeMinus1 + 1u}));
            last->InstMinus1 = instance;
        } else {
            // The room for the information block was reckoned from the announced count; more
            // entries would push it into the data.
            if (s.TouchEntryCount >= announced) return refuse(MsgText(ctx, "cstRawMoreObjects"));
            if (instance != 0) return refuse(MsgText(ctx, "cstRawFirstInstance", {type, instance}));
            TTouchObjectEntry& e = ctx.TouchObjects[++s.TouchEntryCount];
            e.ObjType = type;
            e.InstMinus1 = instance;
            // Stored less one so that the largest size, 256, fits a byte as 255.
            e.SizeMinus1 = std::uint8_t(size - 1);
            e.Address = std::uint16_t(cursor);
        }
        for (std::uint32_t k = 0; k < size; ++k) PutImageByte(image, cursor, data[k]);
    }

    // A file may hold fewer objects than announced. The count must be right before
    // BuildTouchInfoBlock runs.
    s.TouchObjectCount = s.TouchEntryCount;
    r.Log.push_back(FormatText("> Total %d Object has been parsed.", {s.TouchObjectCount}));
    for (std::string& l : BuildTouchInfoBlock(ctx)) r.Log.push_back(std::move(l));
    return r;
}

TouchFileResult ReadRawConfigFile(DvtContext& ctx, const std::string& path) {
    // Must live until the reader returns, since the lines and tokens are views into it.
    const FileBytes bytes = ReadWholeFile(path);
    return ReadRawConfigText(ctx, bytes.Text());
}

}  // namespace dvt
