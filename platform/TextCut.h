// Text from outside the program (files, units): cutting UTF-8 text at a byte
// bound without splitting a character, and telling control characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dvt {

// The length of the longest prefix of text within maxBytes that ends on a
// character boundary.
inline std::size_t Utf8CutPoint(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

// A value that a message quotes from a file, a unit or the operator: whole
// when short, else its first kMaxQuotedBytes (never half a character) and the
// mark. A box built around a megabyte would take the window down for minutes.
inline constexpr std::size_t kMaxQuotedBytes = 64;
inline constexpr std::string_view kQuotedCutMark = "[...]";
inline std::string QuotedValue(std::string_view text) {
    if (text.size() <= kMaxQuotedBytes) return std::string(text);
    std::string cut(text.substr(0, Utf8CutPoint(text, kMaxQuotedBytes)));
    cut += kQuotedCutMark;
    return cut;
}

// A C0 control character or DEL: never part of a name, a path or a log line.
inline bool IsControlChar(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace dvt
