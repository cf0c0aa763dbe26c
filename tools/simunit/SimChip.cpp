/*
 * Holds the memories of a simulated chip as byte vectors and lets callers read, alter, erase and
 * program them. Read, Write, Fill and FlipByte reach any memory directly, while Erase and
 * ProgramFlash behave as flash does: erasing sets bytes to 0xFF and programming can only clear
 * bits. The calls that use this state hold mu_ throughout; Mem does not lock, so its callers must
 * hold the mutex already. No call changes a memory's length.
 */
#include "SimChip.h"

#include <algorithm>

namespace dvt::sim {

SimChip::SimChip()
    : flash_(kFlashBytes, 0xFF),
      eeprom_(kEepromBytes, 0xFF),
      userRow_(kUserRowBytes, 0xFF),
      config_(kConfigBytes, 0xFF),
      lockRegions_(kLockRegionBytes, 0xFF),
      touch_(TouchControllerBlock()) {}

namespace {

// The object-based protocol's CRC-24, written here apart from the program's.
std::uint32_t TouchCrc(const Bytes& b, std::size_t first, std::size_t count) {
    // Takes two bytes a round, low byte first, and pads an odd count with a zero byte, as happens
    // for the 25 bytes summed below.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; i += 2) {
        const std::uint32_t lo = b[first + i], hi = i + 1 < count ? b[first + i + 1] : 0;
        crc = (crc << 1) ^ (lo | hi << 8);
        // A bit shifted out to position 24 folds the polynomial back in; the polynomial lacks that
        // bit, so the mask below has to drop it.
        if (crc & 0x1000000) crc ^= 0x80001B;
        crc &= 0xFFFFFF;
    }
    return crc;
}

}  // namespace

// Lays out 7 identity bytes, a 6-byte table entry for each object, a 3-byte CRC and then the
// objects' data. The rest stays zero.
Bytes SimChip::TouchControllerBlock() {
    Bytes b(kTouchBytes, 0);
    // type, size, instances
    const std::uint8_t objects[][3] = {{7, 4, 1}, {9, 12, 2}, {38, 8, 1}};
    const std::size_t n = std::size(objects);
    const std::uint8_t identity[] = {0xA6, 0x20, 0x10, 0xAA, 32, 52, std::uint8_t(n)};
    std::copy(std::begin(identity), std::end(identity), b.begin());
    // The data starts after 7 + 6 * 3 + 3 = 28 bytes. The three objects then begin at 28, 32 and
    // 56 and end before 64.
    std::size_t address = 6 * n + 10, at = 7;
    for (const auto& o : objects) {
        const std::uint8_t ids = o[0] == 9 ? 16 : 0;
        // The address goes low byte first, and size and instances are stored less one: {9, 12, 2}
        // gives 9, 32, 0, 11, 1, 16.
        const std::uint8_t entry[] = {o[0], std::uint8_t(address), std::uint8_t(address >> 8),
                                      std::uint8_t(o[1] - 1), std::uint8_t(o[2] - 1), ids};
        std::copy(std::begin(entry), std::end(entry), b.begin() + std::ptrdiff_t(at));
        at += 6;
        // Test data that depends on type and position, cut to a byte: type 7 starts at 112, type
        // 38 at 608 - 512 = 96.
        for (std::size_t k = 0; k < std::size_t(o[1]) * o[2]; ++k) b[address + k] = std::uint8_t(o[0] * 16 + k);
        address += std::size_t(o[1]) * o[2];
    }
    // The sum covers identity and table, and must wait until both are complete; it is stored low
    // byte first.
    const std::uint32_t crc = TouchCrc(b, 0, at);
    for (int k = 0; k < 3; ++k) b[at + std::size_t(k)] = std::uint8_t(crc >> (8 * k));
    return b;
}

std::size_t SimChip::SizeOf(Memory m) {
    switch (m) {
    case Memory::Flash: return kFlashBytes;
    case Memory::Eeprom: return kEepromBytes;
    case Memory::UserRow: return kUserRowBytes;
    case Memory::Config: return kConfigBytes;
    case Memory::LockRegions: return kLockRegionBytes;
    case Memory::Touch: return kTouchBytes;
    }
    return 0;
}

std::vector<std::uint8_t>& SimChip::Mem(Memory m) {
    switch (m) {
    case Memory::Flash: return flash_;
    case Memory::Eeprom: return eeprom_;
    case Memory::UserRow: return userRow_;
    case Memory::Config: return config_;
    case Memory::Touch: return touch_;
    case Memory::LockRegions: break;
    }
    // Lock regions also serve as the answer for a value outside the enumeration, so a valid
    // reference always comes back.
    return lockRegions_;
}

const std::vector<std::uint8_t>& SimChip::Mem(Memory m) const { return const_cast<SimChip*>(this)->Mem(m); }

