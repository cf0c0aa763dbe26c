/*
 * Reads geometry, fuse defaults and programming parameters out of a chip name by comparing
 * prefixes and single characters. Flash and EEPROM sizes go to TChipParse, the rest to
 * TChipSettings. Most families are tables searched from the top, where the first matching prefix
 * wins; the classic megaAVR series share one engine, ParseMega, and fuse bytes mostly come from
 * the numbered sets of SetDefaultFuses. Parsers often write only part of the record or add bits to
 * it, so they rely on the caller handing over fresh start values rather than those of the previous
 * chip.
 */
#include "ChipParsers.h"

#include <array>
#include <span>

namespace dvt {
namespace {

constexpr std::uint8_t kFlagExtFuse = 0x01;  // ChipFlags bit 0: the chip has an extended fuse byte
// This bit and bit 7 are only set here, never cleared, so one left over from an earlier chip would
// survive a parse.
constexpr std::uint8_t kFlagBit2 = 0x04;
constexpr std::uint8_t kFlagBit7 = 0x80;

constexpr std::uint16_t kSizeInBytes = 0x8000;  // size word bit 15: the size is in bytes

// The comparison is case-sensitive, and an empty literal matches every name, which the last rule
// of kMega8Rules uses.
bool Begins(std::string_view name, std::string_view literal) { return name.starts_with(literal); }

// Character at position pos (counted from 1); '\0' past either end, so a short
// typed name simply matches no character rule.
char At(std::string_view name, std::size_t pos) { return pos >= 1 && pos <= name.size() ? name[pos - 1] : '\0'; }

struct FuseSet {
    std::uint8_t high, low;
    // An int, so that -1 stays distinct from every byte value, 0xFF included.
    int ext;  // -1: the set has no extended byte
};

// The position is the set number, counted from 1: set 6 is {0xDF, 0x62, 0xFF}. Inserting or
// reordering entries would change the fuses of every rule that names a later set.
constexpr std::array<FuseSet, 16> kFuseSets{{
    {0xF7, 0xE1, -1},   {0xFF, 0x6A, -1},   {0xD9, 0xE1, -1},   {0x99, 0xE1, -1},
    {0xE9, 0xDD, -1},   {0xDF, 0x62, 0xFF}, {0xDF, 0x62, 0xF9}, {0x99, 0x62, 0xFF},
    {0x99, 0x62, 0xFE}, {0xDF, 0x64, 0xFF}, {0xDF, 0x6E, 0xFF}, {0xD9, 0x5E, 0xF4},
    {0xD9, 0x62, 0xFF}, {0x99, 0x5E, 0xF3}, {0x99, 0x52, 0xFB}, {0x99, 0xE1, 0xFD},
}};

// The size word counts KB with bit 15 clear (16 is 16 KB) and bytes with it set (0x8200 is 512
// bytes). The page size is in bytes in both cases and goes straight into the settings.
void SetFlash(TChipSettings& s, TChipParse& p, std::uint16_t sizeWord, std::uint16_t page) {
    p.ParsedFlashSize = sizeWord;
    s.FlashPageSize = page;
}

// --- classic tinyAVR ------------------------------------------------------

struct TinyRule {
    std::string_view prefix;
    std::uint16_t flashKB, page, eeprom;
    int set;
};

// The set is passed apart from the rule so that a caller can swap it for one variant and still use
// the row's geometry.
void ApplyTinyRule(const TinyRule& r, int set, TChipSettings& s, TChipParse& p) {
    SetFlash(s, p, r.flashKB, r.page);
    p.ParsedEepromSize = r.eeprom;
    SetDefaultFuses(s, set);
}

// --- classic megaAVR ------------------------------------------------------

enum MegaExtra : unsigned {
    // Bits for what a rule does beyond its poll times, dialog code and fuse set. With mxUsbU4 the
    // rule's own set number is not used, which is why those rows carry 0.
    mxNone = 0,
    mxFuse8Cal = 1u << 0,   // Fuse8 := 4 calibration bytes
    mxFlagBit2 = 1u << 1,   // ChipFlags bit 2
    mxFlagBit7 = 1u << 2,   // ChipFlags bit 7
    mxUsbU4 = 1u << 3,      // set 15 for names longer than 10 characters, else 14; page 128, EEPROM page 8
    mxEeprom4K = 1u << 4,   // EEPROM 4096
    mxFuseExtF7 = 1u << 5,  // FuseExt 0xF7 after the fuse set
};

struct MegaRule {
    std::string_view prefix;  // "" matches every name
    std::uint16_t pollF, pollE;
    std::uint8_t dialog;
    int set;
    unsigned extra;
};

// Values shared by a whole flash-size series. ParseMega writes them first, so a name that matches
// no rule still gets its geometry.
struct MegaSeries {
    std::uint16_t flashKB, page, eeprom;
    std::uint8_t eepromPage;
    int baseDialog;      // -1: the base leaves MegaDialogCode
    bool baseFlagBit2;
    int bit2AboveIndex;  // ChipFlags bit 2 when ChipIndex is above this; -1: never
    std::span<const MegaRule> rules;
};

// Works in three layers: series values, then the first matching rule, then the ChipIndex test. For
// ATmega328P the series gives 32 KB, page 128 and EEPROM 1024; the rule "ATmega328" then sets poll
// times 48 and 38, dialog 3 in place of the series' 100, and fuse set 13 (0xD9, 0x62, 0xFF).
// Without a matching rule the poll times and fuses stay as they came in.
void ParseMega(const MegaSeries& m, std::string_view name, TChipSettings& s, TChipParse& p) {
    SetFlash(s, p, m.flashKB, m.page);
    p.ParsedEepromSize = m.eeprom;
    s.EepromPageSize = m.eepromPage;
    if (m.baseDialog >= 0) s.MegaDialogCode = std::uint8_t(m.baseDialog);
    if (m.baseFlagBit2) s.ChipFlags |= kFlagBit2;
    for (const MegaRule& r : m.rules) {
        if (!Begins(name, r.prefix)) continue;
        s.FlashPollTime = r.pollF;
        s.EepromPollTime = r.pollE;
        s.MegaDialogCode = r.dialog;
        if (r.extra & mxUsbU4) {
            // The name's length picks the set: ATmega32U4 has 10 characters and gets set 14, a
            // name with a suffix gets 15. The page sizes here override those of the series.
            SetDefaultFuses(s, name.size() > 10 ? 15 : 14);
            s.FlashPageSize = 128;
            s.EepromPageSize = 8;
        } else {
            SetDefaultFuses(s, r.set);
        }
        // Must follow SetDefaultFuses, which would otherwise put the set's own extended byte back:
        // set 13 writes 0xFF, and ATmega328PB ends with 0xF7.
        if (r.extra & mxFuseExtF7) s.FuseExt = 0xF7;
        if (r.extra & mxFuse8Cal) s.Fuse8 = 4;
        if (r.extra & mxFlagBit2) s.ChipFlags |= kFlagBit2;
        if (r.extra & mxFlagBit7) s.ChipFlags |= kFlagBit7;
        if (r.extra & mxEeprom4K) p.ParsedEepromSize = 4096;
        // The first match ends the search; a later, shorter prefix would overwrite the specific
        // values with general ones.
        break;
    }
    // Outside the loop, so it also holds for names without a rule. It tests the ChipIndex the
    // caller supplied, which must therefore be set before parsing.
    if (m.bit2AboveIndex >= 0 && s.ChipIndex > m.bit2AboveIndex) s.ChipFlags |= kFlagBit2;
}

// The empty prefix catches every remaining name and has to stay last; placed earlier it would hide
// the rules after it.
constexpr MegaRule kMega8Rules[] = {
    {"ATmega8U", 50, 95, 11, 12, mxNone},
    {"ATmega88", 48, 38, 3, 7, mxFlagBit2},
    {"", 50, 95, 0, 3, mxFuse8Cal},
};

// Every other prefix here begins with "ATmega16", so the bare one has to come last.
constexpr MegaRule kMega16Rules[] = {
    {"ATmega162", 50, 95, 100, 8, mxNone},     {"ATmega164", 48, 38, 5, 8, mxNone},
    {"ATmega165", 48, 38, 7, 8, mxNone},       {"ATmega168", 48, 38, 3, 7, mxNone},
    {"ATmega169", 50, 95, 7, 8, mxNone},       {"ATmega16M", 50, 95, 13, 13, mxNone},
    {"ATmega16HV", 41, 41, 15, 5, mxFlagBit7}, {"ATmega16U2", 50, 95, 11, 12, mxNone},
    {"ATmega16U4", 50, 95, 11, 0, mxUsbU4},    {"ATmega16", 50, 95, 9, 4, mxFuse8Cal},
};

// Order matters twice: "ATmega328PB" stands before "ATmega328", and the bare "ATmega32" comes
// after all the others.
constexpr MegaRule kMega32Rules[] = {
    {"ATmega324", 48, 38, 5, 8, mxNone},        {"ATmega325", 48, 38, 7, 8, mxNone},
    {"ATmega328PB", 48, 38, 3, 13, mxFuseExtF7}, {"ATmega328", 48, 38, 3, 13, mxNone},
    {"ATmega329", 50, 95, 7, 8, mxNone},        {"ATmega32C", 50, 95, 13, 13, mxNone},
    {"ATmega32M", 50, 95, 13, 13, mxNone},      {"ATmega32U2", 50, 95, 11, 12, mxNone},
    {"ATmega32HV", 41, 41, 15, 5, mxFlagBit7},  {"ATmega32U4", 50, 95, 11, 0, mxUsbU4},
    {"ATmega32", 50, 95, 9, 4, mxFuse8Cal},
};

// ATmega640 is the one row that departs from the series' EEPROM size, 4096 instead of 2048. The
// bare "ATmega64" stays last.
constexpr MegaRule kMega64Rules[] = {
    {"ATmega640", 48, 38, 19, 8, mxEeprom4K}, {"ATmega644", 48, 38, 21, 8, mxNone},
    {"ATmega645", 48, 38, 7, 8, mxNone},      {"ATmega649", 50, 95, 7, 8, mxNone},
    {"ATmega64M", 50, 95, 13, 13, mxNone},    {"ATmega64C", 50, 95, 13, 13, mxNone},
    {"ATmega64RF", 48, 131, 21, 9, mxNone},   {"ATmega64RZ", 48, 38, 21, 8, mxNone},
    {"ATmega64", 50, 95, 9, 16, mxFuse8Cal},
};

// "ATmega128" is a prefix of all the rows above it and so comes last.
constexpr MegaRule kMega128Rules[] = {
    {"ATmega1280", 48, 38, 19, 8, mxNone},  {"ATmega1281", 48, 38, 19, 8, mxNone},
    {"ATmega1284", 48, 38, 21, 8, mxNone},  {"ATmega128RF", 48, 131, 21, 9, mxNone},
    {"ATmega128RZ", 48, 38, 19, 8, mxNone}, {"ATmega128", 48, 101, 9, 16, mxFuse8Cal},
};

// No row asks for ChipFlags bit 2 because the series sets it for every name.
constexpr MegaRule kMega256Rules[] = {
    {"ATmega2560", 48, 38, 19, 8, mxNone},  {"ATmega2561", 48, 38, 19, 8, mxNone},
    {"ATmega2564", 48, 131, 21, 9, mxNone}, {"ATmega256RF", 48, 131, 21, 9, mxNone},
    {"ATmega256RZ", 48, 38, 19, 8, mxNone}, {"ATmega256", 48, 38, 19, 16, mxNone},
};

// The base dialog code can be left out (-1) because the last rule matches every name and so one is
// always written.
constexpr MegaSeries kMega8{8, 64, 512, 4, -1, false, 2, kMega8Rules};
constexpr MegaSeries kMega16{16, 128, 512, 4, 100, false, 2, kMega16Rules};
constexpr MegaSeries kMega32{32, 128, 1024, 4, 100, false, 1, kMega32Rules};
constexpr MegaSeries kMega64{64, 256, 2048, 8, 100, false, 1, kMega64Rules};
constexpr MegaSeries kMega128{128, 256, 4096, 8, 100, false, 1, kMega128Rules};
// Bit 2 comes from baseFlagBit2 here, so the index test is switched off with -1.
constexpr MegaSeries kMega256{256, 256, 4096, 8, 100, true, -1, kMega256Rules};

// --- SAM ------------------------------------------------------------------

void NoEeprom(TChipSettings& s, TChipParse& p) {
    p.ParsedEepromSize = 0;
    s.EepromPageSize = 0;
}

// SAM G5x and SAM D5x/E5x share the rule on characters 10 and 11.
void ParseSamG5D5E5(std::string_view name, TChipSettings& s, TChipParse& p) {
    NoEeprom(s, p);
    std::uint16_t kb = 1024;
    // '1' at 10 is followed by the deciding digit: ATSAMD51J18A gives 256 KB and ATSAMD51J19A 512.
    // ATSAMD51J20A has '2' at 10 and keeps 1024, as does a name too short to have that character.
    if (At(name, 10) == '1') kb = At(name, 11) == '8' ? 256 : 512;
    SetFlash(s, p, kb, 512);
}

}  // namespace

void SetDefaultFuses(TChipSettings& s, int set) {
    // An unknown number leaves both the fuse bytes and the flag untouched.
    if (set < 1 || set > int(kFuseSets.size())) return;
    const FuseSet& f = kFuseSets[std::size_t(set - 1)];
    s.FuseHigh = f.high;
    s.FuseLow = f.low;
    if (f.ext >= 0) {
        s.FuseExt = std::uint8_t(f.ext);
        s.ChipFlags |= kFlagExtFuse;
    } else {
        // FuseExt itself keeps its old value; the cleared flag is what says the chip has no such
        // byte. The cast brings the int result of ~ back to a byte.
        s.ChipFlags &= std::uint8_t(~kFlagExtFuse);
    }
}

void ParseTinyTpiChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    p.ParsedEepromSize = 0;
    s.EepromPageSize = 0;
    s.FuseHigh = 0xFF;
    // Length separates two-digit names from one-digit ones, since '4' means different sizes in
    // each: ATtiny40 has 4 KB, ATtiny4 only 512 bytes. A long name with another digit keeps the
    // flash size and page it came with.
    if (name.size() >= 8) {
        switch (At(name, 7)) {
            case '1': SetFlash(s, p, 1, 2); break;
            case '2': SetFlash(s, p, 2, 4); break;
            case '4': SetFlash(s, p, 4, 8); break;
            default: break;
        }
    } else {
        // ATtiny9 gets 1 KB; other short names get 0x8200, 512 bytes with the byte flag set.
        SetFlash(s, p, At(name, 7) == '9' ? 1 : kSizeInBytes | 512, 2);
    }
}

