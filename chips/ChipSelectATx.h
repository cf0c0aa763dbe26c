// The chip table: 27 series in the order the chip dialog lists them, each with
// its family code, its chip names and its name parser, and the chip choice
// that the dialog's OK applies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "ChipParsers.h"
#include "DefinDVT36.h"

namespace dvt {

class IChipHost;

// Family codes, the dispatch key of all family-specific code. famI2cEeprom
// never stands in the table: the touch/EEPROM parser gives it.
enum TFamilyCode : std::uint8_t {
    famTpiTiny = 0x00,
    famTinyX3 = 0x10,
    famTinyX4 = 0x11,
    famTinyX5 = 0x12,
    famTinyX6 = 0x13,
    famTinyX7 = 0x14,
    famTinyX8 = 0x15,
    famMega8 = 0x20,
    famMega16 = 0x21,
    famMega32 = 0x22,
    famMega4x = 0x23,
    famMega64 = 0x24,
    famMega128 = 0x25,
    famMega256 = 0x26,
    famLowPowerAvr = 0x50,
    famUpdiTiny = 0x70,
    famAvrDa = 0x74,
    famUpdiMega = 0x78,
    famXmega = 0x80,
    famSamDL = 0xA0,
    famSamC = 0xA2,
    famSamD5E5 = 0xA8,
    famSam4L = 0xB0,
    famSam4S = 0xB8,
    famSamG5 = 0xC0,
    famTouch = 0xFA,
    famI2cEeprom = 0xFD,
};

// "famXmega" for 0x80; empty for a value that names no family.
std::string_view FamilyCodeName(std::uint8_t code);

struct ChipSeries {
    std::string_view Name;
    std::uint8_t FamilyCode;
    std::span<const std::string_view> Chips;  // a name's position is its ChipIndex before adjustments
    ChipParser Parse;
    ChipParser ParseEx;  // XMEGA only: the EEPROM parser run after Parse
};

constexpr int kChipSeriesCount = 27;
constexpr int kChipNameCount = 489;

std::span<const ChipSeries> ChipSeriesTable();

struct ChipLocation {
    int Series;
    int Index;
};

// Where a name stands in the table (exact, case-sensitive match).
std::optional<ChipLocation> FindChip(std::string_view name);

// Puts every field that a chip choice derives from the chip (geometry, memory
// map, configuration bytes, dialog code, serial-EEPROM and SAM details, the
// parse results) back to its start-up value. The operator's options, poll
// times, serial-number and counter settings, sums and touch data stay.
void ResetChipDerivedSettings(DvtContext& ctx);

// What the dialog's OK applies: the chip at position listIndex of the series,
// under the name in the edit (which the operator may have typed). Starts from
// ResetChipDerivedSettings, so the result never depends on the chip chosen
// before, with one exception kept on purpose: the poll times. A chip whose
// rules name them sets them; any other keeps the values in the poll-time
// boxes, which the operator sees and may have edited. The touch values stay
// here; only a touch controller sends them (HeaderMemoryWordsOf,
// UpdateEepromSums), and its set-up (SetupTouch) starts them afresh. Then
// writes the identity, geometry, default fuses, poll times and flags into
// ChipSettings. What the configuration dialogs set outside the record starts
// afresh too (ResetChipConfiguration).
// False, and nothing written, for a series number outside the table.
bool ApplyChipChoice(DvtContext& ctx, int series, int listIndex, std::string_view name);

// The configuration the dialogs keep outside the record, as at start-up: the
// user row (all 0xFF, not to be written) and the lock regions (none locked).
// A target file's user-row bytes count as configuration, like its fuse bytes:
// a choice starts them from the chip's defaults as well.
void ResetChipConfiguration(DvtContext& ctx);

// Chooses a chip by its table name exactly as the dialog's OK does, then lays
// out its memory map (ApplyChipMemoryLayout with the given host, which may be
// null). False, and nothing changed, when the table holds no such name.
bool SelectChipByName(DvtContext& ctx, std::string_view name, IChipHost* host = nullptr);

// The fields a chip choice writes, captured when the dialog opens so that
// Cancel can put them back after a double click has applied a choice.
struct ChipChoiceSnapshot {
    TChipSettings Settings;
    TChipParse Parse;
    std::array<std::uint8_t, kUserRowImageSize> UserRow{};
    std::array<std::uint8_t, kLockRegionBitsSize> LockRegions{};
    std::uint8_t UserRowDirty = 0;
    TFileConfig FileConfig;
    std::array<std::uint8_t, kConfigDataSize> ConfigData{};
};
ChipChoiceSnapshot CaptureChipChoice(const DvtContext& ctx);
void RestoreChipChoice(DvtContext& ctx, const ChipChoiceSnapshot& snap);

}  // namespace dvt
