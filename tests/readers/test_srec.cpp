// S-record reader: record types, AVR section windows, flash placement by the
// chip's map, error numbers and the boxes.
#include "ReaderCase.h"

using namespace readers_test;
using dvt::MsgResult;

namespace {

// Feeds S-record text built in memory to the reader and checks where the data land and which
// errors are reported. Most of the cases are rows of one table: a row names a chip, its lines, the
// user's answers and the expected writes, flags and error numbers, and the parameterized test
// passes it to the shared runner. Two more tests call the reader directly, for the order of the
// boxes and for lines cut off at any length. The helpers at the top make damaged records and
// shortened data for the rows.
std::string BadSum(const std::string& line) {
    // The line must end in its two checksum digits, with no line break after them, because they
    // are cut off and replaced.
    std::string s = line.substr(0, line.size() - 2);
    const unsigned good = unsigned(std::stoi(line.substr(line.size() - 2), nullptr, 16));
    // Adding one makes the checksum wrong while the rest of the record stays valid: S9030000FC
    // becomes S9030000FD. The mask turns FF into 00 and keeps the result at two digits.
    PutHex(s, (good + 1) & 0xFF);
    return s;
}

const Bytes k16 = Pattern(16, 5);
// Gives the part of a record that still fits; n must not exceed the size of b.
Bytes First(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

// An errors entry pairs a line number, counted from 1, with the error number expected for it. A
// record with a wrong checksum is still stored, as the row for errors 1, 2 and 4 shows, but one
// whose count or digits are malformed writes nothing. For an address outside the chip with a wrong
// checksum, the out-of-chip box still appears and the line then reports 4 instead of 20.
std::vector<TextCase> SRecCases() {
    // Fuses and lock bits share the Config area, with lock bits from index 64: 0x830001 goes to
    // 65, and 0x83003F to 127, the last index, so a second byte there gives 15. A fuse at 0x820040
    // would fall on the lock bits and is refused. Records that cross an end keep the bytes that
    // fit: 16 bytes at 0x5FFFF8 start at offset 0x1FFFF8 of the 2 MiB image and leave 8.
    return {
        {.name = "S1 flash data",
         .chip = kMega328P,
         .text = Lines({SRecord(0, 0, {'h'}), SRecord(1, 0x100, {1, 2, 3}), SRecord(9, 0, {})}),
         .writes = {{Area::Flash, 0x100, {1, 2, 3}}},
         .imageStart = 0x100,
         .imageEnd = 0x102,
         .sum = 6},
        {.name = "EEPROM from 0x810000",
         .chip = kMega328P,
         .text = Lines({SRecord(2, 0x810010, {7, 8})}),
         .writes = {{Area::Eeprom, 0x10, {7, 8}}},
         .sum = 15},
        {.name = "fuses from 0x820000",
         .chip = kMega328P,
         .text = Lines({SRecord(3, 0x820000, {1, 2, 3})}),
         .writes = {{Area::Config, 0, {1, 2, 3}}},
         .flags = fHexConfig | fFuse},
        {.name = "lock bits from 0x830000",
         .chip = kMega328P,
         .text = Lines({SRecord(2, 0x830001, {9})}),
         .writes = {{Area::Config, 65, {9}}},
         .flags = fHexConfig | fLock},
        {.name = "signature from 0x840000",
         .chip = kMega328P,
         .text = Lines({SRecord(2, 0x840000, {0x1E, 0x95, 0x0F})}),
         .writes = {{Area::Signature, 0, {0x1E, 0x95, 0x0F}}}},
        {.name = "user signature from 0x850000",
         .chip = kMega328P,
         .text = Lines({SRecord(2, 0x850004, {4, 5})}),
         .writes = {{Area::UserRow, 4, {4, 5}}},
         .flags = fUserRow},
        {.name = "0x860000 and above: out-of-chip box, then 20",
         .chip = kMega328P,
         .text = Lines({SRecord(2, 0x860000, {1}), BadSum(SRecord(3, 0x20000000, {1}))}),
         .errors = {{1, 20}, {2, 4}},
         .sum = 0,
         .otherBoxes = 2},
        {.name = "S0, S5, S6, S7, S8, S9 ignored without a checksum test",
         .chip = kMega328P,
         .text = Lines({BadSum(SRecord(0, 0, {'x'})), BadSum(SRecord(5, 1, {})), "S604010000FA",
                        BadSum(SRecord(7, 0, {})),
                        BadSum(SRecord(8, 0, {})), BadSum(SRecord(9, 0, {})), SRecord(1, 0, {4})}),
         .writes = {{Area::Flash, 0, {4}}}},
        {.name = "errors 1, 2 and 4",
         .chip = kMega328P,
         .text = Lines({"X1040000AA", "S4030000FC", "SX030000FC", BadSum(SRecord(1, 0, {4}))}),
         .errors = {{1, 1}, {2, 2}, {3, 2}, {4, 4}},
         .writes = {{Area::Flash, 0, {4}}}},
        {.name = "no end-record test: lines after S9 are read",
         .chip = kMega328P,
         .text = Lines({SRecord(9, 0, {}), SRecord(1, 2, {6})}),
         .writes = {{Area::Flash, 2, {6}}}},
        {.name = "Abort stops reading",
         .chip = kMega328P,
         .text = Lines({"junk", SRecord(1, 2, {6})}),
         .errors = {{1, 1}},
         .answers = {MsgResult::Abort}},
        {.name = "tinyAVR relative file moves up by FlashBase",
         .chip = kTiny1614,
         .text = Lines({SRecord(1, 0, {1, 2})}),
         .writes = {{Area::Flash, 0x8000, {1, 2}}},
         .flags = fRelative,
         .imageStart = 0,
         .imageEnd = 1},

        // Flash data follow the chip's map, and nothing lands outside a buffer.
        {.name = "SAM4S flash data go to their offset from FlashBase",
         .chip = kSam4SD32,
         .text = Lines({SRecord(3, 0x400010, {1, 2})}),
         .writes = {{Area::Flash, 0x10, {1, 2}}},
         .imageStart = 0x400010,
         .imageEnd = 0x400011},
        {.name = "flash data above FlashEnd give 15",
         .chip = kMega328P,
         .text = Lines({SRecord(1, 0x8000, {1})}),
         .errors = {{1, 15}},
         .sum = 1},
        {.name = "record crossing the end of the 2 MiB image stores what fits",
         .chip = kSam4SD32,
         .text = Lines({SRecord(3, 0x5FFFF8, k16)}),
         .errors = {{1, 15}},
         .writes = {{Area::Flash, 0x1FFFF8, First(k16, 8)}}},
        {.name = "signature, fuse, lock, EEPROM and user-row areas are bounded",
         .chip = kMega328P,
         .text = Lines({SRecord(2, 0x84000E, {1, 2, 3}), SRecord(2, 0x820040, {4}), SRecord(2, 0x83003F, {5, 6}),
                        SRecord(2, 0x810FF8, k16), SRecord(2, 0x851000, {7})}),
         .errors = {{1, 15}, {2, 15}, {3, 15}, {4, 15}, {5, 15}},
         .writes = {{Area::Signature, 14, {1, 2}},
                    {Area::Config, 127, {5}},
                    {Area::Eeprom, 0xFF8, First(k16, 8)}},
         .flags = fHexConfig | fFuse | fLock | fUserRow},
        {.name = "count below address bytes + 1, short lines and non-hex digits are error 4",
         .chip = kMega328P,
         .text = Lines({"S1020000", "S1050000", "S104000001FG", "S1G4"}),
         .errors = {{1, 4}, {2, 4}, {3, 4}, {4, 4}}},
    };
}

class SRecTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(SRecTable, Loads) { RunTextCase(GetParam(), TargetLoad(true)); }

INSTANTIATE_TEST_SUITE_P(Records, SRecTable, ::testing::ValuesIn(SRecCases()), [](const auto& info) {
    std::string n;
    // Test names may hold just letters, digits and underscores, so "S1 flash data" becomes
    // S1_flash_data. Two rows whose names differ only in punctuation would collide. The cast is
    // needed because isalnum is undefined for negative char values.
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(SRecord, OutOfChipBoxComesBeforeTheLineBox) {
    auto ctx = dvt::MakeContext();
    ApplyChip(*ctx, kMega328P);
    dvt::ScriptedDialogs dlg;
    std::int32_t sum = 0, hi = 0, lo = 0;
    dvt::LoadSRecordText(*ctx, dlg, Lines({SRecord(2, 0x860000, {1})}), 0, ctx->FlashImage, sum, hi, lo);
    // Stops here on a wrong count, since the checks below index both boxes.
    ASSERT_EQ(dlg.shown.size(), 2u);
    EXPECT_EQ(dlg.shown[0].text, "地址超出芯片空间(Out of Chip Address.)!");
    EXPECT_EQ(dlg.shown[0].buttons, dvt::MsgButtons::Ok);
    EXPECT_EQ(dlg.shown[1].text, "Line 1 Data Error : 20.");
    EXPECT_EQ(dlg.shown[1].buttons, dvt::MsgButtons::OkAbort);
}

TEST(SRecord, NeverReadsPastTheEndOfALine) {
    const std::string full = SRecord(3, 0x1234, k16);
    auto ctx = dvt::MakeContext();
    ApplyChip(*ctx, kMega328P);
    dvt::ScriptedDialogs dlg;
    // The bound includes the full length, so the last round is the intact record and shows that
    // the earlier failures come from the cut alone.
    for (std::size_t len = 0; len <= full.size(); ++len) {
        const ExactText line(std::string_view(full).substr(0, len));
        dvt::TextLoadState st;
        const int r = dvt::ParseSRecord(*ctx, dlg, line.view(), 0, ctx->FlashImage, st);
        // The record has 46 characters. An empty line lacks the S, a lone S lacks the type digit,
        // and lengths 2 to 45 count as checksum errors, including those that split a hex pair.
        const int want = len == 0 ? dvt::reNoStartMark : len == 1 ? dvt::reSRecordType
                         : len == full.size() ? dvt::reOk : dvt::reChecksum;
        EXPECT_EQ(r, want) << len;
    }
}

}  // namespace