void ParseTinyX3Chip(std::string_view name, TChipSettings& s, TChipParse& p) {
    s.EepromPageSize = 4;
    static constexpr TinyRule kRules[] = {
        {"ATtiny13", 1, 32, 64, 2},     {"ATtiny23", 2, 32, 128, 10},    {"ATtiny43U", 4, 64, 64, 6},
        {"ATtiny4313", 4, 64, 256, 6}, {"ATtiny163", 16, 32, 256, 6},
    };
    for (const TinyRule& r : kRules) {
        if (!Begins(name, r.prefix)) continue;
        // ATtiny2313A has 'A' as its 11th character and takes set 6; ATtiny2313 keeps the row's
        // set 10. The geometry is the same for both.
        ApplyTinyRule(r, r.prefix == "ATtiny23" && At(name, 11) == 'A' ? 6 : r.set, s, p);
        return;
    }
}

namespace {
// Serves two series that differ only in the last digit of the prefix. Fuse set 6 and the EEPROM
// page are written before the search, so they apply even when no row matches and the sizes stay as
// they were.
void ParseTinyX45(std::string_view name, TChipSettings& s, TChipParse& p, char series) {
    s.EepromPageSize = 4;
    SetDefaultFuses(s, 6);
    struct Row {
        char first;
        std::uint16_t flashKB, page, eeprom;
    };
    static constexpr Row kRows[] = {{'2', 2, 32, 128}, {'4', 4, 64, 256}, {'8', 8, 64, 512}};
    for (const Row& r : kRows) {
        // Built for each row, for example '8' and '5' give "ATtiny85". There is no terminating
        // zero, so sizeof is exactly the 8 characters to compare.
        const char prefix[] = {'A', 'T', 't', 'i', 'n', 'y', r.first, series};
        if (!Begins(name, std::string_view(prefix, sizeof prefix))) continue;
        SetFlash(s, p, r.flashKB, r.page);
        p.ParsedEepromSize = r.eeprom;
        return;
    }
}
}  // namespace

