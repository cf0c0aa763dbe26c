// Rows, addresses and byte positions of a hex view: column 0 the row's
// address, columns 1-16 the row's bytes, column 17 its characters. The view
// shows `Rows` rows of 16 image bytes from image index `FirstIndex`, labelled
// from `FirstAddress`; no row reaches past the image, and cells whose byte
// lies beyond the image's end stay empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace dvt {

class HexLayout {
public:
    static constexpr int kBytesPerRow = 16;
    static constexpr int kColumnCount = 18;  // address, 16 bytes, text
    static constexpr int kTextColumn = 17;

    HexLayout() = default;
    // wantedRows is cut to the rows that begin inside the image.
    HexLayout(std::uint64_t firstAddress, std::size_t firstIndex, std::size_t wantedRows, std::size_t imageSize,
              int addressDigits);

    // Rows that cover start..end in 16-byte rows, the last one partial (0 when
    // end lies below start).
    static std::size_t RowsFor(std::int64_t start, std::int64_t end);

    std::size_t Rows() const { return rows_; }
    std::uint64_t FirstAddress() const { return firstAddress_; }
    std::size_t FirstIndex() const { return firstIndex_; }
    std::size_t ImageSize() const { return imageSize_; }

    std::uint64_t RowAddress(std::size_t row) const { return firstAddress_ + std::uint64_t(row) * kBytesPerRow; }
    std::size_t RowIndex(std::size_t row) const { return firstIndex_ + row * kBytesPerRow; }
    // Bytes of the row inside the image: 16, fewer on a row the image's end cuts.
    int RowByteCount(std::size_t row) const;

    // "0x00008000" (8 digits) or "0x001300" (6 digits).
    std::string AddressText(std::size_t row) const;
    // Cell text of a byte column (1..16): two upper-case digits, empty beyond the image.
    std::string ByteText(std::span<const std::uint8_t> image, std::size_t row, int column) const;
    // The row's characters: 0x20..0x7F as themselves, every other byte '.'.
    std::string RowText(std::span<const std::uint8_t> image, std::size_t row) const;
    std::string CellText(std::span<const std::uint8_t> image, std::size_t row, int column) const;

    // Any byte of the shown rows differs from 0xFF.
    bool AnyProgrammed(std::span<const std::uint8_t> image) const;

    static char TextChar(std::uint8_t b) { return b >= 0x20 && b <= 0x7F ? char(b) : '.'; }

private:
    std::uint64_t firstAddress_ = 0;
    std::size_t firstIndex_ = 0;
    std::size_t rows_ = 0;
    std::size_t imageSize_ = 0;
    int addressDigits_ = 8;
};

}  // namespace dvt
