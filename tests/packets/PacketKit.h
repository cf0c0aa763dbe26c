// Shared fixtures of the packet tests: a serial component that records what
// is written, a settings record whose header fields all differ, a fixed
// pseudo-random sequence, and the header bytes those settings must give.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ATxComRT.h"
#include "ChannelIo.h"
#include "CommATM1.h"
#include "DefinDVT36.h"
#include "UnitDecode.h"

namespace dvt::unit {
inline void PrintTo(DecodeStatus s, std::ostream* os) { *os << DecodeStatusName(s); }
}  // namespace dvt::unit

namespace dvt::test {

using Bytes = std::vector<std::uint8_t>;

// Records every write, open or not, so a test sees what the sender itself
// drops.
class RecordingComm : public IComm {
public:
    bool open = true;
    std::vector<Bytes> writes;
    bool Open(const std::string&, std::string*) override { return open = true; }
    void Close() override { open = false; }
    bool Opened() const override { return open; }
    void Write(std::span<const std::uint8_t> bytes) override { writes.emplace_back(bytes.begin(), bytes.end()); }
    void TakeReceived() override {}
};

// Draws start, start + step, start + 2 x step, ... (mod 256).
inline RandomByteSource Sequence(std::uint8_t start, std::uint8_t step = 1) {
    auto next = std::make_shared<std::uint8_t>(start);
    return [next, step] {
        const std::uint8_t v = *next;
        *next = std::uint8_t(v + step);
        return v;
    };
}

// Every header field holds its own value; 16-bit fields have distinct high
// bytes; EepromPollTime has a high byte that must not be sent.
inline void SetDistinctSettings(TChipSettings& s) {
    s.EepromPageSize = 0x21;
    s.FamilyCode = 0x23;
    s.ChipIndex = 0x24;
    s.FlashSize = 0x2625;
    s.EepromSize = 0x2827;
    s.FlashPageSize = 0x2A29;
    s.OptionFlags = 0x2B;
    s.ChipFlags = 0x2C;
    s.FuseLow = 0x2D;
    s.FuseHigh = 0x2E;
    s.LockByte = 0x2F;
    s.FuseExt = 0x30;
    s.Fuse5 = 0x31;
    s.Fuse6 = 0x32;
    s.Fuse7 = 0x33;
    s.SamSubType = 0x34;
    s.AddressMode = 0x35;
    s.ProgStepSkipMask = 0x36;
    s.ControlFlags = 0x37;
    s.Fuse8 = 0x38;
    s.Lock16 = 0x3A39;
    s.FlashCheckValue = 0x3C3B;
    s.FlashSum = 0x3E3D;
    s.EepromCheckValue = 0x403F;
    s.EepromSum = 0x4241;
    s.I2cMemSize = 0x4443;
    s.TouchConfigCrc = 0x474645;  // a touch controller's only
    s.AppFlashSize = 0x4847;
    s.BootPages = 0x49;
    s.BootSizeKB = 0x4A;
    s.FlashPollTime = 0x4B;
    s.EepromPollTime = 0x014C;
    s.InsertTime = 0x4D;
    s.RemoveTime = 0x4E;
    s.VddTime = 0x4F;
    s.ClockCode = 0x50;
    s.FlashBase = 0x54535251;
    s.AutoProgMode = 0x55;
}

// Header bytes 8-71 for SetDistinctSettings, the two drawn bytes being r12
// and r14.
inline std::array<std::uint8_t, 64> ExpectedHeader(std::uint8_t r12, std::uint8_t r14) {
    return {
        0x21, 0x03, 0x23, 0x24, r12,  0x00, r14,  0x00,  // 8-15
        0x00, 0x00, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A,  // 16-23
        0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32,  // 24-31
        0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A,  // 32-39
        0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,  // 40-47
        0x43, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 48-55
        0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E,  // 56-63
        0x4F, 0x50, 0x00, 0x00, 0x51, 0x52, 0x53, 0x54,  // 64-71
    };
}

// A context with the distinct settings, a recording port on every channel
// and send packets full of stale bytes.
struct PacketContext {
    std::unique_ptr<DvtContext> ctx = MakeContext();
    std::array<RecordingComm, kChannelCount> comms;

    PacketContext() {
        SetDistinctSettings(ctx->ChipSettings);
        for (int n = 1; n <= kChannelCount; ++n) {
            ctx->Ch(n).Comm = &comms[std::size_t(n - 1)];
            ctx->Ch(n).Packet.fill(0xAA);
        }
    }
    RecordingComm& Comm(int n) { return comms[std::size_t(n - 1)]; }

    // The one packet written on channel n since the last call, out of its frame.
    Bytes TakePacket(int n) {
        auto& w = Comm(n).writes;
        EXPECT_EQ(w.size(), 1u) << "channel " << n;
        if (w.empty()) return {};
        Bytes frame = w.back();
        w.clear();
        EXPECT_GE(frame.size(), 7u);
        EXPECT_EQ(Bytes(frame.end() - 5, frame.end()), Bytes(5, 0xFF));
        Bytes packet(frame.size());
        std::size_t len = 0;
        EXPECT_EQ(SlipDecode(frame, packet, len), lsOk);
        packet.resize(len);
        return packet;
    }
};

inline std::uint16_t Le16(const Bytes& b, std::size_t at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); }
inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The check value at the end covers everything before it.
inline void ExpectTrailingCheckValue(const Bytes& p) {
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(Le16(p, p.size() - 2), CheckValue(std::span<const std::uint8_t>(p.data(), p.size() - 2)));
}

// A flash image whose bytes differ from block to block.
inline void FillImagePattern(std::vector<std::uint8_t>& image) {
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t((i * 2654435761u) >> 24);
}

}  // namespace dvt::test