void ParseTinyX4Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseTinyX45(name, s, p, '4'); }
void ParseTinyX5Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseTinyX45(name, s, p, '5'); }

void ParseTinyX6Chip(std::string_view name, TChipSettings& s, TChipParse& p) {
    s.EepromPageSize = 4;
    static constexpr TinyRule kRules[] = {
        {"ATtiny26", 2, 32, 128, 1}, {"ATtiny46", 4, 64, 256, 6}, {"ATtiny86", 8, 64, 256, 6}};
    for (const TinyRule& r : kRules) {
        if (!Begins(name, r.prefix)) continue;
        // ATtiny261 has '1' as its 9th character and takes set 6. Plain ATtiny26 takes set 1,
        // which has no extended byte and so clears ChipFlags bit 0.
        ApplyTinyRule(r, r.prefix == "ATtiny26" && At(name, 9) == '1' ? 6 : r.set, s, p);
        return;
    }
}

void ParseTinyX7Chip(std::string_view name, TChipSettings& s, TChipParse& p) {
    p.ParsedEepromSize = 512;
    s.EepromPageSize = 4;
    SetDefaultFuses(s, 6);
    // Every name other than ATtiny87 counts as the 16 KB part.
    SetFlash(s, p, Begins(name, "ATtiny87") ? 8 : 16, 64);
}

