// The SAM4L configuration dialog as a table for the one dialog mechanism,
// and the lock-region grid that the SAM4S and SAM G5x dialogs share.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ConfigDialogModel.h"
#include "DefinDVT36.h"

namespace dvt {

const CfgDialogTable& Sam4lDialogTable();

// The grid of the region lock bits: byte i of the bits in row i + 1, bit j
// in column j + 1 (row and column 0 are the headers). Edits a copy; OK
// commits it.
class LockRegionGrid {
public:
    using Bits = std::array<std::uint8_t, kLockRegionBitsSize>;
    static constexpr int kColumns = 9;

    void Load(const Bits& bits, std::uint16_t flashSize);
    int Rows() const { return rows_ + 1; }  // with the header row
    std::string Cell(int column, int row) const;
    void Toggle(int column, int row);  // a region cell; others are ignored
    void LockAll() { copy_.fill(0xFF); }
    void UnlockAll() { copy_.fill(0x00); }
    const Bits& Committed() const { return copy_; }

private:
    Bits copy_{};
    int rows_ = 0;
};

}  // namespace dvt
