// Random chunks through the receive path: nothing is written past a buffer,
// every frame handed on is well formed and decodes, the frames do not depend on how the
// bytes were split into events, and the identification never counts a unit
// twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ATxComRT.h"
#include "ParsRxPktRT.h"
#include "ReceiveFakes.h"

namespace {
using Frames = std::vector<std::vector<std::uint8_t>>;

// Chunk sizes taken from the input itself, 1 byte to 64 KiB.
template <class Fn>
void Chunked(const std::uint8_t* data, std::size_t size, bool split, Fn fn) {
    std::size_t off = 0, k = 0;
    while (off < size) {
        std::size_t n = size - off;
        if (split) n = std::min<std::size_t>(n, 1 + ((data[k++ % size] * 257u) % 65536u));
        fn(std::span<const std::uint8_t>(data + off, n));
        off += n;
    }
}

Frames Run(dvt::TChannel& ch, const std::uint8_t* data, std::size_t size, bool split) {
    Frames frames;
    auto onFrame = [&](std::uint16_t len) {
        if (len < 2 || len > dvt::kRxFrameSize || ch.RxFrame[0] != 0xC0 || ch.RxFrame[len - 1] != 0xC0) std::abort();
        for (std::size_t i = 1; i + 1 < len; ++i)
            if (ch.RxFrame[i] == 0xC0) std::abort();
        // Only stretches that decode to a packet are handed on.
        if (!dvt::SlipStretchIsFrame(std::span<const std::uint8_t>(ch.RxFrame.data() + 1, len - 2))) std::abort();
        frames.emplace_back(ch.RxFrame.begin(), ch.RxFrame.begin() + len);
    };
    Chunked(data, size, split, [&](std::span<const std::uint8_t> chunk) {
        dvt::ReceiveRxBytes(ch, chunk, onFrame);
        if (ch.RxCount > dvt::kRxBufferSize) std::abort();
    });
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

    // The same bytes as receive events of channel 2 of a searched engine.
    static auto rig = std::make_unique<dvt::testing_fakes::EngineRig>();
    rig->lister.ports = {"p1", "p2"};
    rig->engine.BitBtnFindDevClick();
    rig->log.lines.clear();
    rig->answers.clear();
    rig->progress.clear();
    Chunked(data, size, true, [&](std::span<const std::uint8_t> chunk) { rig->engine.CommReceiveData(2, chunk); });
    const dvt::TChannel& c = rig->ctx.Ch(2);
    if (rig->ctx.DevicesFound > 1 || c.Found != rig->ctx.DevicesFound || rig->log.lines.size() != c.Found) std::abort();
    if (c.RxPacketLen > dvt::kPacketSize) std::abort();
    return 0;
}
