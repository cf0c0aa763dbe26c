#include "ReportSpans.h"

namespace dvt {

// Packet offsets that each report reads (the data begin at offset 8):
//
//   read information
//   family        report           offsets read                          highest
//   0x00-0x0F     TPI              8, 10, 12, 14-17                           17
//   0x10-0x6F     ISP              8-10, 12-14, 16, 20 .. 19 + Fuse8          23
//   0x74          AVR DA           328-331, 344-352, 392 .. 391 + user row,
//                                  520-583, 1560-1566, 1568-1573            1573
//   0x70-0x7F     UPDI             520-583, 904-919, 1032 .. 1031 + user row,
//                                  1560-1566, 1568-1573                     1573
//   0x80-0x9F     XMEGA            8-10, 12-14, 16-17, 19, 20 .. 19 + page,
//                                  then 256 product-signature bytes          787
//   0xA0-0xAF     SAM C/D/L/E      8-343 DSU, 344-855 user signature (and
//                                  AUX1 for 0xA0), 856-871 unique ID         871
//   0xB0          SAM4L            8-615, 628-643                            643
//   0xB8          SAM4S            8-63                                       63
//   0xC0          SAM G5x          8-83                                       83
//
//   read user row
//   0x70, 0x78    UPDI             8 .. 7 + user row (at most 64)             71
//   0x74          AVR DA           8-135, always 8 rows                      135
//   0xA8          SAM D5x/E5x      8-519                                     519
//   0xA0-0xAF     SAM C/D/L        8-263                                     263
//   0xB0, 0xB8, 0xC0               8-519                                     519
//
// Where a report's extent follows a chip setting, the span is the largest
// value the chip table gives that setting:
//   - ISP calibration bytes (Fuse8): at most 4;
//   - XMEGA flash page (FlashPageSize): at most 512 bytes;
//   - UPDI user row (EepromPageSize): at most 64 bytes, which ends below the
//     family ID at 1560 anyway.

namespace {
constexpr std::size_t kDataStart = 8;
constexpr std::size_t Span(std::size_t highestOffset) { return highestOffset + 1 - kDataStart; }

constexpr std::size_t kIspMaxCalibration = 4;
constexpr std::size_t kXmegaMaxPage = 512;
constexpr std::size_t kUpdiMaxUserRow = 64;
}  // namespace

std::size_t ReadInfoDataBytes(std::uint8_t f) {
    if (f < 0x10) return Span(17);
    if (f <= 0x6F) return Span(19 + kIspMaxCalibration);
    if (f == 0x74) return Span(1573);
    if (f <= 0x7F) return Span(1573);
    if (f <= 0x9F) return Span(19 + kXmegaMaxPage + 256);
    if (f <= 0xAF) return Span(871);
    if (f == 0xB0) return Span(643);
    if (f == 0xB8) return Span(63);
    if (f == 0xC0) return Span(83);
    return 0;
}

std::size_t ReadUserRowDataBytes(std::uint8_t f) {
    if (f == 0x70 || f == 0x78) return Span(7 + kUpdiMaxUserRow);
    if (f == 0x74) return Span(135);
    if (f == 0xA8) return Span(519);
    if (f >= 0xA0 && f <= 0xAF) return Span(263);
    if (f == 0xB0 || f == 0xB8 || f == 0xC0) return Span(519);
    return 0;
}

}  // namespace dvt
