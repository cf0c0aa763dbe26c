#include "ReportSpans.h"

#include <algorithm>

namespace dvt {

namespace {

using namespace answer;

// An answer carries at most this many data bytes.
constexpr std::size_t kMostData = kPacketSize - 10;

// Data bytes up to and including packet offset `last`.
std::size_t Through(std::size_t last) { return std::min(last + 1 - kDataStart, kMostData); }

// The end (exclusive) of `rows` rows of 16 bytes from `at`.
constexpr std::size_t RowsEnd(std::size_t at, std::size_t rows) { return at + rows * kRowBytes; }

}  // namespace

std::size_t ReadInfoDataBytes(const TChipSettings& s) {
    const std::uint8_t f = s.FamilyCode;
    if (f < 0x10) return Through(kTpiIdAt + kTpiIdLength - 1);
    if (f <= 0x6F) {
        const std::size_t last = s.Fuse8 != 0 ? kIspCalibrationAt + s.Fuse8 - 1 : 0;
        return Through(std::max(kIspLockAt, last));
    }
    if (f <= 0x7F) {
        const std::size_t userSig = f == 0x74 ? updi::kDxUserSignatureAt : updi::kUserSignatureAt;
        const std::size_t end = std::max(updi::kOcdVersionAt + updi::kVersionLength,
                                         RowsEnd(userSig, UpdiUserSignatureRows(s)));
        return Through(end - 1);
    }
    // The product signature follows a whole flash page, however many rows of it are printed.
    if (f <= 0x9F) return Through(kXmegaUserSigAt + s.FlashPageSize + kXmegaProductSigBytes - 1);
    if (f <= 0xAF) return Through(kSamCDLEUniqueIdAt + kSamUniqueIdLength - 1);
    if (f == 0xB0) return Through(kSam4LUniqueIdAt + kSamUniqueIdLength - 1);
    if (f == 0xB8) return Through(kSam4SUniqueIdAt + kSamUniqueIdLength - 1);
    if (f == 0xC0) return Through(kSamG5GpnvmAt + kSamG5GpnvmLength - 1);
    return 0;
}

std::size_t ReadUserRowDataBytes(const TChipSettings& s) {
    const std::uint8_t f = s.FamilyCode;
    // AVR DA answers 8 rows, whatever the size of its row; XMEGA's user
    // signature comes with the read-information answer.
    if (f == 0x74) return updi::kDxUserRowRows * kRowBytes;
    if (f >= 0x80 && f <= 0x9F) return 0;
    return std::min(UserRowBytes(s), kMostData);
}

std::size_t UserRowBytes(const TChipSettings& s) {
    const std::uint8_t f = s.FamilyCode;
    if (f == 0x70 || f == 0x78 || f == 0x74) return UpdiUserSignatureRows(s) * kRowBytes;
    if (f >= 0x80 && f <= 0x9F) return XmegaUserSignatureRows(s) * kRowBytes;
    if (f == 0xA8 || f == 0xB0 || f == 0xB8 || f == 0xC0) return kSamUserRowRows * kRowBytes;
    if (f >= 0xA0 && f <= 0xAF) return kSamShortUserRowRows * kRowBytes;
    return 0;
}

}  // namespace dvt
