// Builders for small target files (Intel HEX, S-record, ELF) and the chip
// maps the reader tests run on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DefinDVT36.h"

namespace readers_test {

using Bytes = std::vector<std::uint8_t>;

// Builds target files in memory, as text or bytes, and prepares a context for a chip so that a
// reader can be run on them. The record builders compute lengths and checksums themselves; HexFile
// and SRecFile cut chunks into such records, and FormFile picks between them and plain bytes.
// ApplyChip sets only the chip data and ResetImages only the images and load results, so a test
// needs both before a load. The output depends on nothing but the arguments, so expected bytes and
// sums can be derived from the same data.
struct ChipMap {
    const char* name;
    std::uint8_t family;
    std::uint32_t flashBase;
    std::uint16_t flashSizeKB;
};

inline constexpr ChipMap kMega328P{"ATmega328P", 0x22, 0, 32};
inline constexpr ChipMap kMega2560{"ATmega2560", 0x24, 0, 256};
inline constexpr ChipMap kTiny1614{"ATtiny1614", 0x70, 0x8000, 16};
inline constexpr ChipMap kSam4SD32{"ATSAM4SD32", 0xB8, 0x400000, 2048};
inline constexpr ChipMap kSamD21{"ATSAMD21J18", 0xA0, 0, 256};
inline constexpr ChipMap kAvr128DA{"AVR128DA48", 0x74, 0, 128};

inline void ApplyChip(dvt::DvtContext& ctx, const ChipMap& m) {
    auto& cs = ctx.ChipSettings;
    cs.ChipName = m.name;
    cs.FamilyCode = m.family;
    cs.FlashBase = m.flashBase;
    cs.FlashSize = m.flashSizeKB;
    // FlashEnd is the last address inside the flash, not the one after it, hence the -1.
    cs.FlashEnd = m.flashBase + dvt::FlashSizeBytes(m.flashSizeKB) - 1;
    ctx.ChipSelected = 1;
}

// The state a target-file load starts from.
inline void ResetImages(dvt::DvtContext& ctx) {
    std::fill(ctx.FlashImage.begin(), ctx.FlashImage.end(), 0xFF);
    ctx.EepromImage.fill(0xFF);
    ctx.UserRowImage = dvt::DvtContext::MakeUserRowDefault();
    // A value other than the 0xFF of erased memory, so that a loader that stores 0xFF in these two
    // areas still shows up as a change.
    ctx.ConfigData.fill(0x5A);
    ctx.SignatureData.fill(0x5A);
    ctx.FuseDataLoaded = ctx.LockDataLoaded = ctx.HexConfigPresent = ctx.FileAddrRelative = ctx.UserRowDirty = 0;
    ctx.FileChecksum = 0;
    ctx.ImageStart = 0;
    ctx.ImageEnd = 0;
}

// The mask lets PutHex pass byte >> 4 and the whole byte alike; it also means that PutHex writes
// only the low eight bits of a larger value.
inline char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 15]; }
inline void PutHex(std::string& s, unsigned byte) {
    s += HexDigit(byte >> 4);
    s += HexDigit(byte);
}

// One Intel HEX record line (without line end).
inline std::string HexRecord(std::uint8_t type, std::uint16_t addr, std::span<const std::uint8_t> data) {
    std::string s = ":";
    // The length takes one byte in the record, so data may hold at most 255 bytes.
    unsigned sum = unsigned(data.size()) + (addr >> 8) + (addr & 0xFF) + type;
    PutHex(s, unsigned(data.size()));
    PutHex(s, addr >> 8);
    PutHex(s, addr & 0xFF);
    PutHex(s, type);
    for (auto b : data) {
        PutHex(s, b);
        sum += b;
    }
    // Two's complement of the sum of all bytes before it. For 01 02 03 04 at address 0 the sum is
    // 4 + 10 = 0x0E and the checksum 0xF2. The outer mask turns 0x100 into 00 when the sum's low
    // byte is 0.
    PutHex(s, (0x100 - (sum & 0xFF)) & 0xFF);
    return s;
}
inline std::string HexRecord(std::uint8_t type, std::uint16_t addr, std::initializer_list<std::uint8_t> data) {
    return HexRecord(type, addr, std::span<const std::uint8_t>(data.begin(), data.size()));
}
// The value is the upper half of the addresses that follow, high byte first: 0x0040 gives the base
// 0x400000.
inline std::string HexLinear(std::uint16_t upper) {
    return HexRecord(4, 0, {std::uint8_t(upper >> 8), std::uint8_t(upper)});
}
// Here the base is sixteen times the value, so 0x1000 gives 0x10000.
inline std::string HexSegment(std::uint16_t seg) {
    return HexRecord(2, 0, {std::uint8_t(seg >> 8), std::uint8_t(seg)});
}

