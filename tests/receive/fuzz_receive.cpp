// Random chunks through the receive path: nothing is written past a buffer,
// every frame handed on is well formed, and the frames do not depend on how
// the bytes were split into events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ParsRxPktRT.h"

namespace {
using Frames = std::vector<std::vector<std::uint8_t>>;

Frames Run(dvt::TChannel& ch, const std::uint8_t* data, std::size_t size, bool splitByFirstByte) {
    Frames frames;
    auto onFrame = [&](std::uint16_t len) {
        if (len < 2 || len > dvt::kRxFrameSize || ch.RxFrame[0] != 0xC0 || ch.RxFrame[len - 1] != 0xC0) std::abort();
        for (std::size_t i = 1; i + 1 < len; ++i)
            if (ch.RxFrame[i] == 0xC0) std::abort();
        frames.emplace_back(ch.RxFrame.begin(), ch.RxFrame.begin() + len);
    };
    std::size_t off = 0;
    std::size_t k = 0;
    while (off < size) {
        // Chunk sizes taken from the input itself, up to 64 KiB.
        std::size_t n = size - off;
        if (splitByFirstByte) n = std::min<std::size_t>(n, 1 + ((data[k++ % size] * 257u) % 65536u));
        dvt::ReceiveRxBytes(ch, std::span<const std::uint8_t>(data + off, n), onFrame);
        if (ch.RxCount > dvt::kRxBufferSize) std::abort();
        off += n;
    }
    return frames;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto a = std::make_unique<dvt::TChannel>();
    static auto b = std::make_unique<dvt::TChannel>();
    a->RxCount = b->RxCount = 0;
    a->RxDropping = b->RxDropping = 0;
    const Frames whole = Run(*a, data, size, false);
    const Frames split = Run(*b, data, size, true);
    if (whole != split || a->RxCount != b->RxCount) std::abort();
    return 0;
}
