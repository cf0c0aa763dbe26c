// Intel HEX reader: record types, AVR section windows, the flash placement
// rules, error numbers and the bad-line box.
#include "ReaderCase.h"

using namespace readers_test;
using dvt::MsgResult;

namespace {

// Replaces the last two digits, so the line must already end in a checksum and nothing may follow
// it, not even a line end.
std::string WithChecksum(std::string line, std::uint8_t checksum) {
    line.resize(line.size() - 2);
    PutHex(line, checksum);
    return line;
}

// Adding 1 gives a wrong checksum for any record: 0xFF becomes 0x00, which still differs from the
// right one.
std::string BadSum(const std::string& line) {
    const std::uint8_t good = std::uint8_t(std::stoi(line.substr(line.size() - 2), nullptr, 16));
    return WithChecksum(line, std::uint8_t(good + 1));
}

// Long enough to straddle a limit: placed 8 bytes before the end of an area, half of it fits and
// half does not.
const Bytes k16 = Pattern(16, 3);

// A linear base counts in units of 0x10000 and a segment base in units of 16, and both are added
// to the record's address: 0x10000 + 0x10000 + 0x10 is 0x20010. The sum needs more than 32 bits:
// base 0xFFFF with segment 0x1000 gives 0x100000010, which cut to 32 bits would land at flash
// index 0x10. Line numbers in the errors start at 1 and count base records and skipped short lines
// too.
std::vector<TextCase> HexCases() {
    // Fuse, lock and signature windows wrap: four bytes from 0x3E fill 62, 63, 0 and 1. The EEPROM
    // and user-row windows do not wrap; bytes beyond them give error 15. The flash limit looks at
    // where a record starts, so 16 bytes from 0x7FF8 are all stored, while a record at 0x8000 is
    // refused. Refused bytes still count in the sum and the extent, in file addresses: on
    // kTiny1614 0xC000 is refused as 0x14000 but reported as an end of 0xC000.
    return {
        {.name = "data record at 0 on a classic AVR",
         .chip = kMega328P,
         .text = Lines({HexRecord(0, 0, {1, 2, 3}), ":00000001FF"}),
         .writes = {{Area::Flash, 0, {1, 2, 3}}},
         .imageStart = 0,
         .imageEnd = 2,
         .sum = 6},
        {.name = "linear base 0x0081 sends data to EEPROM",
         .chip = kMega328P,
         .text = Lines({HexLinear(0x81), HexRecord(0, 0x10, {7, 8})}),
         .writes = {{Area::Eeprom, 0x10, {7, 8}}},
         .imageStart = -1,
         .imageEnd = 0,
         .sum = 15},
        {.name = "fuse window",
         .chip = kMega328P,
         .text = Lines({HexLinear(0x82), HexRecord(0, 0, {1, 2, 3})}),
         .writes = {{Area::Config, 0, {1, 2, 3}}},
         .flags = fHexConfig | fFuse},
        {.name = "fuse window wraps within its 64 bytes",
         .chip = kMega328P,
         .text = Lines({HexLinear(0x82), HexRecord(0, 0x3E, {1, 2, 3, 4})}),
         .writes = {{Area::Config, 62, {1, 2}}, {Area::Config, 0, {3, 4}}},
         .flags = fHexConfig | fFuse},
        {.name = "lock window wraps within its 64 bytes",
         .chip = kMega328P,
         .text = Lines({HexLinear(0x83), HexRecord(0, 0x3F, {9, 10})}),
         .writes = {{Area::Config, 127, {9}}, {Area::Config, 64, {10}}},
         .flags = fHexConfig | fLock},
        {.name = "signature window wraps within 16",
         .chip = kMega328P,
         .text = Lines({HexLinear(0x84), HexRecord(0, 0x0E, {1, 2, 3})}),
         .writes = {{Area::Signature, 14, {1, 2}}, {Area::Signature, 0, {3}}}},
        {.name = "user signature window 0x850000",
         .chip = kMega328P,
         .text = Lines({HexLinear(0x85), HexRecord(0, 0x20, {5, 6})}),
         .writes = {{Area::UserRow, 0x20, {5, 6}}},
         .flags = fUserRow},
        {.name = "user row window 0x804000",
         .chip = kSamD21,
         .text = Lines({HexLinear(0x80), HexRecord(0, 0x4000, {5})}),
         .writes = {{Area::UserRow, 0, {5}}},
         .flags = fUserRow},
        {.name = "segment base",
         .chip = kMega2560,
         .text = Lines({HexSegment(0x1000), HexRecord(0, 0x10, {1})}),
         .writes = {{Area::Flash, 0x10010, {1}}},
         .imageStart = 0x10010},
        {.name = "segment and linear bases add",
         .chip = kMega2560,
         .text = Lines({HexLinear(1), HexSegment(0x1000), HexRecord(0, 0x10, {1})}),
         .writes = {{Area::Flash, 0x20010, {1}}},
         .imageStart = 0x20010,
         .imageEnd = 0x20010},
        {.name = "tinyAVR relative file moves up by FlashBase; 0xC000 becomes 0x14000",
         .chip = kTiny1614,
         .text = Lines({HexRecord(0, 0, {1, 2}), HexRecord(0, 0xC000, {3})}),
         .errors = {{2, 15}},
         .writes = {{Area::Flash, 0x8000, {1, 2}}},
         .flags = fRelative,
         .imageStart = 0,
         .imageEnd = 0xC000,
         .sum = 6},
        {.name = "tinyAVR absolute file",
         .chip = kTiny1614,
         .text = Lines({HexRecord(0, 0x8000, {1, 2})}),
         .writes = {{Area::Flash, 0x8000, {1, 2}}},
         .imageStart = 0x8000,
         .imageEnd = 0x8001},
        {.name = "SAM4S record at FlashBase + 0x10 goes to index 0x10",
         .chip = kSam4SD32,
         .text = Lines({HexLinear(0x40), HexRecord(0, 0x10, {1})}),
         .writes = {{Area::Flash, 0x10, {1}}},
         .imageStart = 0x400010},
        {.name = "SAM4S record at 0x10 goes to index 0x10 too",
         .chip = kSam4SD32,
         .text = Lines({HexRecord(0, 0x10, {1})}),
         .writes = {{Area::Flash, 0x10, {1}}},
         .flags = fRelative,
         .imageStart = 0x10},
        {.name = "record crossing FlashEnd is stored in full",
         .chip = kMega328P,
         .text = Lines({HexRecord(0, 0x7FF8, k16)}),
         .writes = {{Area::Flash, 0x7FF8, k16}},
         .imageEnd = 0x8007},
        {.name = "record above FlashEnd is counted, not stored",
         .chip = kMega328P,
         .text = Lines({HexRecord(0, 0x8000, {1})}),
         .errors = {{1, 15}},
         .imageEnd = 0x8000,
         .sum = 1},
        {.name = "checksum error outranks 15",
         .chip = kMega328P,
         .text = Lines({BadSum(HexRecord(0, 0x8000, {1}))}),
         .errors = {{1, 4}}},
        {.name = "bad checksum: bytes stay, line reported",
         .chip = kMega328P,
         .text = Lines({BadSum(HexRecord(0, 0, {1, 2}))}),
         .errors = {{1, 4}},
         .writes = {{Area::Flash, 0, {1, 2}}}},
        {.name = "errors 1, 3 and 5",
         .chip = kMega328P,
         .text = Lines({"X" + HexRecord(0, 0, {1}).substr(1), HexRecord(4, 0x10, {0, 1}), HexRecord(6, 0, {1})}),
         .errors = {{1, 1}, {2, 3}, {3, 5}}},
        {.name = "types 1, 3 and 5 are ignored without a checksum test",
         .chip = kMega328P,
         .text = Lines({BadSum(HexRecord(3, 0, {0, 0, 0, 1})), BadSum(HexRecord(5, 0, {0, 0, 0, 1})),
                        HexRecord(1, 0, {1}), HexRecord(0, 0, {4})}),
         .writes = {{Area::Flash, 0, {4}}}},
        {.name = "empty records pass; lower-case or spaced end records do not end the file",
         .chip = kMega328P,
         .text = Lines({":0000000000", ":00000001ff", ":00000001FF ", HexRecord(0, 0, {4})}),
         .writes = {{Area::Flash, 0, {4}}}},
        {.name = ":00000001FF ends the file",
         .chip = kMega328P,
         .text = Lines({HexRecord(0, 0, {4}), ":00000001FF", HexRecord(0, 1, {5}), "garbage"}),
         .writes = {{Area::Flash, 0, {4}}}},
        {.name = ":00FFFF0101 ends the file",
         .chip = kMega328P,
         .text = Lines({":00FFFF0101", HexRecord(0, 1, {5})})},
        {.name = "short lines are skipped and counted",
         .chip = kMega328P,
         .text = Lines({"", "ab", "Z1234", HexRecord(0, 0, {4})}),
         .errors = {{3, 1}},
         .writes = {{Area::Flash, 0, {4}}}},
        {.name = "CR LF line ends",
         .chip = kMega328P,
         .text = HexRecord(0, 0, {1}) + "\r\n" + HexRecord(0, 1, {2}) + "\r\n:00000001FF\r\n",
         .writes = {{Area::Flash, 0, {1, 2}}}},
        {.name = "OK goes on with the next line",
         .chip = kMega328P,
         .text = Lines({"junk", HexRecord(0, 0, {4})}),
         .errors = {{1, 1}},
         .writes = {{Area::Flash, 0, {4}}},
         .answers = {MsgResult::Ok}},
        {.name = "Abort stops reading; what was read stands",
         .chip = kMega328P,
         .text = Lines({HexRecord(0, 0, {4}), "junk", HexRecord(0, 1, {5})}),
         .errors = {{2, 1}},
         .writes = {{Area::Flash, 0, {4}}},
         .imageEnd = 0,
         .answers = {MsgResult::Abort}},

        // A byte outside its destination is never stored and the line says so.
        {.name = "EEPROM window past its 4 KiB image",
         .chip = kMega328P,
         .text = Lines({HexLinear(0x81), HexRecord(0, 0x1000, {1}), HexRecord(0, 0x0FF8, k16)}),
         .errors = {{2, 15}, {3, 15}},
         .writes = {{Area::Eeprom, 0xFF8, Bytes(k16.begin(), k16.begin() + 8)}}},
        {.name = "user-row windows past their 4 KiB image",
         .chip = kSamD21,
         .text = Lines({HexLinear(0x85), HexRecord(0, 0x1000, {1}), HexLinear(0x80), HexRecord(0, 0xF000, {2})}),
         .errors = {{2, 15}, {4, 15}},
         .flags = fUserRow},
        {.name = "relative records get the FlashEnd test too",
         .chip = kTiny1614,
         .text = Lines({HexRecord(0, 0, {1}), HexRecord(0, 0x4000, {2})}),
         .errors = {{2, 15}},
         .writes = {{Area::Flash, 0x8000, {1}}},
         .flags = fRelative},
        {.name = "addresses above 32 bits do not wrap into flash",
         .chip = kMega2560,
         .text = Lines({HexLinear(0xFFFF), HexSegment(0x1000), HexRecord(0, 0x10, {1})}),
         .errors = {{3, 15}}},
        {.name = "record crossing the end of the 2 MiB image stores what fits",
         .chip = kSam4SD32,
         .text = Lines({HexLinear(0x5F), HexRecord(0, 0xFFF8, k16)}),
         .errors = {{2, 15}},
         .writes = {{Area::Flash, 0x1FFFF8, Bytes(k16.begin(), k16.begin() + 8)}}},
        {.name = "line shorter than its count, or with a non-hex digit, is error 4",
         .chip = kMega328P,
         .text = Lines({":10000000", ":0100000001FG", ":01000000GGFF", ":0G"}),
         .errors = {{1, 4}, {2, 4}, {3, 4}, {4, 4}}},
    };
}

class HexTable : public ::testing::TestWithParam<TextCase> {};

// The false selects the HEX reader, as in the contract tests, so these cases go through the same
// load path as a target file.
TEST_P(HexTable, Loads) { RunTextCase(GetParam(), TargetLoad(false)); }

INSTANTIATE_TEST_SUITE_P(Records, HexTable, ::testing::ValuesIn(HexCases()), [](const auto& info) {
    std::string n;
    // Spaces and signs become underscores because GoogleTest rejects them in test names; two case
    // names that differ only there would collide.
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(HexRecord, NeverReadsPastTheEndOfALine) {
    // A valid record inside the flash of kMega328P, so the only thing wrong with any prefix of it
    // is its length.
    const std::string full = HexRecord(0, 0x100, k16);
    auto ctx = dvt::MakeContext();
    ApplyChip(*ctx, kMega328P);
    // Runs over all proper prefixes, from the empty line to the one that lacks the last checksum
    // digit. The full line is left for the end of the test.
    for (std::size_t len = 0; len < full.size(); ++len) {
        const ExactText line(std::string_view(full).substr(0, len));
        // A fresh state for each length, so that nothing a cut record left behind can affect the
        // next one.
        dvt::TextLoadState st;
        const int r = dvt::ParseHexRecord(*ctx, line.view(), 0, ctx->FlashImage, st);
        // The empty line has no colon and gives the start mark error. From the colon alone onwards
        // each cut line is a checksum error, whether the count, the address, the data or the
        // checksum itself is incomplete.
        EXPECT_EQ(r, len == 0 ? dvt::reNoStartMark : dvt::reChecksum) << len;
    }
    const ExactText line(full);
    dvt::TextLoadState st;
    // The uncut record passes, which shows that the errors above came from the missing characters
    // alone.
    EXPECT_EQ(dvt::ParseHexRecord(*ctx, line.view(), 0, ctx->FlashImage, st), dvt::reOk);
}

TEST(HexRecord, DestinationIsTheBufferGiven) {
    // The EEPROM command loads a HEX file into the 4 KiB EEPROM image at
    // offset 0: the flash rule indexes that buffer and stops at its end.
    auto ctx = dvt::MakeContext();
    ApplyChip(*ctx, kMega328P);
    // The reset comes before the snapshot, so the comparison below sees just the bytes this load
    // wrote, in the EEPROM image and in the others.
    ResetImages(*ctx);
    const Snapshot before = Snapshot::Of(*ctx);
    dvt::ScriptedDialogs dlg;
    // Passed in the order sum, highest address, lowest address. The load reports through these
    // variables, not through the context.
    std::int32_t sum = 0, hi = 0, lo = 0;
    // The second record starts on the last EEPROM byte: 3 goes to 0xFFF and 4 would go to 0x1000,
    // one past the end, so the record is stored in part and its line is reported.
    dvt::LoadHexText(*ctx, dlg, Lines({HexRecord(0, 0x10, {1, 2}), HexRecord(0, 0x0FFF, {3, 4})}), 0,
                     ctx->EepromImage, sum, hi, lo);
    ExpectImages(*ctx, before, {{Area::Eeprom, 0x10, {1, 2}}, {Area::Eeprom, 0xFFF, {3}}});
    // Stops here if no box was shown, since the next line reads the first one.
    ASSERT_EQ(dlg.shown.size(), 1u);
    EXPECT_EQ(dlg.shown[0].text, "Line 2 Data Error : 15.");
    // The dropped byte is counted as well: 1 + 2 + 3 + 4 is 10.
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(lo, 0x10);
    // For the same reason the highest address is 0x1000 and not 0xFFF, the last byte stored.
    EXPECT_EQ(hi, 0x1000);
}

TEST(HexFile, ReadsTheFileAndReportsAMissingOne) {
    auto ctx = dvt::MakeContext();
    ApplyChip(*ctx, kMega328P);
    dvt::ScriptedDialogs dlg;
    const std::string path = ::testing::TempDir() + "hexfile_test.hex";
    {
        // Binary mode keeps the line ends exactly as HexFile made them on every platform.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string text = HexFile({{0x100, k16}});
        std::fwrite(text.data(), 1, text.size(), f);
        // The file has to be closed before the load, or buffered text might not have reached it
        // yet.
        std::fclose(f);
    }
    std::int32_t sum = 0, hi = 0, lo = 0;
    EXPECT_EQ(dvt::LoadHexFile(*ctx, dlg, path, 0, ctx->FlashImage, sum, hi, lo), dvt::LoadEnd::Completed);
    // The chip's flash starts at 0, so file address 0x100 is also the image index.
    EXPECT_TRUE(std::equal(k16.begin(), k16.end(), ctx->FlashImage.begin() + 0x100));
    EXPECT_EQ(std::uint32_t(sum), Sum(k16));
    // With the file gone, the same path tests the missing file. That case is an exception, not a
    // box or a LoadEnd value, so callers have to catch it.
    std::remove(path.c_str());
    EXPECT_THROW(dvt::LoadHexFile(*ctx, dlg, path, 0, ctx->FlashImage, sum, hi, lo), dvt::FileIoError);
}

}  // namespace
