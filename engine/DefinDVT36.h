// Shared working state of the main program: the chip settings, the four
// programmer channels, the images and buffers, the application flags and the
// shared counters. Everything lives in one DvtContext that the modules receive,
// so a test can start from a fresh instance.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dvt {

class IComm;   // the channel's serial component (engine/ChannelIo.h)
class IGauge;  // the channel's progress gauge (engine/ChannelIo.h)

constexpr int kChannelCount = 4;

// The program's title, also the caption of its message boxes.
inline constexpr std::string_view kAppTitle = "DravikT36 Flash MCU Programmer";

constexpr std::size_t kPacketSize = 10240;
// Worst case of one encoded packet: every byte escaped, two delimiters and
// five trailing 0xFF.
constexpr std::size_t kTxFrameSize = 2 * kPacketSize + 7;
constexpr std::size_t kRxFrameSize = 15360;
constexpr std::size_t kRxBufferSize = 15360;

constexpr std::size_t kFlashImageSize = 2u * 1024 * 1024;
constexpr std::size_t kEepromImageSize = 4096;
constexpr std::size_t kUserRowImageSize = 4096;
constexpr std::size_t kUserRowUsed = 1024;
constexpr std::size_t kConfigDataSize = 128;
constexpr std::size_t kSignatureDataSize = 16;
constexpr std::size_t kLockRegionBitsSize = 32;
constexpr std::size_t kFileDigestSize = 32;
constexpr std::size_t kFileDigestTextSize = 64;
constexpr std::size_t kTouchObjectCount = 256;

// FlashSize holds kilobytes, or bytes when bit 15 is set (0x8200 = 512 bytes).
constexpr std::uint32_t FlashSizeBytes(std::uint16_t flashSize) {
    return (flashSize & 0x8000u) ? (flashSize & 0x7FFFu) : std::uint32_t(flashSize) * 1024u;
}

enum TChannelState : std::uint8_t {
    csDownload = 0,
    csErase = 3,
    csBlankCheck = 5,
    csProgram = 7,
    csVerify = 9,
    csReadFlash = 13,  // channel 1 only
    csWriteConfig = 19,
    csReadInfo = 22,
    csReadUserRow = 25,
    csWriteUserRow = 26,
    csReadEeprom = 32,  // channel 1 only
    csIdle = 48,
};

// The one-byte result of a link exchange.
enum LinkStatus : std::uint8_t {
    lsOk = 0,
    lsOkUnit = 6,
    lsFrameError = 0x20,
    lsCheckValueError = 0x23,
    lsDataMismatch = 0x31,
};

struct TChipSettings {
    std::string ChipName;
    std::uint8_t FamilyCode = 0;
    std::uint8_t ChipIndex = 0;
    std::uint8_t OptionFlags = 0;
    std::uint8_t ChipFlags = 0x10;
    std::uint8_t ControlFlags = 0x80;
    std::uint8_t FuseHigh = 0xDF;
    std::uint8_t FuseLow = 0xFF;
    std::uint8_t FuseExt = 0xFF;
    std::uint8_t Fuse6 = 0xFF;
    std::uint8_t Fuse7 = 0xFF;
    std::uint8_t Fuse8 = 0;
    std::uint8_t SamSubType = 0;
    std::uint8_t AddressMode = 0;
    std::uint8_t ProgStepSkipMask = 0;
    std::uint8_t LockByte = 0xFF;
    std::uint8_t Fuse5 = 0xFF;
    std::uint8_t MegaDialogCode = 0;
    std::uint16_t AppFlashSize = 0;
    std::uint16_t Lock16 = 0;
    std::uint16_t FlashPollTime = 45;
    std::uint16_t EepromPollTime = 50;
    std::uint16_t FlashSize = 128;
    std::uint16_t EepromSize = 0;
    std::uint16_t FlashPageSize = 64;
    std::uint16_t FlashPageCount = 256;
    std::uint8_t BootSizeKB = 0;
    std::uint8_t BootPages = 0;
    std::uint16_t FlashSum = 0;
    std::uint16_t FlashCheckValue = 0;
    std::uint16_t EepromSum = 0;
    std::uint16_t EepromCheckValue = 0;
    std::uint16_t I2cMemSize = 0;  // a serial EEPROM's size; a touch controller sends its CRC in its place
    std::uint8_t EepromPageSize = 4;
    std::uint8_t AutoProgMode = 0;
    std::uint8_t InsertTime = 0;
    std::uint8_t RemoveTime = 0;
    std::uint8_t VddTime = 0;
    std::uint8_t ClockCode = 0;
    std::uint8_t TouchFamilyId = 0;
    std::uint8_t TouchVariantId = 0;
    std::uint8_t TouchVersion = 0;
    std::uint8_t TouchBuild = 0;
    std::uint8_t TouchVendorId = 0;
    std::uint8_t TouchMatrixX = 0;
    std::uint8_t TouchMatrixY = 0;
    std::uint8_t TouchObjectCount = 0;
    std::uint8_t TouchEntryCount = 0;
    std::uint16_t TouchConfigStart = 0;
    std::uint16_t TouchConfigEnd = 0;
    std::uint16_t TouchConfigSize = 0;
    std::uint32_t TouchConfigCrc = 0;
    std::uint32_t TouchInfoCrc = 0;
    std::uint32_t TouchDataCrc = 0;
    std::uint8_t CountLimitOn = 0;
    std::int32_t CountLimit = 0;
    std::uint8_t SnEnabled = 0;
    std::uint8_t SnLength = 0;
    std::int16_t SnStep = 0;
    std::int32_t SnStepEntered = 0;  // the step as the step box gave it, before it is kept to SnStep's 16 bits
    std::uint32_t SnStart = 0;
    std::int32_t SnAddress = 0xFFFFFF;
    std::uint8_t WriteEeprom = 0;
    std::uint32_t FlashBase = 0;
    std::uint32_t FlashEnd = 0;
    std::int32_t EepromBase = 0;
    std::int32_t EepromEnd = 0;