struct Chunk {
    std::uint32_t address;
    Bytes data;
};

// A whole Intel HEX file: linear-address records where the upper half
// changes, records of at most `perLine` bytes that never cross 64 KiB.
inline std::string HexFile(const std::vector<Chunk>& chunks, std::size_t perLine = 16, const char* eol = "\n") {
    std::string out;
    // No address has the upper half -1, so the first data record gets an address record in front
    // even when its upper half is 0.
    long upper = -1;
    for (const auto& c : chunks) {
        std::size_t i = 0;
        while (i < c.data.size()) {
            const std::uint32_t a = c.address + std::uint32_t(i);
            if (long(a >> 16) != upper) {
                upper = long(a >> 16);
                out += HexLinear(std::uint16_t(upper)) + eol;
            }
            // A record's 16-bit address cannot pass 0xFFFF. With 20 bytes at 0xFFF8 and perLine
            // 16, room is 8: eight bytes go out, then a new address record, then twelve bytes at
            // 0x0000. perLine must not be 0, or i would never advance.
            const std::size_t room = 0x10000 - (a & 0xFFFF);
            const std::size_t n = std::min({perLine, c.data.size() - i, room});
            out += HexRecord(0, std::uint16_t(a), std::span<const std::uint8_t>(c.data.data() + i, n)) + eol;
            i += n;
        }
    }
    out += std::string(":00000001FF") + eol;
    return out;
}

// One S-record line: type 1, 2 or 3 carry 2, 3 or 4 address bytes.
inline std::string SRecord(int type, std::uint32_t addr, std::span<const std::uint8_t> data) {
    // Types 3 and 7 fall through to four address bytes.
    const int addrBytes = type == 0 || type == 1 || type == 5 || type == 9 ? 2 : type == 2 || type == 8 ? 3 : 4;
    std::string s = "S";
    s += char('0' + type);
    // The count covers the address, the data and the checksum byte, but not itself, and must fit
    // in one byte. An end record of type 9 at address 0 has count 3 and becomes S9030000FC.
    const unsigned count = unsigned(addrBytes + data.size() + 1);
    unsigned sum = count;
    PutHex(s, count);
    for (int i = addrBytes - 1; i >= 0; --i) {
        const unsigned b = (addr >> (8 * i)) & 0xFF;
        PutHex(s, b);
        sum += b;
    }
    for (auto b : data) {
        PutHex(s, b);
        sum += b;
    }
    // One's complement of the sum, which includes the count, unlike the two's complement of Intel
    // HEX.
    PutHex(s, ~sum & 0xFF);
    return s;
}
inline std::string SRecord(int type, std::uint32_t addr, std::initializer_list<std::uint8_t> data) {
    return SRecord(type, addr, std::span<const std::uint8_t>(data.begin(), data.size()));
}

inline std::string SRecFile(const std::vector<Chunk>& chunks, std::size_t perLine = 16) {
    std::uint32_t top = 0;
    for (const auto& c : chunks) top = std::max<std::uint32_t>(top, c.address + std::uint32_t(c.data.size()));
    // top is one past the last byte, so a file ending exactly at 0x10000 has its last byte at
    // 0xFFFF and still fits two address bytes. One type serves the whole file.
    const int type = top > 0x1000000 ? 3 : top > 0x10000 ? 2 : 1;
    std::string out = SRecord(0, 0, {'t', 'e', 's', 't'}) + "\n";
    for (const auto& c : chunks)
        for (std::size_t i = 0; i < c.data.size(); i += perLine) {
            const std::size_t n = std::min(perLine, c.data.size() - i);
            out += SRecord(type, c.address + std::uint32_t(i), std::span<const std::uint8_t>(c.data.data() + i, n)) + "\n";
        }
    // The end record matches the data type: 1 ends with 9, 2 with 8 and 3 with 7.
    out += SRecord(10 - type, 0, {}) + "\n";
    return out;
}

// The three forms an EEPROM or user-signature file comes in.
enum class FileForm { Hex, SRecord, Binary };
constexpr FileForm kFileForms[] = {FileForm::Hex, FileForm::SRecord, FileForm::Binary};

inline const char* FormExtension(FileForm f) {
    return f == FileForm::Hex ? "hex" : f == FileForm::SRecord ? "s19" : "bin";
}
// `data` at `address` in the form; a binary file holds the bytes alone.
inline std::string FormFile(FileForm f, std::uint32_t address, const Bytes& data) {
    if (f == FileForm::Hex) return HexFile({{address, data}});
    if (f == FileForm::SRecord) return SRecFile({{address, data}});
    return std::string(data.begin(), data.end());
}

