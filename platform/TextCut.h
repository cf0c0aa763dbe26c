// Text from outside the program (files, units): cutting UTF-8 text at a byte
// bound without splitting a character, and telling control characters.
#pragma once

#include <cstddef>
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

// A C0 control character or DEL: never part of a name, a path or a log line.
inline bool IsControlChar(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace dvt
