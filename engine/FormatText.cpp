/*
 * Builds a finished message from a text with percent fields and a list of arguments. One pass from
 * left to right copies plain characters; at a percent sign it reads the flag, width, precision and
 * conversion letter, then takes the next argument through FmtArg, which converts between number
 * and text as the letter asks. Arguments are used strictly in order, and nothing is kept between
 * calls.
 */
#include "FormatText.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace dvt {

// A text counts as a number only when strtoll consumes all of it: "12" gives 12, while "12a" and
// an empty text give 0.
std::int64_t FmtArg::Number() const {
    if (auto* n = std::get_if<std::int64_t>(&v_)) return *n;
    const std::string& s = std::get<std::string>(v_);
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    return (end && *end == '\0' && !s.empty()) ? v : 0;
}

std::string FmtArg::Text() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    return std::to_string(std::get<std::int64_t>(v_));
}

namespace {

// A message's widest sensible field; a damaged language file's "%9999d" would
// otherwise make every field kilobytes long.
constexpr int kMaxFieldWidth = 64;

// The loop body runs before the test, so 0 gives "0" and not an empty string.
std::string Digits(std::uint64_t v, unsigned base) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    do {
        s.insert(s.begin(), kDigits[v % base]);
        v /= base;
    } while (v);
    return s;
}

}  // namespace

std::string FormatText(std::string_view fmt, std::initializer_list<FmtArg> args) {
    return FormatText(fmt, std::span<const FmtArg>(args.begin(), args.size()));
}

std::string FormatText(std::string_view fmt, std::span<const FmtArg> args) {
    const std::vector<const FmtArg*> list = [&] {
        std::vector<const FmtArg*> l;
        for (const FmtArg& a : args) l.push_back(&a);
        return l;
    }();
    std::size_t next = 0;
    std::string out;
    std::size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t start = i++;
        if (i < fmt.size() && fmt[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == '-') {
            left = true;
            ++i;
        }
        // The cap is applied at every digit, so a long run of digits cannot overflow: "9999" goes
        // 9, 64, 64, 64. A lone '.' sets the precision to 0, which makes a text field empty.
        auto readNum = [&](int& v) {
            bool any = false;
            v = 0;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                v = std::min(v * 10 + (fmt[i] - '0'), kMaxFieldWidth);
                ++i;
                any = true;
            }
            return any;
        };
        int width = 0, prec = -1;
        readNum(width);
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            readNum(prec);
        }
        // The text ended inside a field, so the unfinished part is copied as it stands.
        if (i >= fmt.size()) {
            out.append(fmt.substr(start));
            break;
        }
        // Setting bit 0x20 turns a capital letter into its small one, so %D and %X work like %d
        // and %x.
        const char conv = char(fmt[i] | 0x20);
        ++i;
        if (conv != 'd' && conv != 'u' && conv != 's' && conv != 'x') {
            out.append(fmt.substr(start, i - start));  // unknown: keep as written
            continue;
        }
        // Only a known conversion uses up an argument. Without one the field stays empty but is
        // still padded to its width.
        const FmtArg* arg = next < list.size() ? list[next] : nullptr;
        ++next;
        std::string field;
        if (arg) {
            if (conv == 's') {
                field = arg->Text();
                if (prec >= 0 && std::size_t(prec) < field.size()) field.resize(std::size_t(prec));
            } else {
                const std::int64_t v = arg->Number();
                bool neg = false;
                std::uint64_t mag;
                if (conv == 'x') {
                    // Negative values show as their 32-bit two's complement.
                    mag = (v < 0 && v >= INT32_MIN) ? std::uint64_t(std::uint32_t(std::int32_t(v))) : std::uint64_t(v);
                } else if (conv == 'u') {
                    // As with hexadecimal, -1 shows as 4294967295, not as a 64-bit value.
                    mag = (v < 0 && v >= INT32_MIN) ? std::uint64_t(std::uint32_t(std::int32_t(v))) : std::uint64_t(v);
                } else {
                    neg = v < 0;
                    // Subtracting in unsigned arithmetic also handles the most negative 64-bit
                    // value, whose plain negation would overflow.
                    mag = neg ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
                }
                field = Digits(mag, conv == 'x' ? 16 : 10);
                // Zeros go in before the sign, so -5 with "%.3d" gives "-005".
                if (prec > 0 && std::size_t(prec) > field.size()) field.insert(0, std::size_t(prec) - field.size(), '0');
                if (neg) field.insert(field.begin(), '-');
            }
        }
        if (std::size_t(width) > field.size()) {
            const std::string pad(std::size_t(width) - field.size(), ' ');
            field = left ? field + pad : pad + field;
        }
        out += field;
    }
    return out;
}

}  // namespace dvt
