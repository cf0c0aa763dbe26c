/*
 * Converts typed numbers to 32-bit values. Scan splits a text into sign, base and magnitude, and
 * the two Try functions apply their own range rules to that. StrToInt and StrToUInt throw
 * EConvertError instead of returning empty, and RunNumberCommand turns that exception into a
 * message box.
 */
#include "NumberText.h"

#include "Dialogs.h"
#include "FormatText.h"
#include "TextCut.h"

namespace dvt {
namespace {

// The magnitude and sign of a number text; the magnitude is at most 2^32 - 1.
struct RawNumber {
    bool negative = false;
    bool hex = false;
    std::uint64_t magnitude = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<RawNumber> Scan(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;  // leading blanks only
    RawNumber n;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        n.negative = t[i] == '-';
        ++i;
    }
    // The sign comes before the prefix: "-$10" is -16, while "$-10" is refused. "$10", "x10" and
    // "0x10" all give 16.
    if (i < t.size() && t[i] == '$') {
        n.hex = true;
        ++i;
    } else if (i < t.size() && (t[i] == 'x' || t[i] == 'X')) {
        n.hex = true;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        n.hex = true;
        i += 2;
    }
    if (i == t.size()) return std::nullopt;  // empty, "-", "0x", "$"
    const std::uint64_t base = n.hex ? 16 : 10;
    for (; i < t.size(); ++i) {
        const int d = n.hex ? HexDigit(t[i]) : (t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1);
        // One bad character refuses the whole text, a trailing blank included.
        if (d < 0) return std::nullopt;
        n.magnitude = n.magnitude * base + std::uint64_t(d);
        // Checked after each digit, so the 64-bit product cannot wrap however long the text is.
        if (n.magnitude > 0xFFFFFFFFull) return std::nullopt;
    }
    return n;
}

}  // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    const auto n = Scan(text);
    if (!n) return std::nullopt;
    std::int64_t v;
    // Unsigned hex is taken as a bit pattern: "$FFFFFFFF" gives -1, but decimal "4294967295" is
    // out of range.
    if (n->hex && !n->negative) {
        v = std::int64_t(std::int32_t(std::uint32_t(n->magnitude)));  // 32 bits, two's complement
    } else {
        v = n->negative ? -std::int64_t(n->magnitude) : std::int64_t(n->magnitude);
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    }
    return std::int32_t(v);
}

std::optional<std::uint32_t> TryStrToUInt(std::string_view text) {
    const auto n = Scan(text);
    if (!n) return std::nullopt;
    if (!n->negative) return std::uint32_t(n->magnitude);
    // Negative input wraps to its two's complement, down to -2^31: "-1" gives 4294967295.
    if (n->magnitude > 0x80000000ull) return std::nullopt;
    return std::uint32_t(-std::int64_t(n->magnitude));
}

// The base class is built first, so it reads text before the move empties it.
EConvertError::EConvertError(std::string text) : std::runtime_error(QuotedValue(text)), text_(std::move(text)) {}

std::int32_t StrToInt(std::string_view text) {
    if (auto v = TryStrToInt(text)) return *v;
    throw EConvertError(std::string(text));
}

std::uint32_t StrToUInt(std::string_view text) {
    if (auto v = TryStrToUInt(text)) return *v;
    throw EConvertError(std::string(text));
}

std::string ConvertErrorMessage(const DvtContext& ctx, std::string_view text) {
    return FormatText(ctx.Msg("cstNotValidInteger"), {QuotedValue(text)});
}

bool RunNumberCommand(const DvtContext& ctx, IDialogs& dialogs, const std::function<void()>& command) {
    try {
        command();
        // Only conversion errors are caught; other exceptions pass through, and whatever the
        // command did before throwing stays done.
        return true;
    } catch (const EConvertError& e) {
        dialogs.MessageBox(MsgKind::Error, "", ConvertErrorMessage(ctx, e.Text()), MsgButtons::Ok);
        return false;
    }
}

}  // namespace dvt
