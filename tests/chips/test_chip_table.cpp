// The chip table as data, and every one of its names through its parser.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "FakeChipHost.h"

namespace dvt {
namespace {

// Marks a byte field as not written: after a choice, finding this value means that the parser
// skipped the field and a previous chip's setting would survive.
constexpr std::uint8_t kP8 = 0xA5;
constexpr std::uint16_t kP16 = 0xA5A5;  // bit 15 set: a stale size word would read as 9637 bytes

// Every field a chip choice may write holds a value no parser ever writes.
void Poison(DvtContext& ctx) {
    TChipSettings& s = ctx.ChipSettings;
    s.ChipName = "poison";
    // The fields are grouped by width so that one loop can fill each group. A field that a parser
    // newly writes has to be added here, or the checks for stale values cannot see it.
    for (std::uint8_t* b : {&s.FamilyCode, &s.ChipIndex, &s.OptionFlags, &s.ChipFlags, &s.ControlFlags,
                            &s.FuseHigh, &s.FuseLow, &s.FuseExt, &s.Fuse6, &s.Fuse7, &s.Fuse8, &s.AddressMode,
                            &s.LockByte, &s.MegaDialogCode, &s.BootSizeKB, &s.BootPages, &s.EepromPageSize})
        *b = kP8;
    for (std::uint16_t* w : {&s.AppFlashSize, &s.Lock16, &s.FlashPollTime, &s.EepromPollTime, &s.FlashSize,
                             &s.EepromSize, &s.FlashPageSize, &s.FlashPageCount, &s.I2cMemSize})
        *w = kP16;
    s.FlashBase = s.FlashEnd = 0xA5A5A5A5u;
    s.EepromBase = s.EepromEnd = std::int32_t(0xA5A5A5A5u);
    ctx.ChipParse = {kP16, kP16};
}

// One table entry with its position. Series and index are the zero-based places in the table that
// ApplyChipChoice takes and FindChip must report.
struct ChipCase {
    int series;
    int index;
    std::string name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChipCase. Failures then show the chip name instead of raw bytes.
void PrintTo(const ChipCase& c, std::ostream* os) { *os << "series " << c.series << " #" << c.index << " " << c.name; }

// Walks the table itself instead of a separate list, so a chip added there is tested without any
// change here.
std::vector<ChipCase> AllChips() {
    std::vector<ChipCase> all;
    const auto table = ChipSeriesTable();
    for (int s = 0; s < int(table.size()); ++s)
        for (int i = 0; i < int(table[std::size_t(s)].Chips.size()); ++i)
            all.push_back({s, i, std::string(table[std::size_t(s)].Chips[std::size_t(i)])});
    return all;
}

// Characters not allowed in test names become underscores: "ATmega128(L)" ends up as
// "ATmega128_L_" behind its series prefix. The prefix keeps series apart, but two names in one
// series must still differ after the replacement.
std::string CaseName(const testing::TestParamInfo<ChipCase>& info) {
    std::string n = "S" + std::to_string(info.param.series) + "_";
    for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

// Searching backwards from position 0 can match at the start alone, which makes this a prefix
// test.
bool Begins(const std::string& s, const char* lit) { return s.rfind(lit, 0) == 0; }

class EveryChip : public testing::TestWithParam<ChipCase> {};

// Poisons the record, applies one choice, checks what the parser wrote, and then runs the memory
// layout on that result. The order matters: the layout takes family and sizes from the record, so
// it tests the parser's output too.
TEST_P(EveryChip, ParsesFromPoisonedRecordIntoConsistentSettings) {
    const ChipCase& c = GetParam();
    const ChipSeries& cs = ChipSeriesTable()[std::size_t(c.series)];
    auto ctx = MakeContext();
    Poison(*ctx);
    TChipSettings& s = ctx->ChipSettings;
    ASSERT_TRUE(ApplyChipChoice(*ctx, c.series, c.index, c.name));

    // The touch series mixes two kinds of chips. Names starting with 'm' keep the series' family
    // code; the others, such as "STM24M01x", are switched to famI2cEeprom by their parser.
    const bool i2cEeprom = cs.FamilyCode == famTouch && c.name[0] != 'm';
    const std::uint8_t fam = s.FamilyCode;
    EXPECT_EQ(fam, i2cEeprom ? std::uint8_t(famI2cEeprom) : cs.FamilyCode);
    EXPECT_EQ(s.ChipName, c.name);

    // The stored index is normally the place in the series, with three exceptions: famAvrDa sets
    // bit 7, so 3 becomes 0x83; ATSAML2 names add 64; STM24M01 is fixed at 0x80 wherever it
    // stands.
    std::uint8_t index = std::uint8_t(c.index);
    if (fam == famAvrDa) index |= 0x80;
    if (Begins(c.name, "ATSAML2")) index = std::uint8_t(index + 64);
    if (Begins(c.name, "STM24M01")) index = 0x80;
    EXPECT_EQ(s.ChipIndex, index);
    EXPECT_EQ(s.ControlFlags, 0x80);
    EXPECT_EQ(s.OptionFlags, c.name == "ATmega406" ? 5 : 0);
    EXPECT_EQ(s.LockByte, i2cEeprom ? 0xA0 : 0xFF);
    EXPECT_EQ(s.ChipFlags & ~0x85, 0) << "only bits 0, 2 and 7 are chip properties";

    // Geometry: every size word and page size set, and consistent.
    ASSERT_NE(s.FlashSize, kP16);
    // The page size is used as a divisor below, so a stale or zero value must end the test here.
    ASSERT_NE(s.FlashPageSize, kP16);
    ASSERT_NE(s.FlashPageSize, 0);
    EXPECT_NE(s.EepromSize, kP16);
    if (!i2cEeprom) {
        EXPECT_NE(s.EepromPageSize, kP8);  // the serial-EEPROM parser leaves it
    }
    const std::uint32_t bytes = FlashSizeBytes(s.FlashSize);
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, kFlashImageSize);
    // The flash has to consist of whole pages, or the page count checked further down would drop a
    // remainder.
    EXPECT_EQ(bytes % s.FlashPageSize, 0u);
    EXPECT_LE(s.EepromSize, kEepromImageSize);
    // Both values must be nonzero: a zero page size cannot divide. Serial EEPROMs keep the
    // poisoned page size, but their EepromSize is 0, so they are skipped.
    if (s.EepromSize && s.EepromPageSize) {
        EXPECT_EQ(s.EepromSize % s.EepromPageSize, 0);
    }

    if (fam == famXmega) {
        EXPECT_EQ(s.FlashPageCount, TChipSettings{}.FlashPageCount) << "the XMEGA choice leaves the start-up count";
        EXPECT_NE(s.BootPages, kP8);
        // The boot section is given in pages and converted to KB: 16 pages of 512 bytes are 8192
        // bytes, or 8 KB. Added to 128 KB of application flash, that gives a FlashSize of 136.
        EXPECT_EQ(s.BootSizeKB, s.FlashPageSize * s.BootPages / 1024);
        EXPECT_EQ(s.FlashSize, s.AppFlashSize + s.BootSizeKB);
        EXPECT_EQ(s.EepromPageSize, 32);
        EXPECT_EQ(s.FuseHigh, 0x00);
        EXPECT_EQ(s.FuseLow, 0xFF);
        EXPECT_EQ(s.Fuse6, 0xFE);
        EXPECT_EQ(s.Fuse7, 0xFF);
    } else {
        // Outside XMEGA no boot section is split off, so both sizes carry the same coded word. The
        // page count follows from the decoded bytes: 32 KB in pages of 128 bytes makes 256.
        EXPECT_EQ(s.AppFlashSize, s.FlashSize);
        EXPECT_EQ(s.FlashPageCount, bytes / s.FlashPageSize);
    }

    if (fam < 0x70) {  // the UPDI fuses come from the family set-up, not the name
        EXPECT_NE(s.FuseHigh, kP8);
    }
    // Starts at 0x10, so family codes below that, such as famTpiTiny with code 0, are not required
    // to set a low fuse.
    if (fam >= 0x10 && fam < 0x70) {
        EXPECT_NE(s.FuseLow, kP8);
    }
    // Bit 0 of ChipFlags says that the chip has an extended fuse byte. SetDefaultFuses sets the
    // flag together with the byte, and the two must not drift apart.
    if (s.ChipFlags & 0x01) {
        EXPECT_NE(s.FuseExt, kP8) << "an extended fuse byte without a default";
    }
    if (fam >= famMega8 && fam <= famMega256) {
        const std::set<int> dialogs{0, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 100};
        // The poison value 165 is not in the set, so this also catches a code that was never
        // written. The cast makes a failure print a number instead of a character.
        EXPECT_TRUE(dialogs.count(s.MegaDialogCode)) << int(s.MegaDialogCode);
        if (fam != famMega4x) {
            EXPECT_NE(s.FlashPollTime, kP16);
            EXPECT_NE(s.EepromPollTime, kP16);
        }
    }
    if (fam == famUpdiTiny || fam == famUpdiMega || fam == famAvrDa) {
        // These addresses must already be right after the choice, before ApplyChipMemoryLayout has
        // run.
        EXPECT_EQ(s.FlashBase, FlashBaseFor(fam));
        EXPECT_EQ(s.EepromBase, 0x1400);
        EXPECT_NE(s.EepromSize, 0);
    }
    if (fam >= famSamDL && fam <= famSamG5) {
        EXPECT_EQ(s.EepromSize, 0);
        EXPECT_EQ(s.EepromPageSize, 0);
    }
    if (fam == famTouch) {
        EXPECT_TRUE(s.Lock16 == 0x94 || s.Lock16 == 0x96);
        EXPECT_EQ(s.EepromSize, 0);
    }
    if (fam == famI2cEeprom) {
        EXPECT_TRUE(s.AddressMode == 0 || s.AddressMode == 0x20 || s.AddressMode == 0x60 || s.AddressMode == 0x80);
        EXPECT_NE(s.I2cMemSize, kP16);
        EXPECT_EQ(s.EepromSize, 0);
    }

    FakeChipHost host;
    ApplyChipMemoryLayout(*ctx, &host);
    // Both ends are inclusive, hence the + 1. The 64-bit type keeps the sum from wrapping to 0 if
    // the range spans all 32 bits.
    EXPECT_EQ(std::uint64_t(s.FlashEnd) - s.FlashBase + 1, bytes);
    const ImageSpan span = FlashImageSpan(s);
    // An equal count shows that the span was not cut short, so the chip's whole flash fits in the
    // image.
    EXPECT_EQ(span.Count, bytes);
    EXPECT_LE(span.First + span.Count, kFlashImageSize);
    EXPECT_EQ(host.eepPageVisible, s.EepromSize != 0);
    if (s.EepromSize) {
        EXPECT_EQ(s.EepromEnd - s.EepromBase + 1, s.EepromSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryChip, testing::ValuesIn(AllChips()), CaseName);

TEST(ChipTable, HoldsTheSeriesAndNamesOnce) {
    const auto table = ChipSeriesTable();
    // Has to end the test on a wrong size, because fixed positions such as 18 and 21 are indexed
    // below.
    ASSERT_EQ(table.size(), std::size_t(kChipSeriesCount));
    std::set<std::string_view> names, series;
    std::size_t total = 0;
    for (const ChipSeries& s : table) {
        series.insert(s.Name);
        EXPECT_FALSE(FamilyCodeName(s.FamilyCode).empty()) << s.Name;
        // No series carries this code itself; a chip gets it just through the parser of the touch
        // series.
        EXPECT_NE(s.FamilyCode, famI2cEeprom);
        ASSERT_NE(s.Parse, nullptr);
        EXPECT_EQ(s.ParseEx != nullptr, s.FamilyCode == famXmega) << s.Name;
        EXPECT_FALSE(s.Chips.empty());
        for (std::string_view n : s.Chips) names.insert(n);
        total += s.Chips.size();
    }
    EXPECT_EQ(total, std::size_t(kChipNameCount));
    // The set drops duplicates while total counts every entry, so the two agree only when no name
    // repeats, even across series.
    EXPECT_EQ(names.size(), total) << "a chip name stands twice";
    EXPECT_EQ(series.size(), table.size());
    EXPECT_EQ(table.front().Name, "ATtinyX/X0");
    EXPECT_EQ(table[18].Name, "XMEGA MCUs");
    EXPECT_EQ(table.back().Name, "Touch/EEP Chips");
    EXPECT_EQ(table[21].FamilyCode, famSamDL);
    EXPECT_EQ(table.back().Chips.back(), "STM24M01x");
}

TEST(ChipTable, FindsEveryNameAtItsPlace) {
    for (const ChipCase& c : AllChips()) {
        const auto loc = FindChip(c.name);
        // Must end the test when nothing is found, since the next lines dereference the result.
        ASSERT_TRUE(loc) << c.name;
        EXPECT_EQ(loc->Series, c.series);
        EXPECT_EQ(loc->Index, c.index);
    }
    // The lookup is exact: neither a change of case nor a trailing space is forgiven, and an empty
    // name finds nothing.
    EXPECT_FALSE(FindChip("atmega8"));
    EXPECT_FALSE(FindChip(""));
    EXPECT_FALSE(FindChip("ATmega8 "));
}

TEST(ChipTable, FamilyCodeNames) {
    EXPECT_EQ(FamilyCodeName(0x00), "famTpiTiny");
    EXPECT_EQ(FamilyCodeName(0x50), "famLowPowerAvr");
    EXPECT_EQ(FamilyCodeName(0x80), "famXmega");
    EXPECT_EQ(FamilyCodeName(0xFD), "famI2cEeprom");
    // A code between known ones gives an empty name, not the nearest family. The series check
    // above relies on this to detect an unknown family code.
    EXPECT_TRUE(FamilyCodeName(0x51).empty());
}

TEST(ChipTable, SeriesOutsideTheTableWritesNothing) {
    auto ctx = MakeContext();
    Poison(*ctx);
    // -1 and kChipSeriesCount are the nearest values on either side of the valid range. The name
    // is a real one, so the series number alone must cause the refusal.
    EXPECT_FALSE(ApplyChipChoice(*ctx, -1, 0, "ATmega8"));
    EXPECT_FALSE(ApplyChipChoice(*ctx, kChipSeriesCount, 0, "ATmega8"));
    EXPECT_EQ(ctx->ChipSettings.ChipName, "poison");
    EXPECT_EQ(ctx->ChipSettings.FlashSize, kP16);
}

TEST(DefaultFuseSets, WriteTheirBytesAndTheExtendedFlag) {
    struct Row {
        int set;
        std::uint8_t high, low;
        int ext;  // -1: unchanged, bit 0 cleared
    };
    const Row rows[] = {
        {1, 0xF7, 0xE1, -1},   {2, 0xFF, 0x6A, -1},   {3, 0xD9, 0xE1, -1},   {4, 0x99, 0xE1, -1},
        {5, 0xE9, 0xDD, -1},   {6, 0xDF, 0x62, 0xFF}, {7, 0xDF, 0x62, 0xF9}, {8, 0x99, 0x62, 0xFF},
        {9, 0x99, 0x62, 0xFE}, {10, 0xDF, 0x64, 0xFF}, {11, 0xDF, 0x6E, 0xFF}, {12, 0xD9, 0x5E, 0xF4},
        {13, 0xD9, 0x62, 0xFF}, {14, 0x99, 0x5E, 0xF3}, {15, 0x99, 0x52, 0xFB}, {16, 0x99, 0xE1, 0xFD},
    };
    for (const Row& r : rows) {
        TChipSettings s;
        s.FuseExt = 0x11;
        // The flag starts opposite to the expected result: 0xFF has to become 0xFE where bit 0 is
        // cleared, and 0x80 has to become 0x81 where it is set. The other bits show that nothing
        // else changes.
        s.ChipFlags = r.ext < 0 ? 0xFF : 0x80;
        s.Fuse6 = 0x22;
        SetDefaultFuses(s, r.set);
        EXPECT_EQ(s.FuseHigh, r.high) << r.set;
        EXPECT_EQ(s.FuseLow, r.low) << r.set;
        // Sets without an extended byte must leave the earlier 0x11 alone; a value of 0xFF here
        // would mean that the byte was written regardless.
        EXPECT_EQ(s.FuseExt, r.ext < 0 ? 0x11 : r.ext) << r.set;
        EXPECT_EQ(s.ChipFlags, r.ext < 0 ? 0xFE : 0x81) << r.set;
        EXPECT_EQ(s.Fuse6, 0x22);
    }
}

}  // namespace
}  // namespace dvt
