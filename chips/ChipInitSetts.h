// Start-up defaults of the settings record and the channels, and the memory
// map that follows from a chip choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ChipHost.h"
#include "DefinDVT36.h"

namespace dvt {

// The settings, the four channels and the shared counters take their start-up
// values; with a host the channels are bound to Comm1..4 and Gauge1..4.
void InitChipSettings(DvtContext& ctx, IChipHost* host);

// Nothing is loaded: the images a target load fills are as at start-up (flash,
// EEPROM and user row empty, 0xFF; no configuration, signature, digest or
// checksum of a file) and a touch configuration's values and the image sums
// start afresh. Whatever was loaded can then be neither sent, shown nor
// saved. The window's part is to show no file.
void UnloadTargetFile(DvtContext& ctx);

// FlashBase, FlashEnd, EepromBase and EepromEnd from the family and sizes of
// the chosen chip, and for a chip without EEPROM its EEPROM sums
// (UpdateEepromSums); with a host, shows or hides the EEPROM page and enables
// or disables the EEPROM check boxes.
void ApplyChipMemoryLayout(DvtContext& ctx, IChipHost* host);

// Ticks EnWrtEep when the EEPROM image holds data within EepromSize (never
// beyond the image); returns the state given to the box.
bool UpdateEepWriteCheck(DvtContext& ctx, IChipHost* host);

// The captions of lbFlashSize and lbEEPSize after a chip choice: the flash
// size (pageFormat is the message text cstPageSta for sizes in KB), and the
// EEPROM size or "NILL".
std::string FlashSizeCaption(const TChipSettings& s, std::string_view pageFormat);
std::string EepromSizeCaption(const TChipSettings& s);

// FlashBase if the family's flash lies above the 64 KiB of the classic map.
std::uint32_t FlashBaseFor(std::uint8_t familyCode);
// FlashBase + size - 1 in 64 bits, limited to 32; an empty size gives FlashBase.
std::uint32_t FlashEndFor(std::uint32_t flashBase, std::uint16_t flashSize);

// The part of FlashImage that FlashBase..FlashEnd covers, clamped to the
// image: a byte's index is its address, or its offset from FlashBase where
// FlashBase lies above 0x10000.
struct ImageSpan {
    std::size_t First = 0;
    std::size_t Count = 0;
};
ImageSpan FlashImageSpan(const TChipSettings& s);
// The EEPROM bytes that exist in EepromImage: EepromSize, at most 4 KiB.
std::size_t EepromImageCount(const TChipSettings& s);

// EepromSum and EepromCheckValue over the EEPROM bytes the chosen chip has;
// both 0 for a chip without EEPROM, so no unit gets the sums of the chip
// chosen before. A touch controller's pair carries the CRC of the
// information block of the configuration loaded last (0 before any).
void UpdateEepromSums(DvtContext& ctx);

}  // namespace dvt