    std::uint32_t FlashBytes() const { return FlashSizeBytes(FlashSize); }
    bool operator==(const TChipSettings&) const = default;
};

// Results of the chip-name parsers: the size word (KB, or bytes with bit 15
// set) and the EEPROM bytes. Every chip choice starts them from zero.
struct TChipParse {
    std::uint16_t ParsedFlashSize = 0;
    std::uint16_t ParsedEepromSize = 0;
};

struct TRxFrameInfo {
    std::uint16_t FrameLen = 0;  // bytes stored in RxFrame
    std::uint16_t ReadPos = 0;   // read position in RxBuffer
};

struct TTouchObjectEntry {
    std::uint8_t ObjType = 0;
    std::uint16_t Address = 0;
    std::uint8_t SizeMinus1 = 0;
    std::uint8_t InstMinus1 = 0;
};

struct TChannel {
    std::string PortName;
    IComm* Comm = nullptr;
    IGauge* Gauge = nullptr;
    std::uint8_t Found = 0;
    std::uint8_t State = csIdle;
    std::uint8_t Phase = 0;
    std::uint8_t AutoRun = 0;
    std::uint8_t Busy = 0;
    std::uint16_t Timeout = 0;
    std::uint16_t BlockTotal = 0;
    std::uint16_t BlockIndex = 0;
    std::uint16_t RxCount = 0;
    std::int32_t NgCount = 0;
    std::int32_t OkCount = 0;
    // The automatic run's last step, fixed at its start: 1 writes the user
    // row, 0 the configuration.
    std::uint8_t UserRowLast = 0;

    // Commands are built in Packet (zeroed before each build); answers are
    // decoded into RxPacket, whose valid length is RxPacketLen. Keeping the two
    // apart means a short answer can never be read with a command's bytes.
    std::array<std::uint8_t, kPacketSize> Packet{};
    std::array<std::uint8_t, kPacketSize> RxPacket{};
    std::uint16_t RxPacketLen = 0;
    std::array<std::uint8_t, kTxFrameSize> TxFrame{};
    std::array<std::uint8_t, kRxFrameSize> RxFrame{};
    std::array<std::uint8_t, kRxBufferSize> RxBuffer{};
    // Receive-path bookkeeping: RxDropping skips the rest of a frame that was
    // too long to hold, up to and including its closing delimiter; RxInEvent
    // marks a receive event in progress (a modal box inside a handler runs a
    // nested event loop that may deliver more bytes).
    std::uint8_t RxDropping = 0;
    std::uint8_t RxInEvent = 0;

    // Counts operation starts and ends, so code that waited on the operator
    // (a verify mismatch box) can tell whether its operation is still the
    // channel's current one. While BoxOpen is set the watchdog leaves the
    // channel alone: the operator, not the unit, is being waited for.
    std::uint32_t OpSerial = 0;
    std::uint8_t BoxOpen = 0;
};