// Page sizes and fuse set 11 hold for the whole group; only the flash and EEPROM sizes depend on
// the name, and an unlisted name leaves those two alone.
void ParseTinyX8Chip(std::string_view name, TChipSettings& s, TChipParse& p) {
    s.EepromPageSize = 4;
    s.FlashPageSize = 64;
    SetDefaultFuses(s, 11);
    if (Begins(name, "ATtiny48")) {
        p.ParsedFlashSize = 4;
        p.ParsedEepromSize = 64;
    } else if (Begins(name, "ATtiny88")) {
        p.ParsedFlashSize = 8;
        p.ParsedEepromSize = 64;
    } else if (Begins(name, "ATtiny828")) {
        p.ParsedFlashSize = 8;
        p.ParsedEepromSize = 512;
    }
}

void ParseTinyUpdiChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    s.EepromPageSize = 32;
    s.FlashPageSize = 64;
    // Agrees with what ApplyChipMemoryLayout derives for famUpdiTiny, as does the EEPROM base. A
    // change here has to be made there too, since that function overwrites both.
    s.FlashBase = 0x8000;
    s.EepromBase = 0x1400;
    struct Row {
        std::string_view prefix;
        std::uint16_t flashKB, eeprom;
    };
    // No prefix begins with another, so the order is free. ATtiny1614 matches "ATtiny16" and gets
    // 16 KB with 256 bytes of EEPROM.
    static constexpr Row kRows[] = {
        {"ATtiny2", 2, 64}, {"ATtiny4", 4, 128}, {"ATtiny8", 8, 128}, {"ATtiny16", 16, 256}};
    for (const Row& r : kRows) {
        if (!Begins(name, r.prefix)) continue;
        p.ParsedFlashSize = r.flashKB;
        p.ParsedEepromSize = r.eeprom;
        return;
    }
    // Names that match no row are taken as 32 KB parts, but only those that start with "ATtiny32"
    // get the larger EEPROM page.
    if (Begins(name, "ATtiny32")) s.EepromPageSize = 64;
    p.ParsedFlashSize = 32;
    p.ParsedEepromSize = 256;
}

void ParseMegaUpdiChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    p.ParsedEepromSize = 256;
    s.FlashBase = 0x4000;
    s.EepromBase = 0x1400;
    // The size in KB is written from character 7 up to the "0" that separates
    // it from the pin-count digit (ATmega4809: 48). Stop at anything but a
    // digit, and before the number would reach bit 15 (which means bytes).
    std::uint32_t kb = 0;
    // The bound leaves out the last character, so the pin-count digit is never taken into the
    // size. For ATmega4809 the loop reads 4, then 48, and stops at the 0; 48 then selects the
    // 128-byte page below.
    for (std::size_t pos = 7; pos < name.size(); ++pos) {
        const char c = At(name, pos);
        if (c == '0' || c < '1' || c > '9') break;
        const std::uint32_t next = kb * 10 + std::uint32_t(c - '0');
        if (next > 0x7FFF) break;
        kb = next;
    }
    p.ParsedFlashSize = std::uint16_t(kb);
    s.EepromPageSize = 64;
    s.FlashPageSize = kb >= 32 ? 128 : 32;
}

void ParseAvrDaChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    p.ParsedEepromSize = 512;
    s.EepromPageSize = 32;
    s.FlashBase = 0;
    s.EepromBase = 0x1400;
    s.FlashPageSize = 256;
    // Adds the bit to the index already chosen; doing it twice changes nothing.
    s.ChipIndex |= 0x80;
    p.ParsedFlashSize = Begins(name, "AVR32DA") ? 32 : Begins(name, "AVR64DA") ? 64 : 128;
}

