/*
 * Guards, frames and tests link packets, working on byte spans that the caller owns; the tables
 * are constants built at compile time. For sending, a check value or negated sum is computed over
 * a packet and SlipEncode wraps it between delimiters. For receiving, SlipStretchIsFrame judges a
 * raw stretch, SlipDecode unescapes a frame, and CheckAnswer, CheckIdentityAnswer or
 * IsProgressPacket judges the decoded bytes. The TChannel overloads at the end apply the same
 * functions to a channel's own buffers.
 */
#include "ATxComRT.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dvt {

namespace {
constexpr std::uint32_t kRangeLimit = 0xFFFFFF;

// Both ends are inclusive, so end must lie strictly below size; an empty buffer therefore fails
// for every range.
bool RangeOk(std::size_t size, std::uint32_t start, std::uint32_t end) {
    return start <= kRangeLimit && end <= kRangeLimit && end >= start && end < size;
}
}  // namespace

namespace {

// One step of the check value: shift right, fold the dropped bit back in
// with 0x4A12, then add the byte. The step is linear over GF(2), so eight
// bytes at a time are the state after eight shifts plus each byte after the
// shifts still ahead of it, every term looked up in a table.
constexpr std::uint16_t Shift(std::uint16_t c, int times) {
    // Shift(2, 1) is 1, while Shift(3, 1) drops a set bit and gives 1 ^ 0x4A12 = 0x4A13.
    for (int i = 0; i < times; ++i) c = std::uint16_t((c >> 1) ^ ((c & 1u) ? 0x4A12u : 0u));
    return c;
}

struct CheckTables {
    // Shifted[k][b]: byte b after k shifts (k = 1..8); High[b]: b << 8 after 8.
    std::uint16_t Shifted[9][256];
    std::uint16_t High[256];
};

constexpr CheckTables MakeCheckTables() {
    CheckTables t{};
    for (int b = 0; b < 256; ++b) {
        for (int k = 0; k <= 8; ++k) t.Shifted[k][b] = Shift(std::uint16_t(b), k);
        t.High[b] = Shift(std::uint16_t(b << 8), 8);
    }
    return t;
}

constexpr CheckTables kCheck = MakeCheckTables();

}  // namespace

std::uint16_t CheckValue(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint16_t c = 0;
    for (; n >= 8; n -= 8, p += 8) {
        const auto& s = kCheck.Shifted;
        const std::uint16_t data = std::uint16_t(s[7][p[0]] ^ s[6][p[1]] ^ s[5][p[2]] ^ s[4][p[3]] ^ s[3][p[4]] ^
                                                 s[2][p[5]] ^ s[1][p[6]] ^ p[7]);
        // The old state goes through its eight shifts as two separate bytes, which linearity
        // allows: 0x1234 becomes Shifted[8][0x34] ^ High[0x12].
        c = std::uint16_t(s[8][c & 0xFF] ^ kCheck.High[c >> 8] ^ data);
    }
    // The last one to seven bytes take the plain step, and the result is the same as going byte by
    // byte throughout. For the bytes 01 02, c becomes 0x0001, then 0x4A12 ^ 0x02 = 0x4A10.
    for (; n; --n, ++p) c = std::uint16_t(Shift(c, 1) ^ *p);
    return c;
}

std::uint32_t ByteSum(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint32_t sum = 0;
#if defined(__SSE2__)
    // PSADBW adds 16 bytes into two 64-bit lanes per step.
    __m128i lanes = _mm_setzero_si128();
    for (; n >= 16; n -= 16, p += 16)
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                                  _mm_setzero_si128()));
    // The low 32 bits of each lane are enough, because the result is a sum modulo 2^32.
    sum = std::uint32_t(_mm_cvtsi128_si32(lanes)) + std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(lanes, 8)));
#else
    // Eight bytes per step in four 16-bit lanes; a lane takes 2 x 255 per
    // step, so it is emptied before 128 steps can overflow it.
    constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
    while (n >= 8) {
        std::uint64_t lanes = 0;
        // 128 steps add at most 128 x 510 = 65,280 to a lane, which still fits 16 bits.
        for (int step = 0; step < 128 && n >= 8; ++step, p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            lanes += (w & kLow) + ((w >> 8) & kLow);
        }
        // Adds neighbouring 16-bit lanes into two 32-bit halves, which the next line joins.
        lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
        sum += std::uint32_t(lanes) + std::uint32_t(lanes >> 32);
    }
#endif
    for (; n; --n) sum += *p++;
    return sum;
}

std::uint16_t PktCheckValue(std::span<const std::uint8_t> buf, std::uint32_t start, std::uint32_t end) {
    // A refused range gives 0, which a valid range can give too (all-zero bytes, for one), so
    // callers cannot detect a bad range by the result.
    if (!RangeOk(buf.size(), start, end)) return 0;
    return CheckValue(buf.subspan(start, std::size_t(end) - start + 1));
}

std::uint16_t PktNegSum(std::span<const std::uint8_t> buf, std::uint32_t start, std::uint32_t end) {
    if (!RangeOk(buf.size(), start, end)) return 0;
    const std::uint32_t s = ByteSum(buf.subspan(start, std::size_t(end) - start + 1));
    // A sum of 0x0123 gives 0xFEDD, and the two add up to 0 modulo 0x10000. A sum of 0 gives
    // 0x10000, which the outer mask brings back to 0.
    return std::uint16_t((0x10000u - (s & 0xFFFFu)) & 0xFFFFu);
}

