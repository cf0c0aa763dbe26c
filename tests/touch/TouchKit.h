// Shared pieces of the touch-controller tests: a CRC-24 reference computed a
// different way from the program's, and an ".xcfg" fixture whose two CRCs are
// the real ones of the image it describes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FormatText.h"

namespace touch_kit {

using Bytes = std::vector<std::uint8_t>;

// Carry-less product of two polynomials over GF(2).
inline std::uint64_t ClMul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    for (int i = 0; i < 40; ++i)
        if (b >> i & 1) r ^= a << i;
    return r;
}
// Remainder modulo x^24 + 0x80001B (the generator 0x80001B with its x^24 term).
inline std::uint32_t Mod(std::uint64_t v) {
    const std::uint64_t g = (1ull << 24) | 0x80001B;
    for (int bit = 63; bit >= 24; --bit)
        if (v >> bit & 1) v ^= g << (bit - 24);
    return std::uint32_t(v);
}
// The CRC as a sum: word i times x^(k-1-i), modulo the generator.
inline std::uint32_t ReferenceCrc24(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        words.push_back(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0));
    std::uint32_t crc = 0, power = 1;  // x^0
    for (std::size_t i = words.size(); i-- > 0;) {
        crc ^= Mod(ClMul(words[i], power));
        power = Mod(std::uint64_t(power) << 1);
    }
    return crc;
}

// Two objects: T7 (4 bytes) at 22 and T9 (6 bytes, two instances) at 26.
struct XcfgFixture {
    Bytes image = Bytes(38, 0);  // addresses 0..37 of the expected image
    std::uint32_t infoCrc = 0, dataCrc = 0;
    std::string text;
    XcfgFixture() {
        const std::uint8_t head[] = {0xA6, 32, 16, 0xAA, 32, 52, 2,
                                     7, 22, 0, 3, 0, 0,
                                     9, 26, 0, 5, 1, 16};
        std::copy(std::begin(head), std::end(head), image.begin());
        const std::uint8_t data[][2] = {{22, 0x20}, {23, 0xFF}, {24, 0x34}, {25, 0x12}, {26, 0x83}, {28, 0x44},
                                        {29, 0x33}, {30, 0x22}, {31, 0x11}, {32, 0x81}, {33, 0x02}, {34, 0x01}};
        for (const auto& d : data) image[d[0]] = d[1];
        infoCrc = ReferenceCrc24(std::span(image).first(19));
        for (int k = 0; k < 3; ++k) image[19 + std::size_t(k)] = std::uint8_t(infoCrc >> (8 * k));
        dataCrc = ReferenceCrc24(std::span(image).subspan(22, 16));
        text = "[COMMENTS]\n"
               "Exported by the touch studio\n"
               "\n"
               "[VERSION_INFO_HEADER]\n"
               "FAMILY_ID=0xA6\n"
               "VARIANT=32\n"
               "VERSION=16\n"
               "BUILD=$AA\n"
               "VENDOR_ID=0xFF\n"
               "PRODUCT_ID=0x4A\n" +
               dvt::FormatText("CHECKSUM=0x%x\n", {dataCrc}) +
               dvt::FormatText("INFO_BLOCK_CHECKSUM=%d\n", {infoCrc}) +
               "FOO=1\n"
               "[APPLICATION_INFO_HEADER]\n"
               "NAME=Sample panel\n"
               "VERSION=1.0\n"
               "[GEN_POWERCONFIG_T7 INSTANCE 0]\n"
               "OBJECT_ADDRESS=22\n"
               "OBJECT_SIZE=4\n"
               "0 1 IDLEACQINT=32\n"
               "1 1 ACTVACQINT=255\n"
               "2 2 ACTV2IDLETO=0x1234\n"
               "[TOUCH_MULTITOUCHSCREEN_T9 INSTANCE 0]\n"
               "OBJECT_ADDRESS=26\n"
               "OBJECT_SIZE=6\n"
               "0 1 CTRL=0x83\n"
               "2 4 XORIGIN=0x11223344\n"
               "   \n"
               "[TOUCH_MULTITOUCHSCREEN_T9 INSTANCE 1]\n"
               "OBJECT_ADDRESS=32\n"
               "OBJECT_SIZE=6\n"
               "  0 1 CTRL=0x81  \n"
               "1 2 RANGE=258\n";
    }
};

// One controller's configuration in the three forms a file can give it, built
// here apart from the program's readers: the objects follow one another from
// right behind the information block, so the .xcfg (which writes each byte
// at its address), the OBP_RAW file (which packs them in that order) and the
// raw .bin image describe one image. The object types used carry no report
// IDs, and an .xcfg gives no matrix, so the image holds matrix 32 x 52.
struct TouchObjectSpec {
    std::uint8_t type;
    std::uint16_t size;       // 1..256 bytes
    std::uint16_t instances;  // 1..256
};
struct TouchConfigForms {
    Bytes image;  // the controller's memory from address 0, at least 64 KB, zero past the configuration
    std::uint8_t family = 0, variant = 0, objects = 0;
    std::uint16_t start = 0, end = 0;  // first and last configuration address
    std::uint32_t infoCrc = 0;         // over the information block
    std::uint32_t configCrc = 0;       // what the .xcfg and OBP_RAW files give
    std::string xcfg, raw;
    Bytes bin;  // the raw image: the 6,144 bytes a unit reads back

    // The size word the header carries: KB up to the last address, at least 4.
    std::uint16_t SizeKb() const { return std::uint16_t(std::max<unsigned>(4, (end + 1023u) / 1024u)); }
};