Bytes SimChip::Read(Memory m, std::size_t offset, std::size_t n) const {
    std::lock_guard<std::mutex> lock(mu_);
    const auto& v = Mem(m);
    // Checked before the subtraction, which would wrap round for an offset past the end. A range
    // that runs over the end is cut short.
    if (offset >= v.size()) return {};
    n = std::min(n, v.size() - offset);
    return Bytes(v.begin() + std::ptrdiff_t(offset), v.begin() + std::ptrdiff_t(offset + n));
}

// Overwrites without regard to flash rules, so it can turn 0 bits back to 1. Returns the bytes
// stored, fewer than given when the end cuts them off.
std::size_t SimChip::Write(Memory m, std::size_t offset, std::span<const std::uint8_t> data) {
    std::lock_guard<std::mutex> lock(mu_);
    auto& v = Mem(m);
    if (offset >= v.size()) return 0;
    const std::size_t n = std::min(data.size(), v.size() - offset);
    std::copy_n(data.begin(), n, v.begin() + std::ptrdiff_t(offset));
    return n;
}

void SimChip::Fill(Memory m, std::uint8_t value) {
    std::lock_guard<std::mutex> lock(mu_);
    auto& v = Mem(m);
    std::fill(v.begin(), v.end(), value);
}

bool SimChip::FlipByte(Memory m, std::size_t offset) {
    std::lock_guard<std::mutex> lock(mu_);
    auto& v = Mem(m);
    if (offset >= v.size()) return false;
    // Inverting every bit makes the byte certain to differ, and a second flip restores it.
    v[offset] = std::uint8_t(~v[offset]);
    return true;
}

// The identity is left as it was set.
void SimChip::Reset() {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto* v : {&flash_, &eeprom_, &userRow_, &config_, &lockRegions_}) std::fill(v->begin(), v->end(), 0xFF);
    touch_ = TouchControllerBlock();
    erases_ = 0;
}

ChipIdentity SimChip::Identity() const {
    std::lock_guard<std::mutex> lock(mu_);
    return identity_;
}

void SimChip::SetIdentity(const ChipIdentity& id) {
    std::lock_guard<std::mutex> lock(mu_);
    identity_ = id;
}

// User row, configuration, lock regions and touch block survive an erase.
void SimChip::Erase() {
    std::lock_guard<std::mutex> lock(mu_);
    std::fill(flash_.begin(), flash_.end(), 0xFF);
    std::fill(eeprom_.begin(), eeprom_.end(), 0xFF);
    ++erases_;
}

bool SimChip::ProgramFlash(std::size_t offset, std::span<const std::uint8_t> data) {
    std::lock_guard<std::mutex> lock(mu_);
    // All or nothing, unlike Write. Comparing against the space left avoids an overflow in offset
    // + size.
    if (offset > flash_.size() || data.size() > flash_.size() - offset) return false;
    // Without an erase between, 0xF0 programmed with 0x3C leaves 0x30.
    for (std::size_t i = 0; i < data.size(); ++i) flash_[offset + i] &= data[i];
    return true;
}

// Lengths beyond the flash are cut to its size, and zero bytes count as blank.
bool SimChip::FlashBlank(std::size_t bytes) const {
    std::lock_guard<std::mutex> lock(mu_);
    bytes = std::min(bytes, flash_.size());
    return std::all_of(flash_.begin(), flash_.begin() + std::ptrdiff_t(bytes),
                       [](std::uint8_t b) { return b == 0xFF; });
}

// Needs no erase first; whatever lies past the end is dropped without notice.
void SimChip::WriteEeprom(std::size_t offset, std::span<const std::uint8_t> data) {
    std::lock_guard<std::mutex> lock(mu_);
    if (offset >= eeprom_.size()) return;
    const std::size_t n = std::min(data.size(), eeprom_.size() - offset);
    std::copy_n(data.begin(), n, eeprom_.begin() + std::ptrdiff_t(offset));
}

void SimChip::WriteConfig(std::span<const std::uint8_t, kConfigBytes> header,
                          std::span<const std::uint8_t, kUserRowBytes> userRow,
                          std::span<const std::uint8_t, kLockRegionBytes> lockRegions) {
    // One lock spans the three copies, so no other call sees only some of them changed.
    std::lock_guard<std::mutex> lock(mu_);
    std::copy(header.begin(), header.end(), config_.begin());
    std::copy(userRow.begin(), userRow.end(), userRow_.begin());
    std::copy(lockRegions.begin(), lockRegions.end(), lockRegions_.begin());
}

void SimChip::WriteUserRow(std::span<const std::uint8_t, kUserRowBytes> userRow) {
    std::lock_guard<std::mutex> lock(mu_);
    std::copy(userRow.begin(), userRow.end(), userRow_.begin());
}

unsigned SimChip::EraseCount() const {
    std::lock_guard<std::mutex> lock(mu_);
    return erases_;
}

}  // namespace dvt::sim
