// Full results of chosen chips, the names the rules treat specially, and
// typed names.
#include <gtest/gtest.h>

#include <array>

#include "CommATM1.h"

#include <string>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"

namespace dvt {
namespace {

// Checks that choosing a chip turns its name into the expected ChipSettings, whatever state the
// context was in before. A Vector row holds one chip's expected result, and the ChipVector suite
// runs each row against a new context. The ChipChoice tests instead reuse a context, plant stale
// values or type unknown names, to catch leftovers and out-of-range geometry. Control runs from
// MakeContext through InitChipSettings to SelectChipByName for table names, or ApplyChipChoice
// with a series number for typed ones. After ApplyChipChoice, the tests call ApplyChipMemoryLayout
// before reading FlashEnd or the image span.
struct Vector {
    // The rows are filled by position, so the field order from here down must stay the column
    // order of kVectors. Swapping two fields of the same type would still compile.
    const char* name;
    std::uint8_t family;
    // flashSize counts KB unless bit 15 is set, when the low 15 bits count bytes: 8 ends at
    // 0x1FFF, while 0x8200 is 512 bytes and ends at 0x1FF. pageSize and eepromSize are plain byte
    // counts.
    std::uint16_t flashSize, pageSize, eepromSize;
    std::uint8_t eepromPage, fuseHigh, fuseLow, fuseExt, chipFlags, dialog;
    std::uint16_t pollF, pollE;
    // Not unique within a family: both famSamDL rows expect 64. It cannot identify a chip without
    // the name.
    std::uint8_t chipIndex;
    // flashEnd is inclusive: base plus size in bytes minus 1. For ATmega4808 that is 0x4000 + 48 *
    // 1024 - 1 = 0xFFFF.
    std::uint32_t flashBase, flashEnd;
    std::int32_t eepromBase;
    // In these rows addressMode is nonzero only for some serial EEPROMs, and lockByte is 0xA0 for
    // that family and 0xFF elsewhere.
    std::uint8_t addressMode, lockByte;
    // i2cMemSize is independent of flashSize: 24xx04 expects 512 here beside a flash size of 256
    // bytes, and the 128 KB serial parts expect 0. lock16 is nonzero only in the famTouch rows.
    std::uint16_t i2cMemSize, lock16;
};

// Every row starts from the start-up defaults: what a parser leaves stays at them.
const Vector kVectors[] = {
    // name               family         flash   page eeprom eP  fH    fL    fX    flags dlg  pollF/E  idx    flashBase  flashEnd   eepBase addr  lock  i2c  lock16
    {"ATtiny4",           famTpiTiny,    0x8200, 2,   0,     0,  0xFF, 0xFF, 0xFF, 0x00, 0,   45, 50,  0,     0,         0x1FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny10",          famTpiTiny,    1,      2,   0,     0,  0xFF, 0xFF, 0xFF, 0x00, 0,   45, 50,  3,     0,         0x3FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny40",          famTpiTiny,    4,      8,   0,     0,  0xFF, 0xFF, 0xFF, 0x00, 0,   45, 50,  5,     0,         0xFFF,     0,      0,    0xFF, 0,   0},
    {"ATtiny5",           famTpiTiny,    0x8200, 2,   0,     0,  0xFF, 0xFF, 0xFF, 0x00, 0,   45, 50,  1,     0,         0x1FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny9",           famTpiTiny,    1,      2,   0,     0,  0xFF, 0xFF, 0xFF, 0x00, 0,   45, 50,  2,     0,         0x3FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny13",          famTinyX3,     1,      32,  64,    4,  0xFF, 0x6A, 0xFF, 0x00, 0,   45, 50,  0,     0,         0x3FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny2313",        famTinyX3,     2,      32,  128,   4,  0xDF, 0x64, 0xFF, 0x01, 0,   45, 50,  2,     0,         0x7FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny2313A",       famTinyX3,     2,      32,  128,   4,  0xDF, 0x62, 0xFF, 0x01, 0,   45, 50,  4,     0,         0x7FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny2313V",       famTinyX3,     2,      32,  128,   4,  0xDF, 0x64, 0xFF, 0x01, 0,   45, 50,  3,     0,         0x7FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny1634",        famTinyX3,     16,     32,  256,   4,  0xDF, 0x62, 0xFF, 0x01, 0,   45, 50,  7,     0,         0x3FFF,    0,      0,    0xFF, 0,   0},
    {"ATtiny26L",         famTinyX6,     2,      32,  128,   4,  0xF7, 0xE1, 0xFF, 0x00, 0,   45, 50,  1,     0,         0x7FF,     0,      0,    0xFF, 0,   0},
    {"ATtiny828",         famTinyX8,     8,      64,  512,   4,  0xDF, 0x6E, 0xFF, 0x01, 0,   45, 50,  2,     0,         0x1FFF,    0,      0,    0xFF, 0,   0},
    {"ATtiny202xx",       famUpdiTiny,   2,      64,  64,    32, 0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  0,     0x8000,    0x87FF,    0x1400, 0,    0xFF, 0,   0},
    {"ATtiny3216x",       famUpdiTiny,   32,     64,  256,   64, 0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  28,    0x8000,    0xFFFF,    0x1400, 0,    0xFF, 0,   0},
    {"ATmega1609",        famUpdiMega,   16,     32,  256,   64, 0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  5,     0x4000,    0x7FFF,    0x1400, 0,    0xFF, 0,   0},
    {"ATmega4808",        famUpdiMega,   48,     128, 256,   64, 0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  3,     0x4000,    0xFFFF,    0x1400, 0,    0xFF, 0,   0},
    {"ATmega4809",        famUpdiMega,   48,     128, 256,   64, 0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  7,     0x4000,    0xFFFF,    0x1400, 0,    0xFF, 0,   0},
    {"AVR128DA64",        famAvrDa,      128,    256, 512,   32, 0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  0x8A,  0,         0x1FFFF,   0x1400, 0,    0xFF, 0,   0},
    {"ATmega8A",          famMega8,      8,      64,  512,   4,  0xD9, 0xE1, 0xFF, 0x00, 0,   50, 95,  2,     0,         0x1FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega8U2",         famMega8,      8,      64,  512,   4,  0xD9, 0x5E, 0xF4, 0x05, 11,  50, 95,  4,     0,         0x1FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega8HVA",        famMega8,      8,      64,  512,   4,  0xD9, 0xE1, 0xFF, 0x04, 0,   50, 95,  3,     0,         0x1FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega88PB",        famMega8,      8,      64,  512,   4,  0xDF, 0x62, 0xF9, 0x05, 3,   48, 38,  11,    0,         0x1FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega16U4",        famMega16,     16,     128, 512,   8,  0x99, 0x5E, 0xF3, 0x05, 11,  50, 95,  18,    0,         0x3FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega16U4RC",      famMega16,     16,     128, 512,   8,  0x99, 0x52, 0xFB, 0x05, 11,  50, 95,  19,    0,         0x3FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega16HVB",       famMega16,     16,     128, 512,   4,  0xE9, 0xDD, 0xFF, 0x84, 15,  41, 41,  21,    0,         0x3FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega32(L)",       famMega32,     32,     128, 1024,  4,  0x99, 0xE1, 0xFF, 0x00, 9,   50, 95,  0,     0,         0x7FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega328PB",       famMega32,     32,     128, 1024,  4,  0xD9, 0x62, 0xF7, 0x05, 3,   48, 38,  28,    0,         0x7FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega406",         famMega4x,     40,     128, 512,   4,  0xFE, 0xCD, 0xFF, 0x04, 17,  45, 50,  0,     0,         0x9FFF,    0,      0,    0xFF, 0,   0},
    {"ATmega640",         famMega64,     64,     256, 4096,  8,  0x99, 0x62, 0xFF, 0x05, 19,  48, 38,  2,     0,         0xFFFF,    0,      0,    0xFF, 0,   0},
    {"ATmega64RFR2",      famMega64,     64,     256, 2048,  8,  0x99, 0x62, 0xFE, 0x05, 21,  48, 131, 25,    0,         0xFFFF,    0,      0,    0xFF, 0,   0},
    {"ATmega128(L)",      famMega128,    128,    256, 4096,  8,  0x99, 0xE1, 0xFD, 0x01, 9,   48, 101, 0,     0,         0x1FFFF,   0,      0,    0xFF, 0,   0},
    {"ATmega256RZBV",     famMega256,    256,    256, 4096,  8,  0x99, 0x62, 0xFF, 0x05, 19,  48, 38,  9,     0,         0x3FFFF,   0,      0,    0xFF, 0,   0},
    {"ATmega2564RFR2",    famMega256,    256,    256, 4096,  8,  0x99, 0x62, 0xFE, 0x05, 21,  48, 131, 6,     0,         0x3FFFF,   0,      0,    0xFF, 0,   0},
    {"AT90PWM216",        famLowPowerAvr,16,     128, 512,   4,  0xDF, 0x62, 0xF9, 0x05, 0,   45, 50,  4,     0,         0x3FFF,    0,      0,    0xFF, 0,   0},
    {"ATxmega16E5",       famXmega,      20,     128, 512,   32, 0x00, 0xFF, 0xFF, 0x00, 0,   45, 50,  1,     0,         0x4FFF,    0,      0,    0xFF, 0,   0},
    {"ATxmega128A1",      famXmega,      136,    512, 2048,  32, 0x00, 0xFF, 0xFF, 0x00, 0,   45, 50,  4,     0,         0x21FFF,   0,      0,    0xFF, 0,   0},
    {"ATxmega128A4U",     famXmega,      136,    256, 2048,  32, 0x00, 0xFF, 0xFF, 0x00, 0,   45, 50,  20,    0,         0x21FFF,   0,      0,    0xFF, 0,   0},
    {"ATxmega128D3",      famXmega,      136,    256, 2048,  32, 0x00, 0xFF, 0xFF, 0x00, 0,   45, 50,  37,    0,         0x21FFF,   0,      0,    0xFF, 0,   0},
    {"ATxmega384C3",      famXmega,      392,    512, 4096,  32, 0x00, 0xFF, 0xFF, 0x00, 0,   45, 50,  32,    0,         0x61FFF,   0,      0,    0xFF, 0,   0},
    {"ATSAMDA1J16A",      famSamDL,      64,     64,  0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  64,    0,         0xFFFF,    0,      0,    0xFF, 0,   0},
    {"ATSAML21E15A",      famSamDL,      32,     64,  0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  64,    0,         0x7FFF,    0,      0,    0xFF, 0,   0},
    {"ATSAM4SD32CA-xxx",  famSam4S,      2048,   512, 0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  30,    0x400000,  0x5FFFFF,  0,      0,    0xFF, 0,   0},
    {"ATSAM4SA16BA-xxx",  famSam4S,      1024,   512, 0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  20,    0x400000,  0x4FFFFF,  0,      0,    0xFF, 0,   0},
    {"ATSAMG51G18A-UUT",  famSamG5,      256,    512, 0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  0,     0x400000,  0x43FFFF,  0,      0,    0xFF, 0,   0},
    {"ATSAME54x20Axx",    famSamD5E5,    1024,   512, 0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  11,    0,         0xFFFFF,   0,      0,    0xFF, 0,   0},
    {"mXT640T",           famTouch,      4,      256, 0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  5,     0,         0xFFF,     0,      0,    0xFF, 0,   0x94},
    {"maXT1188Sxx",       famTouch,      4,      256, 0,     0,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  0,     0,         0xFFF,     0,      0,    0xFF, 0,   0x96},
    {"24xx00",            famI2cEeprom,  0x8020, 2,   0,     4,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  8,     0,         31,        0,      0,    0xA0, 16,  0},
    {"24xx01",            famI2cEeprom,  0x8080, 4,   0,     4,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  9,     0,         127,       0,      0,    0xA0, 128, 0},
    {"24xx04",            famI2cEeprom,  0x8100, 16,  0,     4,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  13,    0,         255,       0,      0,    0xA0, 512, 0},
    {"24xx1024",          famI2cEeprom,  128,    256, 0,     4,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  21,    0,         0x1FFFF,   0,      0x60, 0xA0, 0,   0},
    {"STM24M01x",         famI2cEeprom,  128,    256, 0,     4,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  0x80,  0,         0x1FFFF,   0,      0x60, 0xA0, 0,   0},
    {"AT24C01",           famI2cEeprom,  0x8020, 2,   0,     4,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  6,     0,         31,        0,      0x80, 0xA0, 16,  0},
    {"AT24xx01A",         famI2cEeprom,  0x8080, 4,   0,     4,  0xDF, 0xFF, 0xFF, 0x00, 0,   45, 50,  7,     0,         127,       0,      0,    0xA0, 128, 0},
};

// Holds no state of its own: the test body builds its context, so one row cannot influence another
// and rows may run in any order or alone.
class ChipVector : public testing::TestWithParam<Vector> {};

TEST_P(ChipVector, ChoosingTheChipGivesItsFullSettings) {
    const Vector& v = GetParam();
    auto ctx = MakeContext();
    // Must come before the selection. A parser writes only part of the settings, and the row
    // expects start-up values in the rest.
    InitChipSettings(*ctx, nullptr);
    // Stops the case when the name is not in the chip table, since the field checks would then
    // only compare start-up values. The checks below use EXPECT, so one run reports each field
    // that differs.
    ASSERT_TRUE(SelectChipByName(*ctx, v.name));
    const TChipSettings& s = ctx->ChipSettings;
    EXPECT_EQ(s.ChipName, v.name);
    EXPECT_EQ(s.FamilyCode, v.family);
    EXPECT_EQ(s.FlashSize, v.flashSize);
    EXPECT_EQ(s.FlashPageSize, v.pageSize);
    EXPECT_EQ(s.EepromSize, v.eepromSize);
    EXPECT_EQ(s.EepromPageSize, v.eepromPage);
    EXPECT_EQ(s.FuseHigh, v.fuseHigh);
    EXPECT_EQ(s.FuseLow, v.fuseLow);
    EXPECT_EQ(s.FuseExt, v.fuseExt);
    EXPECT_EQ(s.ChipFlags, v.chipFlags);
    EXPECT_EQ(s.MegaDialogCode, v.dialog);
    EXPECT_EQ(s.FlashPollTime, v.pollF);
    EXPECT_EQ(s.EepromPollTime, v.pollE);
    EXPECT_EQ(s.ChipIndex, v.chipIndex);
    EXPECT_EQ(s.FlashBase, v.flashBase);
    // Read straight after the selection, so SelectChipByName itself has to leave the memory layout
    // worked out.
    EXPECT_EQ(s.FlashEnd, v.flashEnd);
    EXPECT_EQ(s.EepromBase, v.eepromBase);
    EXPECT_EQ(s.AddressMode, v.addressMode);
    EXPECT_EQ(s.LockByte, v.lockByte);
    EXPECT_EQ(s.I2cMemSize, v.i2cMemSize);
    EXPECT_EQ(s.Lock16, v.lock16);
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipVector, testing::ValuesIn(kVectors),
                         [](const testing::TestParamInfo<Vector>& info) {
                             // googletest accepts only letters, digits and underscores in a test
                             // name, so "ATmega32(L)" becomes "ATmega32_L_". Names must also be
                             // unique in the suite: two chips differing only in punctuation would
                             // collide here.
                             std::string n;
                             // The cast matters because isalnum is undefined for negative values
                             // other than EOF, which a plain char above 0x7F can be.
                             for (const char* c = info.param.name; *c; ++c) n += std::isalnum((unsigned char)*c) ? *c : '_';
                             return n;
                         });

TEST(ChipChoice, XmegaBootSectionAndOtherDetails) {
    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    ASSERT_TRUE(SelectChipByName(*ctx, "ATxmega16E5"));
    // A reference, so the checks after the later selections see the new chip's values without
    // fetching the settings again.
    const TChipSettings& s = ctx->ChipSettings;
    // The application part excludes the boot section: 16 KB here plus 4 KB of boot gives the 20 KB
    // FlashSize in this chip's vector row.
    EXPECT_EQ(s.AppFlashSize, 16);
    // The two boot fields must agree: 32 pages of 128 bytes are 4096 bytes, the 4 KB expected in
    // BootSizeKB.
    EXPECT_EQ(s.BootPages, 32);
    EXPECT_EQ(s.BootSizeKB, 4);
    EXPECT_EQ(s.Fuse6, 0xFE);
    // The chip's own geometry would give 20 * 1024 / 128 = 160 pages, so FlashPageCount must not
    // be used to work out an XMEGA's size.
    EXPECT_EQ(s.FlashPageCount, 256) << "the XMEGA choice leaves the start-up page count";

    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega8"));
    EXPECT_EQ(s.Fuse8, 4);
    EXPECT_EQ(s.FlashPageCount, 8 * 1024 / 64);
    ASSERT_TRUE(SelectChipByName(*ctx, "ATtiny4"));
    // The size is 0x8200, so the count must come from 512 bytes and not from a KB figure. ATmega8
    // left 128 pages behind, so a stale count would fail here.
    EXPECT_EQ(s.FlashPageCount, 512 / 2);
}

TEST(ChipChoice, TypedNameThatNoRuleMatchesGetsTheStartUpGeometryWhateverCameBefore) {
    auto fresh = MakeContext();
    InitChipSettings(*fresh, nullptr);
    // The baseline: the same typed name in a context that has seen no other chip. ApplyChipChoice
    // accepts names outside the table, where SelectChipByName returns false.
    ASSERT_TRUE(ApplyChipChoice(*fresh, 18, 0, "ATxmegaQ"));

    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    // Leaves large values behind (136 KB of flash, 512-byte pages, 2048 bytes of EEPROM), so
    // anything the next choice fails to reset shows up.
    ASSERT_TRUE(SelectChipByName(*ctx, "ATxmega128A1"));
    ASSERT_TRUE(ApplyChipChoice(*ctx, 18, 0, "ATxmegaQ"));
    const TChipSettings& s = ctx->ChipSettings;
    EXPECT_EQ(s.ChipName, "ATxmegaQ");
    EXPECT_EQ(s.ChipIndex, 0);
    EXPECT_EQ(s.AppFlashSize, 0);
    EXPECT_EQ(s.BootPages, 0);
    // Zero, not the start-up 128: an unmatched name gets no flash size at all, while its page size
    // goes back to the start-up one.
    EXPECT_EQ(s.FlashSize, 0);
    EXPECT_EQ(s.EepromSize, 0);
    EXPECT_EQ(s.FlashPageSize, fresh->ChipSettings.FlashPageSize);
    EXPECT_EQ(s.EepromSize, fresh->ChipSettings.EepromSize);

    // A name typed into another series: the rules of that series decide.
    ASSERT_TRUE(ApplyChipChoice(*ctx, 14, 3, "ATmega64Q"));
    // The context still held the unmatched XMEGA choice, so the family has to change with the
    // series number. The trailing Q does not stop the size from being read as 64.
    EXPECT_EQ(s.FamilyCode, famMega64);
    EXPECT_EQ(s.FlashSize, 64);
    EXPECT_EQ(s.MegaDialogCode, 9);
}

TEST(ChipChoice, SerialEepromNamesGetTheirOwnGeometryWhateverCameBefore) {
    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    // The context is set up once and carried through the loop on purpose. The predecessors leave
    // different traces: 128 KB with 256-byte pages, a flash base of 0x400000 with 512-byte pages,
    // and a nonzero Lock16.
    for (const char* before : {"24xx1024", "ATSAM4SD32CA-xxx", "mXT640T"}) {
        ASSERT_TRUE(SelectChipByName(*ctx, before));
        ASSERT_TRUE(SelectChipByName(*ctx, "AT24xx01A"));
        EXPECT_EQ(ctx->ChipSettings.FlashSize, 0x8080) << before;
        EXPECT_EQ(ctx->ChipSettings.I2cMemSize, 128) << before;
        EXPECT_EQ(ctx->ChipSettings.FlashPageSize, 4) << before;
        // Also catches a stale base: 128 bytes from 0 end at 127, but from the SAM4S base they
        // would end at 0x40007F.
        EXPECT_EQ(ctx->ChipSettings.FlashEnd, 127u) << before;
    }
}

TEST(ChipChoice, MegaUpdiSizeDigitsStopAtAnythingButADigit) {
    struct Row {
        const char* name;
        // Expected size in KB. It has to stay below 0x8000, because bit 15 would turn the number
        // into a byte count.
        std::uint16_t kb;
    };
    // The closing 08 or 09 is not part of the size: 1608 gives 16 and 3276709 gives 32767, the
    // largest KB value that leaves bit 15 clear. For the long run of nines 9999 is expected, as
    // one more digit would make 99999. No leading digit gives 0.
    const Row rows[] = {
        {"ATmega808", 8},     {"ATmega1608", 16},       {"ATmega3209", 32},    {"ATmega4x09", 4},
        {"ATmega12a", 12},    {"ATmega-1", 0},          {"ATmega", 0},         {"", 0},
        {"ATmeg", 0},         {"ATmega3276709", 32767}, {"ATmega99999999", 9999},
    };
    for (const Row& r : rows) {
        auto ctx = MakeContext();
        InitChipSettings(*ctx, nullptr);
        ASSERT_TRUE(ApplyChipChoice(*ctx, 8, 0, r.name));
        const TChipSettings& s = ctx->ChipSettings;
        EXPECT_EQ(s.FlashSize, r.kb) << r.name;
        EXPECT_EQ(s.FlashSize & 0x8000, 0) << r.name;
        // The page size switches at 32 KB: 16 gives 32-byte pages and 32 gives 128. Names without
        // a size fall on the small side.
        EXPECT_EQ(s.FlashPageSize, r.kb >= 32 ? 128 : 32) << r.name;
        ApplyChipMemoryLayout(*ctx, nullptr);
        // Size 0 is the edge case: base + 0 - 1 would put the end below the base, so an empty
        // flash needs its own treatment in the layout.
        EXPECT_GE(s.FlashEnd, s.FlashBase) << r.name;
        EXPECT_LE(FlashImageSpan(s).First + FlashImageSpan(s).Count, kFlashImageSize) << r.name;
    }
}

TEST(ChipChoice, ShortAndOddNamesThroughEveryParserGiveDefinedResults) {
    // 300 nines, far beyond what an integer can hold, to drive the size parsers into their
    // overflow handling.
    const std::string longName(300, '9');
    const std::string names[] = {"", "A", "m", "2", "AT", "ATtiny", "ATtiny2", "ATmega", "ATmega16U4", "ATxmega",
                           "ATxmega16", "ATxmega128", "ATSAM", "ATSAM4S", "ATSAMG5", "24xx0", "24xx", "STM24M01",
                           "\xff\xfe", longName};
    // Each name goes through each series, including those it was never meant for, and a series
    // added to the count is covered without touching this test.
    for (int series = 0; series < kChipSeriesCount; ++series) {
        for (const std::string& n : names) {
            auto ctx = MakeContext();
            InitChipSettings(*ctx, nullptr);
            ASSERT_TRUE(ApplyChipChoice(*ctx, series, 0, n));
            ApplyChipMemoryLayout(*ctx, nullptr);
            const TChipSettings& s = ctx->ChipSettings;
            // Names the failing pair in the output. The cut at 20 characters keeps the 300-digit
            // name from flooding it.
            SCOPED_TRACE(std::to_string(series) + " '" + n.substr(0, 20) + "'");
            EXPECT_EQ(s.ChipName, n);
            // Whatever the name: a geometry the images and packets can hold,
            // and the same settings every time (nothing left undefined).
            EXPECT_GE(s.FlashEnd, s.FlashBase);
            // First + Count is one past the last element, so equality with the image size is still
            // in range.
            const ImageSpan span = FlashImageSpan(s);
            EXPECT_LE(span.First + span.Count, kFlashImageSize);
            EXPECT_LE(std::size_t(s.EepromSize), kEepromImageSize);
            EXPECT_LE(std::size_t(s.FlashPageSize), std::size_t(4096));
            // A second, independent run of the same choice: a field left unset could differ
            // between the two contexts.
            auto again = MakeContext();
            InitChipSettings(*again, nullptr);
            ASSERT_TRUE(ApplyChipChoice(*again, series, 0, n));
            ApplyChipMemoryLayout(*again, nullptr);
            // Both arrays start zeroed, so header bytes the writer does not touch compare equal
            // and only written fields can differ.
            std::array<std::uint8_t, kSettingsHeaderSize> a{}, b{};
            WriteSettingsHeaderFields(s, a);
            WriteSettingsHeaderFields(again->ChipSettings, b);
            EXPECT_EQ(a, b);
            // Compared directly as well, so the check does not depend on the header carrying these
            // two fields.
            EXPECT_EQ(s.FlashEnd, again->ChipSettings.FlashEnd);
            EXPECT_EQ(s.FamilyCode, again->ChipSettings.FamilyCode);
        }
    }
}

TEST(ChipChoice, AStaleGeometryNeverReachesAChipThatNoRuleMatches) {
    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    // Plants a page size of 0, which would also be a zero divisor if a page count were worked out
    // from it.
    ctx->ChipSettings.FlashPageSize = 0;
    // Parser results live in ChipParse, apart from ChipSettings, so they can outlast a choice.
    // These two stand for what an earlier chip left there.
    ctx->ChipParse.ParsedFlashSize = 4;
    ctx->ChipParse.ParsedEepromSize = 128;
    ASSERT_TRUE(ApplyChipChoice(*ctx, 1, 0, "Q"));  // ATtinyX3xx: no rule for "Q"
    EXPECT_EQ(ctx->ChipSettings.FlashPageSize, 64);
    // A leaked parser result would show as 4 here and as 128 in EepromSize. With no flash, the
    // page count must be 0 as well.
    EXPECT_EQ(ctx->ChipSettings.FlashSize, 0);
    EXPECT_EQ(ctx->ChipSettings.FlashPageCount, 0);
    EXPECT_EQ(ctx->ChipSettings.EepromSize, 0);
}

TEST(ChipChoice, SelectByNameRefusesNamesOutsideTheTable) {
    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    EXPECT_FALSE(SelectChipByName(*ctx, "ATmega9999"));
    // A refused name must leave the settings untouched: 128 is the start-up size, and the chip
    // name is still empty.
    EXPECT_EQ(ctx->ChipSettings.FlashSize, 128);
    EXPECT_TRUE(ctx->ChipSettings.ChipName.empty());
}

}  // namespace
}  // namespace dvt
