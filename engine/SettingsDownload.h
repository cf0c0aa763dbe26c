// The settings download: the first packet of a download into the units. Its
// payload carries the settings header, the serial-number and count-limit
// block, the file digest, the chip name, the product text, the region lock
// bits and the user row, and is scrambled with a key that the packet carries.
// The units' firmware shares the three mask constants.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "CommATM1.h"
#include "DefinDVT36.h"

namespace dvt {

constexpr std::size_t kSettingsPacketSize = 1546;
constexpr std::uint16_t kSettingsPayloadSize = 1536;
constexpr std::uint8_t kSettingsMaskM1 = 0x6B;  // with W: the user-row key
constexpr std::uint8_t kSettingsMaskM2 = 0xC5;  // with R1: even payload bytes
constexpr std::uint8_t kSettingsMaskM3 = 0x39;  // with R2: odd payload bytes

// First serial number of the unit on `channel`: SnStart plus the step for
// each found unit on a lower channel, so units on channels 1 and 3 get
// consecutive numbers.
std::uint32_t FirstSerialNumber(const DvtContext& ctx, int channel);

// Whether the serial-number step of the record reaches every one of `units`
// units: each unit counts on by step x units from its own first number, and
// the packet holds that product in 16 bits. The step as entered must have a
// 16-bit pattern (-32768..65535; a negative step counts as its pattern) and
// that pattern x units must stay at most 0xFFFF. Always true with serial
// numbers off; a step of 0 always fits.
bool SerialStepFits(const TChipSettings& s, int units);
// The step as the units take it: the 16-bit pattern of the step as entered
// (-1 is 0xFFFF); none when the step has no 16-bit pattern.
std::optional<std::uint16_t> SerialStepBits(const TChipSettings& s);

// Builds the 1,546-byte settings download in the channel's Packet and queues
// it. chipName and productText are the texts of the chip-name and product
// boxes. The caller arms the time-out.
void SendSettingsPacket(DvtContext& ctx, int channel, std::uint8_t command, std::string_view chipName,
                        std::string_view productText, const RandomByteSource& rnd = PlatformRandomBytes());

}  // namespace dvt