inline TouchConfigForms MakeTouchConfig(std::uint8_t family, std::uint8_t variant,
                                        const std::vector<TouchObjectSpec>& objects, std::uint32_t configCrc) {
    using dvt::FormatText;
    TouchConfigForms c;
    c.family = family;
    c.variant = variant;
    c.objects = std::uint8_t(objects.size());
    c.configCrc = configCrc;
    c.image.assign(0x10000, 0);
    const std::uint8_t identity[] = {family, variant, 0x10, 0xAA, 32, 52, c.objects};
    std::copy(std::begin(identity), std::end(identity), c.image.begin());
    c.start = std::uint16_t(6 * objects.size() + 10);
    std::size_t at = c.start;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const TouchObjectSpec& o = objects[i];
        const std::uint8_t entry[] = {o.type, std::uint8_t(at), std::uint8_t(at >> 8), std::uint8_t(o.size - 1),
                                      std::uint8_t(o.instances - 1), 0};
        std::copy(std::begin(entry), std::end(entry), c.image.begin() + std::ptrdiff_t(7 + 6 * i));
        at += std::size_t(o.size) * o.instances;
    }
    c.end = std::uint16_t(at - 1);
    c.infoCrc = ReferenceCrc24(std::span(c.image).first(7 + 6 * objects.size()));
    for (int k = 0; k < 3; ++k) c.image[7 + 6 * objects.size() + std::size_t(k)] = std::uint8_t(c.infoCrc >> (8 * k));

    c.xcfg = FormatText("[VERSION_INFO_HEADER]\nFAMILY_ID=0x%0.2x\nVARIANT=0x%0.2x\nVERSION=0x10\nBUILD=0xAA\n"
                        "CHECKSUM=0x%0.6x\nINFO_BLOCK_CHECKSUM=0x%0.6x\n",
                        {family, variant, configCrc, c.infoCrc});
    c.raw = FormatText("OBP_RAW V1\n%0.2x %0.2x 10 AA 20 34 %0.2x\n%0.6x\n%0.6x\n",
                       {family, variant, c.objects, c.infoCrc, configCrc});
    at = c.start;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const TouchObjectSpec& o = objects[i];
        for (unsigned k = 0; k < o.instances; ++k) {
            c.xcfg += FormatText("[OBJ_T%d INSTANCE %d]\nOBJECT_ADDRESS=%d\nOBJECT_SIZE=%d\n",
                                 {o.type, k, unsigned(at), o.size});
            c.raw += FormatText("%0.4x %0.4x %0.4x", {o.type, k, o.size});
            for (unsigned j = 0; j < o.size; ++j, ++at) {
                const std::uint8_t v = std::uint8_t(i * 31 + k * 7 + j * 3 + 1);
                c.image[at] = v;
                c.xcfg += FormatText("%d 1 F%d=%d\n", {j, j, v});
                c.raw += FormatText(" %0.2x", {v});
            }
            c.raw += "\n";
        }
    }
    c.bin.assign(c.image.begin(), c.image.begin() + 6144);
    return c;
}

// Touch files that contradict themselves, each refused at the line it names
// (0: the file as a whole, which holds no object section).
struct DamagedTouchFile {
    const char* name;
    const char* extension;  // "raw" or "xcfg"
    std::string text;
    std::size_t line;
    bool notANumber = false;  // the conversion error, with its box
};

inline std::vector<DamagedTouchFile> DamagedTouchFiles() {
    const std::string raw = "OBP_RAW V1\nA6 20 10 AA 20 34 01\n123456\nABCDEF\n";
    return {
        {"RawCrcNotHex", "raw", "OBP_RAW V1\nA6 20 10 AA 20 34 01\nXYZ\n0\n0007 0000 0001 01\n", 3},
        {"RawIdentityNotHex", "raw", "OBP_RAW V1\nA6 2G 10 AA 20 34 01\n0\n0\n0007 0000 0001 01\n", 2},
        {"RawDataByteNotHex", "raw", raw + "0007 0000 0003 01 0G 03\n", 5},
        {"RawTypeBeyondEightBits", "raw", raw + "0109 0000 0001 01\n", 5},
        {"RawInstanceBeyondEightBits", "raw", raw + "0007 0000 0002 01 02\n0007 012C 0002 03 04\n", 6},
        {"RawInstanceOfAnotherSize", "raw", raw + "0007 0000 0003 01 02 03\n0007 0001 0005 01 02 03 04 05\n", 6},
        {"RawInstancesWithAGap", "raw", raw + "0007 0000 0002 01 02\n0007 0005 0002 03 04\n", 6},
        {"RawFirstInstanceNotZero", "raw", raw + "0007 0003 0001 01\n", 5},
        {"RawMoreBytesThanItsSize", "raw", raw + "0007 0000 0002 01 02 03\n", 5},
        {"XcfgObjectInsideTheInfoBlock", "xcfg",
         "[GEN_POWERCONFIG_T7 INSTANCE 0]\nOBJECT_ADDRESS=10\nOBJECT_SIZE=4\n0 1 A=0xAA\n1 1 B=0xBB\n"
         "2 1 C=0xCC\n3 1 D=0xDD\n",
         2},
        {"XcfgFieldWithoutAnAddress", "xcfg", "[X_T7 INSTANCE 0]\nOBJECT_SIZE=4\n0 1 A=1\n", 3},
        {"XcfgValueNotANumber", "xcfg", "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\n0 1 A=12a\n", 3, true},
        {"XcfgEmpty", "xcfg", "", 0},
        {"XcfgOnlyComments", "xcfg", "[COMMENTS]\nhello\n", 0},
        {"XcfgBinaryGarbage", "xcfg", std::string("\x01\x02\xff\x00 garbage \x1b[31m\n\x7f\x00\x00\t\r\n", 25), 0},
    };
}

inline bool HoldsControlCharacter(const std::string& line) {
    return std::any_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace touch_kit
