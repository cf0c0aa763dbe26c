// Cutting UTF-8 text at a byte bound without splitting a character.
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

}  // namespace dvt
