// The link packet layer: the 16-bit check value, the negated byte sum, SLIP
// framing in both directions, the answer tests and the hex-pair converter.
// Plain functions on byte spans; the channel forms below work on a channel's
// buffers. The firmware-upgrade wizard reuses the same framing with four
// trailing 0xFF bytes in place of five.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "DefinDVT36.h"

namespace dvt {

constexpr std::size_t kMainTrailingFF = 5;
constexpr std::size_t kWizardTrailingFF = 4;
constexpr std::uint8_t kSlipEnd = 0xC0;
constexpr std::uint8_t kSlipEsc = 0xDB;
constexpr std::uint8_t kSlipEscEnd = 0xDC;
constexpr std::uint8_t kSlipEscEsc = 0xDD;

// The check value of a whole byte range (the rule, without range tests).
std::uint16_t CheckValue(std::span<const std::uint8_t> bytes);

// The 32-bit sum of the bytes.
std::uint32_t ByteSum(std::span<const std::uint8_t> bytes);

// Check value of buf[start..end]; 0 when start or end lies above 0xFFFFFF,
// when end < start, or when the range does not lie inside buf.
std::uint16_t PktCheckValue(std::span<const std::uint8_t> buf, std::uint32_t start, std::uint32_t end);

// Two's complement of the 16-bit byte sum of buf[start..end], with the same
// range rules as PktCheckValue.
std::uint16_t PktNegSum(std::span<const std::uint8_t> buf, std::uint32_t start, std::uint32_t end);

// Encodes packet into frame: C0, escaped bytes, C0, trailingFF x 0xFF.
// Returns the frame length, or 0 when frame cannot hold the worst case.
std::size_t SlipEncode(std::span<const std::uint8_t> packet, std::span<std::uint8_t> frame,
                       std::size_t trailingFF = kMainTrailingFF);

// Worst-case frame length for a packet of n bytes.
constexpr std::size_t SlipEncodedMax(std::size_t n, std::size_t trailingFF = kMainTrailingFF) {
    return 2 * n + 2 + trailingFF;
}

// Decodes the first frame in `frame` into `packet`. Returns lsOk with the
// decoded length, or lsFrameError (decoded length 0) for a bad escape, a
// missing closing delimiter, fewer than 8 bytes, or more bytes than `packet`
// holds.
std::uint8_t SlipDecode(std::span<const std::uint8_t> frame, std::span<std::uint8_t> packet,
                        std::size_t& decodedLen);

// A progress packet in its whole form: 0xFD, step, result, position, end
// value and the balance byte that makes bytes 0-7 sum to 0 modulo 256, alone
// or followed by the two bytes of a check value, which is not examined (a
// unit may leave it unfilled). Line noise that happens to begin with 0xFD is
// none.
constexpr std::uint8_t kProgressType = 0xFD;
constexpr std::size_t kProgressPacketBytes = 8;
bool IsProgressPacket(std::span<const std::uint8_t> packet);
// The same for a packet of `length` bytes of which only the first 8 are at hand.
bool IsProgressPacket(std::span<const std::uint8_t, kProgressPacketBytes> head, std::size_t length);

// Whether the bytes between two delimiters can be a frame from a unit: they
// decode (no bad escape) to 8 .. kPacketSize bytes that are not only 0xFF
// fill, and form a whole progress packet, an identification answer
// (A3 A5 35) or a packet whose length field (bytes 6-7) plus 10 is its
// length. Receivers drop any other stretch. The check value is left to the
// answer test, so a damaged answer still reads as a check-value error.
bool SlipStretchIsFrame(std::span<const std::uint8_t> stretch);
constexpr std::size_t kPacketOverheadBytes = 10;  // bytes 0-7 and the check value

// Tests a decoded answer (exactly the decoded bytes). lsCheckValueError when
// the trailing check value differs; lsFrameError when the payload length
// field does not account for the decoded length; the status byte for a
// one-byte payload; lsOk for a data answer.
std::uint8_t CheckAnswer(std::span<const std::uint8_t> answer);

// Tests an identification answer (exactly the decoded bytes): A3 A5 35, a
// non-zero count c, and a name of c + 1 bytes at `offset` that begins with
// `expected`. Returns 0 on a match (the received name then goes to *name),
// 15 for a wrong header or zero count, 1 for a name that does not match.
int CheckIdentityAnswer(std::span<const std::uint8_t> packet, std::string_view expected,
                        std::size_t offset, std::string* name);

// The byte that two upper-case hexadecimal characters denote. An invalid low
// character counts 0, an invalid high character 15.
std::uint8_t HexPairToByte(char low, char high);

// --- channel forms -------------------------------------------------------

std::uint16_t PktCheckValue(const TChannel& ch, std::uint32_t start, std::uint32_t end);
std::uint16_t PktNegSum(const TChannel& ch, std::uint32_t start, std::uint32_t end);
// Encodes the first n bytes of ch.Packet into ch.TxFrame; returns the length.
std::uint16_t SlipEncode(TChannel& ch, std::size_t n);
// Decodes one frame into ch.RxPacket and sets ch.RxPacketLen.
std::uint8_t SlipDecode(TChannel& ch, std::span<const std::uint8_t> frame);
// Tests the answer held in ch.RxPacket[0 .. RxPacketLen).
std::uint8_t CheckAnswer(const TChannel& ch);

}  // namespace dvt
