/*
 * Reads a packet the way a unit does and reports the first thing wrong with it. DecodeFrame
 * unescapes a frame and passes the result to DecodePacket, which checks size, outer check value
 * and length field in that order before DecodeBody tests the layout of the command. The small
 * readers at the top check no bounds, so they rely on those earlier length tests. A failure ends
 * the decoding, but fields read up to then stay in the returned Packet beside its Status.
 */
#include "UnitDecode.h"

#include <algorithm>

#include "ATxComRT.h"
#include "SettingsDownload.h"

namespace dvt::unit {

namespace {

// Low byte first: bytes 34 12 give 0x1234.
std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

// Both ends are included, and the sum is cut to its low 16 bits. That matters here: 510 bytes of
// 0xFF over 8-517 add up to 130050, which comes back as 64514.
std::uint16_t Sum16(std::span<const std::uint8_t> b, std::size_t from, std::size_t to) {
    std::uint32_t s = 0;
    for (std::size_t i = from; i <= to; ++i) s += b[i];
    return std::uint16_t(s);
}

std::uint16_t Check(std::span<const std::uint8_t> b, std::size_t from, std::size_t to) {
    return CheckValue(b.subspan(from, to - from + 1));
}

template <std::size_t N>
std::array<std::uint8_t, N> Take(std::span<const std::uint8_t> b, std::size_t at) {
    std::array<std::uint8_t, N> a{};
    std::copy_n(b.begin() + std::ptrdiff_t(at), N, a.begin());
    return a;
}

// The fixed-size span takes the 64 bytes on trust, so at + 64 must lie within b.
Header HeaderAt(std::span<const std::uint8_t> b, std::size_t at) {
    return DecodeHeader(std::span<const std::uint8_t, 64>(b.data() + at, 64));
}

// Needs the full 1546-byte packet, which fills Plain exactly; the 1536-byte payload test in
// DecodeBody ensures it. Every field is filled before the tag and inner checks, so a rejected
// download can still be inspected.
DecodeStatus DecodeSettings(std::span<const std::uint8_t> packet, SettingsDownload& d) {
    d.R1 = packet[1];
    d.R2 = packet[2];
    std::copy(packet.begin(), packet.end(), d.Plain.begin());
    const std::uint8_t even = std::uint8_t(d.R1 ^ kSettingsMaskM2);
    const std::uint8_t odd = std::uint8_t(d.R2 ^ kSettingsMaskM3);
    // Even and odd offsets have separate masks, and XOR with the same mask restores the byte.
    // Bytes 0-7 and the closing check value at 1544-1545 are not masked and stay as received.
    for (std::size_t i = 8; i < 1544; i += 2) {
        d.Plain[i] ^= even;
        d.Plain[i + 1] ^= odd;
    }
    std::span<const std::uint8_t> p(d.Plain);

    d.Tag.assign(p.begin() + 8, p.begin() + 12);
    d.Settings = HeaderAt(p, 12);
    d.AutoProgMode = p[17];
    d.W = Get16(p, 18);
    d.UserRowKey = std::uint8_t(p[18] ^ p[19] ^ kSettingsMaskM1);
    d.SnEnabled = p[92];
    d.SnLength = p[93];
    d.SnStepAll = Get16(p, 94);
    d.SnAddress = Get32(p, 96);
    d.SnFirst = Get32(p, 100);
    d.FlashSum = Get16(p, 104);
    d.FileChecksum = Get16(p, 106);
    d.CountLimitOn = p[108];
    d.CountLimit = Get32(p, 110);
    d.Digest = Take<32>(p, 124);
    d.CheckValue1 = Get16(p, 260);
    d.Sum1 = Get16(p, 262);
    d.ChipName = Take<16>(p, 264);
    d.ProductText = Take<48>(p, 280);
    d.LockRegionBits = Take<32>(p, 344);
    d.CheckValue2 = Get16(p, 516);
    d.Sum2 = Get16(p, 518);
    // The user row has a second XOR layer, whose key comes from the already unmasked bytes 18-19.
    // Only UserRow gets it removed; Plain keeps bytes 520-1543 with the key still on.
    for (std::size_t i = 0; i < 1024; ++i) d.UserRow[i] = std::uint8_t(p[520 + i] ^ d.UserRowKey);

    if (d.Tag != "QVRX") return DecodeStatus::BadTag;
    // The ranges nest: the second check value also covers the first one and its sum, and each sum
    // below includes the check value stored just before it. The user row lies beyond all four, so
    // only the outer check value covers it.
    if (Check(p, 8, 259) != d.CheckValue1 || Check(p, 8, 515) != d.CheckValue2)
        return DecodeStatus::InnerCheckError;
    if (Sum16(p, 8, 261) != d.Sum1 || Sum16(p, 8, 517) != d.Sum2) return DecodeStatus::InnerSumError;
    return DecodeStatus::Ok;
}

// Expects r.Bytes to hold exactly PayloadLength + 10 bytes, as DecodePacket has verified;
// otherwise the payload span could run past the end.
DecodeStatus DecodeBody(Packet& r) {
    std::span<const std::uint8_t> b(r.Bytes);
    const std::size_t n = r.PayloadLength;
    auto payload = b.subspan(8, n);

    // Reset comes before the byte 3 test because its text occupies bytes 1-5, which puts 'S' where
    // other commands have 3. For the same reason Parameter and FamilyCode hold letters here, not a
    // sub-command and a family.
    if (r.Command == 0x8A) {
        static const std::uint8_t kRest[] = {'R', 'E', 'S', 'T', 0xA8};
        if (!std::equal(std::begin(kRest), std::end(kRest), b.begin() + 1) || n != 2 || b[8] != 0 || b[9] != 0)
            return DecodeStatus::BadResetLayout;
        r.IsReset = true;
        return DecodeStatus::Ok;
    }
    if (b[3] != 3) return DecodeStatus::BadConstant;

    // Call only after the length test: it copies 64 + dataLen payload bytes unchecked. A dataLen
    // of 0 leaves Data empty.
    auto withHeader = [&](std::size_t dataLen) {
        r.Settings = HeaderAt(b, 8);
        r.Data.assign(payload.begin() + 64, payload.begin() + 64 + std::ptrdiff_t(dataLen));
    };

    switch (r.Command) {
    case 0x53: {
        if (n != 1536) return DecodeStatus::BadPayloadLength;
        r.Download.emplace();
        return DecodeSettings(b, *r.Download);
    }
    case 0x55:
        // Zero needs its own test, since 0 % 16 is 0 as well.
        if (n == 0 || n % 16 != 0) return DecodeStatus::BadPayloadLength;
        r.Data.assign(payload.begin(), payload.end());
        return DecodeStatus::Ok;
    case 0x5A:
        if (n != 4096) return DecodeStatus::BadPayloadLength;
        r.Data.assign(payload.begin(), payload.end());
        return DecodeStatus::Ok;
    case 0x93:
        // Parameter spans bytes 1-2, so a known low byte with a nonzero byte 2, such as 0x0135, is
        // an unknown sub-command.
        switch (r.Parameter) {
        case 3:
        case 5:
        case 0x37:
        case 0x5C:
            if (n != 64) return DecodeStatus::BadPayloadLength;
            withHeader(0);
            return DecodeStatus::Ok;
        case 0x35:
        case 0x5A:
            if (n != 64 + 1024 + 32) return DecodeStatus::BadPayloadLength;
            withHeader(1024);
            r.LockRegionBits = Take<32>(b, 8 + 64 + 1024);
            return DecodeStatus::Ok;
        default:
            return DecodeStatus::UnknownSubCommand;
        }
    case 0x95:
        // At least one 16-byte line must follow the header: 80 passes, 64 and 72 do not. Testing n
        // <= 64 first also keeps the unsigned n - 64 from wrapping.
        if (n <= 64 || (n - 64) % 16 != 0) return DecodeStatus::BadPayloadLength;
        withHeader(n - 64);
        return DecodeStatus::Ok;
    case 0x99:
        if (n != 64 + 4096) return DecodeStatus::BadPayloadLength;
        withHeader(4096);
        return DecodeStatus::Ok;
    case 0x9B:
    case 0x9D:
        if (n != 64) return DecodeStatus::BadPayloadLength;
        withHeader(0);
        return DecodeStatus::Ok;
    default:
        return DecodeStatus::UnknownCommand;
    }
}

}  // namespace

// The switch has no default, so compilers that warn about unhandled enumerators can point out a
// status added without a name.
const char* DecodeStatusName(DecodeStatus status) {
    switch (status) {
    case DecodeStatus::Ok: return "ok";
    case DecodeStatus::FrameError: return "frame error";
    case DecodeStatus::TooShort: return "too short";
    case DecodeStatus::CheckValueError: return "check value error";
    case DecodeStatus::LengthMismatch: return "length mismatch";
    case DecodeStatus::BadConstant: return "byte 3 is not 3";
    case DecodeStatus::UnknownCommand: return "unknown command";
    case DecodeStatus::UnknownSubCommand: return "unknown sub-command";
    case DecodeStatus::BadPayloadLength: return "payload length does not suit the command";
    case DecodeStatus::BadResetLayout: return "bad reset packet";
    case DecodeStatus::BadTag: return "settings tag missing";
    case DecodeStatus::InnerCheckError: return "settings inner check value error";
    case DecodeStatus::InnerSumError: return "settings inner sum error";
    }
    return "?";
}

// Without a zero byte the whole field is returned, so a 16-character chip name needs no
// terminator.
std::string SettingsDownload::Text(std::span<const std::uint8_t> field) {
    auto end = std::find(field.begin(), field.end(), std::uint8_t(0));
    return std::string(field.begin(), end);
}

// Bytes not named here remain available in Raw only.
Header DecodeHeader(std::span<const std::uint8_t, 64> raw) {
    Header h;
    std::copy(raw.begin(), raw.end(), h.Raw.begin());
    // Offsets below are header bytes (8-71), as the packet numbers them.
    auto b = [&raw](std::size_t at) { return raw[at - 8]; };
    auto w = [&raw](std::size_t at) { return Get16(raw, at - 8); };
    h.EepromPageSize = b(8);
    h.Constant = b(9);
    h.FamilyCode = b(10);
    h.ChipIndex = b(11);
    h.FlashSize = w(18);
    h.EepromSize = w(20);
    h.FlashPageSize = w(22);
    h.OptionFlags = b(24);
    h.ChipFlags = b(25);
    h.FuseLow = b(26);
    h.FuseHigh = b(27);
    h.LockByte = b(28);
    h.FuseExt = b(29);
    h.Fuse5 = b(30);
    h.Fuse6 = b(31);
    h.Fuse7 = b(32);
    h.SamSubType = b(33);
    h.AddressMode = b(34);
    h.ProgStepSkipMask = b(35);
    h.ControlFlags = b(36);
    h.Fuse8 = b(37);
    h.Lock16 = w(38);
    h.FlashCheckValue = w(40);
    h.FlashSum = w(42);
    h.EepromCheckValue = w(44);
    h.EepromSum = w(46);
    h.I2cMemSize = w(48);
    h.TouchConfigCrcHigh = w(50);
    h.AppFlashSize = w(56);
    h.BootPages = b(58);
    h.BootSizeKB = b(59);
    h.FlashPollTime = b(60);
    h.EepromPollTime = b(61);
    h.InsertTime = b(62);
    h.RemoveTime = b(63);
    h.VddTime = b(64);
    h.ClockCode = b(65);
    // This offset counts from the start of raw, unlike those above: 60 is header byte 68, so the
    // value takes the last four bytes.
    h.FlashBase = Get32(raw, 60);
    return h;
}

Packet DecodePacket(std::span<const std::uint8_t> packet) {
    Packet r;
    r.Bytes.assign(packet.begin(), packet.end());
    const std::size_t n = packet.size();
    // Eight leading bytes plus a two-byte check value make 10, the size of a packet with no
    // payload.
    if (n < 10) {
        r.Status = DecodeStatus::TooShort;
        return r;
    }
    r.Command = packet[0];
    r.Parameter = Get16(packet, 1);
    r.FamilyCode = packet[4];
    r.ChipIndex = packet[5];
    r.PayloadLength = Get16(packet, 6);
    // Tested before the length, so a damaged length field normally shows as a check value error,
    // while LengthMismatch means the check value agreed with a wrong length.
    if (CheckValue(packet.first(n - 2)) != Get16(packet, n - 2)) {
        r.Status = DecodeStatus::CheckValueError;
        return r;
    }
    if (std::size_t(r.PayloadLength) + 10 != n) {
        r.Status = DecodeStatus::LengthMismatch;
        return r;
    }
    r.Status = DecodeBody(r);
    return r;
}

Packet DecodeFrame(std::span<const std::uint8_t> frame) {
    // Unescaping turns two bytes into one and never lengthens the data, so the frame's own size is
    // enough.
    std::vector<std::uint8_t> buf(frame.size());
    std::size_t len = 0;
    if (SlipDecode(frame, buf, len) != lsOk) {
        Packet r;
        r.Status = DecodeStatus::FrameError;
        return r;
    }
    buf.resize(len);
    return DecodePacket(buf);
}

}  // namespace dvt::unit
