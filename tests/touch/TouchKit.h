// Shared pieces of the touch-controller tests: a CRC-24 reference computed a
// different way from the program's, and an ".xcfg" fixture whose two CRCs are
// the real ones of the image it describes.
#pragma once

#include <algorithm>
#include <memory>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DefinDVT36.h"
#include "FormatText.h"

namespace touch_kit {

// The touch readers fill a map whose every other byte is 0: the touch load
// clears the flash image before it runs one.
inline dvt::DvtContext& ClearedForTouch(dvt::DvtContext& c) {
    std::fill(c.FlashImage.begin(), c.FlashImage.end(), std::uint8_t(0));
    return c;
}
inline std::unique_ptr<dvt::DvtContext> TouchContext() {
    auto c = dvt::MakeContext();
    ClearedForTouch(*c);
    return c;
}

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
// here apart from the program's readers. By default the objects follow one
// another from right behind the information block, so the .xcfg (which
// writes each byte at its address), the OBP_RAW file (which packs them in
// that order) and the raw .bin image describe one image. An object given an
// address of its own leaves a gap before it: the .xcfg and the .bin still
// describe the image, and the OBP_RAW text is what "RdCfg.raw" holds for it,
// though read back it packs the objects (packed is false). The object types
// used carry no report IDs, and an .xcfg gives no matrix, so the image holds
// matrix 32 x 52.
struct TouchObjectSpec {
    std::uint8_t type;
    std::uint16_t size;       // 1..256 bytes
    std::uint16_t instances;  // 1..256
    std::uint16_t address = 0;  // 0: right behind the object before
};
struct TouchConfigForms {
    Bytes image;  // the controller's memory from address 0, at least 64 KB, zero past the configuration
    std::uint8_t family = 0, variant = 0, objects = 0;
    std::uint16_t start = 0, end = 0;  // first and last configuration address
    std::uint32_t infoCrc = 0;         // over the information block
    std::uint32_t configCrc = 0;       // what the .xcfg and OBP_RAW files give
    bool packed = true;                // the OBP_RAW form loads as this image
    std::string xcfg, raw;
    std::string rawObjects;  // the object lines of the OBP_RAW form
    Bytes bin;  // the raw image: the 6,144 bytes a unit reads back

    // The size word the header carries: KB up to the last address, at least 4.
    std::uint16_t SizeKb() const { return std::uint16_t(std::max<unsigned>(4, (end + 1023u) / 1024u)); }
    // The OBP_RAW text of the image with `crc` as its configuration CRC.
    std::string RawText(std::uint32_t crc) const {
        return dvt::FormatText("OBP_RAW V1\n%0.2x %0.2x 10 AA 20 34 %0.2x\n%0.6x\n%0.6x\n",
                               {family, variant, objects, infoCrc, crc}) +
               rawObjects;
    }
    // The first `bytes` of the controller's memory as a .bin file.
    std::string BinFile(std::size_t bytes = 6144) const { return std::string(image.begin(), image.begin() + std::ptrdiff_t(bytes)); }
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
    std::vector<std::size_t> addresses;
    std::size_t at = c.start;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const TouchObjectSpec& o = objects[i];
        if (o.address) {
            c.packed = c.packed && o.address == at;
            at = o.address;
        }
        addresses.push_back(at);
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
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const TouchObjectSpec& o = objects[i];
        at = addresses[i];
        for (unsigned k = 0; k < o.instances; ++k) {
            c.xcfg += FormatText("[OBJ_T%d INSTANCE %d]\nOBJECT_ADDRESS=%d\nOBJECT_SIZE=%d\n",
                                 {o.type, k, unsigned(at), o.size});
            c.rawObjects += FormatText("%0.4x %0.4x %0.4x", {o.type, k, o.size});
            for (unsigned j = 0; j < o.size; ++j, ++at) {
                const std::uint8_t v = std::uint8_t(i * 31 + k * 7 + j * 3 + 1);
                c.image[at] = v;
                c.xcfg += FormatText("%d 1 F%d=%d\n", {j, j, v});
                c.rawObjects += FormatText(" %0.2x", {v});
            }
            c.rawObjects += "\n";
        }
    }
    c.raw = c.RawText(configCrc);
    c.bin.assign(c.image.begin(), c.image.begin() + 6144);
    return c;
}

// Touch files that contradict themselves, each refused at the line it names
// (0: the file as a whole: an .xcfg that holds no object section, or a .bin
// refused for the reason of its language key).
struct DamagedTouchFile {
    const char* name;
    const char* extension;  // "raw", "xcfg" or "bin"
    std::string text;
    std::size_t line;
    bool notANumber = false;  // the conversion error, with its box
    const char* reasonKey = nullptr;
};

// The start of the log line that says why f was refused; reasonText is the
// edition's text of f.reasonKey, whose start up to its first number is named.
inline std::string RefusalLineStart(const DamagedTouchFile& f, std::string_view reasonText) {
    if (f.reasonKey)
        return reasonText.empty() ? std::string("<no text for ") + f.reasonKey + ">"
                                  : "    " + std::string(reasonText.substr(0, reasonText.find('%')));
    return f.line ? dvt::FormatText("    Line %d: ", {f.line}) : "    The file holds no object section.";
}

// A .bin of the block's 6,144 bytes that starts with `head`.
inline std::string BinBlock(const Bytes& head) {
    std::string b(6144, '\0');
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

inline std::vector<DamagedTouchFile> DamagedTouchFiles() {
    const std::string raw = "OBP_RAW V1\nA6 20 10 AA 20 34 01\n123456\nABCDEF\n";
    // A table that describes a configuration to 5135.
    const TouchConfigForms to5135 = MakeTouchConfig(0xA6, 0x20, {{7, 4, 1}, {71, 70, 73}}, 0);
    return {
        {"BinShorterThanItsTable", "bin", to5135.BinFile(100), 0, false, "cstTouchFileShort"},
        {"BinEndingInsideItsInformationBlock", "bin", to5135.BinFile(21), 0, false, "cstTouchFileShort"},
        {"BinEmpty", "bin", "", 0, false, "cstTouchFileShort"},
        // The .xcfg row below in its raw form.
        {"BinObjectInsideTheInfoBlock", "bin", BinBlock({0xA6, 0x20, 0x10, 0xAA, 0x20, 0x34, 1, 7, 10, 0, 3, 0, 0}),
         0, false, "cstTouchObjectInInfoBlock"},
        {"BinObjectPastAddress0xFFFF", "bin",
         BinBlock({0xA6, 0x20, 0x10, 0xAA, 0x20, 0x34, 1, 7, 0x00, 0xFF, 255, 3, 0}), 0, false,
         "cstTouchObjectPastLastAddress"},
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
