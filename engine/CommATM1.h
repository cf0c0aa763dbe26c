// The command senders: every packet the program sends to a programmer unit
// except the identification probe and the settings download. Each builds the
// packet in the channel's Packet (zeroed first), appends the check value,
// encodes it into TxFrame and queues it on the channel's serial component; a
// missing or closed port drops the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "DefinDVT36.h"

namespace dvt {

enum CommandCode : std::uint8_t {
    cmdSettings = 0x53,
    cmdLoadFlash = 0x55,
    cmdLoadData = 0x5A,
    cmdReset = 0x8A,
    cmdOperation = 0x93,
    cmdProgFlash = 0x95,
    cmdProgEeprom = 0x99,
    cmdReadFlash = 0x9B,
    cmdReadEeprom = 0x9D,
};

// Sub-commands of cmdOperation (the parameter).
enum OperationCode : std::uint16_t {
    opErase = 3,
    opBlankCheck = 5,
    opWriteConfig = 0x35,
    opReadInfo = 0x37,
    opWriteUserRow = 0x5A,
    opReadUserRow = 0x5C,
};

constexpr std::size_t kSettingsHeaderPos = 8;
constexpr std::size_t kSettingsHeaderSize = 64;
constexpr std::size_t kPacketHeadSize = 8;   // bytes 0-7
constexpr std::size_t kPacketOverhead = 10;  // bytes 0-7 and the check value
constexpr std::uint32_t kFlashBlockBytes = 4096;
constexpr std::uint32_t kTouchBlockBytes = 6144;
// The family code of touch controllers: one block of kTouchBlockBytes.
constexpr std::uint8_t kTouchFamilyCode = 0xFA;
constexpr std::uint32_t kDownloadLines = 256;
constexpr std::uint32_t kUserRowPayload = 1024;

// Answer time-outs armed by the sequencers, in ticks of the 10 ms timer.
constexpr std::uint16_t kBlockRequestTimeout = 300;
constexpr std::uint16_t kDownloadTimeout = 300;
constexpr std::uint16_t kFlashBlockTimeout = 1000;

// Source of the pseudo-random bytes of the settings header and download.
using RandomByteSource = std::function<std::uint8_t()>;

// The program's own generator: never seeded, so each run draws the same
// sequence.
const RandomByteSource& PlatformRandomBytes();

// Image index of the first byte of a block: the start address is the image
// base when it lies at or below 0x10000; above that the image holds offsets
// from FlashBase, so the base is 0.
std::uint64_t ImageBlockIndex(std::uint32_t imageStart, std::uint16_t blockIndex);

// Download image base by family: tinyAVR 0/1/2 0x8000, megaAVR 0 0x4000, else 0.
std::uint32_t DownloadImageStart(std::uint8_t familyCode);

// The header's poll-time byte: the byte carries at most 255 units.
std::uint8_t PollTimeByte(std::uint16_t pollTime);

// Header bytes 48-51: a touch controller's configuration CRC, low word
// first, whole; for any other chip the serial-EEPROM size and 0.
struct HeaderMemoryWords {
    std::uint16_t Low = 0;
    std::uint16_t High = 0;
};
HeaderMemoryWords HeaderMemoryWordsOf(const TChipSettings& s);

// Writes the settings fields of header bytes 18-71 into a 64-byte header
// image (index 0 = header byte 8); bytes 8-17, 52-55 and 66-67 are left as
// they are.
void WriteSettingsHeaderFields(const TChipSettings& s, std::span<std::uint8_t, kSettingsHeaderSize> header);

// Writes the 64-byte settings header into Packet bytes 8-71.
void FillSettingsHeader(DvtContext& ctx, int channel, const RandomByteSource& rnd = PlatformRandomBytes());

// Writes a text field of `width` bytes at `position`: the text cut to the
// width, "?" for an empty text, zeros to the end of the field.
void PutPacketText(DvtContext& ctx, int channel, std::string_view text, std::size_t position,
                   std::size_t width);

// Encodes the first n bytes of Packet, check value included, and queues the
// frame on the channel's serial component (dropped when it is not open).
void QueuePacket(DvtContext& ctx, int channel, std::size_t n);

void SendCommand(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t parameter,
                 const RandomByteSource& rnd = PlatformRandomBytes());
// length: bytes from the image, a multiple of 16.
void SendImageBlock(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex,
                    std::uint32_t imageStart, std::uint32_t length,
                    const RandomByteSource& rnd = PlatformRandomBytes());
void SendDataBuffer4K(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex,
                      const RandomByteSource& rnd = PlatformRandomBytes());
void SendUserData(DvtContext& ctx, int channel, std::uint16_t subCommand,
                  const RandomByteSource& rnd = PlatformRandomBytes());
void SendImageLines(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex,
                    std::uint32_t imageStart, std::uint32_t lines);
void SendDataBlock4K(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex);
void SendReset(DvtContext& ctx, int channel, std::uint8_t command);

// Sequencers: they arm the channel's Timeout and send by Phase/BlockIndex.
void SendBlockRequest(DvtContext& ctx, int channel, const RandomByteSource& rnd = PlatformRandomBytes());
// chipName and productText are the texts of the chip-name and product boxes,
// sent with the settings download (phase 0).
void SendNextDownload(DvtContext& ctx, int channel, std::string_view chipName, std::string_view productText,
                      const RandomByteSource& rnd = PlatformRandomBytes());
void SendNextFlashBlock(DvtContext& ctx, int channel, const RandomByteSource& rnd = PlatformRandomBytes());

}  // namespace dvt