// These six wrappers bind a series table to ParseMega and give it the ChipParser signature.
void ParseMega8Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseMega(kMega8, name, s, p); }
void ParseMega16Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseMega(kMega16, name, s, p); }
void ParseMega32Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseMega(kMega32, name, s, p); }
void ParseMega64Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseMega(kMega64, name, s, p); }
void ParseMega128Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseMega(kMega128, name, s, p); }
void ParseMega256Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseMega(kMega256, name, s, p); }

void ParseMega4xChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    s.EepromPageSize = 4;
    s.ChipFlags |= kFlagBit2;
    // Both branches settle ChipFlags bit 0: set 6 has an extended byte and sets it, while the
    // other branch writes its fuses directly and has to clear the bit itself. Bit 2, set above,
    // survives either way.
    if (Begins(name, "ATmega48")) {
        SetFlash(s, p, 4, 64);
        p.ParsedEepromSize = 256;
        s.MegaDialogCode = 3;
        SetDefaultFuses(s, 6);
    } else {
        s.OptionFlags = 5;
        SetFlash(s, p, 40, 128);
        p.ParsedEepromSize = 512;
        s.FuseHigh = 0xFE;
        s.FuseLow = 0xCD;
        s.MegaDialogCode = 17;
        s.ChipFlags &= std::uint8_t(~kFlagExtFuse);
    }
}

void ParseLowPowerAvrChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    // The length of the name alone decides: exactly 10 characters means 16 KB, anything else 8 KB.
    if (name.size() == 10)
        SetFlash(s, p, 16, 128);
    else
        SetFlash(s, p, 8, 64);
    p.ParsedEepromSize = 512;
    s.EepromPageSize = 4;
    s.ChipFlags |= kFlagBit2;
    SetDefaultFuses(s, 7);
}

