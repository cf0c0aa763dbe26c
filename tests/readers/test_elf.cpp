// ELF reader: segment routing, header checks, the limits of the file and of
// the destinations, and ApplyConfigSectionData.
#include "InfoLog.h"
#include "ParseELF.h"
#include "ReaderCase.h"
#include "ShippedTexts.h"

using namespace readers_test;

namespace {

// The optional members are compared only when a case sets them; errors, writes, flags and log are
// compared in each case, so leaving one out means that nothing of the kind may happen. Cases use
// designated initializers, which must keep the order of declaration here.
struct ElfCase {
    const char* name;
    ChipMap chip;
    Bytes file;
    std::vector<int> errors = {};  // codes of the "File Error,Code=%d!" boxes
    std::vector<Write> writes = {};
    unsigned flags = 0;
    std::vector<std::string> log = {};
    std::optional<std::int32_t> imageEnd = {};
    std::optional<std::uint32_t> sum = {};
    bool applied = true;  // ApplyConfigSectionData ran
};

// GoogleTest prints a parameter through this function; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const ElfCase& c, std::ostream* os) { *os << c.name; }

const Bytes k100 = Pattern(100, 7);
const std::string kFlashLine = "Parse Main Flash Data from ELF...";

// drop must not exceed the size of the file, or the unsigned subtraction wraps to a huge size.
Bytes Cut(Bytes b, std::size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

Bytes WithHeaderByte(Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

Bytes FirstSegmentCut() {
    // Segment 0 points at the last 4 bytes of the file but claims 10; the fuse
    // segment after it is whole.
    Bytes b = BuildElf({{0, Bytes(10, 0xAA)}, {0x820000, {0xE2, 0xD9, 0xFD}}});
    // The ELF32 header takes 52 bytes and the first program header follows it; its p_offset is 4
    // bytes in. The last 4 bytes are one 0xAA and the three fuse bytes, which is why the case
    // expects AA E2 D9 FD in flash.
    Put32(b, 52 + 4, std::uint32_t(b.size() - 4));
    return b;
}

std::vector<ElfCase> ElfCases() {
    // One segment for each special address range, each with its own bytes, so that a segment sent
    // to the wrong area shows up in the image comparison.
    const Bytes sections = BuildElf({{0x810000, {1, 2}},
                                     {0x820000, {0xE2, 0xD9, 0xFD}},
                                     {0x830000, {0xFC}},
                                     {0x840000, {0x1E, 0x95, 0x0F}},
                                     {0x850000, {9}}});
    const Bytes withPhoff0 = [] {
        Bytes b = BuildElf({{0, {1, 2, 3, 4}}});
        // Overwrites p_offset of the first segment, so its 4 bytes come from the ELF magic at the
        // start of the file and not from the data 1, 2, 3, 4.
        Put32(b, 52 + 4, 0);
        return b;
    }();
    // The sum counts a segment's bytes even where they find no room: 5000 EEPROM bytes of 3 give
    // 15000 although 4096 are stored. Skipped data memory adds nothing. The image end is the
    // highest flash address in any order of segments: 0x3E8 + 200 - 1 is 0x4AF. It follows the
    // size a segment claims, so a segment of 10 bytes at 0 with only 4 left in the file still ends
    // at 9.
    return {
        {.name = "classic AVR flash at paddr 0 loads at index 0",
         .chip = kMega328P,
         .file = BuildElf({{0, k100}}),
         .writes = {{Area::Flash, 0, k100}},
         .log = {kFlashLine},
         .imageEnd = 99,
         .sum = Sum(k100)},
        {.name = "tinyAVR flash at paddr 0 loads at FlashBase",
         .chip = kTiny1614,
         .file = BuildElf({{0, k100}}),
         .writes = {{Area::Flash, 0x8000, k100}},
         .log = {kFlashLine},
         .imageEnd = 99},
        {.name = "SAM4S flash at 0x400000 loads at index 0",
         .chip = kSam4SD32,
         .file = BuildElf({{0x400000, k100}}),
         .writes = {{Area::Flash, 0, k100}},
         .log = {kFlashLine},
         .imageEnd = 0x400063},
        {.name = "data memory above 0x800000 is skipped",
         .chip = kMega328P,
         .file = BuildElf({{0x800100, {1, 2}}}),
         .sum = 0},
        {.name = "section addresses route EEPROM, fuses, lock, signature and user signature",
         .chip = kMega328P,
         .file = sections,
         .writes = {{Area::Eeprom, 0, {1, 2}},
                    {Area::Config, 0, {0xE2, 0xD9, 0xFD}},
                    {Area::Config, 64, {0xFC}},
                    {Area::Signature, 0, {0x1E, 0x95, 0x0F}},
                    {Area::UserRow, 0, {9}}},
         .flags = fFuse | fLock,
         .log = {"Parse EEP Data from ELF...", "Parse Fuse Data from ELF...", "Parse LockBit Data from ELF...",
                 "Parse SIgnature ID Data from ELF...", "Parse User Signature Data from ELF..."},
         .sum = 1 + 2 + 0xE2 + 0xD9 + 0xFD + 0xFC + 0x1E + 0x95 + 0x0F + 9},
        {.name = "two flash segments give the higher end",
         .chip = kMega328P,
         .file = BuildElf({{0, Bytes(1000, 1)}, {0x3E8, Bytes(200, 2)}}),
         .writes = {{Area::Flash, 0, Bytes(1000, 1)}, {Area::Flash, 0x3E8, Bytes(200, 2)}},
         .log = {kFlashLine, kFlashLine},
         .imageEnd = 0x4AF},
        {.name = "two flash segments in the other order",
         .chip = kMega328P,
         .file = BuildElf({{0x3E8, Bytes(200, 2)}, {0, Bytes(1000, 1)}}),
         .writes = {{Area::Flash, 0, Bytes(1000, 1)}, {Area::Flash, 0x3E8, Bytes(200, 2)}},
         .log = {kFlashLine, kFlashLine},
         .imageEnd = 0x4AF},
        {.name = "no program headers (an object file) says so", .chip = kMega328P, .file = BuildElf({}),
         .errors = {dvt::elfNoSegment}},
        {.name = "p_offset 0 reads from the first byte of the file",
         .chip = kMega328P,
         .file = withPhoff0,
         .writes = {{Area::Flash, 0, {0x7F, 'E', 'L', 'F'}}},
         .log = {kFlashLine}},
        {.name = "40-byte file is code 1", .chip = kMega328P, .file = Bytes(40, 0x7F), .errors = {1}},
        {.name = "no 0x7F is code 2", .chip = kMega328P, .file = WithHeaderByte(BuildElf({{0, k100}}), 0, 0x7E),
         .errors = {2}},
        {.name = "no ELF is code 3", .chip = kMega328P, .file = WithHeaderByte(BuildElf({{0, k100}}), 2, 'l'),
         .errors = {3}},

        // The file's limits and the destinations' limits.
        {.name = "64-bit file is rejected with code 4",
         .chip = kMega328P,
         .file = BuildElf({{0, k100}}, {.elfClass = 2}),
         .errors = {4}},
        {.name = "big-endian file is rejected with code 5",
         .chip = kMega328P,
         .file = BuildElf({{0, k100}}, {.encoding = 2}),
         .errors = {5}},
        {.name = "a segment copies p_filesz bytes, not p_memsz",
         .chip = kMega328P,
         .file = BuildElf({{0, {1, 2, 3, 4}, 100}, {0x800100, Bytes(50, 0x77)}}),
         .writes = {{Area::Flash, 0, {1, 2, 3, 4}}},
         .log = {kFlashLine},
         .imageEnd = 3,
         .sum = 10},
        {.name = "a .bss-only segment is skipped",
         .chip = kMega328P,
         .file = BuildElf({{0x100, {}, 64}})},
        {.name = "program header table past the end of the file",
         .chip = kMega328P,
         .file = [] {
             Bytes b = BuildElf({{0, {5}}});
             // Offset 44 is e_phnum. Three headers of 32 bytes after the 52-byte ELF header need
             // 148 bytes, more than this file has. The first header is whole, so its segment is
             // still loaded before the error.
             Put16(b, 44, 3);
             return b;
         }(),
         .errors = {6},
         .writes = {{Area::Flash, 0, {5}}},
         .log = {kFlashLine}},
        {.name = "program header table offset far past the file",
         .chip = kMega328P,
         .file = [] {
             Bytes b = BuildElf({{0, {5}}});
             // Offset 28 is e_phoff. In 32-bit arithmetic 0xFFFFFFF0 + 32 wraps to 0x10 and would
             // look like a place inside the file, so the bounds test has to hold without wrapping.
             Put32(b, 28, 0xFFFFFFF0);
             return b;
         }(),
         .errors = {6}},
        {.name = "65,535 program headers of size 0 are one damaged table",
         .chip = kMega328P,
         .file = [] {
             Bytes b = BuildElf({{0, {5}}});
             // Offset 42 is e_phentsize. With a step of 0 each of the 65,535 entries would be the
             // same valid header, and a plain loop would load that segment again and again. The
             // case expects one error and no load.
             Put16(b, 42, 0);
             Put16(b, 44, 0xFFFF);
             return b;
         }(),
         .errors = {6}},
        {.name = "every segment of a damaged table past the end: one box",
         .chip = kMega328P,
         .file = [] {
             Bytes b = BuildElf({{0, {1}}, {0x100, {2}}, {0x200, {3}}});
             // Program headers are 32 bytes apart, so this sets p_offset of each one. All three
             // segments are announced in the log and the end still moves to 0x200, but nothing is
             // stored and the repeated error gives a single box.
             for (int i = 0; i < 3; ++i) Put32(b, 52 + 32 * i + 4, 0x7FFFFFF0);
             return b;
         }(),
         .errors = {6},
         .log = {kFlashLine, kFlashLine, kFlashLine},
         .imageEnd = 0x200},
        {.name = "flash segment cut by the end of the file is reported; loading goes on",
         .chip = kMega328P,
         .file = FirstSegmentCut(),
         .errors = {6},
         .writes = {{Area::Flash, 0, {0xAA, 0xE2, 0xD9, 0xFD}}, {Area::Config, 0, {0xE2, 0xD9, 0xFD}}},
         .flags = fFuse,
         .log = {kFlashLine, "Parse Fuse Data from ELF..."},
         .imageEnd = 9},
        {.name = "configuration segment cut by the end of the file stops the load",
         .chip = kMega328P,
         .file = Cut(BuildElf({{0, {1}}, {0x820000, {0xE2, 0xD9, 0xFD}}}), 1),
         .errors = {6},
         .writes = {{Area::Flash, 0, {1}}, {Area::Config, 0, {0xE2, 0xD9}}},
         .flags = fFuse,
         .log = {kFlashLine, "Parse Fuse Data from ELF..."},
         .applied = false},
        {.name = "EEPROM segment beyond 4 KiB stores what fits",
         .chip = kMega328P,
         .file = BuildElf({{0x810000, Bytes(5000, 3)}}),
         .errors = {15},
         .writes = {{Area::Eeprom, 0, Bytes(4096, 3)}},
         .log = {"Parse EEP Data from ELF..."},
         .sum = 15000},
        {.name = "fuse segment beyond 64 bytes stays out of the lock area",
         .chip = kMega2560,
         .file = BuildElf({{0x820000, Bytes(70, 4)}}),
         .errors = {15},
         .writes = {{Area::Config, 0, Bytes(64, 4)}},
         .flags = fFuse,
         .log = {"Parse Fuse Data from ELF..."}},
        {.name = "SAM4S segment below FlashBase has no image index",
         .chip = kSam4SD32,
         .file = BuildElf({{0x1000, {1, 2}}}),
         .errors = {15},
         .log = {kFlashLine},
         .sum = 3},
        {.name = "flash segment past the 2 MiB image stores what fits",
         .chip = kSam4SD32,
         .file = BuildElf({{0x5FFFF8, Bytes(16, 6)}}),
         .errors = {15},
         .writes = {{Area::Flash, 0x1FFFF8, Bytes(8, 6)}},
         .log = {kFlashLine}},
    };
}

class ElfTable : public ::testing::TestWithParam<ElfCase> {};

TEST_P(ElfTable, Loads) {
    const auto& c = GetParam();
    // The expected boxes are built from the message texts, which the plain context of the other
    // tests is not asked for.
    auto ctx = dvt::ContextWithTexts();
    ApplyChip(*ctx, c.chip);
    ResetImages(*ctx);
    ctx->HexConfigPresent = 1;  // cleared by ApplyConfigSectionData
    // No case expects this value, so a case that names an image end passes only if the load wrote
    // it.
    ctx->ImageEnd = -7;
    const Snapshot before = Snapshot::Of(*ctx);
    dvt::ScriptedDialogs dlg;
    dvt::RecordingInfoLog log;
    const int r = dvt::LoadElfImage(*ctx, dlg, log, c.file);

    ExpectImages(*ctx, before, c.writes);
    // Whole lists are compared, so a missing box, an extra one or a different order fails as well
    // as a wrong text.
    std::vector<std::string> boxes, want;
    for (const auto& s : dlg.shown) boxes.push_back(s.text);
    for (int e : c.errors)
        want.push_back(e != dvt::elfNoSegment ? dvt::FormatText(dvt::kElfErrorText, {e}) : ctx->Msg("cstElfNoSegment"));
    EXPECT_EQ(boxes, want);
    // The loader returns the code of the last box it showed, or 0 when it showed none.
    EXPECT_EQ(r, c.errors.empty() ? 0 : c.errors.back());
    EXPECT_EQ(log.lines, c.log);
    for (bool s : log.stamped) EXPECT_TRUE(s);
    // The test itself set HexConfigPresent, so its flag is masked here and judged on the next
    // line.
    EXPECT_EQ(FlagsOf(*ctx) & ~unsigned(fHexConfig), c.flags);
    // The value stays 1 only where the load stops before the configuration is applied, as with a
    // fuse segment cut by the end of the file. A cut flash segment does not stop it.
    EXPECT_EQ(ctx->HexConfigPresent == 0, c.applied);
    if (c.imageEnd) {
        EXPECT_EQ(ctx->ImageEnd, *c.imageEnd);
    }
    if (c.sum) {
        EXPECT_EQ(std::uint32_t(ctx->FileChecksum), *c.sum);
    }
    // Holds for failed loads and for flash at 0x400000 alike: the ELF reader does not move the
    // start.
    EXPECT_EQ(ctx->ImageStart, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, ElfTable, ::testing::ValuesIn(ElfCases()), [](const auto& info) {
    std::string n;
    // GoogleTest accepts only letters, digits and underscores in a test name, and names must be
    // unique, so two cases must differ in more than punctuation. The cast is needed because
    // isalnum is undefined for negative char values.
    for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
});

TEST(ElfFile, ReadsTheFileAndReportsAMissingOne) {
    auto ctx = dvt::MakeContext();
    ApplyChip(*ctx, kMega328P);
    dvt::ScriptedDialogs dlg;
    dvt::RecordingInfoLog log;
    const std::string path = ::testing::TempDir() + "elffile_test.elf";
    const Bytes elf = BuildElf({{0, k100}});
    // Binary mode matters on Windows, where text mode would turn each 0x0A byte into two and shift
    // the offsets.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(elf.data(), 1, elf.size(), f);
    std::fclose(f);
    EXPECT_EQ(dvt::LoadElfFile(*ctx, dlg, log, path), 0);
    EXPECT_TRUE(std::equal(k100.begin(), k100.end(), ctx->FlashImage.begin()));
    // Removing the file makes the same path serve as the missing file for the next line.
    std::remove(path.c_str());
    EXPECT_THROW(dvt::LoadElfFile(*ctx, dlg, log, path), dvt::FileIoError);
}

// Lists what each configuration field must hold afterwards. The values are int so that the 16-bit
// Lock16 fits in one array with the byte fields and a failure prints numbers, not characters.
struct ApplyCase {
    const char* name;
    std::uint8_t family;
    bool fuse, lock;
    // expected: FuseLow, FuseHigh, FuseExt, LockByte, Fuse5, Fuse6, Fuse7, Fuse8, Lock16
    std::array<int, 9> want;
    bool box = false;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class ApplyConfig : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyConfig, SpreadsConfigBytesByFamily) {
    const auto& c = GetParam();
    auto ctx = dvt::MakeContext();
    auto& cs = ctx->ChipSettings;
    cs.FamilyCode = c.family;
    // Each value tells its index: 0x14 in a field means that the field was filled from byte 4.
    // Bytes 0 to 63 are the fuses and 64 to 127 the lock bits.
    for (std::size_t i = 0; i < 128; ++i) ctx->ConfigData[i] = std::uint8_t(0x10 + i);
    // Two values outside the pattern mark the lock bytes. A family with a 16-bit lock takes the
    // low byte from index 64 and the high byte from 65, giving 0xA5C5.
    ctx->ConfigData[64] = 0xC5;
    ctx->ConfigData[65] = 0xA5;
    ctx->FileConfig.Held.set();  // as from a file that held every byte
    // No configuration byte set above is 0xEE, so a field that still holds it was left alone.
    cs.FuseLow = cs.FuseHigh = cs.FuseExt = cs.LockByte = cs.Fuse5 = cs.Fuse6 = cs.Fuse7 = cs.Fuse8 = 0xEE;
    cs.Lock16 = 0xEEEE;
    ctx->FuseDataLoaded = c.fuse;
    ctx->LockDataLoaded = c.lock;
    ctx->HexConfigPresent = 1;
    dvt::ScriptedDialogs dlg;
    dvt::ApplyConfigSectionData(*ctx, dlg);
    const std::array<int, 9> got = {cs.FuseLow, cs.FuseHigh, cs.FuseExt, cs.LockByte, cs.Fuse5,
                                    cs.Fuse6,   cs.Fuse7,    cs.Fuse8,   cs.Lock16};
    EXPECT_EQ(got, c.want);
    // Cleared in all cases, even when neither fuses nor lock bits were loaded.
    EXPECT_EQ(ctx->HexConfigPresent, 0);
    // An assertion and not an expectation, because the text is read from element 0 below.
    ASSERT_EQ(dlg.shown.size(), c.box ? 1u : 0u);
    if (c.box) {
        EXPECT_EQ(dlg.shown[0].text, dvt::kConfigNotSupportedText);
    }
}

// A file's configuration bytes and only those: a field whose byte the file
// did not hold keeps its value (one byte of Lock16 alike), and the next file
// puts back what a field was before the last one, unless it changed since.
TEST(ApplyConfig, TakesTheBytesTheFileHeldAndTheNextFilePutsTheRestBack) {
    auto ctx = dvt::MakeContext();
    auto& cs = ctx->ChipSettings;
    dvt::ScriptedDialogs dlg;
    // This family uses separate fuse bytes, takes LockByte from byte 2 and has a two-byte Lock16,
    // so one file can cover whole fields and half of one.
    cs.FamilyCode = 0x74;
    cs.FuseLow = cs.FuseHigh = cs.LockByte = 0xEE;
    cs.Lock16 = 0xEEEE;
    auto load = [&](std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
        // Undoing comes first, as it has to put back the values from before the previous file;
        // after the new bytes were applied, they would be what it compares and replaces.
        dvt::UndoFileConfiguration(*ctx);
        // Both flags are set for every file, even the empty one, so what is applied depends only
        // on the bytes marked as held.
        ctx->FuseDataLoaded = ctx->LockDataLoaded = 1;
        for (const auto& [at, v] : bytes) {
            ctx->ConfigData[std::size_t(at)] = v;
            dvt::MarkConfigHeld(*ctx, std::size_t(at), 1);
        }
        dvt::ApplyConfigSectionData(*ctx, dlg);
    };
    load({{0, 0x11}, {1, 0x22}, {2, 0x33}, {64, 0xC5}, {65, 0xA5}});
    EXPECT_EQ(cs.Lock16, 0xA5C5);
    // Lock16 goes back to 0xEEEE before the new low byte is applied, so the result is 0xEE5C and
    // not 0xA55C. FuseLow and LockByte, which this file does not hold, return to 0xEE.
    load({{1, 0x44}, {64, 0x5C}});
    EXPECT_EQ(cs.FuseLow, 0xEE);
    EXPECT_EQ(cs.FuseHigh, 0x44);
    EXPECT_EQ(cs.LockByte, 0xEE);
    EXPECT_EQ(cs.Lock16, 0xEE5C);
    // The last file left 0x44 here. The value now differs from that, so the undo must keep it.
    cs.FuseHigh = 0x77;  // the operator's since
    // A file without configuration bytes only undoes the previous one: Lock16 returns to 0xEEEE
    // while FuseHigh stays 0x77.
    load({});
    EXPECT_EQ(cs.FuseHigh, 0x77);
    EXPECT_EQ(cs.Lock16, 0xEEEE);
    EXPECT_TRUE(dlg.shown.empty());
}

// Matches the 0xEE the test puts in the byte fields, so in the table it reads as unchanged.
constexpr int E = 0xEE;
// Families differ in which byte feeds which field. With 0x70 byte 4 goes to FuseExt and byte 2 to
// LockByte, and Lock16 takes one lock byte under a high byte of 0xFF. XMEGA sends bytes 4 and 5 to
// Fuse6 and Fuse7. On SAM the fuses are refused with a box, yet the lock byte is still taken.
INSTANTIATE_TEST_SUITE_P(
    Families, ApplyConfig,
    ::testing::Values(
        ApplyCase{"megaAVR_fuses", 0x22, true, false, {0x10, 0x11, 0x12, E, E, E, E, E, 0xEEEE}},
        ApplyCase{"megaAVR_lock", 0x22, false, true, {E, E, E, 0xC5, E, E, E, E, 0xEEEE}},
        ApplyCase{"tinyAVR_0_fuses_and_lock", 0x70, true, true,
                  {0x10, 0x11, 0x14, 0x12, 0x15, 0x16, 0x17, 0x18, 0xFFC5}},
        ApplyCase{"megaAVR_0_lock", 0x78, false, true, {E, E, E, E, E, E, E, E, 0xFFC5}},
        ApplyCase{"AVR_DA_without_FuseExt", 0x74, true, true,
                  {0x10, 0x11, E, 0x12, 0x15, 0x16, 0x17, 0x18, 0xA5C5}},
        ApplyCase{"XMEGA", 0x80, true, true, {0x10, 0x11, 0x12, 0xC5, E, 0x14, 0x15, E, 0xEEEE}},
        ApplyCase{"SAM_fuses_are_not_supported", 0xA0, true, true, {E, E, E, 0xC5, E, E, E, E, 0xEEEE}, true},
        ApplyCase{"nothing_loaded", 0x22, false, false, {E, E, E, E, E, E, E, E, 0xEEEE}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
