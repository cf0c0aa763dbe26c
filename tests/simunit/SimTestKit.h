// Helpers of the simulated-unit tests: request packets built by the
// program's own senders, and the unit's answers read back through the
// program's frame decoder and answer check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ATxComRT.h"
#include "ChannelIo.h"
#include "CommATM1.h"
#include "DefinDVT36.h"
#include "SettingsDownload.h"
#include "SimUnit.h"

namespace dvt::simtest {

using sim::Bytes;

// A serial component that keeps what the senders queue.
class CaptureComm : public IComm {
public:
    std::vector<Bytes> writes;
    bool Open(const std::string&, std::string*) override { return true; }
    void Close() override {}
    bool Opened() const override { return true; }
    void Write(std::span<const std::uint8_t> b) override { writes.emplace_back(b.begin(), b.end()); }
    void TakeReceived() override {}
};

// The packet inside the first frame of `wire` (empty when it has none).
inline Bytes Unframe(const Bytes& wire) {
    Bytes buf(16384);
    std::size_t len = 0;
    if (SlipDecode(wire, buf, len) != lsOk) return {};
    buf.resize(len);
    return buf;
}

// The program's side: chip settings and images, and the packets its senders
// build for channel 1.
struct ProgramSide {
    std::unique_ptr<DvtContext> ctxPtr = MakeContext();
    DvtContext& ctx = *ctxPtr;
    TChipSettings& s = ctx.ChipSettings;
    CaptureComm comm;

    ProgramSide() {
        ctx.Ch(1).Comm = &comm;
        s.FamilyCode = 0x20;
        s.ChipIndex = 7;
        s.FlashSize = 32;
        s.EepromSize = 1024;
    }
    static RandomByteSource Rnd() {
        return [] { return std::uint8_t(0x5A); };
    }
    Bytes Last() {
        EXPECT_FALSE(comm.writes.empty());
        return comm.writes.empty() ? Bytes{} : Unframe(comm.writes.back());
    }
    Bytes Command(std::uint8_t cmd, std::uint16_t param) {
        SendCommand(ctx, 1, cmd, param, Rnd());
        return Last();
    }
    Bytes Operation(std::uint16_t sub) { return Command(cmdOperation, sub); }
    Bytes FlashBlock(std::uint16_t block, std::uint32_t length = kFlashBlockBytes) {
        SendImageBlock(ctx, 1, cmdProgFlash, block, s.FlashBase, length, Rnd());
        return Last();
    }
    Bytes EepromBuffer() {
        SendDataBuffer4K(ctx, 1, cmdProgEeprom, 0, Rnd());
        return Last();
    }
    Bytes UserData(std::uint16_t sub) {
        SendUserData(ctx, 1, sub, Rnd());
        return Last();
    }
    Bytes Settings(std::string_view chipName = "ATmega32A") {
        SendSettingsPacket(ctx, 1, cmdSettings, chipName, "product", Rnd());
        return Last();
    }
    Bytes ImageLines(std::uint16_t block) {
        SendImageLines(ctx, 1, cmdLoadFlash, block, 0, kDownloadLines);
        return Last();
    }
    Bytes DataBlock() {
        SendDataBlock4K(ctx, 1, cmdLoadData, 0);
        return Last();
    }
    Bytes Reset() {
        SendReset(ctx, 1, cmdReset);
        return Last();
    }
};

// An answer as the program reads it.
struct ReadAnswer {
    bool framed = false;     // a frame could be decoded
    std::uint8_t check = 0;  // CheckAnswer: the status, lsOk for data, or an error code
    Bytes packet;            // the decoded answer
    std::size_t PayloadLength() const { return packet.size() >= 8 ? std::size_t(packet[6] | (packet[7] << 8)) : 0; }
    Bytes Data() const { return packet.size() >= 10 ? Bytes(packet.begin() + 8, packet.end() - 2) : Bytes{}; }
    bool IsData() const { return framed && check == lsOk && PayloadLength() != 1; }
};

inline ReadAnswer ReadBack(const Bytes& wire) {
    ReadAnswer a;
    a.packet = Unframe(wire);
    a.framed = !a.packet.empty();
    if (a.framed) a.check = CheckAnswer(a.packet);
    return a;
}

inline ReadAnswer Ask(sim::SimUnit& unit, const Bytes& request) { return ReadBack(unit.Respond(request).Joined()); }

// A request with the right check value after `edit` changed it.
template <typename F>
Bytes Edited(Bytes p, F edit) {
    edit(p);
    if (p.size() >= 2) {
        const std::uint16_t cv = CheckValue(std::span<const std::uint8_t>(p.data(), p.size() - 2));
        p[p.size() - 2] = std::uint8_t(cv);
        p[p.size() - 1] = std::uint8_t(cv >> 8);
    }
    return p;
}

}  // namespace dvt::simtest
