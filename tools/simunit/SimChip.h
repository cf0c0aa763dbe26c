// The target chip behind a simulated unit: its flash, EEPROM, user row and
// the configuration last written. Every call locks, so a test may look at or
// change the memories while the unit's reader thread works on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace dvt::sim {

using Bytes = std::vector<std::uint8_t>;

enum class Memory : std::uint8_t {
    Flash,        // 2 MiB
    Eeprom,       // 4 KiB
    UserRow,      // 1 KiB
    Config,       // the 64-byte settings header of the last configuration write
    LockRegions,  // 32 bytes, bit set = region locked
    Touch,        // 6 KiB: a touch controller's memory map, information block first
};

// What the chip answers about itself; fixed unless a test changes it.
struct ChipIdentity {
    std::array<std::uint8_t, 4> deviceId{0x1E, 0x95, 0x0F, 0x02};
    std::array<std::uint8_t, 4> calibration{0x9C, 0xA5, 0xB1, 0x6E};
    std::array<std::uint8_t, 16> uniqueId{0x51, 0x37, 0x4E, 0x20, 0x31, 0x33, 0x38, 0x39,
                                          0x0C, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70};
};

class SimChip {
public:
    static constexpr std::size_t kFlashBytes = 2u * 1024 * 1024;
    static constexpr std::size_t kEepromBytes = 4096;
    static constexpr std::size_t kUserRowBytes = 1024;
    static constexpr std::size_t kConfigBytes = 64;
    static constexpr std::size_t kLockRegionBytes = 32;
    static constexpr std::size_t kTouchBytes = 6144;

    // Header offsets within Config (packet byte 8 + i is Config byte i).
    static constexpr std::size_t kFuseLow = 26 - 8, kFuseHigh = 27 - 8, kLockByte = 28 - 8,
                                 kFuseExt = 29 - 8, kFuse5 = 30 - 8, kFuse6 = 31 - 8, kFuse7 = 32 - 8,
                                 kFuse8 = 37 - 8, kLock16 = 38 - 8;

    SimChip();

    // What a touch controller holds before anything is written to it: a valid
    // information block (its CRC-24 right) and three objects' configuration.
    static Bytes TouchControllerBlock();

    static std::size_t SizeOf(Memory m);

    // Test access. Reads and writes are clipped to the memory; Write returns
    // the number of bytes stored.
    Bytes Read(Memory m, std::size_t offset, std::size_t n) const;
    Bytes ReadAll(Memory m) const { return Read(m, 0, SizeOf(m)); }
    std::size_t Write(Memory m, std::size_t offset, std::span<const std::uint8_t> data);
    void Fill(Memory m, std::uint8_t value);
    // Inverts one stored byte (a cell that lost its charge); false when the
    // offset lies outside the memory.
    bool FlipByte(Memory m, std::size_t offset);
    // Everything back to the erased state: all memories 0xFF.
    void Reset();

    ChipIdentity Identity() const;
    void SetIdentity(const ChipIdentity& id);

    // --- chip operations, as the unit performs them ---
    // Chip erase: flash and EEPROM to 0xFF.
    void Erase();
    // Programs flash: each byte becomes the AND of the cell and the data, as
    // programming can only clear bits. False (nothing stored) when the range
    // does not lie inside the flash.
    bool ProgramFlash(std::size_t offset, std::span<const std::uint8_t> data);
    // True when the first `bytes` bytes of flash (clipped to the flash) are 0xFF.
    bool FlashBlank(std::size_t bytes) const;
    // EEPROM writes store the bytes as given (the chip erases each byte first).
    void WriteEeprom(std::size_t offset, std::span<const std::uint8_t> data);
    // The configuration write: the settings header, the user row and the
    // lock-region bits.
    void WriteConfig(std::span<const std::uint8_t, kConfigBytes> header,
                     std::span<const std::uint8_t, kUserRowBytes> userRow,
                     std::span<const std::uint8_t, kLockRegionBytes> lockRegions);
    void WriteUserRow(std::span<const std::uint8_t, kUserRowBytes> userRow);
    // Counts of the operations above, for tests.
    unsigned EraseCount() const;

private:
    std::vector<std::uint8_t>& Mem(Memory m);
    const std::vector<std::uint8_t>& Mem(Memory m) const;

    mutable std::mutex mu_;
    std::vector<std::uint8_t> flash_, eeprom_, userRow_, config_, lockRegions_, touch_;
    ChipIdentity identity_;
    unsigned erases_ = 0;
};

}  // namespace dvt::sim