std::size_t SlipEncode(std::span<const std::uint8_t> packet, std::span<std::uint8_t> frame,
                       std::size_t trailingFF) {
    // The worst case is demanded up front because the writes below have no bounds test of their
    // own. A 10-byte packet with five trailing bytes needs 2 x 10 + 2 + 5 = 27 bytes of room even
    // when nothing gets escaped.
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
    // Stays 0 on every error return, although packet may by then hold part of the frame.
    decodedLen = 0;
    std::size_t i = 0;
    while (i < frame.size() && frame[i] != kSlipEnd) ++i;
    if (i == frame.size()) return lsFrameError;
    ++i;
    // Two delimiters in a row count as one start, as when the end of one frame meets the beginning
    // of the next. A third one would close an empty frame, which the length test below refuses.
    if (i < frame.size() && frame[i] == kSlipEnd) ++i;

    std::size_t n = 0;
    bool closed = false;
    for (; i < frame.size(); ++i) {
        std::uint8_t b = frame[i];
        // Tested on the raw byte before unescaping, so that the pair DB DC can put a C0 into the
        // packet without closing it.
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

bool IsProgressPacket(std::span<const std::uint8_t, kProgressPacketBytes> head, std::size_t length) {
    if ((length != kProgressPacketBytes && length != kProgressPacketBytes + 2) || head[0] != kProgressType) return false;
    // FD 01 00 00 00 00 00 02 adds up to 0x100, so its low byte is 0 and the packet passes.
    unsigned sum = 0;
    for (const std::uint8_t b : head) sum += b;
    return (sum & 0xFFu) == 0;
}

bool IsProgressPacket(std::span<const std::uint8_t> packet) {
    return packet.size() >= kProgressPacketBytes &&
           IsProgressPacket(packet.first<kProgressPacketBytes>(), packet.size());
}

// A trial decode with the escape rules of SlipDecode but no output buffer: it counts the decoded
// bytes and keeps the first eight, which is all the tests at the end need.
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
    if (head[0] == kProgressType) return IsProgressPacket(std::span<const std::uint8_t, kProgressPacketBytes>(head), n);
    // Let through on its header alone, before the length rule; the count and the name are left to
    // CheckIdentityAnswer.
    if (head[0] == 0xA3 && head[1] == 0xA5 && head[2] == 0x35) return true;
    // Low byte first: bytes 6-7 of 00 01 mean a payload of 256, so the packet must decode to 266
    // bytes.
    return std::size_t(head[6] | (head[7] << 8)) + kPacketOverheadBytes == n;
}

std::uint8_t CheckAnswer(std::span<const std::uint8_t> answer) {
    const std::size_t n = answer.size();
    // Ten bytes are a packet with an empty payload; the test also keeps the indexing below inside
    // the span.
    if (n < 10) return lsFrameError;
    const std::uint16_t want = std::uint16_t(answer[n - 2] | (answer[n - 1] << 8));
    // Comes before the length test, so a damaged length field is normally reported as a
    // check-value error, not as a frame error.
    if (CheckValue(answer.first(n - 2)) != want) return lsCheckValueError;
    const std::size_t len = std::size_t(answer[6] | (answer[7] << 8));
    if (len + 10 != n) return lsFrameError;
    // An 11-byte answer carries a bare status: with 0x31 in byte 8 the result is 0x31. Longer
    // payloads are data and give lsOk.
    if (len == 1) return answer[8];
    return lsOk;
}

int CheckIdentityAnswer(std::span<const std::uint8_t> packet, std::string_view expected,
                        std::size_t offset, std::string* name) {
    if (packet.size() < 4 || packet[0] != 0xA3 || packet[1] != 0xA5 || packet[2] != 0x35 || packet[3] == 0)
        return 15;
    // The count is one less than the longest name: 5 allows six bytes. The name ends sooner at a
    // byte outside 0x20-0x7F or at the end of the packet.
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
    // The low digit is the first argument: ('A', '3') gives 10 + 16 x 3 = 0x3A. Lower-case letters
    // count as invalid, so ('a', '3') gives 0x30.
    return std::uint8_t(val(low, 0) + 16 * val(high, 15));
}

std::uint16_t PktCheckValue(const TChannel& ch, std::uint32_t start, std::uint32_t end) {
    return PktCheckValue(std::span<const std::uint8_t>(ch.Packet), start, end);
}

std::uint16_t PktNegSum(const TChannel& ch, std::uint32_t start, std::uint32_t end) {
    return PktNegSum(std::span<const std::uint8_t>(ch.Packet), start, end);
}

std::uint16_t SlipEncode(TChannel& ch, std::size_t n) {
    // A larger n is cut to the buffer, not refused.
    n = std::min(n, ch.Packet.size());
    return std::uint16_t(SlipEncode(std::span<const std::uint8_t>(ch.Packet.data(), n), ch.TxFrame));
}

std::uint8_t SlipDecode(TChannel& ch, std::span<const std::uint8_t> frame) {
    std::size_t len = 0;
    const std::uint8_t st = SlipDecode(frame, ch.RxPacket, len);
    // Set on failure too, where it becomes 0, so that the length of an earlier packet does not
    // survive and CheckAnswer reports a frame error.
    ch.RxPacketLen = std::uint16_t(len);
    return st;
}

std::uint8_t CheckAnswer(const TChannel& ch) {
    return CheckAnswer(std::span<const std::uint8_t>(ch.RxPacket.data(), ch.RxPacketLen));
}

}  // namespace dvt
