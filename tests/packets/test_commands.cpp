/*
 * Checks the packets the host sends by running the real senders against recording ports and
 * comparing the captured bytes with literal values and with what the unit-side decoder reads back.
 * Two tables drive the parameterized tests, one row per sender call and one row per image address;
 * the rest are single tests for payloads, header fields, sequencing and text. State lives in a
 * PacketContext, whose send buffers start full of 0xAA so a byte that a sender forgets to write
 * shows up. Tests that use TakePacket rely on exactly one write since the last clear; the others
 * index the recorded writes directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "PacketKit.h"
#include "UnitDecode.h"

namespace dvt::test {
namespace {

// One sender call with the packet it must give. The callable gets the context, the channel and the
// random source; senders without a settings header ignore the source, as they have no drawn bytes.
struct SenderCase {
    const char* name;
    std::function<void(DvtContext&, int, const RandomByteSource&)> send;
    // Whole packet after unframing: 8 head bytes, the payload and a 2-byte check value.
    std::size_t length;
    std::array<std::uint8_t, 8> head;
    bool header;  // carries the settings header
};

// Head bytes 1-2 are the parameter, low byte first, so 0x0102 is sent as 02 01. Bytes 3-5 are the
// constant 3 and the family and chip index from SetDistinctSettings. Bytes 6-7 are the length less
// 10: 4170 - 10 = 4160 = 0x1040, sent as 40 10. An image line is 16 bytes, so 3 lines give 48 =
// 0x30. The 6 KB row keeps family 0x23, since SendImageBlock takes its length from the argument.
// SendReset puts fixed text where the others have parameter, constant, family and index.
const SenderCase kSenders[] = {
    {"SendCommand blank check", [](DvtContext& c, int n, auto& r) { SendCommand(c, n, cmdOperation, opBlankCheck, r); },
     74, {0x93, 0x05, 0x00, 0x03, 0x23, 0x24, 0x40, 0x00}, true},
    {"SendCommand erase", [](DvtContext& c, int n, auto& r) { SendCommand(c, n, cmdOperation, opErase, r); },
     74, {0x93, 0x03, 0x00, 0x03, 0x23, 0x24, 0x40, 0x00}, true},
    {"SendCommand read info", [](DvtContext& c, int n, auto& r) { SendCommand(c, n, cmdOperation, opReadInfo, r); },
     74, {0x93, 0x37, 0x00, 0x03, 0x23, 0x24, 0x40, 0x00}, true},
    {"SendCommand read user row", [](DvtContext& c, int n, auto& r) { SendCommand(c, n, cmdOperation, opReadUserRow, r); },
     74, {0x93, 0x5C, 0x00, 0x03, 0x23, 0x24, 0x40, 0x00}, true},
    {"SendCommand read flash 0x0102", [](DvtContext& c, int n, auto& r) { SendCommand(c, n, cmdReadFlash, 0x0102, r); },
     74, {0x9B, 0x02, 0x01, 0x03, 0x23, 0x24, 0x40, 0x00}, true},
    {"SendCommand read EEPROM 3", [](DvtContext& c, int n, auto& r) { SendCommand(c, n, cmdReadEeprom, 3, r); },
     74, {0x9D, 0x03, 0x00, 0x03, 0x23, 0x24, 0x40, 0x00}, true},
    {"SendImageBlock 4 KB", [](DvtContext& c, int n, auto& r) { SendImageBlock(c, n, cmdProgFlash, 0x0104, 0, 4096, r); },
     4170, {0x95, 0x04, 0x01, 0x03, 0x23, 0x24, 0x40, 0x10}, true},
    {"SendImageBlock touch 6 KB", [](DvtContext& c, int n, auto& r) { SendImageBlock(c, n, cmdProgFlash, 6, 0, 6144, r); },
     6218, {0x95, 0x06, 0x00, 0x03, 0x23, 0x24, 0x40, 0x18}, true},
    {"SendDataBuffer4K", [](DvtContext& c, int n, auto& r) { SendDataBuffer4K(c, n, cmdProgEeprom, 5, r); },
     4170, {0x99, 0x05, 0x00, 0x03, 0x23, 0x24, 0x40, 0x10}, true},
    {"SendUserData write config", [](DvtContext& c, int n, auto& r) { SendUserData(c, n, opWriteConfig, r); },
     1130, {0x93, 0x35, 0x00, 0x03, 0x23, 0x24, 0x60, 0x04}, true},
    {"SendUserData write user row", [](DvtContext& c, int n, auto& r) { SendUserData(c, n, opWriteUserRow, r); },
     1130, {0x93, 0x5A, 0x00, 0x03, 0x23, 0x24, 0x60, 0x04}, true},
    {"SendImageLines 256", [](DvtContext& c, int n, auto&) { SendImageLines(c, n, cmdLoadFlash, 2, 0x8000, 256); },
     4106, {0x55, 0x02, 0x00, 0x03, 0x23, 0x24, 0x00, 0x10}, false},
    {"SendImageLines 3", [](DvtContext& c, int n, auto&) { SendImageLines(c, n, cmdLoadFlash, 0, 0, 3); },
     58, {0x55, 0x00, 0x00, 0x03, 0x23, 0x24, 0x30, 0x00}, false},
    {"SendDataBlock4K", [](DvtContext& c, int n, auto&) { SendDataBlock4K(c, n, cmdLoadData, 0x0201); },
     4106, {0x5A, 0x01, 0x02, 0x03, 0x23, 0x24, 0x00, 0x10}, false},
    {"SendReset", [](DvtContext& c, int n, auto&) { SendReset(c, n, cmdReset); },
     12, {0x8A, 'R', 'E', 'S', 'T', 0xA8, 0x02, 0x00}, false},
};

// Makes GoogleTest name the row in a failure message instead of dumping the object's raw bytes.
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

class Senders : public ::testing::TestWithParam<SenderCase> {
protected:
    // Built anew for each test and row, so no write, timeout or closed port carries over.
    PacketContext pc;
    void SetUp() override {
        FillImagePattern(pc.ctx->FlashImage);
        // Multiplying by an odd number runs through all 256 byte values, among them 0xC0 and 0xDB,
        // which the SLIP framing must escape. TakePacket therefore also checks the escaping of
        // these payloads.
        for (std::size_t i = 0; i < kEepromImageSize; ++i) pc.ctx->EepromImage[i] = std::uint8_t(i * 7 + 1);
        for (std::size_t i = 0; i < kUserRowImageSize; ++i) pc.ctx->UserRowImage[i] = std::uint8_t(i * 5 + 3);
        for (std::size_t i = 0; i < kLockRegionBitsSize; ++i) pc.ctx->LockRegionBits[i] = std::uint8_t(0x80 + i);
    }
};

TEST_P(Senders, LengthHeadHeaderAndCheckValue) {
    const SenderCase& c = GetParam();
    // The first two draws are 0xE0 and 0xE1, which must land in bytes 12 and 14 of packets with a
    // settings header.
    c.send(*pc.ctx, 1, Sequence(0xE0));
    const Bytes p = pc.TakePacket(1);
    // Must stop the test on a mismatch, because the checks below index the packet by fixed
    // positions.
    ASSERT_EQ(p.size(), c.length);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), Bytes(c.head.begin(), c.head.end()));
    // Ties the length field to the real size: the field leaves out the 8 head bytes and the 2
    // check bytes.
    EXPECT_EQ(Le16(p, 6) + 10u, c.length);
    ExpectTrailingCheckValue(p);
    if (c.header) {
        const auto want = ExpectedHeader(0xE0, 0xE1);
        for (std::size_t at = 8; at < 72; ++at)
            EXPECT_EQ(p[at], want[at - 8]) << "header byte " << at;
    }
    // The reset packet's two data bytes must be written as 0; left alone they would still hold the
    // 0xAA fill.
    if (p[0] == cmdReset) { EXPECT_EQ(Le16(p, 8), 0); }

    // The decoder must reach the same verdict on its own, and report settings just for the rows
    // that carry the header.
    const unit::Packet u = unit::DecodePacket(p);
    EXPECT_TRUE(u.Ok()) << unit::DecodeStatusName(u.Status);
    EXPECT_EQ(u.Settings.has_value(), c.header);
}

TEST_P(Senders, EveryChannelSendsTheSameBytesOnItsOwnPort) {
    const SenderCase& c = GetParam();
    // Each send gets a new sequence from the same start, otherwise the drawn header bytes would
    // differ between channels and the comparison would fail.
    c.send(*pc.ctx, 1, Sequence(0x10));
    const Bytes first = pc.TakePacket(1);
    for (int n = 2; n <= kChannelCount; ++n) {
        c.send(*pc.ctx, n, Sequence(0x10));
        EXPECT_EQ(pc.TakePacket(n), first) << "channel " << n;
        // TakePacket has just emptied channel n, so a write left on any port went to the wrong
        // channel.
        for (int other = 1; other <= kChannelCount; ++other) EXPECT_TRUE(pc.Comm(other).writes.empty());
    }
}

TEST_P(Senders, ClosedOrMissingPortDropsThePacket) {
    const SenderCase& c = GetParam();
    // RecordingComm stores writes even when closed, so an empty list proves that the sender itself
    // looked at the port state.
    pc.Comm(2).open = false;
    c.send(*pc.ctx, 2, Sequence(0));
    EXPECT_TRUE(pc.Comm(2).writes.empty());
    pc.ctx->Ch(3).Comm = nullptr;
    c.send(*pc.ctx, 3, Sequence(0));  // must not crash
    EXPECT_EQ(pc.ctx->Ch(3).Timeout, 0);  // plain senders arm nothing
}

// GoogleTest allows just letters, digits and underscores in these names, so "SendCommand erase"
// becomes SendCommand_erase. Row names must stay unique after the replacement, not merely before
// it.
INSTANTIATE_TEST_SUITE_P(AllSenders, Senders, ::testing::ValuesIn(kSenders), [](const auto& info) {
    std::string s = info.param.name;
    // The cast is needed because isalnum is undefined for a negative char.
    std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return s;
});

// Pins the complete frame as literals, independent of the decoder: 0xC0, the 12 packet bytes, 0xC0
// and five 0xFF, 19 bytes in all. No packet byte needs escaping here, so the packet is readable in
// place.
TEST(ResetPacket, ExactWireBytes) {
    PacketContext pc;
    SendReset(*pc.ctx, 4, cmdReset);
    const Bytes want = {0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00,
                        0x00, 0xCD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(pc.Comm(4).writes.size(), 1u);
    EXPECT_EQ(pc.Comm(4).writes[0], want);
    EXPECT_TRUE(unit::DecodeFrame(want).IsReset);
}

TEST(PayloadContent, EepromUserRowAndLockBits) {
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    // Folding in the high byte makes the 256-byte pages differ: index 0 gives 0x00 and index 256
    // gives 0x01. A payload taken from the wrong page would not match.
    for (std::size_t i = 0; i < kEepromImageSize; ++i) c.EepromImage[i] = std::uint8_t(i ^ (i >> 8));
    for (std::size_t i = 0; i < kUserRowImageSize; ++i) c.UserRowImage[i] = std::uint8_t(i * 3);
    for (std::size_t i = 0; i < kLockRegionBitsSize; ++i) c.LockRegionBits[i] = std::uint8_t(0xF0 - i);
    const Bytes eeprom(c.EepromImage.begin(), c.EepromImage.end());
    const Bytes userRow(c.UserRowImage.begin(), c.UserRowImage.begin() + 1024);

    // Every EEPROM programming packet carries the whole image, whatever its block.
    for (std::uint16_t block : {0, 3, 40}) {
        // Writes pile up in this loop, so the newest is read with back(). The block number must
        // change the parameter and leave the data alone.
        SendDataBuffer4K(c, 1, cmdProgEeprom, block);
        const unit::Packet u = unit::DecodeFrame(pc.Comm(1).writes.back());
        ASSERT_TRUE(u.Ok());
        EXPECT_EQ(u.Parameter, block);
        EXPECT_EQ(u.Data, eeprom);
    }
    SendDataBlock4K(c, 1, cmdLoadData, 7);
    EXPECT_EQ(unit::DecodeFrame(pc.Comm(1).writes.back()).Data, eeprom);

    // TakePacket accepts exactly one recorded write, so the four from above have to go first.
    pc.Comm(1).writes.clear();
    SendUserData(c, 1, opWriteConfig);
    const Bytes p = pc.TakePacket(1);
    // The payload follows the 8 head and 64 header bytes: 1024 user row bytes at 72-1095, then 32
    // lock region bytes at 1096-1127, then the check value, 1130 in all.
    EXPECT_EQ(Bytes(p.begin() + 72, p.begin() + 1096), userRow);
    EXPECT_EQ(Bytes(p.begin() + 1096, p.begin() + 1128), Bytes(c.LockRegionBits.begin(), c.LockRegionBits.end()));
}

// The setting is 16 bits wide but has one byte in the packet. Plain truncation would send 256 as 0
// and 300 as 44, turning a long time into a short one; values above 255 must go out as 255.
TEST(SettingsHeader, FlashPollTimeSaturatesAtTheByte) {
    struct Row { std::uint16_t poll; std::uint8_t sent; };
    const Row rows[] = {{45, 45}, {254, 254}, {255, 255}, {256, 255}, {300, 255}, {1000, 255}, {0xFFFF, 255}};
    for (const Row& r : rows) {
        PacketContext pc;
        pc.ctx->ChipSettings.FlashPollTime = r.poll;
        // A known neighbour in byte 61 shows that a large flash value does not spill into the next
        // field.
        pc.ctx->ChipSettings.EepromPollTime = 150;
        SendCommand(*pc.ctx, 1, cmdOperation, opErase);
        const Bytes p = pc.TakePacket(1);
        EXPECT_EQ(p[60], r.sent) << r.poll;
        EXPECT_EQ(p[61], 150);
        EXPECT_EQ(unit::DecodePacket(p).Settings->FlashPollTime, r.sent);
    }
}

// Bytes 48-51 carry a touch controller's configuration CRC, whole, and for
// every other chip the serial-EEPROM size and 0: the touch values stay in
// the record across chip choices.
TEST(SettingsHeader, MemoryWordsFollowTheFamily) {
    struct Row {
        std::uint8_t family;
        std::uint16_t memSize;
        std::uint32_t crc;
        std::array<std::uint8_t, 4> sent;
    };
    // Both values are set in several rows to show that the family alone picks which is sent. With
    // 0xFA, size 512 is dropped and CRC 0x1A2B3C goes out low byte first as 3C 2B 1A 00, and a
    // zero CRC does not fall back to the size. With 0xFD, 512 = 0x0200 goes out as 00 02 and the
    // CRC is dropped.
    const Row rows[] = {
        {0xFA, 0, 0x1A2B3C, {0x3C, 0x2B, 0x1A, 0x00}},
        {0xFA, 512, 0x1B5922, {0x22, 0x59, 0x1B, 0x00}},
        {0xFA, 0, 0, {0, 0, 0, 0}},
        {0xFD, 512, 0x1A2B3C, {0x00, 0x02, 0x00, 0x00}},
        {0xFD, 0, 0x1A2B3C, {0, 0, 0, 0}},
        {0x90, 0, 0x1A2B3C, {0, 0, 0, 0}},
        {0x23, 0x4443, 0x474645, {0x43, 0x44, 0x00, 0x00}},
    };
    for (const Row& r : rows) {
        PacketContext pc;
        TChipSettings& s = pc.ctx->ChipSettings;
        s.FamilyCode = r.family;
        s.I2cMemSize = r.memSize;
        s.TouchConfigCrc = r.crc;
        SendCommand(*pc.ctx, 1, cmdOperation, opErase);
        const Bytes p = pc.TakePacket(1);
        EXPECT_EQ(Bytes(p.begin() + 48, p.begin() + 52), Bytes(r.sent.begin(), r.sent.end()))
            << "family " << int(r.family) << ", size " << r.memSize << ", CRC " << r.crc;
        const unit::Packet decoded = unit::DecodePacket(p);
        ASSERT_TRUE(decoded.Settings.has_value());
        const unit::Header& h = *decoded.Settings;
        // The decoder splits the four bytes into two 16-bit words whatever the family. For CRC
        // 0x1A2B3C, I2cMemSize therefore reads 0x2B3C and TouchConfigCrcHigh 0x001A.
        EXPECT_EQ(h.I2cMemSize, r.sent[0] | r.sent[1] << 8);
        EXPECT_EQ(h.TouchConfigCrcHigh, r.sent[2] | r.sent[3] << 8);
    }
}

TEST(SettingsHeader, RandomBytesAreDrawnFreshForEachPacket) {
    PacketContext pc;
    // Copies of this source share one counter, so the draws run on from packet to packet: 0x70 and
    // 0x73 for the first, 0x76 and 0x79 for the second. A cached pair or an extra draw would break
    // this.
    auto rnd = Sequence(0x70, 3);
    SendCommand(*pc.ctx, 1, cmdOperation, opErase, rnd);
    SendCommand(*pc.ctx, 1, cmdOperation, opErase, rnd);
    const Bytes a = unit::DecodeFrame(pc.Comm(1).writes[0]).Bytes;
    const Bytes b = unit::DecodeFrame(pc.Comm(1).writes[1]).Bytes;
    EXPECT_EQ(a[12], 0x70);
    EXPECT_EQ(a[14], 0x73);
    EXPECT_EQ(b[12], 0x76);
    EXPECT_EQ(b[14], 0x79);
}

TEST(SettingsHeader, UnitReadsEveryField) {
    PacketContext pc;
    SendCommand(*pc.ctx, 1, cmdOperation, opBlankCheck);
    const unit::Packet u = unit::DecodePacket(pc.TakePacket(1));
    ASSERT_TRUE(u.Settings);
    // The settings hold distinct values, so two swapped fields cannot pass unnoticed.
    const unit::Header& h = *u.Settings;
    const TChipSettings& s = pc.ctx->ChipSettings;
    EXPECT_EQ(h.EepromPageSize, s.EepromPageSize);
    EXPECT_EQ(h.Constant, 3);
    EXPECT_EQ(h.FamilyCode, s.FamilyCode);
    EXPECT_EQ(h.ChipIndex, s.ChipIndex);
    EXPECT_EQ(h.FlashSize, s.FlashSize);
    EXPECT_EQ(h.EepromSize, s.EepromSize);
    EXPECT_EQ(h.FlashPageSize, s.FlashPageSize);
    EXPECT_EQ(h.OptionFlags, s.OptionFlags);
    EXPECT_EQ(h.ChipFlags, s.ChipFlags);
    EXPECT_EQ(h.FuseLow, s.FuseLow);
    EXPECT_EQ(h.FuseHigh, s.FuseHigh);
    EXPECT_EQ(h.LockByte, s.LockByte);
    EXPECT_EQ(h.FuseExt, s.FuseExt);
    EXPECT_EQ(h.Fuse5, s.Fuse5);
    EXPECT_EQ(h.Fuse6, s.Fuse6);
    EXPECT_EQ(h.Fuse7, s.Fuse7);
    EXPECT_EQ(h.SamSubType, s.SamSubType);
    EXPECT_EQ(h.AddressMode, s.AddressMode);
    EXPECT_EQ(h.ProgStepSkipMask, s.ProgStepSkipMask);
    EXPECT_EQ(h.ControlFlags, s.ControlFlags);
    EXPECT_EQ(h.Fuse8, s.Fuse8);
    EXPECT_EQ(h.Lock16, s.Lock16);
    EXPECT_EQ(h.FlashCheckValue, s.FlashCheckValue);
    EXPECT_EQ(h.FlashSum, s.FlashSum);
    EXPECT_EQ(h.EepromCheckValue, s.EepromCheckValue);
    EXPECT_EQ(h.EepromSum, s.EepromSum);
    EXPECT_EQ(h.I2cMemSize, s.I2cMemSize);
    // Family 0x23 is not a touch controller, so the CRC in the record must not reach the packet.
    EXPECT_EQ(h.TouchConfigCrcHigh, 0);
    EXPECT_EQ(h.AppFlashSize, s.AppFlashSize);
    EXPECT_EQ(h.BootPages, s.BootPages);
    EXPECT_EQ(h.BootSizeKB, s.BootSizeKB);
    EXPECT_EQ(h.FlashPollTime, s.FlashPollTime);
    // 0x014C is sent as 0x4C: unlike the flash poll time, this one is cut to its low byte, not
    // saturated.
    EXPECT_EQ(h.EepromPollTime, s.EepromPollTime & 0xFF);
    EXPECT_EQ(h.InsertTime, s.InsertTime);
    EXPECT_EQ(h.RemoveTime, s.RemoveTime);
    EXPECT_EQ(h.VddTime, s.VddTime);
    EXPECT_EQ(h.ClockCode, s.ClockCode);
    EXPECT_EQ(h.FlashBase, s.FlashBase);
}

// ---- image addressing -----------------------------------------------------

struct AddressRow {
    const char* what;
    std::uint8_t family;
    std::uint32_t flashBase;
    // In KB, as 2048 for the 2 MB chip shows.
    std::uint16_t flashSize;
    std::uint8_t phase;
    bool download;  // SendNextDownload, else SendNextFlashBlock
    // Counts 1 KB units even though a packet carries 4 or 6 KB, so block 8 lies 8192 bytes in.
    std::uint16_t block;
    std::uint8_t command;
    // Index in FlashImage of the first payload byte.
    std::size_t firstIndex;
    std::size_t length;
};

// When programming, a base up to and including 0x10000 is added to the block offset: 0x4000 + 8 x
// 1024 = 0x6000. A higher base is not, so block 4 starts at 0x11000 for base 0x10000 but at 4096
// for 0x10001. Touch rows start from 0 despite base 0x8000. In the download rows the base is added
// for families 0x70 and 0x78.
const AddressRow kAddressRows[] = {
    {"SAM4S block 0 from image start", 0xB8, 0x400000, 512, 0, false, 0, cmdProgFlash, 0, 4096},
    {"UPDI tinyAVR programs from 0x8000", 0x70, 0x8000, 32, 0, false, 0, cmdProgFlash, 0x8000, 4096},
    {"megaAVR 0 programs from 0x4000", 0x78, 0x4000, 48, 0, false, 8, cmdProgFlash, 0x4000 + 8 * 1024, 4096},
    {"2 MB chip at block 1024", 0xB8, 0x400000, 2048, 0, false, 1024, cmdProgFlash, 0x100000, 4096},
    {"base exactly 0x10000 still offsets", 0x20, 0x10000, 128, 0, false, 4, cmdProgFlash, 0x10000 + 4096, 4096},
    {"base above 0x10000 counts from 0", 0x20, 0x10001, 128, 0, false, 4, cmdProgFlash, 4096, 4096},
    {"touch block of 6 KB from 0", 0xFA, 0x8000, 32, 0, false, 6, cmdProgFlash, 6 * 1024, 6144},
    {"touch ignores the EEPROM phase", 0xFA, 0, 32, 1, false, 0, cmdProgFlash, 0, 6144},
    {"download tinyAVR 0/1/2 from 0x8000", 0x70, 0x8000, 32, 1, true, 4, cmdLoadFlash, 0x8000 + 4 * 1024, 4096},
    {"download megaAVR 0 from 0x4000", 0x78, 0x4000, 48, 1, true, 0, cmdLoadFlash, 0x4000, 4096},
    {"download other families from 0", 0xB8, 0x400000, 512, 1, true, 12, cmdLoadFlash, 12 * 1024, 4096},
    {"download classic AVR from 0", 0x20, 0, 128, 1, true, 0, cmdLoadFlash, 0, 4096},
};

void PrintTo(const AddressRow& r, std::ostream* os) { *os << r.what; }

class ImageAddressing : public ::testing::TestWithParam<AddressRow> {};

TEST_P(ImageAddressing, CarriesTheRightImageBytes) {
    const AddressRow& r = GetParam();
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    // The pattern varies between blocks, so a wrong start index gives different payload bytes.
    FillImagePattern(c.FlashImage);
    c.ChipSettings.FamilyCode = r.family;
    c.ChipSettings.FlashBase = r.flashBase;
    c.ChipSettings.FlashSize = r.flashSize;
    c.Ch(2).Phase = r.phase;
    c.Ch(2).BlockIndex = r.block;
    if (r.download)
        SendNextDownload(c, 2, "chip", "product");
    else
        SendNextFlashBlock(c, 2);
    // at() throws if nothing was sent, where an index would be undefined behaviour.
    const unit::Packet u = unit::DecodeFrame(pc.Comm(2).writes.at(0));
    ASSERT_TRUE(u.Ok()) << unit::DecodeStatusName(u.Status);
    EXPECT_EQ(u.Command, r.command);
    EXPECT_EQ(u.Parameter, r.block);
    // Programming packets repeat the settings header; download packets go without it.
    EXPECT_EQ(u.Settings.has_value(), !r.download);
    ASSERT_EQ(u.Data.size(), r.length);
    EXPECT_TRUE(std::equal(u.Data.begin(), u.Data.end(), c.FlashImage.begin() + std::ptrdiff_t(r.firstIndex)));
    EXPECT_EQ(c.Ch(2).Timeout, r.download ? 300 : 1000);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageAddressing, ::testing::ValuesIn(kAddressRows), [](const auto& info) {
    std::string s = info.param.what;
    std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return s;
});

TEST(ImageAddressing, NeverReadsOutsideTheImage) {
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    FillImagePattern(c.FlashImage);
    // The last 1 KB of the image, then 3 KB past its end: read as empty flash.
    SendImageBlock(c, 1, cmdProgFlash, 2047, 0, 4096);
    unit::Packet u = unit::DecodeFrame(pc.Comm(1).writes.back());
    ASSERT_EQ(u.Data.size(), 4096u);
    // Block 2047 starts 1 KB before the end of the 2 MB image, so just the first 1024 payload
    // bytes are real.
    EXPECT_TRUE(std::equal(u.Data.begin(), u.Data.begin() + 1024, c.FlashImage.end() - 1024));
    EXPECT_TRUE(std::all_of(u.Data.begin() + 1024, u.Data.end(), [](std::uint8_t b) { return b == 0xFF; }));

    // A geometry that points far beyond the image.
    SendImageLines(c, 1, cmdLoadFlash, 0xFFFF, 0x10000, 256);
    u = unit::DecodeFrame(pc.Comm(1).writes.back());
    // Running off the image must not shorten the packet; the missing bytes are filled in.
    ASSERT_EQ(u.Data.size(), 4096u);
    EXPECT_TRUE(std::all_of(u.Data.begin(), u.Data.end(), [](std::uint8_t b) { return b == 0xFF; }));

    // A length the packet buffer cannot hold is cut to what fits.
    pc.Comm(1).writes.clear();
    // This length is chosen to catch overflow: in 32-bit arithmetic, adding the 74 bytes of head,
    // header and check value wraps round to 58, which would seem to fit.
    SendImageBlock(c, 1, cmdProgFlash, 0, 0, 0xFFFFFFF0u);
    const Bytes p = pc.TakePacket(1);
    EXPECT_LE(p.size(), kPacketSize);
    // The cut must leave room for the check value, and it must cover the shortened packet.
    ExpectTrailingCheckValue(p);
}

TEST(ImageAddressing, WorstCaseTouchFrameFitsAndDecodes) {
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    // 0xC0 is the SLIP frame delimiter and takes two bytes on the wire, so the 6144 data bytes
    // alone grow to 12288. This is the largest expansion the payload can have.
    std::fill(c.FlashImage.begin(), c.FlashImage.end(), std::uint8_t(0xC0));
    c.ChipSettings.FamilyCode = 0xFA;
    SendNextFlashBlock(c, 1);
    ASSERT_EQ(pc.Comm(1).writes.size(), 1u);
    EXPECT_GT(pc.Comm(1).writes[0].size(), 2u * 6144);
    const unit::Packet u = unit::DecodeFrame(pc.Comm(1).writes[0]);
    ASSERT_TRUE(u.Ok());
    EXPECT_EQ(u.Data, Bytes(6144, 0xC0));
}

// ---- sequencers -------------------------------------------------------------

TEST(Sequencers, BlockRequestReadsFlashThenEeprom) {
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    c.Ch(1).BlockIndex = 17;
    c.Ch(1).Phase = 0;
    SendBlockRequest(c, 1);
    EXPECT_EQ(c.Ch(1).Timeout, 300);
    unit::Packet u = unit::DecodeFrame(pc.Comm(1).writes.back());
    EXPECT_EQ(u.Command, cmdReadFlash);
    EXPECT_EQ(u.Parameter, 17);
    EXPECT_EQ(u.Bytes.size(), 74u);

    // A stale value, so that 300 below proves the second request armed the timeout again.
    c.Ch(1).Timeout = 5;
    c.Ch(1).Phase = 1;
    c.Ch(1).BlockIndex = 2;
    SendBlockRequest(c, 1);
    EXPECT_EQ(c.Ch(1).Timeout, 300);
    u = unit::DecodeFrame(pc.Comm(1).writes.back());
    EXPECT_EQ(u.Command, cmdReadEeprom);
    EXPECT_EQ(u.Parameter, 2);
}

TEST(Sequencers, DownloadPhases) {
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    c.ChipSettings.FamilyCode = 0x20;
    struct Row { std::uint8_t phase; int command; std::size_t length; };
    // A command of -1 means that no packet is expected. The phases past the last one, 3 and 200,
    // send nothing yet still arm the timeout.
    const Row rows[] = {{0, cmdSettings, 1546}, {1, cmdLoadFlash, 4106}, {2, cmdLoadData, 4106}, {3, -1, 0}, {200, -1, 0}};
    for (const Row& r : rows) {
        c.Ch(3).Phase = r.phase;
        c.Ch(3).BlockIndex = 4;
        c.Ch(3).Timeout = 1;
        SendNextDownload(c, 3, "ATmega16", "x.hex");
        EXPECT_EQ(c.Ch(3).Timeout, 300) << int(r.phase);
        if (r.command < 0) {
            EXPECT_TRUE(pc.Comm(3).writes.empty()) << int(r.phase);
            continue;
        }
        // Also empties the port, which the later rows without a packet depend on.
        const Bytes p = pc.TakePacket(3);
        EXPECT_EQ(p.size(), r.length);
        EXPECT_EQ(p[0], r.command);
        EXPECT_TRUE(unit::DecodePacket(p).Ok());
    }
}

TEST(Sequencers, FlashBlockThenEepromPacket) {
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    // A family other than touch, since touch would send flash in phase 1 as well.
    c.ChipSettings.FamilyCode = 0x20;
    c.ChipSettings.FlashBase = 0;
    c.Ch(4).Phase = 0;
    c.Ch(4).BlockIndex = 8;
    SendNextFlashBlock(c, 4);
    EXPECT_EQ(c.Ch(4).Timeout, 1000);
    Bytes p = pc.TakePacket(4);
    EXPECT_EQ(p[0], cmdProgFlash);
    EXPECT_EQ(p.size(), 4170u);

    c.Ch(4).Phase = 1;
    c.Ch(4).BlockIndex = 0;
    c.Ch(4).Timeout = 500;
    SendNextFlashBlock(c, 4);
    EXPECT_EQ(c.Ch(4).Timeout, 1000);
    p = pc.TakePacket(4);
    EXPECT_EQ(p[0], cmdProgEeprom);
    EXPECT_EQ(p.size(), 4170u);
}

TEST(Sequencers, ArmTheTimeOutEvenWhenThePortIsClosed) {
    PacketContext pc;
    pc.Comm(1).open = false;
    SendNextFlashBlock(*pc.ctx, 1);
    EXPECT_EQ(pc.ctx->Ch(1).Timeout, 1000);
    // Replaces the 1000 left by the flash block, so 300 shows that this call armed the timeout
    // itself.
    SendBlockRequest(*pc.ctx, 1);
    EXPECT_EQ(pc.ctx->Ch(1).Timeout, 300);
    EXPECT_TRUE(pc.Comm(1).writes.empty());
}

// ---- text fields ----------------------------------------------------------

TEST(PutPacketText, FieldIsCutAndPadded) {
    struct Row { std::string text; std::size_t width; Bytes want; };
    // Empty text becomes a single '?', padded with zeros. Text as long as the field fills it with
    // no terminator, and longer text is cut. Width 0 writes nothing, not even the '?'.
    const Row rows[] = {
        {"", 16, Bytes{'?', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"AB", 4, Bytes{'A', 'B', 0, 0}},
        {"ABCD", 4, Bytes{'A', 'B', 'C', 'D'}},
        {"ABCDEFG", 4, Bytes{'A', 'B', 'C', 'D'}},
        {"", 1, Bytes{'?'}},
        {"", 0, Bytes{}},
        {"XYZ", 0, Bytes{}},
    };
    for (const Row& r : rows) {
        PacketContext pc;
        auto& packet = pc.ctx->Ch(2).Packet;
        PutPacketText(*pc.ctx, 2, r.text, 100, r.width);
        EXPECT_EQ(Bytes(packet.begin() + 100, packet.begin() + 100 + std::ptrdiff_t(r.width)), r.want) << r.text;
        // The 0xAA fill acts as a guard on both sides of the field.
        EXPECT_EQ(packet[99], 0xAA);
        EXPECT_EQ(packet[100 + r.width], 0xAA) << "written past the field: " << r.text << " " << r.width;
    }
}

TEST(PutPacketText, StaysInsideThePacketBuffer) {
    PacketContext pc;
    auto& packet = pc.ctx->Ch(1).Packet;
    // Just 3 bytes remain after this offset, so the buffer end limits the text before the width of
    // 48 does.
    PutPacketText(*pc.ctx, 1, "ABCDEFGH", kPacketSize - 3, 48);
    // The extra parentheses keep the macro from splitting its argument at the commas in the
    // braces.
    EXPECT_EQ(Bytes(packet.end() - 3, packet.end()), (Bytes{'A', 'B', 'C'}));
    PutPacketText(*pc.ctx, 1, "ABC", kPacketSize + 10, 16);  // nothing to write into
}

}  // namespace
}  // namespace dvt::test
