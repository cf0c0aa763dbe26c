/*
 * Turns a range of image bytes into table rows and renders each cell as text. The constructor
 * fixes how many rows exist, and RowByteCount relies on that count to stay inside the image.
 * CellText picks the renderer by column, and byte reads are also checked against the span passed
 * in, whose size is independent of the stored image size.
 */
#include "HexLayout.h"

#include <algorithm>

namespace dvt {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

HexLayout::HexLayout(std::uint64_t firstAddress, std::size_t firstIndex, std::size_t wantedRows,
                     std::size_t imageSize, int addressDigits)
    : firstAddress_(firstAddress), firstIndex_(firstIndex), imageSize_(imageSize), addressDigits_(addressDigits) {
    // Rounds up so that a partial last row counts: 40 bytes from index 16 leave 24, and (24 + 15)
    // / 16 is 2 rows. The comparison guards the unsigned subtraction, which would otherwise wrap.
    const std::size_t available =
        firstIndex < imageSize ? (imageSize - firstIndex + kBytesPerRow - 1) / kBytesPerRow : 0;
    rows_ = std::min(wantedRows, available);
}

std::size_t HexLayout::RowsFor(std::int64_t start, std::int64_t end) {
    if (end < start) return 0;
    // Both ends are included, so 0..16 is 17 bytes and takes 2 rows.
    const std::uint64_t n = std::uint64_t(end - start) + 1;
    return std::size_t((n + kBytesPerRow - 1) / kBytesPerRow);
}

int HexLayout::RowByteCount(std::size_t row) const {
    if (row >= rows_) return 0;
    const std::size_t index = RowIndex(row);
    return int(std::min<std::size_t>(kBytesPerRow, imageSize_ - index));
}

std::string HexLayout::AddressText(std::size_t row) const {
    std::uint64_t a = RowAddress(row);
    int digits = addressDigits_;
    // With 6 digits, 0x1234567 still has a 1 above its low 24 bits, so the text widens to 7
    // digits.
    for (std::uint64_t v = a >> (4 * digits); v; v >>= 4) ++digits;  // never cut an address
    std::string s(std::size_t(2 + digits), '0');
    s[1] = 'x';
    for (int i = digits - 1; i >= 0; --i, a >>= 4) s[std::size_t(2 + i)] = kDigits[a & 0xF];
    return s;
}

std::string HexLayout::ByteText(std::span<const std::uint8_t> image, std::size_t row, int column) const {
    if (column < 1 || column > kBytesPerRow || column > RowByteCount(row)) return {};
    const std::size_t index = RowIndex(row) + std::size_t(column - 1);
    if (index >= image.size()) return {};
    const std::uint8_t b = image[index];
    return {kDigits[b >> 4], kDigits[b & 0xF]};
}

std::string HexLayout::RowText(std::span<const std::uint8_t> image, std::size_t row) const {
    const int n = RowByteCount(row);
    std::string s;
    s.reserve(kBytesPerRow);
    for (int i = 0; i < n; ++i) {
        const std::size_t index = RowIndex(row) + std::size_t(i);
        if (index >= image.size()) break;
        s.push_back(TextChar(image[index]));
    }
    return s;
}

std::string HexLayout::CellText(std::span<const std::uint8_t> image, std::size_t row, int column) const {
    // AddressText does not check the row itself, so this test keeps address cells empty past the
    // last row.
    if (row >= rows_) return {};
    if (column == 0) return AddressText(row);
    if (column == kTextColumn) return RowText(image, row);
    return ByteText(image, row, column);
}

bool HexLayout::AnyProgrammed(std::span<const std::uint8_t> image) const {
    if (rows_ == 0 || firstIndex_ >= image.size()) return false;
    // The last row may be partial, so rows times 16 alone could run past either size.
    const std::size_t end = std::min({image.size(), imageSize_, firstIndex_ + rows_ * kBytesPerRow});
    return std::any_of(image.begin() + std::ptrdiff_t(firstIndex_), image.begin() + std::ptrdiff_t(end),
                       [](std::uint8_t b) { return b != 0xFF; });
}

}  // namespace dvt
