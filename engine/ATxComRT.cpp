#include "ATxComRT.h"

#include <algorithm>

namespace dvt {

namespace {
constexpr std::uint32_t kRangeLimit = 0xFFFFFF;

bool RangeOk(std::size_t size, std::uint32_t start, std::uint32_t end) {
    return start <= kRangeLimit && end <= kRangeLimit && end >= start && end < size;
}
}  // namespace

std::uint16_t CheckValue(std::span<const std::uint8_t> bytes) {
    std::uint16_t c = 0;
    for (std::uint8_t b : bytes) {
        const bool odd = (c & 1u) != 0;
        c = std::uint16_t((c >> 1) ^ b);
        if (odd) c ^= 0x4A12;
    }
    return c;
}

std::uint16_t PktCheckValue(std::span<const std::uint8_t> buf, std::uint32_t start, std::uint32_t end) {
    if (!RangeOk(buf.size(), start, end)) return 0;
    return CheckValue(buf.subspan(start, std::size_t(end) - start + 1));
}

std::uint16_t PktNegSum(std::span<const std::uint8_t> buf, std::uint32_t start, std::uint32_t end) {
    if (!RangeOk(buf.size(), start, end)) return 0;
    std::uint32_t s = 0;
    for (std::uint32_t i = start; i <= end; ++i) s += buf[i];
    return std::uint16_t((0x10000u - (s & 0xFFFFu)) & 0xFFFFu);
}

std::size_t SlipEncode(std::span<const std::uint8_t> packet, std::span<std::uint8_t> frame,
                       std::size_t trailingFF) {
    if (frame.size() < SlipEncodedMax(packet.size(), trailingFF)) return 0;
    std::size_t o = 0;
    frame[o++] = kSlipEnd;
    for (std::uint8_t b : packet) {
        if (b == kSlipEnd) {
            frame[o++] = kSlipEsc;
            frame[o++] = kSlipEscEnd;
        } else if (b == kSlipEsc) {
            frame[o++] = kSlipEsc;
            frame[o++] = kSlipEscEsc;
        } else {
            frame[o++] = b;
        }
    }
    frame[o++] = kSlipEnd;
    for (std::size_t i = 0; i < trailingFF; ++i) frame[o++] = 0xFF;
    return o;
}

std::uint8_t SlipDecode(std::span<const std::uint8_t> frame, std::span<std::uint8_t> packet,
                        std::size_t& decodedLen) {
    decodedLen = 0;
    std::size_t i = 0;
    while (i < frame.size() && frame[i] != kSlipEnd) ++i;
    if (i == frame.size()) return lsFrameError;
    ++i;
    if (i < frame.size() && frame[i] == kSlipEnd) ++i;

    std::size_t n = 0;
    bool closed = false;
    for (; i < frame.size(); ++i) {
        std::uint8_t b = frame[i];
        if (b == kSlipEnd) {
            closed = true;
            break;
        }
        if (b == kSlipEsc) {
            if (++i >= frame.size()) return lsFrameError;
            if (frame[i] == kSlipEscEnd) b = kSlipEnd;
            else if (frame[i] == kSlipEscEsc) b = kSlipEsc;
            else return lsFrameError;
        }
        if (n >= packet.size()) return lsFrameError;  // would not fit the packet buffer
        packet[n++] = b;
    }
    if (!closed || n < 8) return lsFrameError;
    decodedLen = n;
    return lsOk;
}

bool SlipStretchIsFrame(std::span<const std::uint8_t> stretch) {
    std::size_t n = 0;
    bool fillOnly = true;
    std::uint8_t head[8] = {};
    for (std::size_t i = 0; i < stretch.size(); ++i) {
        std::uint8_t b = stretch[i];
        if (b == kSlipEnd) return false;
        bool escaped = false;
        if (b == kSlipEsc) {
            if (++i >= stretch.size()) return false;
            if (stretch[i] == kSlipEscEnd) b = kSlipEnd;
            else if (stretch[i] == kSlipEscEsc) b = kSlipEsc;
            else return false;
            escaped = true;
        }
        if (b != 0xFF || escaped) fillOnly = false;
        if (n < sizeof head) head[n] = b;
        if (++n > kPacketSize) return false;
    }
    if (n < 8 || fillOnly) return false;
    // What a unit sends: a progress packet, an identification answer, or a
    // packet whose length field accounts for its length. Junk between frames
    // and the first part of a frame cut short are none of these.
    if (head[0] == 0xFD) return true;
    if (head[0] == 0xA3 && head[1] == 0xA5 && head[2] == 0x35) return true;
    return std::size_t(head[6] | (head[7] << 8)) + kPacketOverheadBytes == n;
}

std::uint8_t CheckAnswer(std::span<const std::uint8_t> answer) {
    const std::size_t n = answer.size();
    if (n < 10) return lsFrameError;
    const std::uint16_t want = std::uint16_t(answer[n - 2] | (answer[n - 1] << 8));
    if (CheckValue(answer.first(n - 2)) != want) return lsCheckValueError;
    const std::size_t len = std::size_t(answer[6] | (answer[7] << 8));
    if (len + 10 != n) return lsFrameError;
    if (len == 1) return answer[8];
    return lsOk;
}

int CheckIdentityAnswer(std::span<const std::uint8_t> packet, std::string_view expected,
                        std::size_t offset, std::string* name) {
    if (packet.size() < 4 || packet[0] != 0xA3 || packet[1] != 0xA5 || packet[2] != 0x35 || packet[3] == 0)
        return 15;
    const std::size_t want = std::size_t(packet[3]) + 1;
    std::string got;
    for (std::size_t k = 0; k < want; ++k) {
        const std::size_t at = offset + k;
        if (at >= packet.size()) break;  // missing bytes end the name
        const std::uint8_t c = packet[at];
        if (c < 0x20 || c >= 0x80) break;
        got.push_back(char(c));
    }
    if (got.size() < expected.size() || got.compare(0, expected.size(), expected) != 0) return 1;
    if (name) *name = got;
    return 0;
}

std::uint8_t HexPairToByte(char low, char high) {
    auto val = [](char c, int invalid) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return invalid;
    };
    return std::uint8_t(val(low, 0) + 16 * val(high, 15));
}

std::uint16_t PktCheckValue(const TChannel& ch, std::uint32_t start, std::uint32_t end) {
    return PktCheckValue(std::span<const std::uint8_t>(ch.Packet), start, end);
}

std::uint16_t PktNegSum(const TChannel& ch, std::uint32_t start, std::uint32_t end) {
    return PktNegSum(std::span<const std::uint8_t>(ch.Packet), start, end);
}

std::uint16_t SlipEncode(TChannel& ch, std::size_t n) {
    n = std::min(n, ch.Packet.size());
    return std::uint16_t(SlipEncode(std::span<const std::uint8_t>(ch.Packet.data(), n), ch.TxFrame));
}

std::uint8_t SlipDecode(TChannel& ch, std::span<const std::uint8_t> frame) {
    std::size_t len = 0;
    const std::uint8_t st = SlipDecode(frame, ch.RxPacket, len);
    ch.RxPacketLen = std::uint16_t(len);
    return st;
}

std::uint8_t CheckAnswer(const TChannel& ch) {
    return CheckAnswer(std::span<const std::uint8_t>(ch.RxPacket.data(), ch.RxPacketLen));
}

}  // namespace dvt
