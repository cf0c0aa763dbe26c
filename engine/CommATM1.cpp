/*
 * Lays out command packets in a channel's Packet, closes them with a check value and hands them,
 * SLIP-encoded, to the channel's port. Each sender writes the eight head bytes first, then the
 * payload, and finishes last, because the check value covers all that stands before it. The
 * payload either starts with the 64-byte settings header or, for the download's image blocks and
 * the reset, follows the head directly. The sequencers choose a sender from Phase and BlockIndex
 * and arm Timeout, but leave advancing those two to their caller. Images and chip settings are
 * shared by all channels through the context, so a change to them shows in the next packet built.
 */
#include "CommATM1.h"

#include <algorithm>
#include <cstdlib>

#include "ATxComRT.h"
#include "ByteOrder.h"
#include "ChannelIo.h"
#include "SettingsDownload.h"

namespace dvt {

namespace {

// Zeroes the packet and writes bytes 0-7.
void BeginPacket(DvtContext& ctx, TChannel& ch, std::uint8_t command, std::uint16_t parameter,
                 std::size_t payloadLen) {
    // Packet is reused for every send, so clearing it keeps bytes of an earlier, longer packet out
    // of the positions this one leaves unwritten.
    ch.Packet.fill(0);
    std::uint8_t* p = ch.Packet.data();
    p[0] = command;
    PutLe16(p + 1, parameter);
    p[3] = 3;
    p[4] = ctx.ChipSettings.FamilyCode;
    p[5] = ctx.ChipSettings.ChipIndex;
    // The length counts the payload only, without head and check value: a settings header with
    // 4096 image bytes is 4160 = 0x1040, stored as 40 10.
    PutLe16(p + 6, std::uint16_t(payloadLen));
}

// Appends the check value after the payload and queues the packet.
void FinishPacket(DvtContext& ctx, int channel, std::size_t payloadLen) {
    TChannel& ch = ctx.Ch(channel);
    const std::size_t end = kPacketHeadSize + payloadLen;
    // No packet byte may change after this step. With a 64-byte payload the check value lands in
    // bytes 72-73, and 74 bytes go to the encoder.
    PutLe16(ch.Packet.data() + end, CheckValue(std::span<const std::uint8_t>(ch.Packet.data(), end)));
    QueuePacket(ctx, channel, end + 2);
}

// Copies image bytes from `index` on; bytes beyond the image read as empty
// flash (0xFF).
void CopyImage(const std::vector<std::uint8_t>& image, std::uint64_t index, std::uint8_t* dst,
               std::size_t len) {
    // Testing every index lets a block straddle the image's end: 4096 bytes from index 4096 of a
    // 5000-byte image give 904 image bytes and 3192 of 0xFF.
    for (std::size_t i = 0; i < len; ++i) {
        const std::uint64_t at = index + i;
        dst[i] = at < image.size() ? image[std::size_t(at)] : 0xFF;
    }
}

}  // namespace

const RandomByteSource& PlatformRandomBytes() {
    static const RandomByteSource source = [] { return std::uint8_t(std::rand() & 0xFF); };
    return source;
}

// blockIndex counts units of 1024 bytes whatever the size of the block sent, so a 4096-byte block
// spans four index values. Start 0x8000 with index 4 gives 0x9000; start 0x08000000 with the same
// index gives 4096.
std::uint64_t ImageBlockIndex(std::uint32_t imageStart, std::uint16_t blockIndex) {
    const std::uint64_t base = imageStart <= 0x10000u ? imageStart : 0;
    return base + 1024u * std::uint64_t(blockIndex);
}

// Each result lies below the 0x10000 limit of ImageBlockIndex, which therefore uses it as the base
// unchanged.
std::uint32_t DownloadImageStart(std::uint8_t familyCode) {
    if (familyCode == 0x70) return 0x8000;
    if (familyCode == 0x78) return 0x4000;
    return 0;
}

// The limit is applied before the narrowing: 1000 becomes 255, where a bare cast would leave 232.
std::uint8_t PollTimeByte(std::uint16_t pollTime) { return std::uint8_t(std::min<std::uint16_t>(pollTime, 0xFF)); }

HeaderMemoryWords HeaderMemoryWordsOf(const TChipSettings& s) {
    // The touch values outlive the choice of another family, so only a touch
    // controller may send them: any other chip sends what it would after a
    // fresh start.
    if (s.FamilyCode == kTouchFamilyCode)
        return {std::uint16_t(s.TouchConfigCrc), std::uint16_t(s.TouchConfigCrc >> 16)};
    return {s.I2cMemSize, 0};
}

void WriteSettingsHeaderFields(const TChipSettings& s, std::span<std::uint8_t, kSettingsHeaderSize> header) {
    // Offsets below are packet byte numbers, not span indexes: at(18) is header[10]. Each must
    // stay within 8 to 71, and a 16-bit field also takes the byte after its number.
    auto at = [&header](std::size_t headerByte) { return header.data() + (headerByte - kSettingsHeaderPos); };
    PutLe16(at(18), s.FlashSize);
    PutLe16(at(20), s.EepromSize);
    PutLe16(at(22), s.FlashPageSize);
    *at(24) = s.OptionFlags;
    *at(25) = s.ChipFlags;
    *at(26) = s.FuseLow;
    *at(27) = s.FuseHigh;
    *at(28) = s.LockByte;
    *at(29) = s.FuseExt;
    *at(30) = s.Fuse5;
    *at(31) = s.Fuse6;
    *at(32) = s.Fuse7;
    *at(33) = s.SamSubType;
    *at(34) = s.AddressMode;
    *at(35) = s.ProgStepSkipMask;
    *at(36) = s.ControlFlags;
    *at(37) = s.Fuse8;
    PutLe16(at(38), s.Lock16);
    PutLe16(at(40), s.FlashCheckValue);
    PutLe16(at(42), s.FlashSum);
    PutLe16(at(44), s.EepromCheckValue);
    PutLe16(at(46), s.EepromSum);
    const HeaderMemoryWords words = HeaderMemoryWordsOf(s);
    PutLe16(at(48), words.Low);
    PutLe16(at(50), words.High);
    PutLe16(at(56), s.AppFlashSize);
    *at(58) = s.BootPages;
    *at(59) = s.BootSizeKB;
    // The poll-time edit allows up to 1,000 units; a plain low byte would turn
    // a long wait into a short one.
    *at(60) = PollTimeByte(s.FlashPollTime);
    *at(61) = std::uint8_t(s.EepromPollTime);
    *at(62) = s.InsertTime;
    *at(63) = s.RemoveTime;
    *at(64) = s.VddTime;
    *at(65) = s.ClockCode;
    // These four bytes, 68-71, are the last of the header; image data may start at byte 72.
    PutLe32(at(68), s.FlashBase);
}

void FillSettingsHeader(DvtContext& ctx, int channel, const RandomByteSource& rnd) {
    const TChipSettings& s = ctx.ChipSettings;
    std::span<std::uint8_t, kSettingsHeaderSize> h(ctx.Ch(channel).Packet.data() + kSettingsHeaderPos,
                                                   kSettingsHeaderSize);
    // WriteSettingsHeaderFields skips the reserved bytes, so they are zero only because of this
    // fill, also when the function is called without BeginPacket.
    std::fill(h.begin(), h.end(), std::uint8_t(0));
    h[0] = s.EepromPageSize;
    h[1] = 3;
    h[2] = s.FamilyCode;
    h[3] = s.ChipIndex;
    // The source is drawn exactly twice per header, so a source with a fixed sequence gives
    // repeatable packets. Both draws must precede the check value.
    h[4] = rnd();
    h[6] = rnd();
    WriteSettingsHeaderFields(s, h);
}

void PutPacketText(DvtContext& ctx, int channel, std::string_view text, std::size_t position,
                   std::size_t width) {
    auto& packet = ctx.Ch(channel).Packet;
    if (position >= packet.size()) return;
    // The field is cut at the packet's end, so the copy and the zero fill below cannot run past
    // it.
    width = std::min(width, packet.size() - position);
    if (text.empty()) text = "?";
    // "ABC" in a field of 8 is followed by five zeros; a text as long as the field or longer
    // leaves no terminating zero.
    const std::size_t n = std::min(text.size(), width);
    std::copy_n(text.begin(), n, packet.begin() + std::ptrdiff_t(position));
    std::fill(packet.begin() + std::ptrdiff_t(position + n), packet.begin() + std::ptrdiff_t(position + width),
              std::uint8_t(0));
}

void QueuePacket(DvtContext& ctx, int channel, std::size_t n) {
    TChannel& ch = ctx.Ch(channel);
    // Encoding comes before the port test, so TxFrame is rewritten even when the frame is then
    // dropped. The caller gets no sign of a drop; the armed time-out has to cover it.
    const std::uint16_t frameLen = SlipEncode(ch, n);
    if (ch.Comm == nullptr || !ch.Comm->Opened() || frameLen == 0) return;
    ch.Comm->Write(std::span<const std::uint8_t>(ch.TxFrame.data(), frameLen));
}

void SendCommand(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t parameter,
                 const RandomByteSource& rnd) {
    TChannel& ch = ctx.Ch(channel);
    BeginPacket(ctx, ch, command, parameter, kSettingsHeaderSize);
    FillSettingsHeader(ctx, channel, rnd);
    FinishPacket(ctx, channel, kSettingsHeaderSize);
}

void SendImageBlock(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex,
                    std::uint32_t imageStart, std::uint32_t length, const RandomByteSource& rnd) {
    TChannel& ch = ctx.Ch(channel);
    // The room left after head, settings header and check value. A longer request is shortened,
    // and the length field in the head carries the shortened size.
    const std::size_t room = kPacketSize - kPacketOverhead - kSettingsHeaderSize;
    const std::size_t len = std::min<std::size_t>(length, room);
    const std::size_t payload = kSettingsHeaderSize + len;
    BeginPacket(ctx, ch, command, blockIndex, payload);
    FillSettingsHeader(ctx, channel, rnd);
    CopyImage(ctx.FlashImage, ImageBlockIndex(imageStart, blockIndex),
              ch.Packet.data() + kSettingsHeaderPos + kSettingsHeaderSize, len);
    FinishPacket(ctx, channel, payload);
}

void SendDataBuffer4K(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex,
                      const RandomByteSource& rnd) {
    TChannel& ch = ctx.Ch(channel);
    // blockIndex travels only as the parameter and does not select data: the whole EEPROM image is
    // sent each time. Its size must equal kEepromImageSize, or the length field and the check
    // value's place would not match the data.
    const std::size_t payload = kSettingsHeaderSize + kEepromImageSize;
    BeginPacket(ctx, ch, command, blockIndex, payload);
    FillSettingsHeader(ctx, channel, rnd);
    std::copy(ctx.EepromImage.begin(), ctx.EepromImage.end(),
              ch.Packet.begin() + kSettingsHeaderPos + kSettingsHeaderSize);
    FinishPacket(ctx, channel, payload);
}

void SendUserData(DvtContext& ctx, int channel, std::uint16_t subCommand, const RandomByteSource& rnd) {
    TChannel& ch = ctx.Ch(channel);
    const std::size_t payload = kSettingsHeaderSize + kUserRowPayload + kLockRegionBitsSize;
    BeginPacket(ctx, ch, cmdOperation, subCommand, payload);
    FillSettingsHeader(ctx, channel, rnd);
    // The user row fills bytes 72-1095, and the lock bits follow from 1096, where copy_n left the
    // iterator. UserRowImage must hold at least kUserRowPayload bytes.
    auto out = ch.Packet.begin() + kSettingsHeaderPos + kSettingsHeaderSize;
    out = std::copy_n(ctx.UserRowImage.begin(), kUserRowPayload, out);
    std::copy(ctx.LockRegionBits.begin(), ctx.LockRegionBits.end(), out);
    FinishPacket(ctx, channel, payload);
}

void SendImageLines(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex,
                    std::uint32_t imageStart, std::uint32_t lines) {
    TChannel& ch = ctx.Ch(channel);
    // Rounding down to whole 16-byte lines keeps a shortened block from ending inside a line. The
    // usual 256 lines make 4096 bytes, placed directly after the head.
    const std::size_t room = (kPacketSize - kPacketOverhead) / 16;
    const std::size_t payload = 16 * std::min<std::size_t>(lines, room);
    BeginPacket(ctx, ch, command, blockIndex, payload);
    CopyImage(ctx.FlashImage, ImageBlockIndex(imageStart, blockIndex), ch.Packet.data() + kPacketHeadSize,
              payload);
    FinishPacket(ctx, channel, payload);
}

void SendDataBlock4K(DvtContext& ctx, int channel, std::uint8_t command, std::uint16_t blockIndex) {
    TChannel& ch = ctx.Ch(channel);
    BeginPacket(ctx, ch, command, blockIndex, kEepromImageSize);
    std::copy(ctx.EepromImage.begin(), ctx.EepromImage.end(), ch.Packet.begin() + kPacketHeadSize);
    FinishPacket(ctx, channel, kEepromImageSize);
}

void SendReset(DvtContext& ctx, int channel, std::uint8_t command) {
    TChannel& ch = ctx.Ch(channel);
    ch.Packet.fill(0);
    // This head has its own layout, with letters where other packets carry parameter and family,
    // so BeginPacket is not used. Its length field says 2: the payload is two of the zeros just
    // filled in, and the check value follows at byte 10.
    const std::uint8_t head[kPacketHeadSize] = {command, 'R', 'E', 'S', 'T', 0xA8, 2, 0};
    std::copy(std::begin(head), std::end(head), ch.Packet.begin());
    FinishPacket(ctx, channel, 2);
}

void SendBlockRequest(DvtContext& ctx, int channel, const RandomByteSource& rnd) {
    TChannel& ch = ctx.Ch(channel);
    // 300 ticks of 10 ms allow 3 seconds for the block. Any phase other than 0 requests EEPROM.
    ch.Timeout = kBlockRequestTimeout;
    SendCommand(ctx, channel, ch.Phase == 0 ? cmdReadFlash : cmdReadEeprom, ch.BlockIndex, rnd);
}

void SendNextDownload(DvtContext& ctx, int channel, std::string_view chipName, std::string_view productText,
                      const RandomByteSource& rnd) {
    TChannel& ch = ctx.Ch(channel);
    ch.Timeout = kDownloadTimeout;
    // The settings go first because the image packets of phases 1 and 2 carry no settings header.
    // Only phase 0 uses the texts and the random source.
    switch (ch.Phase) {
    case 0:
        SendSettingsPacket(ctx, channel, cmdSettings, chipName, productText, rnd);
        break;
    case 1:
        SendImageLines(ctx, channel, cmdLoadFlash, ch.BlockIndex, DownloadImageStart(ctx.ChipSettings.FamilyCode),
                       kDownloadLines);
        break;
    case 2:
        SendDataBlock4K(ctx, channel, cmdLoadData, ch.BlockIndex);
        break;
    // Any other phase sends nothing, yet the time-out armed above keeps running.
    default:
        break;
    }
}

void SendNextFlashBlock(DvtContext& ctx, int channel, const RandomByteSource& rnd) {
    TChannel& ch = ctx.Ch(channel);
    ch.Timeout = kFlashBlockTimeout;
    // The touch family is tested before Phase, so it gets a flash block in every phase. Its image
    // start is 0, so FlashBase plays no part in finding the data, though the settings header still
    // carries it.
    if (ctx.ChipSettings.FamilyCode == kTouchFamilyCode)
        SendImageBlock(ctx, channel, cmdProgFlash, ch.BlockIndex, 0, kTouchBlockBytes, rnd);
    else if (ch.Phase == 0)
        SendImageBlock(ctx, channel, cmdProgFlash, ch.BlockIndex, ctx.ChipSettings.FlashBase, kFlashBlockBytes, rnd);
    else
        SendDataBuffer4K(ctx, channel, cmdProgEeprom, ch.BlockIndex, rnd);
}

}  // namespace dvt
