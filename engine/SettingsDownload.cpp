/*
 * Builds one unit's settings packet in its channel's Packet and queues it. Record fields, digest,
 * texts, lock bits and user row go to fixed offsets with random bytes around them, and the whole
 * payload is then XORed with two keys. The order matters: the inner check values are taken before
 * that XOR, the last one over the scrambled packet. The step helpers let a caller test the serial
 * step before sending.
 */
#include "SettingsDownload.h"

#include <algorithm>

#include "ATxComRT.h"
#include "ByteOrder.h"

namespace dvt {

namespace {

void PutRandom(std::uint8_t* p, std::size_t from, std::size_t to, const RandomByteSource& rnd) {
    for (std::size_t i = from; i <= to; ++i) p[i] = rnd();
}

std::uint16_t ByteSum(const std::uint8_t* p, std::size_t from, std::size_t to) {
    std::uint32_t s = 0;
    for (std::size_t i = from; i <= to; ++i) s += p[i];
    return std::uint16_t(s);
}

std::uint16_t CheckOver(const std::uint8_t* p, std::size_t from, std::size_t to) {
    return CheckValue(std::span<const std::uint8_t>(p + from, to - from + 1));
}

}  // namespace

std::uint32_t FirstSerialNumber(const DvtContext& ctx, int channel) {
    std::uint32_t rank = 0;
    for (int k = 1; k < channel; ++k)
        if (ctx.Ch(k).Found) ++rank;
    // With SnStart 100, SnStep 5 and units found on channels 1 and 3, channel 3 has rank 1 and
    // starts at 105.
    return ctx.ChipSettings.SnStart + rank * std::uint16_t(ctx.ChipSettings.SnStep);
}

std::optional<std::uint16_t> SerialStepBits(const TChipSettings& s) {
    if (s.SnStepEntered < -32768 || s.SnStepEntered > 0xFFFF) return std::nullopt;
    return std::uint16_t(s.SnStepEntered);
}

bool SerialStepFits(const TChipSettings& s, int units) {
    if (!s.SnEnabled) return true;
    const auto step = SerialStepBits(s);
    // The product is taken in 64 bits so it cannot wrap: 20000 x 3 = 60000 fits, 20000 x 4 = 80000
    // does not.
    return step && std::uint64_t(*step) * std::uint64_t(std::max(units, 0)) <= 0xFFFF;
}

void SendSettingsPacket(DvtContext& ctx, int channel, std::uint8_t command, std::string_view chipName,
                        std::string_view productText, const RandomByteSource& rnd) {
    const TChipSettings& s = ctx.ChipSettings;
    TChannel& ch = ctx.Ch(channel);
    ch.Packet.fill(0);
    std::uint8_t* p = ch.Packet.data();

    p[0] = command;
    const std::uint8_t r1 = rnd();
    const std::uint8_t r2 = rnd();
    p[1] = r1;
    p[2] = r2;
    p[3] = 3;
    p[4] = s.FamilyCode;
    p[5] = s.ChipIndex;
    PutLe16(p + 6, kSettingsPayloadSize);

    p[8] = 'Q';
    p[9] = 'V';
    p[10] = 'R';
    p[11] = 'X';
    p[12] = s.EepromPageSize;
    p[13] = 3;
    p[14] = s.FamilyCode;
    p[15] = s.ChipIndex;
    p[16] = rnd();
    p[17] = s.AutoProgMode;
    const std::uint8_t wLow = rnd();
    const std::uint8_t wHigh = rnd();
    p[18] = wLow;
    p[19] = wHigh;
    const std::uint8_t userRowKey = std::uint8_t(wLow ^ wHigh ^ kSettingsMaskM1);
    // The header copy sits four bytes further on than in a command packet.
    WriteSettingsHeaderFields(s, std::span<std::uint8_t, kSettingsHeaderSize>(p + 12, kSettingsHeaderSize));

    PutRandom(p, 76, 89, rnd);

    p[92] = s.SnEnabled;
    p[93] = s.SnLength;
    // With step 5 and DevicesFound 2 this holds 10, so units starting at 100 and 105 never meet on
    // a number.
    PutLe16(p + 94, std::uint16_t(std::uint16_t(s.SnStep) * ctx.DevicesFound));
    PutLe32(p + 96, std::uint32_t(s.SnAddress));
    PutLe32(p + 100, FirstSerialNumber(ctx, channel));
    PutLe16(p + 104, s.FlashSum);
    PutLe16(p + 106, std::uint16_t(ctx.FileChecksum));
    p[108] = s.CountLimitOn;
    PutLe32(p + 110, std::uint32_t(s.CountLimit));

    // The random fill covers the digest's place too, so the digest must be copied after it.
    PutRandom(p, 114, 245, rnd);
    std::copy(ctx.FileDigest.begin(), ctx.FileDigest.end(), p + 124);

    PutLe16(p + 260, CheckOver(p, 8, 259));
    // The sum runs through byte 261 and so takes in the check value just stored.
    PutLe16(p + 262, ByteSum(p, 8, 261));

    PutPacketText(ctx, channel, chipName, 264, 16);
    PutPacketText(ctx, channel, productText, 280, 48);

    PutRandom(p, 328, 519, rnd);
    std::copy(ctx.LockRegionBits.begin(), ctx.LockRegionBits.end(), p + 344);
    PutLe16(p + 516, CheckOver(p, 8, 515));
    PutLe16(p + 518, ByteSum(p, 8, 517));

    // The user row is XORed here and again with the payload below; a reader has to undo the outer
    // XOR first.
    for (std::size_t i = 0; i < kUserRowPayload; ++i) p[520 + i] = std::uint8_t(ctx.UserRowImage[i] ^ userRowKey);

    const std::uint8_t evenKey = std::uint8_t(r1 ^ kSettingsMaskM2);
    const std::uint8_t oddKey = std::uint8_t(r2 ^ kSettingsMaskM3);
    // Starts at byte 8, so r1 and r2 in bytes 1 and 2 stay readable and the receiver can rebuild
    // both keys.
    for (std::size_t i = 8; i < 8 + kSettingsPayloadSize; i += 2) {
        p[i] ^= evenKey;
        p[i + 1] ^= oddKey;
    }

    PutLe16(p + 1544, CheckOver(p, 0, 1543));
    QueuePacket(ctx, channel, kSettingsPacketSize);
}

}  // namespace dvt