// The configuration fields a target file can set, byte by byte (Lock16 as
// its two bytes).
enum ConfigSlot : std::uint8_t {
    slFuseLow, slFuseHigh, slFuseExt, slLockByte, slFuse5, slFuse6, slFuse7, slFuse8, slLock16Low, slLock16High,
    kConfigSlotCount
};

// What the last target file gave of the configuration: the ConfigData bytes
// it held, and for every field it set the value before and the value it set.
// The next target file puts back what still stands of it, so no file's bytes
// outlive it into another's load.
struct TFileConfig {
    std::bitset<kConfigDataSize> Held;
    std::bitset<kConfigSlotCount> Taken;
    std::array<std::uint8_t, kConfigSlotCount> Before{};
    std::array<std::uint8_t, kConfigSlotCount> Value{};
    bool operator==(const TFileConfig&) const = default;
};

struct DvtContext {
    TChipSettings ChipSettings;
    TChipParse ChipParse;
    std::array<TChannel, kChannelCount> Channels{};

    // Application state
    std::string ExeDir;
    std::uint8_t LanguageChinese = 1;
    std::uint8_t ChipSelected = 0;
    std::uint8_t TargetFileLoaded = 0;
    // The loaded target is a touch controller's memory map (a touch file or
    // read-back), not a code image: no other chip may take it as its flash.
    std::uint8_t TouchImageLoaded = 0;
    // The flash or EEPROM image (a touch controller's block included) holds
    // what channel 1 read from a chip since the last target-file load: a
    // project names the file, never these bytes.
    std::uint8_t ReadBackSinceLoad = 0;
    std::uint8_t FuseDataLoaded = 0;
    std::uint8_t LockDataLoaded = 0;
    std::uint8_t HexConfigPresent = 0;
    std::uint8_t FileAddrRelative = 0;
    std::uint8_t UserRowDirty = 0;
    std::int32_t FileChecksum = 0;
    std::int32_t ImageStart = 0;
    std::int32_t ImageEnd = 0;
    // Bytes the readers stored into any image since the load began: a
    // target file that stored none gave no data.
    std::uint64_t FileBytesLoaded = 0;
    TFileConfig FileConfig;

    // Shared counters
    std::uint8_t DevicesFound = 0;
    std::int32_t TotalOk = 0;
    std::int32_t TotalNg = 0;
    std::uint32_t LogSaveCounter = 0;

    // Images and buffers
    std::vector<std::uint8_t> FlashImage = std::vector<std::uint8_t>(kFlashImageSize, 0xFF);  // empty
    std::array<std::uint8_t, kEepromImageSize> EepromImage = MakeErased<kEepromImageSize>();  // empty
    std::array<std::uint8_t, kUserRowImageSize> UserRowImage = MakeUserRowDefault();
    std::array<std::uint8_t, kConfigDataSize> ConfigData{};
    std::array<std::uint8_t, kSignatureDataSize> SignatureData{};
    std::array<std::uint8_t, kLockRegionBitsSize> LockRegionBits{};
    std::array<std::uint8_t, kFileDigestSize> FileDigest{};
    std::string FileDigestText;
    std::array<TTouchObjectEntry, kTouchObjectCount> TouchObjects{};

    // The message texts of the language file's "Messages" section, by key
    // ("cst..."); empty until the language file is read.
    std::map<std::string, std::string, std::less<>> MessageTexts;
    const std::string& Msg(std::string_view key) const {
        static const std::string kEmpty;
        auto it = MessageTexts.find(key);
        return it == MessageTexts.end() ? kEmpty : it->second;
    }

    // Channel n (1..4).
    TChannel& Ch(int n) { return Channels.at(std::size_t(n - 1)); }
    const TChannel& Ch(int n) const { return Channels.at(std::size_t(n - 1)); }

    template <std::size_t N>
    static std::array<std::uint8_t, N> MakeErased() {
        std::array<std::uint8_t, N> a;
        a.fill(0xFF);
        return a;
    }
    static std::array<std::uint8_t, kUserRowImageSize> MakeUserRowDefault() {
        std::array<std::uint8_t, kUserRowImageSize> a{};
        for (std::size_t i = 0; i < kUserRowUsed; ++i) a[i] = 0xFF;
        return a;
    }
};

// The context is large (the 2 MiB flash image and four channels' buffers);
// keep it on the heap.
inline std::unique_ptr<DvtContext> MakeContext() { return std::make_unique<DvtContext>(); }

}  // namespace dvt
