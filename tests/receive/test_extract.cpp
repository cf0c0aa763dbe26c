// The frame extractor and the receive event's byte handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "ATxComRT.h"
#include "ParsRxPktRT.h"

namespace dvt {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<Bytes>;

// Drives the receive path with byte streams and checks which frames reach the handler and what
// stays buffered. ReceiveRxBytes adds a chunk to the channel's RxBuffer, looks for stretches
// between 0xC0 delimiters and calls the handler with a length while the frame lies in RxFrame.
// Feed plays a stream in chunks of a chosen size and collects those frames. A channel keeps
// unfinished bytes between calls, so tests take a new one where earlier input must not matter and
// reuse one where it should.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
const Bytes kFF5(5, 0xFF);

// Feeds `stream` in chunks of `chunk` bytes (0: whole) and returns the frames
// handed on, in order.
Frames Feed(TChannel& ch, const Bytes& stream, std::size_t chunk = 0) {
    Frames frames;
    // The frame is copied out at once, because RxFrame is reused for the next one.
    auto onFrame = [&](std::uint16_t len) { frames.emplace_back(ch.RxFrame.begin(), ch.RxFrame.begin() + len); };
    if (chunk == 0) chunk = stream.size() ? stream.size() : 1;
    for (std::size_t off = 0; off < stream.size(); off += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - off);
        ReceiveRxBytes(ch, std::span<const std::uint8_t>(stream.data() + off, n), onFrame);
    }
    return frames;
}

// A progress packet (8 bytes) and a status answer (its length field 1, so 11
// bytes), and their frames.
const Bytes kP1 = {0xFD, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF3};
// Bytes 6 and 7 are the length field, low byte first. Eight header bytes, one data byte and two
// closing bytes make the 11; a field of 2 would need 12, which is the misfit case in the table.
const Bytes kP2 = {0x9B, 0x04, 0x00, 0x03, 0x20, 0x01, 0x01, 0x00, 0x00, 0x12, 0x34};
// Adds delimiters but no escapes, so the content must already be free of bare 0xC0 bytes.
Bytes Framed(const Bytes& content) { return Cat({{0xC0}, content, {0xC0}}); }
// Built from kP1 and kP2, which must stay defined above, as these constants are initialized in the
// order of the file.
const Bytes kF1 = Framed(kP1), kF2 = Framed(kP2);

struct ExtractCase {
    const char* what;
    Bytes stream;
    Frames want;
    std::size_t heldAfter;  // bytes kept for the next event
};
void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.what; }

class ExtractTable : public ::testing::TestWithParam<ExtractCase> {};

TEST_P(ExtractTable, SameFramesWholeAndByteByByte) {
    const ExtractCase& c = GetParam();
    for (std::size_t chunk : {std::size_t(0), std::size_t(1), std::size_t(2), std::size_t(3)}) {
        // A new channel per chunk size, or bytes held from one round would lead the next.
        auto ch = std::make_unique<TChannel>();
        EXPECT_EQ(Feed(*ch, c.stream, chunk), c.want) << c.what << ", chunk " << chunk;
        EXPECT_EQ(ch->RxCount, c.heldAfter) << c.what << ", chunk " << chunk;
    }
}

