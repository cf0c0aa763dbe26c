// Hex-view layout: rows, address labels, image rows and the cells of the
// three views, as tables.
#include <gtest/gtest.h>

#include "DefinDVT36.h"
#include "HexLayout.h"
#include "ImageViews.h"

namespace {

using dvt::HexLayout;
using dvt::TChipSettings;

// One flash range and the layout expected for it. Both ends are inclusive: 0 to 0x7FFF is 0x8000
// bytes, so 2048 rows of 16, and an end one below the start gives no rows.
struct FlashCase {
    const char* name;
    std::uint8_t family;
    std::uint32_t flashBase;
    std::int64_t start, end;
    std::size_t rows;
    // Offset in the image of the first row, which need not match its label: 0x8000 is label and
    // offset for family 0x70, while the 0xB8 case labels its first row 0x00400000 and reads from
    // offset 0.
    std::size_t firstIndex;
    const char* firstLabel;
    const char* lastLabel;
    // Counts what the image holds in the row, not what the range covers: with end 0x14 the last
    // row has only 5 bytes in range but still reports 16.
    int lastRowBytes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct; failures then show the case name instead of a byte dump.
void PrintTo(const FlashCase& c, std::ostream* os) { *os << c.name; }

class FlashViewRows : public ::testing::TestWithParam<FlashCase> {};

TEST_P(FlashViewRows, RowsLabelsAndImageRows) {
    const FlashCase& c = GetParam();
    TChipSettings s;
    s.FamilyCode = c.family;
    s.FlashBase = c.flashBase;
    const HexLayout l = dvt::FlashViewLayout(s, c.start, c.end);
    EXPECT_EQ(l.Rows(), c.rows);
    EXPECT_EQ(l.FirstIndex(), c.firstIndex);
    // With no rows, Rows() - 1 would wrap around to a huge unsigned row number.
    if (c.rows == 0) return;
    EXPECT_EQ(l.AddressText(0), c.firstLabel);
    EXPECT_EQ(l.AddressText(l.Rows() - 1), c.lastLabel);
    EXPECT_EQ(l.RowByteCount(l.Rows() - 1), c.lastRowBytes);
    EXPECT_LE(l.RowIndex(l.Rows() - 1) + std::size_t(l.RowByteCount(l.Rows() - 1)), dvt::kFlashImageSize);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlashViewRows,
    ::testing::Values(
        FlashCase{"mega328p", 0x22, 0, 0, 0x7FFF, 2048, 0, "0x00000000", "0x00007FF0", 16},
        FlashCase{"tiny1614", 0x70, 0x8000, 0x8000, 0xBFFF, 1024, 0x8000, "0x00008000", "0x0000BFF0", 16},
        FlashCase{"sam4sd32", 0xB8, 0x400000, 0x400000, 0x5FFFFF, 131072, 0, "0x00400000", "0x005FFFF0", 16},
        // A partial last row counts as a row.
        FlashCase{"partial", 0x22, 0, 0, 0x14, 2, 0, "0x00000000", "0x00000010", 16},
        FlashCase{"single byte", 0x22, 0, 5, 5, 1, 0, "0x00000000", "0x00000000", 16},
        FlashCase{"end below start", 0x22, 0, 0x100, 0xFF, 0, 0, "", "", 0},
        // A range longer than the image stops at the image's last row.
        FlashCase{"past the image", 0x70, 0x8000, 0x8000, 0x8000 + 0x200000 - 1, (0x200000 - 0x8000) / 16, 0x8000,
                  "0x00008000", "0x001FFFF0", 16},
        // A FlashBase that is no multiple of 16 starts at its row.
        FlashCase{"unaligned base", 0x22, 0x1008, 0x1008, 0x1017, 1, 0x1000, "0x00001008", "0x00001008", 16}),
    [](const auto& info) {
        std::string n = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so "single byte" becomes "single_byte". Two names that differ only in
        // punctuation would collide.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

struct SmallViewCase {
    const char* name;
    std::uint8_t family;
    std::uint16_t eepromSize;
    std::int32_t eepromBase;
    // Sets the user-signature rows for families 0x70, 0x74 and 0x78: 32 / 16 = 2. Those cases use
    // a different flash page size, so a layout that took the wrong field would fail.
    std::uint8_t eepromPageSize;
    // Sets the user-signature rows for the 0xA and 0xB families: 512 / 16 = 32. Family 0xA0 shows
    // four pages, so 64 gives 256 bytes and 16 rows.
    std::uint16_t flashPageSize;
    bool eeprom;  // the EEPROM view, else the user-signature view
    std::size_t rows;
    const char* firstLabel;
};

void PrintTo(const SmallViewCase& c, std::ostream* os) { *os << c.name; }

class SmallViewRows : public ::testing::TestWithParam<SmallViewCase> {};

TEST_P(SmallViewRows, RowsAndLabels) {
    const SmallViewCase& c = GetParam();
    TChipSettings s;
    s.FamilyCode = c.family;
    s.EepromSize = c.eepromSize;
    s.EepromBase = c.eepromBase;
    s.EepromPageSize = c.eepromPageSize;
    s.FlashPageSize = c.flashPageSize;
    const HexLayout l = c.eeprom ? dvt::EepromViewLayout(s) : dvt::UserSignatureViewLayout(s);
    EXPECT_EQ(l.Rows(), c.rows);
    // Both views read their image from offset 0; a base such as 0x1400 shows up only in the label.
    EXPECT_EQ(l.FirstIndex(), 0u);
    if (c.rows) {
        EXPECT_EQ(l.AddressText(0), c.firstLabel);
    }
    // The two cases with 8192 bytes reach this limit exactly, with 256 rows of 16.
    EXPECT_LE(l.Rows() * 16, std::size_t(4096));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmallViewRows,
    ::testing::Values(
        SmallViewCase{"eep_mega328p", 0x22, 1024, 0, 4, 128, true, 64, "0x000000"},
        SmallViewCase{"eep_tiny1614", 0x70, 256, 0x1400, 32, 64, true, 16, "0x001400"},
        SmallViewCase{"eep_no_partial_row", 0x22, 40, 0, 4, 64, true, 2, "0x000000"},
        SmallViewCase{"eep_larger_than_image", 0x22, 8192, 0, 4, 64, true, 256, "0x000000"},
        SmallViewCase{"usr_tiny1614", 0x70, 256, 0x1400, 32, 64, false, 2, "0x001300"},
        SmallViewCase{"usr_mega4809", 0x78, 256, 0x1400, 64, 128, false, 4, "0x000000"},
        SmallViewCase{"usr_avr_da_page32", 0x74, 512, 0x1400, 32, 512, false, 2, "0x001080"},
        SmallViewCase{"usr_samd21", 0xA0, 0, 0, 4, 64, false, 16, "0x000000"},
        SmallViewCase{"usr_samd5x", 0xA8, 0, 0, 4, 512, false, 32, "0x000000"},
        SmallViewCase{"usr_samc21", 0xA2, 0, 0, 4, 64, false, 4, "0x000000"},
        SmallViewCase{"usr_sam4s", 0xB8, 0, 0, 4, 512, false, 32, "0x000000"},
        SmallViewCase{"usr_page_larger_than_image", 0xB8, 0, 0, 4, 8192, false, 256, "0x000000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexCells, AddressBytesAndTextOfAFlashRow) {
    std::vector<std::uint8_t> image(dvt::kFlashImageSize, 0xFF);
    const std::uint8_t bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x20, 0x7E, 0x1F, 0xAB};
    // For this family and base the image offset equals the chip address, so the bytes go where row
    // 0 starts reading.
    std::copy(std::begin(bytes), std::end(bytes), image.begin() + 0x8000);
    TChipSettings s;
    s.FamilyCode = 0x70;
    s.FlashBase = 0x8000;
    const HexLayout l = dvt::FlashViewLayout(s, 0x8000, 0xBFFF);
    EXPECT_EQ(l.CellText(image, 0, 0), "0x00008000");
    const char* expected[] = {"00", "41", "7F", "80", "20", "7E", "1F", "AB", "FF"};
    for (int col = 1; col <= 9; ++col) EXPECT_EQ(l.CellText(image, 0, col), expected[col - 1]) << col;
    EXPECT_EQ(l.CellText(image, 0, 16), "FF");
    // Column 17 is the text of the row. Bytes 0x00, 0x1F, 0x80, 0xAB and the 0xFF fill become
    // dots, while 0x20, 0x7E and also 0x7F pass through unchanged.
    EXPECT_EQ(l.CellText(image, 0, 17), std::string(".A\x7F. ~..") + std::string(8, '.'));
    EXPECT_EQ(l.CellText(image, 1, 0), "0x00008010");
    EXPECT_EQ(l.CellText(image, 1024, 0), "");  // past the last row
}

TEST(HexCells, RowThatTheImageEndCutsShowsOnlyItsBytes) {
    std::vector<std::uint8_t> image(40, 0x31);
    // Ten rows are requested, but 40 bytes fill only two rows and half of a third. The last
    // argument is the number of hex digits in the label.
    const HexLayout l(0x100, 0, 10, image.size(), 6);
    ASSERT_EQ(l.Rows(), 3u);
    EXPECT_EQ(l.RowByteCount(2), 8);
    EXPECT_EQ(l.CellText(image, 2, 8), "31");
    // Column 9 of row 2 would be offset 32 + 8 = 40, one past the last byte.
    EXPECT_EQ(l.CellText(image, 2, 9), "");
    EXPECT_EQ(l.CellText(image, 2, 17), "11111111");
    EXPECT_EQ(l.AddressText(2), "0x000120");
    // A smaller image than the layout assumes is never read past its end.
    std::vector<std::uint8_t> shorter(20, 0x32);
    // Row 1 starts at offset 16, so column 4 is offset 19, the last of the 20 bytes, and column 5
    // is already outside.
    EXPECT_EQ(l.CellText(shorter, 1, 4), "32");
    EXPECT_EQ(l.CellText(shorter, 1, 5), "");
    EXPECT_EQ(l.CellText(shorter, 2, 17), "");
}

TEST(HexCells, AnyProgrammedLooksOnlyAtShownRows) {
    std::vector<std::uint8_t> image(4096, 0xFF);
    const HexLayout l(0, 0, 2, image.size(), 6);
    EXPECT_FALSE(l.AnyProgrammed(image));
    image[32] = 0;  // first byte after the two rows
    EXPECT_FALSE(l.AnyProgrammed(image));
    // Offset 31 is the last byte of the two rows, and a single cleared bit is enough to count as
    // programmed.
    image[31] = 0xFE;
    EXPECT_TRUE(l.AnyProgrammed(image));
    // A layout without rows reports nothing, even though the image now holds programmed bytes.
    EXPECT_FALSE(HexLayout(0, 0, 0, image.size(), 6).AnyProgrammed(image));
}

}  // namespace
