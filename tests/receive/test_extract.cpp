// The frame extractor and the receive event's byte handling.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ATxComRT.h"
#include "ParsRxPktRT.h"

namespace dvt {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<Bytes>;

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
    auto onFrame = [&](std::uint16_t len) { frames.emplace_back(ch.RxFrame.begin(), ch.RxFrame.begin() + len); };
    if (chunk == 0) chunk = stream.size() ? stream.size() : 1;
    for (std::size_t off = 0; off < stream.size(); off += chunk) {
        const std::size_t n = std::min(chunk, stream.size() - off);
        ReceiveRxBytes(ch, std::span<const std::uint8_t>(stream.data() + off, n), onFrame);
    }
    return frames;
}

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
        auto ch = std::make_unique<TChannel>();
        EXPECT_EQ(Feed(*ch, c.stream, chunk), c.want) << c.what << ", chunk " << chunk;
        EXPECT_EQ(ch->RxCount, c.heldAfter) << c.what << ", chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Receive, ExtractTable,
    ::testing::Values(
        ExtractCase{"a run of delimiters opens at its last", {0xC0, 0xC0, 0xC0, 0x11, 0x22, 0xC0},
                    {{0xC0, 0x11, 0x22, 0xC0}}, 0},
        ExtractCase{"the 0xFF trailer never reaches a handler",
                    Cat({{0xC0, 0x01, 0x02, 0xC0}, kFF5, {0xC0, 0x03, 0xC0}, kFF5}),
                    {{0xC0, 0x01, 0x02, 0xC0}, {0xC0, 0x03, 0xC0}}, 0},
        ExtractCase{"bytes before the opening are skipped", Cat({kFF5, {0x12, 0xC0, 0x34, 0xC0}}),
                    {{0xC0, 0x34, 0xC0}}, 0},
        ExtractCase{"a closing delimiter does not open the next frame",
                    {0xC0, 0x01, 0xC0, 0x02, 0x03, 0xC0, 0x04, 0xC0}, {{0xC0, 0x01, 0xC0}, {0xC0, 0x04, 0xC0}},
                    0},
        ExtractCase{"a partial frame waits from its opening on", Cat({kFF5, {0xC0, 0x01, 0x02}}), {}, 3},
        ExtractCase{"a lone delimiter waits", Cat({{0x00, 0xC0, 0x05, 0xC0}, kFF5, {0xC0}}),
                    {{0xC0, 0x05, 0xC0}}, 1},
        ExtractCase{"noise alone is not held", Bytes(300, 0x7E), {}, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Receive, NoiseNeverGrowsTheBuffer) {
    auto ch = std::make_unique<TChannel>();
    Bytes noise(20000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t(i % 3 == 0 ? 0xFF : (i * 7) & 0x3F);
    for (std::size_t chunk : {std::size_t(0), std::size_t(64), std::size_t(1)}) {
        EXPECT_TRUE(Feed(*ch, noise, chunk).empty());
        EXPECT_EQ(ch->RxCount, 0) << "chunk " << chunk;
    }
    // A frame after the noise is still found.
    EXPECT_EQ(Feed(*ch, {0xC0, 0x42, 0xC0}), (Frames{{0xC0, 0x42, 0xC0}}));
}

TEST(Receive, OversizePartialFrameIsDroppedAndTheNextFrameFound) {
    const Bytes good = {0xC0, 0xA3, 0xA5, 0x35, 0xC0};
    // Content of 15,360 bytes: the frame with its delimiters can never be held.
    const Bytes stream = Cat({{0xC0}, Bytes(kRxBufferSize, 0x55), {0xC0}, kFF5, good, kFF5});
    for (std::size_t chunk : {std::size_t(0), std::size_t(4096), std::size_t(1)}) {
        auto ch = std::make_unique<TChannel>();
        EXPECT_EQ(Feed(*ch, stream, chunk), Frames{good}) << "chunk " << chunk;
        EXPECT_EQ(ch->RxCount, 0);
        EXPECT_EQ(ch->RxDropping, 0);
    }
}

TEST(Receive, LargestFrameThatFitsIsHandedOn) {
    Bytes frame = Cat({{0xC0}, Bytes(kRxFrameSize - 2, 0x33), {0xC0}});
    const Bytes stream = Cat({Bytes(100, 0xFF), frame, kFF5, {0xC0, 0x01, 0xC0}});
    for (std::size_t chunk : {std::size_t(0), std::size_t(1000)}) {
        auto ch = std::make_unique<TChannel>();
        EXPECT_EQ(Feed(*ch, stream, chunk), (Frames{frame, {0xC0, 0x01, 0xC0}})) << "chunk " << chunk;
    }
}

TEST(Receive, ManyFramesInOneHugeChunkAreAllHandledInOrder) {
    Bytes stream;
    Frames want;
    for (int i = 0; i < 2000; ++i) {
        Bytes f = {0xC0, std::uint8_t(i), std::uint8_t(i >> 8), 0x01, 0x02, 0x03, 0x04, 0x05, 0xC0};
        if (f[1] == 0xC0) f[1] = 0;
        if (f[2] == 0xC0) f[2] = 0;
        want.push_back(f);
        stream = Cat({stream, f, kFF5});
    }
    ASSERT_GT(stream.size(), kRxBufferSize);
    auto ch = std::make_unique<TChannel>();
    EXPECT_EQ(Feed(*ch, stream), want);
}

TEST(Receive, ExtractReportsFrameAndReadPosition) {
    auto ch = std::make_unique<TChannel>();
    const Bytes held = {0xFF, 0xC0, 0x01, 0xC0, 0xFF, 0xC0, 0x02};
    std::copy(held.begin(), held.end(), ch->RxBuffer.begin());
    ch->RxCount = std::uint16_t(held.size());
    TRxFrameInfo info;
    ASSERT_TRUE(ExtractRxFrame(*ch, info));
    EXPECT_EQ(info.FrameLen, 3);
    EXPECT_EQ(info.ReadPos, 4);
    EXPECT_FALSE(ExtractRxFrame(*ch, info));
    EXPECT_EQ(info.FrameLen, 0);
}

// A handler that opens a box runs a nested event loop, which may deliver the
// next bytes of the same channel before the handler returns.
TEST(Receive, BytesOfANestedEventAreHandledOnceAfterTheHandler) {
    auto ch = std::make_unique<TChannel>();
    Frames frames;
    const Bytes second = {0xC0, 0x02, 0xC0};
    std::function<void(std::uint16_t)> onFrame = [&](std::uint16_t len) {
        frames.emplace_back(ch->RxFrame.begin(), ch->RxFrame.begin() + len);
        if (frames.size() == 1) ReceiveRxBytes(*ch, second, onFrame);
    };
    const Bytes first = {0xC0, 0x01, 0xC0, 0xFF};
    ReceiveRxBytes(*ch, first, onFrame);
    EXPECT_EQ(frames, (Frames{{0xC0, 0x01, 0xC0}, second}));
    EXPECT_EQ(ch->RxInEvent, 0);
}

}  // namespace
}  // namespace dvt
