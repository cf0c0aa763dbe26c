// What one command sent, as the units decode it: the frames they received,
// the settings header of every frame that carries one (the poll times
// cleared: they follow the chip chosen before on purpose), the data the
// frames carried (image blocks and lines, the user row), the lock-region
// bits, and the boxes the command showed. Two commands sent the same when
// these compare equal.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "UnitDecode.h"

namespace dvt {

struct SentFrames {
    std::size_t frames = 0;
    std::vector<std::array<std::uint8_t, 64>> headers;  // header bytes 8-71
    std::vector<std::vector<std::uint8_t>> data;         // of every frame that carries data
    std::vector<std::array<std::uint8_t, 32>> lockRegions;  // of every frame that carries them
    // What a settings download says of the file: its product name, digest
    // and file checksum.
    std::vector<std::string> files;
    std::vector<std::string> boxes;
    bool operator==(const SentFrames&) const = default;

    // Counts one decoded frame and keeps its settings header, the copy a
    // settings download carries included.
    void Add(const unit::Packet& p) {
        ++frames;
        EXPECT_TRUE(p.Ok()) << unit::DecodeStatusName(p.Status);
        if (!p.Data.empty()) data.push_back(p.Data);
        if (p.LockRegionBits) lockRegions.push_back(*p.LockRegionBits);
        if (p.Download) {
            const unit::SettingsDownload& d = *p.Download;
            data.emplace_back(d.UserRow.begin(), d.UserRow.end());
            lockRegions.push_back(d.LockRegionBits);
            std::ostringstream file;
            file << unit::SettingsDownload::Text(d.ProductText) << " sum " << std::hex << d.FileChecksum << " digest";
            for (std::uint8_t b : d.Digest) file << ' ' << int(b);
            files.push_back(file.str());
        }
        const unit::Header* h = p.Settings ? &*p.Settings : p.Download ? &p.Download->Settings : nullptr;
        if (!h) return;
        headers.push_back(h->Raw);
        headers.back()[60 - 8] = headers.back()[61 - 8] = 0;  // the poll times
    }
};

inline void PrintTo(const SentFrames& s, std::ostream* os) {
    *os << s.frames << " frames, boxes {";
    for (const std::string& b : s.boxes) *os << " \"" << b << '"';
    *os << " }, " << s.data.size() << " with data";
    for (const std::string& f : s.files) *os << ", download of \"" << f << '"';
    if (s.headers.empty()) return;
    *os << ", header bytes 8-71 of the first:";
    for (std::uint8_t b : s.headers.front()) *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << int(b);
    *os << std::dec;
}

}  // namespace dvt
