// Shared pieces of the touch-controller tests: a CRC-24 reference computed a
// different way from the program's, and an ".xcfg" fixture whose two CRCs are
// the real ones of the image it describes.
#pragma once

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

}  // namespace touch_kit
