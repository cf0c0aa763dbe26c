// A programmer unit's reading of the packets the program sends: the frame,
// the check value, the length field, the layout of each command, and the
// settings download unscrambled and checked as the firmware does it. Offsets
// are written out here on their own, so a test through this decoder checks
// the senders rather than repeating them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dvt::unit {

enum class DecodeStatus : std::uint8_t {
    Ok,
    FrameError,         // bad escape, no closing delimiter, fewer than 8 bytes
    TooShort,           // no room for bytes 0-7 and a check value
    CheckValueError,    // outer check value differs
    LengthMismatch,     // bytes 6-7 do not match the packet's length
    BadConstant,        // byte 3 is not 3
    UnknownCommand,
    UnknownSubCommand,  // cmdOperation with a parameter the unit does not know
    BadPayloadLength,   // the length does not suit the command
    BadResetLayout,     // reset packet without "REST", 0xA8 and two zero bytes
    BadTag,             // settings download: no "QVRX" after unscrambling
    InnerCheckError,    // settings download: a check value over 8-259 or 8-515
    InnerSumError,      // settings download: a byte sum over 8-261 or 8-517
};

const char* DecodeStatusName(DecodeStatus status);

// The 64-byte settings header (packet bytes 8-71 of a command).
struct Header {
    std::array<std::uint8_t, 64> Raw{};  // Raw[i] is header byte 8 + i
    std::uint8_t EepromPageSize = 0;
    std::uint8_t Constant = 0;  // 3
    std::uint8_t FamilyCode = 0;
    std::uint8_t ChipIndex = 0;
    std::uint16_t FlashSize = 0;
    std::uint16_t EepromSize = 0;
    std::uint16_t FlashPageSize = 0;
    std::uint8_t OptionFlags = 0;
    std::uint8_t ChipFlags = 0;
    std::uint8_t FuseLow = 0;
    std::uint8_t FuseHigh = 0;
    std::uint8_t LockByte = 0;
    std::uint8_t FuseExt = 0;
    std::uint8_t Fuse5 = 0;
    std::uint8_t Fuse6 = 0;
    std::uint8_t Fuse7 = 0;
    std::uint8_t SamSubType = 0;
    std::uint8_t AddressMode = 0;
    std::uint8_t ProgStepSkipMask = 0;
    std::uint8_t ControlFlags = 0;
    std::uint8_t Fuse8 = 0;
    std::uint16_t Lock16 = 0;
    std::uint16_t FlashCheckValue = 0;
    std::uint16_t FlashSum = 0;
    std::uint16_t EepromCheckValue = 0;
    std::uint16_t EepromSum = 0;
    // A touch controller's configuration CRC, low word first; for any other
    // chip the serial-EEPROM size and 0.
    std::uint16_t I2cMemSize = 0;
    std::uint16_t TouchConfigCrcHigh = 0;
    std::uint16_t AppFlashSize = 0;
    std::uint8_t BootPages = 0;
    std::uint8_t BootSizeKB = 0;
    std::uint8_t FlashPollTime = 0;
    std::uint8_t EepromPollTime = 0;
    std::uint8_t InsertTime = 0;
    std::uint8_t RemoveTime = 0;
    std::uint8_t VddTime = 0;
    std::uint8_t ClockCode = 0;
    std::uint32_t FlashBase = 0;
};

// The settings download as the unit holds it after unscrambling.
struct SettingsDownload {
    std::uint8_t R1 = 0, R2 = 0;                // packet bytes 1-2
    std::array<std::uint8_t, 1546> Plain{};     // the whole packet, payload unscrambled
    std::string Tag;                            // bytes 8-11
    Header Settings;                            // bytes 12-75 (Raw[5] AutoProgMode, Raw[6..7] W)
    std::uint8_t AutoProgMode = 0;              // byte 17
    std::uint16_t W = 0;                        // bytes 18-19
    std::uint8_t UserRowKey = 0;                // K
    std::uint8_t SnEnabled = 0;                 // 92
    std::uint8_t SnLength = 0;                  // 93
    std::uint16_t SnStepAll = 0;                // 94-95: step x units found
    std::uint32_t SnAddress = 0;                // 96-99
    std::uint32_t SnFirst = 0;                  // 100-103
    std::uint16_t FlashSum = 0;                 // 104-105
    std::uint16_t FileChecksum = 0;             // 106-107
    std::uint8_t CountLimitOn = 0;              // 108
    std::uint32_t CountLimit = 0;               // 110-113
    std::array<std::uint8_t, 32> Digest{};      // 124-155
    std::uint16_t CheckValue1 = 0, Sum1 = 0;    // 260-263
    std::array<std::uint8_t, 16> ChipName{};    // 264-279
    std::array<std::uint8_t, 48> ProductText{}; // 280-327
    std::array<std::uint8_t, 32> LockRegionBits{};  // 344-375
    std::uint16_t CheckValue2 = 0, Sum2 = 0;    // 516-519
    std::array<std::uint8_t, 1024> UserRow{};   // 520-1543, key removed

    // A text field up to its first zero byte.
    static std::string Text(std::span<const std::uint8_t> field);
};

struct Packet {
    DecodeStatus Status = DecodeStatus::Ok;
    std::vector<std::uint8_t> Bytes;  // the decoded packet
    std::uint8_t Command = 0;
    std::uint16_t Parameter = 0;      // sub-command or block index
    std::uint8_t FamilyCode = 0;
    std::uint8_t ChipIndex = 0;
    std::uint16_t PayloadLength = 0;
    std::optional<Header> Settings;   // commands that carry the settings header
    std::vector<std::uint8_t> Data;   // image lines or block, EEPROM image, or user row
    std::optional<std::array<std::uint8_t, 32>> LockRegionBits;  // cmdOperation with user data
    std::optional<SettingsDownload> Download;                    // cmdSettings
    bool IsReset = false;

    bool Ok() const { return Status == DecodeStatus::Ok; }
};

// Decodes one frame (leading and trailing bytes outside the delimiters are
// ignored, as the unit skips the 0xFF padding).
Packet DecodeFrame(std::span<const std::uint8_t> frame);
// Decodes one packet already taken out of its frame.
Packet DecodePacket(std::span<const std::uint8_t> packet);
// Reads the settings header from its 64 bytes.
Header DecodeHeader(std::span<const std::uint8_t, 64> raw);

}  // namespace dvt::unit
