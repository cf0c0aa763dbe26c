// Chip-name parsers: each turns a chip name into the chip's geometry, default
// fuse bytes, poll times, dialog code, property bits and chip-index
// adjustments. Rules look only at fixed prefixes and characters of the name;
// a value that no rule mentions keeps what the chip choice started from (the
// start-up values, see ApplyChipChoice). Names may be typed by the operator,
// so every character read is bounds-checked.
#pragma once

#include <cstdint>
#include <string_view>

#include "DefinDVT36.h"

namespace dvt {

using ChipParser = void (*)(std::string_view name, TChipSettings& s, TChipParse& p);

// The sixteen default fuse sets, 1..16. Each writes FuseHigh, FuseLow, and
// FuseExt for the sets with an extended byte, and sets ChipFlags bit 0 exactly
// for those. Any other number does nothing.
void SetDefaultFuses(TChipSettings& s, int set);

void ParseTinyTpiChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTinyX3Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTinyX4Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTinyX5Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTinyX6Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTinyX7Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTinyX8Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTinyUpdiChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMegaUpdiChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseAvrDaChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMega8Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMega16Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMega32Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMega4xChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMega64Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMega128Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseMega256Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseLowPowerAvrChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseXmegaChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseXmegaChipEx(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseSamCDLChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseSam4LChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseSam4SChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseSamG5Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseSamD5E5Chip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseTouchEepChip(std::string_view name, TChipSettings& s, TChipParse& p);
void ParseI2cEepChip(std::string_view name, TChipSettings& s, TChipParse& p);

}  // namespace dvt