// Fills in only the flash side, meaning size, page and BootPages; ParseXmegaChipEx supplies the
// EEPROM values, so a chip needs both. An unlisted name changes nothing.
void ParseXmegaChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    auto set = [&](std::uint16_t kb, std::uint16_t page, std::uint8_t bootPages) {
        SetFlash(s, p, kb, page);
        s.BootPages = bootPages;
    };
    // The letter after the size sits at 10 for two-digit sizes (ATxmega16E5) and at 11 for
    // three-digit ones (ATxmega128D3). In the 128 KB rule page and BootPages change together: 256
    // * 32 and 512 * 16 are both 8192. ATxmega128A4U needs its own test before that rule, because
    // its 'A' would select the 512-byte page.
    const bool e10 = At(name, 10) == 'E';
    const bool db11 = At(name, 11) == 'D' || At(name, 11) == 'B';
    if (Begins(name, "ATxmega8E")) set(8, 128, 16);
    else if (Begins(name, "ATxmega16")) set(16, e10 ? 128 : 256, e10 ? 32 : 16);
    else if (Begins(name, "ATxmega32")) set(32, e10 ? 128 : 256, e10 ? 32 : 16);
    else if (Begins(name, "ATxmega64")) set(64, 256, 16);
    else if (Begins(name, "ATxmega128A4U")) set(128, 256, 32);
    else if (Begins(name, "ATxmega128")) set(128, db11 ? 256 : 512, db11 ? 32 : 16);
    else if (Begins(name, "ATxmega192")) set(192, 512, 16);
    else if (Begins(name, "ATxmega256")) set(256, 512, 16);
    else if (Begins(name, "ATxmega384")) set(384, 512, 16);
}

void ParseXmegaChipEx(std::string_view name, TChipSettings& s, TChipParse& p) {
    s.EepromPageSize = 32;
    // ATxmega16E5 gets 512 bytes where other ATxmega16 names get 1024. With no match the EEPROM
    // page is set but the size is left alone.
    if (Begins(name, "ATxmega8E")) p.ParsedEepromSize = 512;
    else if (Begins(name, "ATxmega16")) p.ParsedEepromSize = At(name, 10) == 'E' ? 512 : 1024;
    else if (Begins(name, "ATxmega32")) p.ParsedEepromSize = 1024;
    else if (Begins(name, "ATxmega64") || Begins(name, "ATxmega128") || Begins(name, "ATxmega192"))
        p.ParsedEepromSize = 2048;
    else if (Begins(name, "ATxmega256") || Begins(name, "ATxmega384")) p.ParsedEepromSize = 4096;
}

void ParseSamCDLChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    NoEeprom(s, p);
    // An addition, not an OR: a second run on the same record would shift the index by another 64,
    // so the index has to be fresh.
    if (Begins(name, "ATSAML2")) s.ChipIndex = std::uint8_t(s.ChipIndex + 64);
    std::uint16_t kb = 512;
    // The digit is the power of two of the size in KB: ATSAMD21G18A has '8' at 11, and 2 to the
    // 8th is 256. Other characters, '9' among them, keep the default 512.
    switch (At(name, 11)) {
        case '3': kb = 8; break;
        case '4': kb = 16; break;
        case '5': kb = 32; break;
        case '6': kb = 64; break;
        case '7': kb = 128; break;
        case '8': kb = 256; break;
        default: break;
    }
    SetFlash(s, p, kb, 64);
}

void ParseSam4LChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    NoEeprom(s, p);
    const char c = At(name, 9);
    // ATSAM4LC4C has '4' at 9 and gets 256 KB; anything but '2' or '4' gives 512.
    SetFlash(s, p, c == '2' ? 128 : c == '4' ? 256 : 512, 512);
}