// A closing delimiter is kept because it may open the next frame, which is why most rows end with
// 1 byte held. With the trailer behind it that makes 6, and a partial frame C0 01 02 makes 3.
// Bytes with no delimiter before them are not held at all.
INSTANTIATE_TEST_SUITE_P(
    Receive, ExtractTable,
    ::testing::Values(
        ExtractCase{"a run of delimiters opens at its last", Cat({{0xC0, 0xC0}, kF1}), {kF1}, 1},
        ExtractCase{"the 0xFF trailer never reaches a handler", Cat({kF1, kFF5, kF2, kFF5}), {kF1, kF2}, 6},
        ExtractCase{"bytes before the first delimiter are dropped", Cat({kFF5, {0x12}, kF1}), {kF1}, 1},
        ExtractCase{"two stray bytes before an answer cost nothing", Cat({{0xC0, 0x00}, kF1, kFF5, kF2}), {kF1, kF2}, 1},
        ExtractCase{"a frame cut short by a reset costs only itself",
                    Cat({{0xC0}, Bytes(kP1.begin(), kP1.begin() + 5), kF2, kFF5, kF1}), {kF2, kF1}, 1},
        ExtractCase{"a bad escape costs only its frame",
                    Cat({{0xC0, 0x93, 0xDB, 0x01}, kP1, {0xC0}, kF2}), {kF2}, 1},
        ExtractCase{"too short to be a packet", Cat({{0xC0, 0x01, 0x02, 0x03, 0xC0}, kF1}), {kF1}, 1},
        ExtractCase{"junk between frames that decodes but is no packet",
                    Cat({kF2, kFF5, {0x5A, 0xFF, 0x00, 0x11, 0xFF, 0x7E}, kF2}), {kF2, kF2}, 1},
        ExtractCase{"a length field that does not fit is no packet",
                    Cat({Framed({0x9B, 0x04, 0x00, 0x03, 0x20, 0x01, 0x02, 0x00, 0x00, 0x12, 0x34}), kF1}), {kF1}, 1},
        ExtractCase{"a stretch of fill is dropped", Cat({{0xC0}, Bytes(12, 0xFF), kF1}), {kF1}, 1},
        ExtractCase{"a partial frame waits from its opening on", Cat({kFF5, {0xC0, 0x01, 0x02}}), {}, 3},
        ExtractCase{"a lone delimiter waits", Cat({{0x00}, kF1, kFF5, {0xC0}}), {kF1}, 1},
        ExtractCase{"noise alone is not held", Bytes(300, 0x7E), {}, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

bool OnlyDelimiterAndFill(const TChannel& ch) {
    // An empty buffer is accepted first; with a count of 0 the range below would start behind its
    // end.
    if (ch.RxCount == 0) return true;
    return ch.RxBuffer[0] == 0xC0 &&
           std::all_of(ch.RxBuffer.begin() + 1, ch.RxBuffer.begin() + ch.RxCount, [](std::uint8_t b) { return b == 0xFF; });
}

TEST(Receive, NoiseNeverGrowsTheBuffer) {
    auto ch = std::make_unique<TChannel>();
    Bytes noise(20000);
    // The masked values stop at 0x3F and the others are 0xFF, so 0xC0 never occurs and no byte can
    // open a frame.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i % 3 == 0 ? 0xFF : (i * 7) & 0x3F);
    for (std::size_t chunk : {std::size_t(0), std::size_t(64), std::size_t(1)}) {
        EXPECT_TRUE(Feed(*ch, noise, chunk).empty());
        EXPECT_EQ(ch->RxCount, 0) << "chunk " << chunk;
    }
    // A frame after the noise is still found.
    EXPECT_EQ(Feed(*ch, kF1), Frames{kF1});
}

TEST(Receive, NoiseWithDelimitersNeverCostsTheFramesAfterIt) {
    Bytes noise(30000);
    std::uint32_t x = 12345;
    for (auto& b : noise) {
        // A fixed seed makes the noise the same on each run. The top byte is used because the low
        // bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        b = std::uint8_t(x >> 24);
    }
    for (std::size_t chunk : {std::size_t(0), std::size_t(97), std::size_t(1)}) {
        auto ch = std::make_unique<TChannel>();
        // The result is ignored, since the noise may leave an open stretch behind. The opening
        // delimiter of the next kF1 ends that stretch and starts the real frame.
        Feed(*ch, noise, chunk);
        // After the noise, the next frames are found as sent, whatever the
        // noise left held.
        EXPECT_EQ(Feed(*ch, Cat({kF1, kFF5, kF2, kFF5})), (Frames{kF1, kF2})) << "chunk " << chunk;
        EXPECT_TRUE(OnlyDelimiterAndFill(*ch));
    }
}

TEST(Receive, OversizeStretchIsDroppedAndTheNextFrameFound) {
    // Content of 15,360 bytes: the frame with its delimiters can never be held.
    const Bytes stream = Cat({{0xC0}, Bytes(kRxBufferSize, 0x55), {0xC0}, kFF5, kF1, kFF5});
    for (std::size_t chunk : {std::size_t(0), std::size_t(4096), std::size_t(1)}) {
        auto ch = std::make_unique<TChannel>();
        EXPECT_EQ(Feed(*ch, stream, chunk), Frames{kF1}) << "chunk " << chunk;
        EXPECT_TRUE(OnlyDelimiterAndFill(*ch));
        EXPECT_EQ(ch->RxDropping, 0);
    }
}

TEST(Receive, LargestPacketIsHandedOnAndALargerOneDropped) {
    // A packet of 10,240 bytes, 5,118 of them escaped: 15,358 encoded bytes,
    // the frame fills the receive buffer exactly.
    const std::size_t data = kPacketSize - 10;
    // The size, 10,230 or 0x27F6, goes in as F6 27, and neither byte needs an escape.
    Bytes content = {0x9B, 0x00, 0x00, 0x03, 0x20, 0x01, std::uint8_t(data), std::uint8_t(data >> 8)};
    for (std::size_t i = 0; i < data; ++i) {
        // DB DC is the two-byte escape for one 0xC0, so the encoded size grows while the packet
        // stays at its limit: 8 + 2 * 5118 + 5112 + 2 = 15,358.
        if (i < 5118) content.insert(content.end(), {0xDB, 0xDC});
        else content.push_back(0x33);
    }
    content.insert(content.end(), {0x11, 0x22});
    const Bytes frame = Framed(content);
    ASSERT_EQ(frame.size(), kRxBufferSize);
    // One byte over the packet limit, yet at 10,243 bytes with delimiters it fits the receive
    // buffer, so lack of room is not what drops it.
    const Bytes larger = Framed(Cat({Bytes(kPacketSize, 0x33), {0x44}}));
    // The frame needs the whole buffer, so the 100 fill bytes in front must be discarded before it
    // can be completed.
    const Bytes stream = Cat({Bytes(100, 0xFF), frame, kFF5, larger, kF1});
    for (std::size_t chunk : {std::size_t(0), std::size_t(1000)}) {
        auto ch = std::make_unique<TChannel>();
        EXPECT_EQ(Feed(*ch, stream, chunk), (Frames{frame, kF1})) << "chunk " << chunk;
    }
}

TEST(Receive, ManyFramesInOneHugeChunkAreAllHandledInOrder) {
    Bytes stream;
    Frames want;
    for (int i = 0; i < 2000; ++i) {
        Bytes p = {0xFD, std::uint8_t(i), std::uint8_t(i >> 8), 0x01, 0x02, 0x03, 0x04, 0x00};
        // A delimiter or escape value in the counter is replaced before the checksum is formed, so
        // the sum covers the bytes really sent.
        if (p[1] == 0xC0 || p[1] == 0xDB) p[1] = 0;
        // Byte 7 makes the eight bytes sum to 0 modulo 256. For i = 0 the others add up to 0x107,
        // which gives 0xF9.
        for (int k = 0; k < 7; ++k) p[7] = std::uint8_t(p[7] - p[k]);  // a whole progress packet
        if (p[7] == 0xC0 || p[7] == 0xDB) continue;  // would need an escape
        want.push_back(Framed(p));
        stream = Cat({stream, want.back(), kFF5});
    }
    // The stream must exceed the buffer, or the test would not show that frames are taken out
    // while one chunk is still being read in.
    ASSERT_GT(stream.size(), kRxBufferSize);
    auto ch = std::make_unique<TChannel>();
    EXPECT_EQ(Feed(*ch, stream), want);
}

TEST(Receive, ExtractReportsFrameAndReadPosition) {
    auto ch = std::make_unique<TChannel>();
    // The frame lies at indexes 1 to 10 and the unfinished stretch opens at 12. The buffer is
    // filled by hand to test the extractor without the receive event.
    const Bytes held = Cat({{0xFF}, kF1, {0xFF, 0xC0, 0x02}});
    std::copy(held.begin(), held.end(), ch->RxBuffer.begin());
    ch->RxCount = std::uint16_t(held.size());
    TRxFrameInfo info;
    ASSERT_TRUE(ExtractRxFrame(*ch, info));
    EXPECT_EQ(info.FrameLen, kF1.size());
    EXPECT_EQ(info.ReadPos, kF1.size());  // on the closing delimiter, which opens the next stretch
    // With the same info the search goes on after the first frame, which is not reported twice
    // although its bytes were never removed here.
    EXPECT_FALSE(ExtractRxFrame(*ch, info));
    EXPECT_EQ(info.FrameLen, 0);
    EXPECT_EQ(info.ReadPos, kF1.size() + 2);  // the unfinished stretch's opening
}

// A handler that opens a box runs a nested event loop, which may deliver the
// next bytes of the same channel before the handler returns.
TEST(Receive, BytesOfANestedEventAreHandledOnceAfterTheHandler) {
    auto ch = std::make_unique<TChannel>();
    Frames frames;
    // A std::function rather than auto, because the handler passes itself to the nested call.
    std::function<void(std::uint16_t)> onFrame = [&](std::uint16_t len) {
        frames.emplace_back(ch->RxFrame.begin(), ch->RxFrame.begin() + len);
        // Limited to the first frame; otherwise the nested kF2 would trigger another event, and so
        // on without end.
        if (frames.size() == 1) ReceiveRxBytes(*ch, kF2, onFrame);
    };
    // The 0xFF is still waiting when the nested bytes arrive, so kF2 must be handled behind it in
    // arrival order.
    ReceiveRxBytes(*ch, Cat({kF1, {0xFF}}), onFrame);
    EXPECT_EQ(frames, (Frames{kF1, kF2}));
    // Back at 0 once the outer call returns, so the channel no longer counts as being inside an
    // event.
    EXPECT_EQ(ch->RxInEvent, 0);
}

}  // namespace
}  // namespace dvt
