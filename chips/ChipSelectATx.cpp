/*
 * Resolves a chip name or a dialog position to a row of a constant table and turns that row into
 * the chip record held in DvtContext. A choice runs in a fixed order: wipe what the previous chip
 * left, write the identity and default bytes, let the row's parser fill in the details, then take
 * the flash and EEPROM sizes from the parse results. Choosing by name adds the memory layout as a
 * last step. Two tuples of member pointers state which record fields a choice owns: the reset
 * walks one and the undo of a cancelled dialog walks both, so a field added to the choice belongs
 * in one of them.
 */
#include "ChipSelectATx.h"

#include <algorithm>
#include <tuple>

#include "ChipInitSetts.h"
#include "ParseELF.h"

namespace dvt {
namespace {

// The position of a name in its list is data, since it becomes ChipIndex. Add new names at the end
// of a list, because an insertion renumbers the names behind it. ChipIndex is a byte, which is
// enough as no list here comes near 256 names.
constexpr std::string_view kSeries0[] = {
    "ATtiny4", "ATtiny5", "ATtiny9", "ATtiny10", "ATtiny20", "ATtiny40", "ATtiny102", "ATtiny104",
};
constexpr std::string_view kSeries1[] = {
    "ATtiny13", "ATtiny13A", "ATtiny2313", "ATtiny2313V", "ATtiny2313A", "ATtiny4313", "ATtiny43U",
    "ATtiny1634",
};
constexpr std::string_view kSeries2[] = {
    "ATtiny24", "ATtiny24A", "ATtiny44", "ATtiny441", "ATtiny44A", "ATtiny84", "ATtiny841", "ATtiny84A",
};
constexpr std::string_view kSeries3[] = {
    "ATtiny25", "ATtiny45", "ATtiny85",
};
// The lists are not in plain character order: ATtiny26L has index 1 and ATtiny261 index 2 here, so
// sorting would swap the two.
constexpr std::string_view kSeries4[] = {
    "ATtiny26", "ATtiny26L", "ATtiny261", "ATtiny261A", "ATtiny461", "ATtiny461A", "ATtiny861", "ATtiny861A",
};
constexpr std::string_view kSeries5[] = {
    "ATtiny87", "ATtiny167",
};
constexpr std::string_view kSeries6[] = {
    "ATtiny48", "ATtiny88", "ATtiny828",
};
// The trailing x letters are ordinary characters of the name and not wildcards: FindChip hits
// "ATtiny202xx" and misses "ATtiny202".
constexpr std::string_view kSeries7[] = {
    "ATtiny202xx", "ATtiny204xx", "ATtiny212xx", "ATtiny214xx", "ATtiny402xx", "ATtiny404xx", "ATtiny406xx",
    "ATtiny412xx", "ATtiny414xx", "ATtiny416xx", "ATtiny417xx", "ATtiny418xx", "ATtiny804xx", "ATtiny806xx",
    "ATtiny807xx", "ATtiny814xx", "ATtiny816xx", "ATtiny817xx", "ATtiny818xx", "ATtiny1604x", "ATtiny1606x",
    "ATtiny1607x", "ATtiny1614x", "ATtiny1616x", "ATtiny1617x", "ATtiny1624x", "ATtiny1626x", "ATtiny1627x",
    "ATtiny3216x", "ATtiny3217x", "ATtiny3224x", "ATtiny3226x", "ATtiny3227x", "ATtiny824x", "ATtiny826x",
    "ATtiny827x", "ATtiny424x", "ATtiny426x", "ATtiny427x",
};
constexpr std::string_view kSeries8[] = {
    "ATmega808", "ATmega1608", "ATmega3208", "ATmega4808", "ATmega809", "ATmega1609", "ATmega3209",
    "ATmega4809",
};
constexpr std::string_view kSeries9[] = {
    "AVR32DA28", "AVR32DA32", "AVR32DA48", "AVR64DA28", "AVR64DA32", "AVR64DA48", "AVR64DA64", "AVR128DA28",
    "AVR128DA32", "AVR128DA48", "AVR128DA64",
};
constexpr std::string_view kSeries10[] = {
    "ATmega8", "ATmega8L", "ATmega8A", "ATmega8HVA", "ATmega8U2", "ATmega8515x", "ATmega8535x", "ATmega88",
    "ATmega88A", "ATmega88P", "ATmega88PA", "ATmega88PB",
};
constexpr std::string_view kSeries11[] = {
    "ATmega16", "ATmega16L", "ATmega16A", "ATmega162", "ATmega164A", "ATmega164P", "ATmega164PA",
    "ATmega164PB", "ATmega165P", "ATmega165PA", "ATmega168", "ATmega168P", "ATmega168PA", "ATmega169A",
    "ATmega169P", "ATmega169PA", "ATmega16M1", "ATmega16U2", "ATmega16U4", "ATmega16U4RC", "ATmega16HVA",
    "ATmega16HVB", "ATmega168PB",
};
// The parentheses in "ATmega32(L)" belong to the name as well, so a lookup of plain "ATmega32"
// finds nothing.
constexpr std::string_view kSeries12[] = {
    "ATmega32(L)", "ATmega32A", "ATmega32C1", "ATmega324A", "ATmega324P", "ATmega324PA", "ATmega324PB",
    "ATmega325", "ATmega3250", "ATmega3250A", "ATmega3250P", "ATmega325P", "ATmega325PA", "ATmega328",
    "ATmega328P", "ATmega329", "ATmega3290", "ATmega3290A", "ATmega3290P", "ATmega329A", "ATmega329P",
    "ATmega329PA", "ATmega32M1", "ATmega32U2", "ATmega32U4", "ATmega32U4RC", "ATmega32HVB", "ATmega32HVE2",
    "ATmega328PB",
};
constexpr std::string_view kSeries13[] = {
    "ATmega406", "ATmega48", "ATmega48A", "ATmega48P", "ATmega48PA", "ATmega48PB",
};
constexpr std::string_view kSeries14[] = {
    "ATmega64(L)", "ATmega64A", "ATmega640", "ATmega644", "ATmega644A", "ATmega644P", "ATmega644PA",
    "ATmega644PB", "ATmega644PR231", "ATmega644R212", "ATmega644RFR2", "ATmega645", "ATmega6450",
    "ATmega6450A", "ATmega6450P", "ATmega645A", "ATmega645P", "ATmega649", "ATmega6490", "ATmega6490A",
    "ATmega6490P", "ATmega649A", "ATmega649P", "ATmega64C1", "ATmega64M1", "ATmega64RFR2", "ATmega64RZAPV",
    "ATmega64RZAV",
};
constexpr std::string_view kSeries15[] = {
    "ATmega128(L)", "ATmega128A", "ATmega1280", "ATmega1280R212", "ATmega1280R231", "ATmega1281",
    "ATmega1281R212", "ATmega1281R231", "ATmega1284", "ATmega1284P", "ATmega1284PR212", "ATmega1284PR231",
    "ATmega1284RFR2", "ATmega1284RZAP", "ATmega128RFA1", "ATmega128RFR2", "ATmega128RZAV", "ATmega128RZBV",
};
constexpr std::string_view kSeries16[] = {
    "ATmega2560", "ATmega2560R212", "ATmega2560R231", "ATmega2561", "ATmega2561R212", "ATmega2561R231",
    "ATmega2564RFR2", "ATmega256RFR2", "ATmega256RZAV", "ATmega256RZBV",
};
constexpr std::string_view kSeries17[] = {
    "AT90PWM2", "AT90PWM3", "AT90PWM2B", "AT90PWM3B", "AT90PWM216", "AT90PWM316",
};
constexpr std::string_view kSeries18[] = {
    "ATxmega8E5", "ATxmega16E5", "ATxmega32E5", "ATxmega64A1", "ATxmega128A1", "ATxmega64A3", "ATxmega128A3",
    "ATxmega192A3", "ATxmega256A3", "ATxmega16A4", "ATxmega32A4", "ATxmega64A1U", "ATxmega128A1U",
    "ATxmega64A3U", "ATxmega128A3U", "ATxmega192A3U", "ATxmega256A3U", "ATxmega16A4U", "ATxmega32A4U",
    "ATxmega64A4U", "ATxmega128A4U", "ATxmega256A3B", "ATxmega256A3BU", "ATxmega64B1", "ATxmega128B1",
    "ATxmega64B3", "ATxmega128B3", "ATxmega32C3", "ATxmega64C3", "ATxmega128C3", "ATxmega192C3",
    "ATxmega256C3", "ATxmega384C3", "ATxmega16C4", "ATxmega32C4", "ATxmega32D3", "ATxmega64D3x",
    "ATxmega128D3", "ATxmega192D3", "ATxmega256D3", "ATxmega384D3", "ATxmega16D4", "ATxmega32D4",
    "ATxmega64D4", "ATxmega128D4",
};
constexpr std::string_view kSeries19[] = {
    "ATSAMC20E15", "ATSAMC20E16", "ATSAMC20E17", "ATSAMC20E18", "ATSAMC20G15", "ATSAMC20G16", "ATSAMC20G17",
    "ATSAMC20G18", "ATSAMC20J15", "ATSAMC20J16", "ATSAMC20J17", "ATSAMC20J18", "ATSAMC20N15", "ATSAMC20N16",
    "ATSAMC20N17", "ATSAMC20N18", "ATSAMC21E15", "ATSAMC21E16", "ATSAMC21E17", "ATSAMC21E18", "ATSAMC21G15",
    "ATSAMC21G16", "ATSAMC21G17", "ATSAMC21G18", "ATSAMC21J15", "ATSAMC21J16", "ATSAMC21J17", "ATSAMC21J18",
    "ATSAMC21N15", "ATSAMC21N16", "ATSAMC21N17", "ATSAMC21N18",
};
constexpr std::string_view kSeries20[] = {
    "ATSAMD09C13A", "ATSAMD09C14A", "ATSAMD10C13A", "ATSAMD10C14A", "ATSAMD10D13A", "ATSAMD10D14A",
    "ATSAMD11C14A", "ATSAMD11D14A", "ATSAMD20E14x", "ATSAMD20E15x", "ATSAMD20E16x", "ATSAMD20E17x",
    "ATSAMD20E18x", "ATSAMD20G14x", "ATSAMD20G15x", "ATSAMD20G16x", "ATSAMD20G17x", "ATSAMD20G18x",
    "ATSAMD20J14x", "ATSAMD20J15x", "ATSAMD20J16x", "ATSAMD20J17x", "ATSAMD20J18x", "ATSAMD21E15A",
    "ATSAMD21E15B", "ATSAMD21E15C", "ATSAMD21G15A", "ATSAMD21G15B", "ATSAMD21J15A", "ATSAMD21J15B",
    "ATSAMD21E15L", "ATSAMD21E16A", "ATSAMD21E16B", "ATSAMD21E16C", "ATSAMD21G16A", "ATSAMD21G16B",
    "ATSAMD21J16A", "ATSAMD21J16B", "ATSAMD21E16L", "ATSAMD21G16L", "ATSAMD21E17A", "ATSAMD21G17A",
    "ATSAMD21J17A", "ATSAMD21E17D", "ATSAMD21G17D", "ATSAMD21J17D", "ATSAMD21E17L", "ATSAMD21G17L",
    "ATSAMD21E18A", "ATSAMD21G18A", "ATSAMD21J18A", "ATSAMD21E18D", "ATSAMD21G18L", "ATSAMD21G18D",
    "ATSAMD21J18D", "ATSAMD21E18L", "ATSAMDA1E14A", "ATSAMDA1E15A", "ATSAMDA1E16A", "ATSAMDA1G14A",
    "ATSAMDA1G15A", "ATSAMDA1G16A", "ATSAMDA1J14A", "ATSAMDA1J15A", "ATSAMDA1J16A",
};
constexpr std::string_view kSeries21[] = {
    "ATSAML21E15A", "ATSAML21E16A", "ATSAML21E17A", "ATSAML21E18A", "ATSAML21G16A", "ATSAML21G17A",
    "ATSAML21G18A", "ATSAML21J16A", "ATSAML21J17A", "ATSAML21J18A", "ATSAML22G16A", "ATSAML22J16A",
    "ATSAML22N16A", "ATSAML22G17A", "ATSAML22J17A", "ATSAML22N17A", "ATSAML22G18A", "ATSAML22J18A",
    "ATSAML22N18A",
};
constexpr std::string_view kSeries22[] = {
    "ATSAM4LC2AA-xxx", "ATSAM4LC2BA-xxx", "ATSAM4LC2CA-xxx", "ATSAM4LC4AA-xxx", "ATSAM4LC4BA-xxx",
    "ATSAM4LC4CA-xxx", "ATSAM4LC8AA-xxx", "ATSAM4LC8BA-xxx", "ATSAM4LC8CA-xxx", "ATSAM4LS2AA-xxx",
    "ATSAM4LS2BA-xxx", "ATSAM4LS2CA-xxx", "ATSAM4LS4AA-xxx", "ATSAM4LS4BA-xxx", "ATSAM4LS4CA-xxx",
    "ATSAM4LS8AA-xxx", "ATSAM4LS8BA-xxx", "ATSAM4LS8CA-xxx",
};
constexpr std::string_view kSeries23[] = {
    "ATSAM4S2AA-xxx", "ATSAM4S2AB-xxx", "ATSAM4S2BA-xxx", "ATSAM4S2BB-xxx", "ATSAM4S2CA-xxx",
    "ATSAM4S2CB-xxx", "ATSAM4S4AA-xxx", "ATSAM4S4AB-xxx", "ATSAM4S4BA-xxx", "ATSAM4S4BB-xxx",
    "ATSAM4S4CA-xxx", "ATSAM4S4CB-xxx", "ATSAM4S8BA-xxx", "ATSAM4S8BB-xxx", "ATSAM4S8CA-xxx",
    "ATSAM4S8CB-xxx", "ATSAM4S16BA-xxx", "ATSAM4S16BB-xxx", "ATSAM4S16CA-xxx", "ATSAM4S16CB-xxx",
    "ATSAM4SA16BA-xxx", "ATSAM4SA16BB-xxx", "ATSAM4SA16CA-xxx", "ATSAM4SA16CB-xxx", "ATSAM4SD16BA-xxx",
    "ATSAM4SD16BB-xxx", "ATSAM4SD16CA-xxx", "ATSAM4SD16CB-xxx", "ATSAM4SD32BA-xxx", "ATSAM4SD32BB-xxx",
    "ATSAM4SD32CA-xxx", "ATSAM4SD32CB-xxx",
};
// The part behind the dash counts in the comparison. Three entries, ATSAMG55J19A-MU, -MUT and -AU,
// differ in nothing else and get the indexes 9, 10 and 11.
constexpr std::string_view kSeries24[] = {
    "ATSAMG51G18A-UUT", "ATSAMG51N18A-AU", "ATSAMG53G19A-UUT", "ATSAMG53G19B-UUT", "ATSAMG53N19A-AU",
    "ATSAMG53N19B-AU", "ATSAMG54G19B-UUT", "ATSAMG54N19B-AU", "ATSAMG55G19A-UUT", "ATSAMG55J19A-MU",
    "ATSAMG55J19A-MUT", "ATSAMG55J19A-AU", "ATSAMG55G19A-AUT",
};
constexpr std::string_view kSeries25[] = {
    "ATSAMD51x18Axx", "ATSAMD51x19Axx", "ATSAMD51x20Axx", "ATSAME51x18Axx", "ATSAME51x19Axx",
    "ATSAME51x20Axx", "ATSAME53x18Axx", "ATSAME53x19Axx", "ATSAME53x20Axx", "ATSAME54x18Axx",
    "ATSAME54x19Axx", "ATSAME54x20Axx",
};
// Touch controllers and serial EEPROMs share this list and one parser, so the row's famTouch is
// only the code the parser starts from; it replaces it for the EEPROM names.
constexpr std::string_view kSeries26[] = {
    "maXT1188Sxx", "mxT449Tx", "mxT224x", "mXT641T-AT", "mXT799T-AT", "mXT640T", "AT24C01", "AT24xx01A",
    "24xx00", "24xx01", "24xx02", "24xx024", "24xx025", "24xx04", "24xx08", "24xx16", "24xx32", "24xx64",
    "24xx128", "24xx256", "24xx512", "24xx1024", "STM24M01x",
};

// The row number is the series number that FindChip returns and ApplyChipChoice takes, so moving a
// row changes the meaning of a series number. A family code does not identify a row: the SAM D and
// SAM L rows both carry famSamDL, and the SAM C row shares their parser under a code of its own.
constexpr ChipSeries kTable[] = {
    {"ATtinyX/X0", famTpiTiny, kSeries0, ParseTinyTpiChip, nullptr},
    {"ATtinyX3xx", famTinyX3, kSeries1, ParseTinyX3Chip, nullptr},
    {"ATtinyX4xx", famTinyX4, kSeries2, ParseTinyX4Chip, nullptr},
    {"ATtinyX5xx", famTinyX5, kSeries3, ParseTinyX5Chip, nullptr},
    {"ATtinyX6xx", famTinyX6, kSeries4, ParseTinyX6Chip, nullptr},
    {"ATtinyX7xx", famTinyX7, kSeries5, ParseTinyX7Chip, nullptr},
    {"ATtinyX8xx", famTinyX8, kSeries6, ParseTinyX8Chip, nullptr},
    {"ATtinyXx-UPDI", famUpdiTiny, kSeries7, ParseTinyUpdiChip, nullptr},
    {"ATmegaXx-UPDI", famUpdiMega, kSeries8, ParseMegaUpdiChip, nullptr},
    {"AVRxxDAxx", famAvrDa, kSeries9, ParseAvrDaChip, nullptr},
    {"ATmega8xx", famMega8, kSeries10, ParseMega8Chip, nullptr},
    {"ATmega16xx", famMega16, kSeries11, ParseMega16Chip, nullptr},
    {"ATmega32xx", famMega32, kSeries12, ParseMega32Chip, nullptr},
    {"ATmega4xxx", famMega4x, kSeries13, ParseMega4xChip, nullptr},
    {"ATmega64xx", famMega64, kSeries14, ParseMega64Chip, nullptr},
    {"ATmega128xx", famMega128, kSeries15, ParseMega128Chip, nullptr},
    {"ATmega256xx", famMega256, kSeries16, ParseMega256Chip, nullptr},
    {"Low Power AVR", famLowPowerAvr, kSeries17, ParseLowPowerAvrChip, nullptr},
    {"XMEGA MCUs", famXmega, kSeries18, ParseXmegaChip, ParseXmegaChipEx},
    {"SAM C MCUs", famSamC, kSeries19, ParseSamCDLChip, nullptr},
    {"SAM D MCUs", famSamDL, kSeries20, ParseSamCDLChip, nullptr},
    {"SAM L MCUs", famSamDL, kSeries21, ParseSamCDLChip, nullptr},
    {"SAM4Lxx MCUs", famSam4L, kSeries22, ParseSam4LChip, nullptr},
    {"SAM4Sxx MCUs", famSam4S, kSeries23, ParseSam4SChip, nullptr},
    {"SAMG5xxx MCUs", famSamG5, kSeries24, ParseSamG5Chip, nullptr},
    {"SAMD5x/E5x MCUs", famSamD5E5, kSeries25, ParseSamD5E5Chip, nullptr},
    {"Touch/EEP Chips", famTouch, kSeries26, ParseTouchEepChip, nullptr},
};

// The loop in FindChip and the range check in ApplyChipChoice use kChipSeriesCount and not the
// array's size. Without this check an added row would never be found, and a removed one would let
// them read past the end.
static_assert(std::size(kTable) == kChipSeriesCount);

struct FamilyName {
    std::uint8_t code;
    std::string_view name;
};

// Covers the whole enumeration, including famI2cEeprom, which has no row in kTable. A new family
// code needs an entry here too, or FamilyCodeName returns an empty name for it.
constexpr FamilyName kFamilyNames[] = {
    {famTpiTiny, "famTpiTiny"},   {famTinyX3, "famTinyX3"},       {famTinyX4, "famTinyX4"},
    {famTinyX5, "famTinyX5"},     {famTinyX6, "famTinyX6"},       {famTinyX7, "famTinyX7"},
    {famTinyX8, "famTinyX8"},     {famMega8, "famMega8"},         {famMega16, "famMega16"},
    {famMega32, "famMega32"},     {famMega4x, "famMega4x"},       {famMega64, "famMega64"},
    {famMega128, "famMega128"},   {famMega256, "famMega256"},     {famLowPowerAvr, "famLowPowerAvr"},
    {famUpdiTiny, "famUpdiTiny"}, {famAvrDa, "famAvrDa"},         {famUpdiMega, "famUpdiMega"},
    {famXmega, "famXmega"},       {famSamDL, "famSamDL"},         {famSamC, "famSamC"},
    {famSamD5E5, "famSamD5E5"},   {famSam4L, "famSam4L"},         {famSam4S, "famSam4S"},
    {famSamG5, "famSamG5"},       {famTouch, "famTouch"},         {famI2cEeprom, "famI2cEeprom"},
};

// What a chip choice derives from the chip: its parser, the derived sizes,
// the memory layout and the family's set-up write these. Each goes back to
// its start-up value before a parser runs, so that a rule that does not
// mention a field cannot leave the previous chip's value in it.
constexpr auto kChipDerivedFields = std::make_tuple(
    &TChipSettings::FuseHigh, &TChipSettings::FuseLow, &TChipSettings::FuseExt, &TChipSettings::Fuse5,
    &TChipSettings::Fuse6, &TChipSettings::Fuse7, &TChipSettings::Fuse8, &TChipSettings::LockByte,
    &TChipSettings::Lock16, &TChipSettings::SamSubType, &TChipSettings::AddressMode,
    &TChipSettings::MegaDialogCode, &TChipSettings::FlashSize, &TChipSettings::AppFlashSize,
    &TChipSettings::EepromSize, &TChipSettings::FlashPageSize, &TChipSettings::FlashPageCount,
    &TChipSettings::BootSizeKB, &TChipSettings::BootPages, &TChipSettings::I2cMemSize,
    &TChipSettings::EepromPageSize, &TChipSettings::FlashBase, &TChipSettings::FlashEnd,
    &TChipSettings::EepromBase, &TChipSettings::EepromEnd);

// What a choice writes besides: the identity, the flag bytes it starts
// afresh and the poll times of the chips whose rules name them (the others
// keep the operator's).
constexpr auto kChipChoiceFields =
    std::make_tuple(&TChipSettings::ChipName, &TChipSettings::FamilyCode, &TChipSettings::ChipIndex,
                    &TChipSettings::OptionFlags, &TChipSettings::ChipFlags, &TChipSettings::ControlFlags,
                    &TChipSettings::FlashPollTime, &TChipSettings::EepromPollTime);

// Calls f once for each member pointer, from left to right. The pointers have different types, as
// the fields do, so f has to be generic, such as a lambda with an auto parameter.
template <class Fields, class F>
void ForEachField(const Fields& fields, F&& f) {
    std::apply([&](auto... field) { (f(field), ...); }, fields);
}

}  // namespace

// Runs before a parser and never after it, since it would wipe what the parser wrote. The fields
// in kChipChoiceFields are left alone here; ApplyChipChoice sets the identity and the flags
// itself.
void ResetChipDerivedSettings(DvtContext& ctx) {
    // Built on the first call and only read afterwards; it supplies the values that a
    // default-constructed record has.
    static const TChipSettings startUp;  // InitChipSettings leaves these fields at the same values
    ForEachField(kChipDerivedFields, [&](auto field) { ctx.ChipSettings.*field = startUp.*field; });
    ctx.ChipParse = TChipParse{};
}

// Zero is a real code, famTpiTiny, so a zeroed family code gives "famTpiTiny" and not the empty
// name.
std::string_view FamilyCodeName(std::uint8_t code) {
    for (const FamilyName& f : kFamilyNames)
        if (f.code == code) return f.name;
    return {};
}

// The span refers to constant static data and stays valid for the life of the program.
std::span<const ChipSeries> ChipSeriesTable() { return kTable; }

// Searches the series in table order and returns the first hit, so a name entered in two lists
// would always resolve to the earlier one. Whole names are compared, which keeps "ATtiny13" and
// "ATtiny13A" apart. Example: "ATtiny85" gives series 3, index 2.
std::optional<ChipLocation> FindChip(std::string_view name) {
    for (int s = 0; s < kChipSeriesCount; ++s) {
        const auto& chips = kTable[s].Chips;
        auto it = std::find(chips.begin(), chips.end(), name);
        if (it != chips.end()) return ChipLocation{s, int(it - chips.begin())};
    }
    return std::nullopt;
}

// The range check comes before the first write, so a refused series leaves the context as it was.
// The name is not compared with the list, which is what lets a typed name through to the parser;
// listIndex must be a position in the chosen list. The memory layout is not done here, so a caller
// has to follow up with ApplyChipMemoryLayout as SelectChipByName does.
bool ApplyChipChoice(DvtContext& ctx, int series, int listIndex, std::string_view name) {
    if (series < 0 || series >= kChipSeriesCount) return false;
    const ChipSeries& cs = kTable[series];
    TChipSettings& s = ctx.ChipSettings;
    TChipParse& p = ctx.ChipParse;

    // Both resets have to precede every write below, because the first covers LockByte, the fuses
    // and the geometry that this function and the parser are about to set.
    ResetChipDerivedSettings(ctx);
    ResetChipConfiguration(ctx);
    s.OptionFlags = 0;
    s.ControlFlags = 0x80;
    s.LockByte = 0xFF;
    s.ChipFlags = 0;

    // The identity is written before the parser runs because the parser may adjust it, for example
    // by changing the family code of an EEPROM. Writing it afterwards would undo that.
    s.FamilyCode = cs.FamilyCode;
    s.ChipIndex = std::uint8_t(listIndex);
    s.ChipName = std::string(name);

    // These are defaults, set ahead of the parser so that a value it writes for a particular chip
    // wins. The test reads the table row's code, as the one below does, so a parser that changes
    // s.FamilyCode cannot switch branches.
    if (cs.FamilyCode == famXmega) {
        s.LockByte = 0xFF;
        s.FuseLow = 0xFF;
        s.FuseHigh = 0x00;
        s.FuseExt = 0xFF;
        s.Fuse6 = 0xFE;
        s.Fuse7 = 0xFF;
    }
    cs.Parse(name, s, p);
    // Runs second on the same record and parse results, so it can build on what Parse left. The
    // pointer is null in the rows without a second parser.
    if (cs.ParseEx) cs.ParseEx(name, s, p);

    // On XMEGA the parsed flash size is the application section alone, and the boot section is
    // added to it. With 256-byte pages and 16 boot pages, 256 * 16 = 4096 bytes, shifted right by
    // 10, gives 4 KB; an application section of 64 KB then makes a FlashSize of 68. FlashPageCount
    // is not computed in this branch.
    if (cs.FamilyCode == famXmega) {
        s.EepromSize = p.ParsedEepromSize;
        s.AppFlashSize = p.ParsedFlashSize;
        s.BootSizeKB = std::uint8_t((std::uint32_t(s.FlashPageSize) * s.BootPages) >> 10);
        s.FlashSize = std::uint16_t(s.AppFlashSize + s.BootSizeKB);
    } else {
        // Here the parsed size covers the whole flash, so both size fields take it. They must be
        // set before FlashBytes() is asked for the page count. A page size of 0 gives 0 pages
        // instead of a division by zero.
        s.FlashSize = s.AppFlashSize = p.ParsedFlashSize;
        s.EepromSize = p.ParsedEepromSize;
        // The number of pages of the flash (the touch set-up counts the same way).
        const std::uint32_t pages = s.FlashPageSize ? s.FlashBytes() / s.FlashPageSize : 0;
        // The count saturates to fit 16 bits: 32768 bytes in 64-byte pages give 512, while 1 MiB
        // in 8-byte pages would be 131072 and is stored as 65535.
        s.FlashPageCount = std::uint16_t(std::min<std::uint32_t>(pages, 0xFFFF));
    }
    return true;
}

// The lookup comes first so that an unknown name changes nothing. The result of ApplyChipChoice
// needs no test, as FindChip returns only series numbers inside the table. The layout goes last
// because the reset has just put the address fields back to their start-up values.
bool SelectChipByName(DvtContext& ctx, std::string_view name, IChipHost* host) {
    const auto loc = FindChip(name);
    if (!loc) return false;
    ApplyChipChoice(ctx, loc->Series, loc->Index, name);
    ApplyChipMemoryLayout(ctx, host);
    return true;
}

// Only the first kUserRowUsed bytes of the user row are refilled; anything behind them in the
// image keeps its content.
void ResetChipConfiguration(DvtContext& ctx) {
    std::fill_n(ctx.UserRowImage.begin(), kUserRowUsed, std::uint8_t(0xFF));
    // The text loaders set this to 1 when a file brings user-row bytes. Clearing it keeps the row
    // loaded for the previous chip from being taken as one to write to the new chip.
    ctx.UserRowDirty = 0;
    ctx.LockRegionBits.fill(0);
    // The chip's defaults are the configuration now; a file loaded before
    // gave its bytes to the chip chosen then.
    ForgetFileConfiguration(ctx);
}

// Fills the snapshot by position, so this order has to follow the order of its members. The
// settings are copied whole although RestoreChipChoice takes back only the listed fields.
ChipChoiceSnapshot CaptureChipChoice(const DvtContext& ctx) {
    return {ctx.ChipSettings, ctx.ChipParse,   ctx.UserRowImage, ctx.LockRegionBits,
            ctx.UserRowDirty, ctx.FileConfig, ctx.ConfigData};
}

void RestoreChipChoice(DvtContext& ctx, const ChipChoiceSnapshot& snap) {
    // Only what a choice writes: everything else may have moved on meanwhile
    // (a unit's answer is handled while the dialog is open).
    auto restore = [&](auto field) { ctx.ChipSettings.*field = snap.Settings.*field; };
    // The two lists together must name every record field that a choice can write. One missing
    // from both would keep the cancelled chip's value after Cancel.
    ForEachField(kChipDerivedFields, restore);
    ForEachField(kChipChoiceFields, restore);
    ctx.ChipParse = snap.Parse;
    ctx.UserRowImage = snap.UserRow;
    ctx.LockRegionBits = snap.LockRegions;
    ctx.UserRowDirty = snap.UserRowDirty;
    // FileConfig marks which bytes of ConfigData came from a file, so the two go back together;
    // restoring one alone would leave marks that do not match the bytes.
    ctx.FileConfig = snap.FileConfig;
    ctx.ConfigData = snap.ConfigData;
}

}  // namespace dvt
