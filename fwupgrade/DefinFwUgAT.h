// The wizard's constants, result codes and the firmware data it carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dvt::fwup {

// Result codes of a link exchange or an operation (OpResult).
enum : std::uint8_t {
    frOk = 0,
    frCommError = 5,        // device did not open or take its settings; no unit identified
    frTimeout = 15,         // nothing, or too few bytes, received
    frCheckValue = 35,      // block acknowledgement check value wrong
    frLengthMismatch = 37,  // no frame, or an answer shorter than its minimum
    frBadFormat = 39,       // a bad escape in a frame
    frDataLength = 43,      // block acknowledgement with length 0
    frSumMismatch = 77,     // verify sums differ from the expected sums
};

enum : std::uint8_t { opProgram = 0x25, opVerify = 0x27 };
enum : std::uint8_t { cmdProgramBlock = 0xB7, cmdVerify = 0xBA };

constexpr std::uint16_t kUpdateStart = 0x2000;
constexpr std::uint16_t kUpdateEnd = 0x5FFF;
constexpr std::uint16_t kBlockWords = 0x400;
constexpr std::size_t kBlockBytes = 2048;
constexpr std::size_t kBlockCount = 16;
constexpr std::size_t kImageBytes = kBlockCount * kBlockBytes;  // 32,768
constexpr std::size_t kKeyTableBytes = kBlockCount;              // one pair per two blocks
constexpr std::size_t kProgramPacketBytes = 8 + kBlockBytes + 2;  // 2,058
constexpr std::size_t kBufBytes = 4001;                           // packet and raw receive buffers
constexpr std::size_t kTrailingFF = 4;
constexpr std::size_t kDeviceNameMax = 52;
constexpr std::size_t kIdNameOffset = 24;

// The unit's firmware and what belongs to it: supplied with the firmware,
// compiled in from a folder named at build time.
struct FirmwareData {
    std::span<const std::uint8_t> image;     // kImageBytes
    std::span<const std::uint8_t> keyTable;  // kKeyTableBytes
    std::uint8_t keyConst = 0;    // XORed into both key bytes
    std::uint8_t evenConst = 0;   // XORed into bytes at even positions of a block
    std::uint8_t oddConst = 0;    // ... and at odd positions
    std::uint16_t expectedSum1 = 0;
    std::uint16_t expectedSum2 = 0;
    bool standIn = false;  // no real firmware: never write it into a real unit
};

// The firmware data this program was built with.
const FirmwareData& BuiltInFirmware();

}  // namespace dvt::fwup
