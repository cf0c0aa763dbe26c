// Where the family reports find their bytes in a unit's read-information and
// read-user-row answers, and how many data bytes the report of the chip
// chosen now reads. The answer check refuses an answer that carries fewer:
// the report would otherwise print bytes the unit never sent. The reports
// read their offsets from here, so the check and the report cannot drift.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DefinDVT36.h"

namespace dvt {

// Packet offsets (the data of an answer begin at offset 8).
namespace answer {
constexpr std::size_t kDataStart = 8;
constexpr std::size_t kRowBytes = 16;

// TPI: lock bits 8, configuration 10, calibration 12, identification 14-17.
constexpr std::size_t kTpiIdAt = 14, kTpiIdLength = 4;
// ISP: signature 8-10, fuses 12-14, lock bits 16, then Fuse8 calibration bytes.
constexpr std::size_t kIspLockAt = 16;
constexpr std::size_t kIspCalibrationAt = 20;
// XMEGA: the user signature row (one flash page) from 20, then the product
// signature row.
constexpr std::size_t kXmegaUserSigAt = 20;
constexpr std::size_t kXmegaProductSigBytes = 256;
// SAM C/D/L/E, SAM4L, SAM4S, SAM G5x: the last field each report reads.
constexpr std::size_t kSamCDLEUniqueIdAt = 856, kSam4LUniqueIdAt = 628, kSamUniqueIdLength = 16;
constexpr std::size_t kSam4SUniqueIdAt = 48;
constexpr std::size_t kSamG5GpnvmAt = 80, kSamG5GpnvmLength = 4;
// SAM user rows: 16 rows for SAM C/D/L, 32 for SAM D5x/E5x and the others.
constexpr std::size_t kSamShortUserRowRows = 16, kSamUserRowRows = 32;
}  // namespace answer

// UPDI read-information and read-user-row answers.
namespace updi {
constexpr std::size_t kFamilyIdAt = 1560, kFamilyIdLength = 7;
constexpr std::size_t kNvmVersionAt = 1568, kOcdVersionAt = 1571, kVersionLength = 3;
constexpr std::size_t kSignatureAt = 520, kSignatureRows = 4;
constexpr std::size_t kFuseBufferAt = 904, kFuseBufferLength = 16;
constexpr std::size_t kUserSignatureAt = 1032;
constexpr std::size_t kDxLockKeyAt = 328, kDxFusesAt = 344, kDxFuseCount = 9;
constexpr std::size_t kDxUserSignatureAt = 392;
constexpr std::size_t kUserRowAt = 8;
constexpr std::size_t kDxUserRowRows = 8;
}  // namespace updi

// Rows of 16 bytes in the user-signature block of a UPDI answer (EepromPageSize)
// and of an XMEGA answer (FlashPageSize).
constexpr std::size_t UpdiUserSignatureRows(const TChipSettings& s) { return s.EepromPageSize / answer::kRowBytes; }
constexpr std::size_t XmegaUserSignatureRows(const TChipSettings& s) { return s.FlashPageSize / answer::kRowBytes; }

// Data bytes (counted from packet byte 8) that the read-information report
// of the chip in `s` reads; 0 when its family has no such report.
std::size_t ReadInfoDataBytes(const TChipSettings& s);

// Data bytes (counted from packet byte 8) that the read-user-row report of
// the chip in `s` reads; 0 when its family has no such report.
std::size_t ReadUserRowDataBytes(const TChipSettings& s);

// Bytes of the user row (user signature, user page) of the chip in `s`, from
// the start of the user-row image: what a user-row write programs into it and
// what a saved user-row file must hold to program the same again. UPDI one
// user row (EepromPageSize), XMEGA one flash page, SAM C and SAM D/L 256, SAM
// D5x/E5x, SAM4L, SAM4S and SAM G5x 512; 0 for a family without a user row.
std::size_t UserRowBytes(const TChipSettings& s);

}  // namespace dvt