struct Segment {
    std::uint32_t paddr;
    Bytes data;
    std::uint32_t extraMem = 0;  // p_memsz - p_filesz (.bss)
    std::uint32_t type = 1;      // PT_LOAD
};

struct ElfOptions {
    std::uint8_t elfClass = 1;  // 32-bit
    std::uint8_t encoding = 1;  // little-endian
    std::uint16_t machine = 83; // AVR
};

// Overwrites bytes in little-endian order and does not grow the vector, so at + 1 must already lie
// inside it.
inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A 32-bit executable: header, program headers right after it, then the
// segments' bytes in order.
inline Bytes BuildElf(const std::vector<Segment>& segs, const ElfOptions& o = {}) {
    // 52 is the size of a 32-bit ELF header and 32 that of a program header. ElfOptions changes
    // only the identification and machine fields: numbers stay little-endian and the layout 32-bit
    // even if the options say otherwise.
    const std::size_t phoff = 52;
    std::size_t dataOff = phoff + 32 * segs.size();
    Bytes b(dataOff, 0);
    b[0] = 0x7F;
    b[1] = 'E';
    b[2] = 'L';
    b[3] = 'F';
    b[4] = o.elfClass;
    b[5] = o.encoding;
    b[6] = 1;
    Put16(b, 16, 2);  // ET_EXEC
    Put16(b, 18, o.machine);
    Put32(b, 20, 1);
    Put32(b, 28, segs.empty() ? 0 : std::uint32_t(phoff));
    Put16(b, 40, 52);
    Put16(b, 42, 32);
    Put16(b, 44, std::uint16_t(segs.size()));
    for (std::size_t i = 0; i < segs.size(); ++i) {
        const auto& s = segs[i];
        const std::size_t ph = phoff + 32 * i;
        Put32(b, ph + 0, s.type);
        // The current size is the offset at which this segment's bytes are about to be appended,
        // so it must be stored before the insert. With two segments the first starts at 52 + 64 =
        // 116; if it holds 10 bytes, the second starts at 126.
        Put32(b, ph + 4, std::uint32_t(b.size()));
        Put32(b, ph + 8, s.paddr);
        Put32(b, ph + 12, s.paddr);
        Put32(b, ph + 16, std::uint32_t(s.data.size()));
        Put32(b, ph + 20, std::uint32_t(s.data.size() + s.extraMem));
        Put32(b, ph + 24, 5);
        Put32(b, ph + 28, 1);
        b.insert(b.end(), s.data.begin(), s.data.end());
    }
    return b;
}

// Repeatable bytes: the same seed gives the same sequence, and a shorter pattern is the beginning
// of a longer one. Bits 16 to 23 are taken because the low bits of such a generator repeat after a
// few steps.
inline Bytes Pattern(std::size_t n, std::uint8_t seed = 1) {
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 12345;
    for (auto& v : b) {
        x = x * 1103515245u + 12345;
        v = std::uint8_t(x >> 16);
    }
    return b;
}

inline std::uint32_t Sum(std::span<const std::uint8_t> b) {
    std::uint32_t s = 0;
    for (auto v : b) s += v;
    return s;
}

// Text in a heap block of exactly its size, so that AddressSanitizer sees any
// read past its end.
class ExactText {
public:
    explicit ExactText(std::string_view s) : p_(new char[s.size() ? s.size() : 1]), n_(s.size()) {
        std::memcpy(p_.get(), s.data(), s.size());
    }
    // Valid only while this object lives. For an empty text the length is 0 although one byte is
    // allocated.
    std::string_view view() const { return {p_.get(), n_}; }

private:
    std::unique_ptr<char[]> p_;
    std::size_t n_;
};

// Target files in every form that place no byte anywhere: nothing but end
// and address records, a segment with no bytes in the file, or nothing at all.
struct NamedFile {
    const char* name;
    std::string bytes;
};
inline std::vector<NamedFile> NoDataFiles() {
    // No bytes in the file but 256 in memory, as a program with only zeroed variables would have.
    const Bytes bssOnly = BuildElf({{0, {}, 256}});
    const Bytes noSegment = BuildElf({});
    return {
        {"empty.bin", ""},
        {"empty.hex", ""},
        {"end.hex", ":00000001FF\n"},
        {"bases.hex", HexLinear(0) + "\n" + HexSegment(0) + "\n:00000001FF\n"},
        {"empty.s19", SRecord(0, 0, {'h', 'd', 'r'}) + "\n" + SRecord(9, 0, {}) + "\n"},
        {"bss.elf", std::string(bssOnly.begin(), bssOnly.end())},
        {"object.elf", std::string(noSegment.begin(), noSegment.end())},
        {"noext", ""},
    };
}

}  // namespace readers_test