void ParseSam4SChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    NoEeprom(s, p);
    struct Row {
        std::string_view prefix;
        std::uint16_t kb;
    };
    // ATSAM4SA16 carries its size in its name like the others (1024 KB).
    static constexpr Row kRows[] = {
        {"ATSAM4S2", 128},    {"ATSAM4S4", 256},     {"ATSAM4S8", 512},     {"ATSAM4S16", 1024},
        {"ATSAM4S32", 2048},  {"ATSAM4SD16", 1024},  {"ATSAM4SD32", 2048},  {"ATSAM4SA16", 1024},
    };
    // The largest size in the table, kept when no prefix matches.
    std::uint16_t kb = 2048;
    for (const Row& r : kRows) {
        if (Begins(name, r.prefix)) {
            kb = r.kb;
            break;
        }
    }
    SetFlash(s, p, kb, 512);
}

void ParseSamG5Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseSamG5D5E5(name, s, p); }
void ParseSamD5E5Chip(std::string_view name, TChipSettings& s, TChipParse& p) { ParseSamG5D5E5(name, s, p); }

void ParseTouchEepChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    // Names in lower-case 'm' are touch controllers with fixed geometry; they leave here with
    // FamilyCode as it was.
    if (At(name, 1) == 'm') {
        SetFlash(s, p, 4, 256);
        NoEeprom(s, p);
        s.Lock16 = Begins(name, "mXT640T") ? 0x94 : 0x96;
        return;
    }
    s.LockByte = 0xA0;
    // The remaining names are serial EEPROMs. Their capacity goes into the flash size through
    // ParseI2cEepChip, and ParsedEepromSize is zeroed so that it is not counted again as on-chip
    // EEPROM.
    s.FamilyCode = 0xFD;
    ParseI2cEepChip(name, s, p);
    p.ParsedEepromSize = 0;
}

void ParseI2cEepChip(std::string_view name, TChipSettings& s, TChipParse& p) {
    auto set = [&](std::uint8_t mode, std::uint16_t sizeWord, std::uint16_t memSize, std::uint16_t page) {
        s.AddressMode = mode;
        s.I2cMemSize = memSize;
        SetFlash(s, p, sizeWord, page);
    };
    // For this prefix the 6th character tells the parts apart, as in 24xx02. The block returns
    // even when the digit is unknown, leaving all values unchanged.
    if (Begins(name, "24xx0")) {
        switch (At(name, 6)) {
            case '0': set(0, kSizeInBytes | 32, 16, 2); break;
            case '1': set(0, kSizeInBytes | 128, 128, 4); break;
            case '2': set(0, kSizeInBytes | 256, 256, 8); break;
            case '4': set(0, kSizeInBytes | 256, 512, 16); break;  // size word 256 bytes, I2cMemSize 512
            case '8': set(0, 1, 1024, 16); break;
            default: break;
        }
        return;
    }
    struct Row {
        std::string_view prefix;
        std::uint8_t mode;
        std::uint16_t sizeWord, memSize, page;
    };
    // From 64 KB up memSize is 0, since 65536 does not fit its 16 bits; the size word still
    // carries the capacity, 64 or 128 KB.
    static constexpr Row kRows[] = {
        {"24xx16", 0, 2, 2048, 16},
        {"24xx32", 0x20, 4, 4096, 32},
        {"24xx64", 0x20, 8, 8192, 32},
        {"24xx128", 0x20, 16, 16384, 64},
        {"24xx256", 0x20, 32, 32768, 64},
        {"24xx512", 0x20, 64, 0, 128},
        {"24xx1024", 0x60, 128, 0, 256},
        {"STM24M01", 0x60, 128, 0, 256},
        {"AT24C01", 0x80, kSizeInBytes | 32, 16, 2},
        // A 24xx01 part under its maker's name.
        {"AT24xx01A", 0, kSizeInBytes | 128, 128, 4},
    };
    for (const Row& r : kRows) {
        if (!Begins(name, r.prefix)) continue;
        set(r.mode, r.sizeWord, r.memSize, r.page);
        // This part shares its geometry with 24xx1024, so the index is what tells them apart. It
        // is replaced outright, not combined with the old one.
        if (r.prefix == "STM24M01") s.ChipIndex = 0x80;
        return;
    }
}

}  // namespace dvt
