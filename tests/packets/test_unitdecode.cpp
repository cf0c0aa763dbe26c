/*
 * Checks the decoder that the packet tests rely on as the receiving unit, mostly by feeding it
 * damaged packets. Intact packets are built by the real senders, spoiled in one place and, where
 * the fault lies deeper, sealed again so that the outer check value no longer hides it. Each case
 * expects its own status, so the tests also pin down which check answers first. A last test works
 * on whole frames and their escape bytes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PacketKit.h"
#include "SettingsDownload.h"
#include "UnitDecode.h"

namespace dvt::test {
namespace {

using unit::DecodeStatus;

// Rewrites the trailing check value after a test has changed the packet.
void Reseal(Bytes& p) {
    // Covers everything but the last two bytes and is stored low byte first. The packet must be at
    // least two bytes long, or the size would wrap.
    const std::uint16_t cv = CheckValue(std::span<const std::uint8_t>(p.data(), p.size() - 2));
    p[p.size() - 2] = std::uint8_t(cv);
    p[p.size() - 1] = std::uint8_t(cv >> 8);
}

// The packet is taken from channel 1, so the send function passed in has to use channel 1 too.
Bytes Built(const std::function<void(DvtContext&)>& send) {
    PacketContext pc;
    send(*pc.ctx);
    return pc.TakePacket(1);
}

TEST(UnitDecode, RefusesWhatAUnitWouldRefuse) {
    const Bytes command = Built([](DvtContext& c) { SendCommand(c, 1, cmdOperation, opErase); });
    const Bytes settings = Built([](DvtContext& c) { SendSettingsPacket(c, 1, cmdSettings, "a", "b"); });
    const Bytes reset = Built([](DvtContext& c) { SendReset(c, 1, cmdReset); });

    // One spoiled packet: spoil works on a copy, so the rows can share the three originals. Rows
    // without a Reseal are meant to fail at the length or the outer check value; with it, the
    // packet passes that check and reaches the later one named in want.
    struct Row { const char* what; Bytes packet; std::function<void(Bytes&)> spoil; DecodeStatus want; };
    const Row rows[] = {
        {"intact command", command, [](Bytes&) {}, DecodeStatus::Ok},
        {"intact settings", settings, [](Bytes&) {}, DecodeStatus::Ok},
        {"intact reset", reset, [](Bytes&) {}, DecodeStatus::Ok},
        {"nine bytes", command, [](Bytes& p) { p.resize(9); }, DecodeStatus::TooShort},
        {"check value", command, [](Bytes& p) { p[20] ^= 1; }, DecodeStatus::CheckValueError},
        {"length field", command, [](Bytes& p) { p[6] = 0x41; Reseal(p); }, DecodeStatus::LengthMismatch},
        {"byte 3", command, [](Bytes& p) { p[3] = 4; Reseal(p); }, DecodeStatus::BadConstant},
        {"unknown command", command, [](Bytes& p) { p[0] = 0x77; Reseal(p); }, DecodeStatus::UnknownCommand},
        {"unknown sub-command", command, [](Bytes& p) { p[1] = 0x36; Reseal(p); }, DecodeStatus::UnknownSubCommand},
        {"user data without its payload", command, [](Bytes& p) { p[1] = opWriteConfig; Reseal(p); },
         DecodeStatus::BadPayloadLength},
        {"reset without REST", reset, [](Bytes& p) { p[2] = 'X'; Reseal(p); }, DecodeStatus::BadResetLayout},
        {"reset with a payload byte", reset, [](Bytes& p) { p[9] = 1; Reseal(p); }, DecodeStatus::BadResetLayout},
        {"settings tag", settings, [](Bytes& p) { p[9] ^= 0x20; Reseal(p); }, DecodeStatus::BadTag},
        {"settings block 8-259", settings, [](Bytes& p) { p[200] ^= 0x01; Reseal(p); }, DecodeStatus::InnerCheckError},
        {"settings block 264-515", settings, [](Bytes& p) { p[300] ^= 0x01; Reseal(p); }, DecodeStatus::InnerCheckError},
        {"settings inner sum", settings,
         [](Bytes& p) {
             // Swap two payload bytes of the same key parity: the sum holds, the check value does not.
             std::swap(p[22], p[24]);
             // Offsets 22 and 24 are both even and carry the same mask, so the swap also swaps the
             // plain bytes. A sum does not depend on order, but the check value does.
             Reseal(p);
         },
         DecodeStatus::InnerCheckError},
    };
    for (const Row& r : rows) {
        Bytes p = r.packet;
        r.spoil(p);
        EXPECT_EQ(unit::DecodePacket(p).Status, r.want)
            << r.what << ": " << unit::DecodeStatusName(unit::DecodePacket(p).Status);
    }
}

TEST(UnitDecode, InnerSumCatchesWhatTheCheckValueMisses) {
    Bytes p = Built([](DvtContext& c) { SendSettingsPacket(c, 1, cmdSettings, "a", "b"); });
    // Change the stored sum of 8-261 only (bytes 262-263 lie outside the checked block 8-259,
    // but inside 8-515, so also mend that check value as a forger would).
    const std::uint8_t oddKey = std::uint8_t(p[2] ^ kSettingsMaskM3);
    // Even offsets are masked with a key made from byte 1, odd offsets with one made from byte 2.
    const std::uint8_t evenKey = std::uint8_t(p[1] ^ kSettingsMaskM2);
    Bytes plain = p;
    for (std::size_t i = 8; i < 1544; i += 2) {
        plain[i] ^= evenKey;
        plain[i + 1] ^= oddKey;
    }
    // Byte 262 is the low half of the stored sum, so it now disagrees with bytes 8-261 while the
    // check value at 260, which ends at 259, still holds.
    plain[262] ^= 0x10;
    // 508 bytes from offset 8 reach up to 515, the span covered by the check value at 516.
    const std::uint16_t cv = CheckValue(std::span<const std::uint8_t>(plain.data() + 8, 508));
    plain[516] = std::uint8_t(cv);
    plain[517] = std::uint8_t(cv >> 8);
    // XOR is its own inverse, so the same loop puts the mask back on. Only then can the outer
    // value be sealed, since it is taken over the scrambled bytes.
    for (std::size_t i = 8; i < 1544; i += 2) {
        plain[i] ^= evenKey;
        plain[i + 1] ^= oddKey;
    }
    Reseal(plain);
    EXPECT_EQ(unit::DecodePacket(plain).Status, DecodeStatus::InnerSumError);
}

TEST(UnitDecode, FrameLevelFaults) {
    // Three broken frames: 0xDB followed by a byte that is no escape code, a frame without its
    // closing 0xC0, and no bytes at all.
    EXPECT_EQ(unit::DecodeFrame(Bytes{0xC0, 0x01, 0xDB, 0x01, 0xC0}).Status, DecodeStatus::FrameError);
    EXPECT_EQ(unit::DecodeFrame(Bytes{0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 9}).Status, DecodeStatus::FrameError);
    EXPECT_EQ(unit::DecodeFrame(Bytes{}).Status, DecodeStatus::FrameError);

    // A frame whose bytes include escaped 0xC0 and 0xDB decodes to the packet.
    PacketContext pc;
    // Each image byte is one that has to be escaped, so the whole data block goes through the
    // escaping and back.
    for (std::size_t i = 0; i < kEepromImageSize; ++i) pc.ctx->EepromImage[i] = (i & 1) ? 0xC0 : 0xDB;
    SendDataBlock4K(*pc.ctx, 1, cmdLoadData, 0);
    const unit::Packet u = unit::DecodeFrame(pc.Comm(1).writes.at(0));
    ASSERT_TRUE(u.Ok());
    EXPECT_EQ(u.Data, Bytes(pc.ctx->EepromImage.begin(), pc.ctx->EepromImage.end()));
}

}  // namespace
}  // namespace dvt::test
