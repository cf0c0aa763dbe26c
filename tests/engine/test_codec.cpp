/*
 * Tests the serial codec from the inside out: first the check value and byte sums, then SLIP
 * framing in both directions, then the tests applied to a decoded answer. Tables of fixed bytes
 * pin the wire format, and seeded random data covers lengths and escape patterns that no table
 * lists. MakeAnswer builds a packet with a valid check value and Encode turns a packet into a
 * frame, so a test can spoil one detail and leave the rest valid.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ATxComRT.h"

namespace dvt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length comes from the view, so no terminator is added and bytes inside the text may have any
// value.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A well-formed answer: header, payload, check value.
Bytes MakeAnswer(std::uint8_t type, const Bytes& payload) {
    // The header is eight bytes, and the last two hold the payload length with the low byte first:
    // 1024 bytes are written as 00 04.
    Bytes p = {type, 0, 0, 3, 0x20, 0x05, std::uint8_t(payload.size()), std::uint8_t(payload.size() >> 8)};
    p.insert(p.end(), payload.begin(), payload.end());
    // Taken over header and payload before the value itself is appended, low byte first. A
    // one-byte payload therefore gives 8 + 1 + 2 = 11 bytes.
    const std::uint16_t cv = CheckValue(p);
    p.push_back(std::uint8_t(cv));
    p.push_back(std::uint8_t(cv >> 8));
    return p;
}

Bytes Encode(const Bytes& packet, std::size_t trailing = kMainTrailingFF) {
    // The buffer has the worst-case size, and the encoder's return value then cuts it to the real
    // frame.
    Bytes frame(SlipEncodedMax(packet.size(), trailing));
    frame.resize(SlipEncode(packet, frame, trailing));
    return frame;
}

TEST(CheckValue, KnownVectors) {
    struct Row { Bytes data; std::uint16_t want; };
    // The third row by hand: 'a' gives 0x0061. For 'b', 0x30 ^ 0x62 is 0x52, and the dropped 1 bit
    // adds 0x4A12 by XOR, giving 0x4A40. For 'c', 0x2520 ^ 0x63 is 0x2543.
    const Row rows[] = {
        {{}, 0x0000},
        {{0x01}, 0x0001},
        {B("abc"), 0x2543},
        {B("123456789"), 0x1D8F},
        {{0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00}, 0x02CD},
    };
    for (const Row& r : rows) EXPECT_EQ(CheckValue(r.data), r.want) << r.data.size() << " bytes";
}

TEST(CheckValue, RangeRules) {
    // Start and end are both inclusive and count from 0, so 1 to 3 picks "abc" out of the five
    // bytes, and index 5 is already outside. A range that is refused gives 0.
    const Bytes abc = B("xabcx");
    EXPECT_EQ(PktCheckValue(abc, 1, 3), 0x2543);
    EXPECT_EQ(PktCheckValue(abc, 3, 1), 0);           // end below start
    EXPECT_EQ(PktCheckValue(abc, 0x1000000, 0x1000001), 0);
    EXPECT_EQ(PktCheckValue(abc, 1, 0x1000000), 0);
    EXPECT_EQ(PktCheckValue(abc, 1, 5), 0);           // past the buffer: never read
    EXPECT_EQ(PktCheckValue(abc, 2, 2), CheckValue(Bytes{'b'}));
}

TEST(NegSum, ComplementsTheByteSum) {
    const Bytes b = {0x01, 0x02, 0xFF, 0x00};
    // 0x01 + 0x02 + 0xFF is 0x102, and 65536 - 258 leaves 65278.
    EXPECT_EQ(PktNegSum(b, 0, 3), 0x10000 - 0x102);
    EXPECT_EQ(PktNegSum(b, 3, 3), 0);  // sum 0 -> 0, not 0x10000
    EXPECT_EQ(PktNegSum(b, 2, 1), 0);
    Bytes big(600, 0xFF);  // sum 153000 wraps modulo 65536
    // 153000 modulo 65536 is 21928, so the result is 43608. The outer modulo covers a sum of 0,
    // which has to stay 0.
    EXPECT_EQ(PktNegSum(big, 0, 599), (0x10000 - (600 * 255 % 0x10000)) % 0x10000);
}

// The check value and byte sum take several bytes per step; the one-byte
// rule is the reference, over every length and start that reaches the
// whole-step paths and their tails, and over all-0xFF bytes (the largest sums).
TEST(ImageSums, MatchTheOneByteRule) {
    // The rule for one byte: shift right, XOR the new byte in, and XOR 0x4A12 if the bit shifted
    // out was 1.
    auto checkByByte = [](std::span<const std::uint8_t> b) {
        std::uint16_t c = 0;
        for (std::uint8_t x : b) c = std::uint16_t(((c >> 1) ^ x) ^ ((c & 1) ? 0x4A12 : 0));
        return c;
    };
    auto sumByByte = [](std::span<const std::uint8_t> b) {
        std::uint32_t s = 0;
        for (std::uint8_t x : b) s += x;
        return s;
    };
    Bytes random(300);
    // The fixed seed gives the same bytes in each run, so a failing length can be reproduced.
    std::mt19937 rng(11);
    for (auto& x : random) x = std::uint8_t(rng());
    const Bytes ones(300, 0xFF);
    for (const Bytes* b : std::initializer_list<const Bytes*>{&random, &ones})
        for (std::size_t first : {0u, 1u, 3u, 7u})
            for (std::size_t n = 0; first + n <= b->size(); ++n) {
                // A start of 1, 3 or 7 moves the data off word alignment, and the growing length
                // passes through the possible tail sizes, beginning with an empty range.
                const auto part = std::span<const std::uint8_t>(*b).subspan(first, n);
                ASSERT_EQ(CheckValue(part), checkByByte(part)) << first << "+" << n;
                ASSERT_EQ(ByteSum(part), sumByByte(part)) << first << "+" << n;
            }
    const Bytes big(5000000, 0xFF);  // past what 16-bit lanes could hold
    // The expected sum is 1275000000, which still fits in 32 bits.
    EXPECT_EQ(ByteSum(big), 5000000u * 255u);
}

TEST(SlipEncode, ResetPacketWireBytes) {
    Bytes pkt = {0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00};
    const std::uint16_t cv = CheckValue(pkt);
    pkt.push_back(std::uint8_t(cv));
    pkt.push_back(std::uint8_t(cv >> 8));
    // No byte of this packet needs an escape. The check value 0x02CD appears as CD 02, and five
    // 0xFF follow the closing delimiter.
    const Bytes want = {0xC0, 0x8A, 0x52, 0x45, 0x53, 0x54, 0xA8, 0x02, 0x00, 0x00, 0x00,
                        0xCD, 0x02, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Encode(pkt), want);
}

TEST(SlipEncode, EscapesOnlyDelimiterAndEscape) {
    for (int b = 0; b < 256; ++b) {
        const Bytes f = Encode(Bytes{std::uint8_t(b)});
        // The delimiter inside a packet becomes DB DC and the escape byte becomes DB DD. The other
        // 254 values pass through as they are.
        if (b == 0xC0) EXPECT_EQ(f, (Bytes{0xC0, 0xDB, 0xDC, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        else if (b == 0xDB) EXPECT_EQ(f, (Bytes{0xC0, 0xDB, 0xDD, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
        else EXPECT_EQ(f, (Bytes{0xC0, std::uint8_t(b), 0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << b;
    }
    // The wizard's frames end with four 0xFF.
    EXPECT_EQ(Encode(Bytes{0x35}, kWizardTrailingFF), (Bytes{0xC0, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(SlipEncode, RefusesTooSmallFrameBuffer) {
    // Ten delimiters need 20 bytes when escaped, plus two delimiters and five 0xFF, which is the
    // full 27. One byte less has to be refused with length 0, not filled in part.
    Bytes pkt(10, 0xC0), frame(SlipEncodedMax(10) - 1);
    EXPECT_EQ(SlipEncode(pkt, frame), 0u);
}

TEST(SlipDecode, Cases) {
    struct Row { const char* name; Bytes frame; std::uint8_t status; Bytes packet; };
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    // What the rows fix: bytes before the first delimiter are skipped, a doubled opening delimiter
    // is accepted but a tripled one is not, and fewer than eight decoded bytes are a frame error.
    const Row rows[] = {
        {"plain", {0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0}, lsOk, eight},
        {"double opening delimiter", {0xC0, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0}, lsOk, eight},
        {"noise before delimiter", {0x11, 0x22, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0}, lsOk, eight},
        {"escapes", {0xC0, 0xDB, 0xDC, 0xDB, 0xDD, 3, 4, 5, 6, 7, 8, 0xC0}, lsOk, {0xC0, 0xDB, 3, 4, 5, 6, 7, 8}},
        {"bad escape", {0xC0, 0xDB, 0x01, 3, 4, 5, 6, 7, 8, 9, 0xC0}, lsFrameError, {}},
        {"escape at end", {0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 0xDB}, lsFrameError, {}},
        {"no closing delimiter", {0xC0, 1, 2, 3, 4, 5, 6, 7, 8}, lsFrameError, {}},
        {"seven bytes", {0xC0, 1, 2, 3, 4, 5, 6, 7, 0xC0}, lsFrameError, {}},
        {"no delimiter at all", {1, 2, 3, 4, 5, 6, 7, 8}, lsFrameError, {}},
        {"empty", {}, lsFrameError, {}},
        {"three delimiters", {0xC0, 0xC0, 0xC0, 1, 2, 3, 4, 5, 6, 7, 8, 0xC0}, lsFrameError, {}},
    };
    for (const Row& r : rows) {
        // The filler and the odd start length show what the decoder sets itself. After an error
        // the length has to be 0, not the old 99.
        Bytes out(64, 0xEE);
        std::size_t len = 99;
        EXPECT_EQ(SlipDecode(r.frame, out, len), r.status) << r.name;
        EXPECT_EQ(len, r.packet.size()) << r.name;
        if (r.status == lsOk) EXPECT_EQ(Bytes(out.begin(), out.begin() + len), r.packet) << r.name;
    }
}

TEST(SlipDecode, RefusesPacketLargerThanBuffer) {
    TChannel ch;
    Bytes frame = {0xC0};
    frame.insert(frame.end(), kPacketSize + 1, 0x55);
    frame.push_back(0xC0);
    // A leftover length from an earlier answer, which the failed decode must clear.
    ch.RxPacketLen = 123;
    EXPECT_EQ(SlipDecode(ch, frame), lsFrameError);
    EXPECT_EQ(ch.RxPacketLen, 0);
    // Exactly the buffer's size still fits.
    frame.erase(frame.begin() + 1);
    EXPECT_EQ(SlipDecode(ch, frame), lsOk);
    EXPECT_EQ(ch.RxPacketLen, kPacketSize);
}

TEST(SlipCodec, RoundTripOnDelimiterRichPackets) {
    std::mt19937 rng(7);
    // Two of the seven values need an escape, and DC and DD also occur as plain data, where they
    // must not be taken for the second half of one.
    const std::uint8_t alphabet[] = {0xC0, 0xDB, 0xDC, 0xDD, 0x00, 0xFF, 0x41};
    // Eight is the shortest packet the decoder accepts.
    for (std::size_t n : {8u, 9u, 64u, 1034u, 6218u}) {
        Bytes pkt(n);
        for (auto& b : pkt) b = alphabet[rng() % sizeof alphabet];
        const Bytes frame = Encode(pkt);
        EXPECT_LE(frame.size(), SlipEncodedMax(n));
        // Channel encoder gives the same wire bytes.
        TChannel ch;
        std::copy(pkt.begin(), pkt.end(), ch.Packet.begin());
        // The channel version works on the channel's own buffers, Packet in and TxFrame out, and
        // has to agree with the version on plain spans.
        const std::uint16_t flen = SlipEncode(ch, n);
        ASSERT_EQ(flen, frame.size());
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), ch.TxFrame.begin()));
        ASSERT_EQ(SlipDecode(ch, frame), lsOk) << n;
        EXPECT_EQ(Bytes(ch.RxPacket.begin(), ch.RxPacket.begin() + ch.RxPacketLen), pkt);
    }
}

TEST(SlipCodec, WorstCaseTouchBlockFitsTxFrame) {
    TChannel ch;
    // With delimiters alone the packet doubles: 2 * 6218, plus two delimiters and five 0xFF, makes
    // 12443 bytes.
    ch.Packet.fill(0xC0);
    EXPECT_EQ(SlipEncode(ch, 6218), 2 * 6218 + 7);
    EXPECT_EQ(SlipEncode(ch, kPacketSize), 2 * kPacketSize + 7);
}

TEST(CheckAnswer, Cases) {
    Bytes statusOk = MakeAnswer(0x07, {0x00});
    Bytes status6 = MakeAnswer(0x07, {0x06});
    Bytes data = MakeAnswer(0x0D, Bytes(1024, 0x5A));
    Bytes badCv = status6;
    // The packet carries status 6 but has one bit of its check value changed. The expected result
    // is the check value error, so the status of a damaged answer is not reported.
    badCv.back() ^= 0x01;
    Bytes lenTooBig = MakeAnswer(0x07, {0x00});
    lenTooBig[6] = 2;  // claims two payload bytes, carries one
    {
        // The check value is renewed after the length was changed, so that the length field is the
        // one thing left to refuse. The short answer below gets the same treatment.
        const std::uint16_t cv = CheckValue(Bytes(lenTooBig.begin(), lenTooBig.end() - 2));
        lenTooBig[lenTooBig.size() - 2] = std::uint8_t(cv);
        lenTooBig[lenTooBig.size() - 1] = std::uint8_t(cv >> 8);
    }
    // Eight bytes are enough for the decoder but not for an answer, which needs the eight-byte
    // header and two bytes of check value.
    Bytes shortAnswer = {1, 2, 3, 4, 5, 6, 7, 8};
    {
        const std::uint16_t cv = CheckValue(Bytes(shortAnswer.begin(), shortAnswer.end() - 2));
        shortAnswer[6] = std::uint8_t(cv);
        shortAnswer[7] = std::uint8_t(cv >> 8);
    }
    struct Row { const char* name; Bytes answer; std::uint8_t want; };
    const Row rows[] = {
        {"status 0", statusOk, 0x00},
        {"status 6", status6, 0x06},
        {"unit code", MakeAnswer(0x07, {0x15}), 0x15},
        {"data answer", data, 0x00},
        {"check value differs though status says success", badCv, lsCheckValueError},
        {"length field disagrees with decoded length", lenTooBig, lsFrameError},
        {"eight bytes with valid check value", shortAnswer, lsFrameError},
    };
    for (const Row& r : rows) EXPECT_EQ(CheckAnswer(r.answer), r.want) << r.name;
}

TEST(CheckAnswer, ReadsOnlyTheDecodedBytes) {
    // A stale longer answer in the buffer must not make a short one look valid.
    TChannel ch;
    const Bytes big = MakeAnswer(0x0D, Bytes(100, 0x11));
    // 110 bytes of an earlier answer lie in the buffer, and the next decode overwrites just the
    // first 11.
    std::copy(big.begin(), big.end(), ch.RxPacket.begin());
    const Bytes small = Encode(MakeAnswer(0x03, {0x06}));
    ASSERT_EQ(SlipDecode(ch, small), lsOk);
    EXPECT_EQ(ch.RxPacketLen, 11);
    EXPECT_EQ(CheckAnswer(ch), 0x06);
}

// The name starts at offset 24, and count is one less than its number of characters: "DravikT36"
// has nine and is sent with 8. A name can be padded with zeros up to padTo.
Bytes IdentAnswer(std::string_view name, std::uint8_t count, std::size_t padTo = 0) {
    Bytes p = {0xA3, 0xA5, 0x35, count};
    p.resize(24, 0);
    p.insert(p.end(), name.begin(), name.end());
    if (p.size() < padTo) p.resize(padTo, 0);
    return p;
}

TEST(CheckIdentityAnswer, Cases) {
    struct Row { const char* name; Bytes packet; int want; const char* got; };
    // 0 means the model was recognised, 15 that the header or count is wrong, and 1 that the name
    // does not match. A count of 9 takes ten characters, which cuts "DravikT36XYZ" to
    // "DravikT36X".
    const Row rows[] = {
        {"exact model", IdentAnswer("DravikT36", 8), 0, "DravikT36"},
        {"model with suffix", IdentAnswer("DravikT36-Pro V2", 15), 0, "DravikT36-Pro V2"},
        {"count shorter than the name cuts it", IdentAnswer("DravikT36XYZ", 9), 0, "DravikT36X"},
        {"count zero", IdentAnswer("DravikT36", 0), 15, ""},
        {"wrong header", [] { Bytes p = IdentAnswer("DravikT36", 8); p[2] = 0x36; return p; }(), 15, ""},
        {"first eight characters only", IdentAnswer("DravikT3", 7), 1, ""},
        {"other letter case", IdentAnswer("DRAVIKT36", 8), 1, ""},
        {"control character ends the name", IdentAnswer(std::string("Dravik\x01T36", 10), 9), 1, ""},
        {"high byte ends the name", IdentAnswer("Dravik\xC3T36", 9), 1, ""},
        {"count beyond received bytes", IdentAnswer("DravikT36", 200), 0, "DravikT36"},
        {"name missing entirely", Bytes{0xA3, 0xA5, 0x35, 8}, 1, ""},
        {"three bytes", Bytes{0xA3, 0xA5, 0x35}, 15, ""},
    };
    for (const Row& r : rows) {
        // The output string is written on a match alone, and this marker shows that a failed check
        // leaves it untouched.
        std::string got = "unchanged";
        EXPECT_EQ(CheckIdentityAnswer(r.packet, "DravikT36", 24, &got), r.want) << r.name;
        if (r.want == 0) EXPECT_EQ(got, r.got) << r.name;
        else EXPECT_EQ(got, "unchanged") << r.name;
    }
}

TEST(HexPairToByte, Cases) {
    // The low digit comes first: '4' and 'D' give 0xD4. The two positions treat a bad character
    // differently, as 0 in the low digit and as 15 in the high one.
    struct Row { char low, high; std::uint8_t want; };
    const Row rows[] = {
        {'4', 'D', 0xD4}, {'0', '0', 0x00}, {'F', 'F', 0xFF}, {'9', 'A', 0xA9},
        {'x', '3', 0x30},  // invalid low counts 0
        {'7', 'g', 0xF7},  // invalid high counts 15
        {'a', 'b', 0xF0},  // lower case is no digit
    };
    for (const Row& r : rows) EXPECT_EQ(HexPairToByte(r.low, r.high), r.want) << r.low << r.high;
}

}  // namespace
}  // namespace dvt
