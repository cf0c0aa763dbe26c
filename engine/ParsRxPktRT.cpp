#include "ParsRxPktRT.h"

#include <algorithm>
#include <cstring>

#include "ATxComRT.h"

namespace dvt {

namespace {

std::size_t Held(const TChannel& ch) { return std::min<std::size_t>(ch.RxCount, kRxBufferSize); }

// Where the extractor opens a frame from `from` on: the first 0xC0, or the
// last of a run of them. n when the held bytes hold no delimiter.
std::size_t FindOpening(const TChannel& ch, std::size_t from, std::size_t n) {
    std::size_t pos = from;
    for (;;) {
        while (pos < n && ch.RxBuffer[pos] != kSlipEnd) ++pos;
        if (pos >= n) return n;
        if (pos + 1 < n && ch.RxBuffer[pos + 1] == kSlipEnd) {
            ++pos;
            continue;
        }
        return pos;
    }
}

void Append(TChannel& ch, std::span<const std::uint8_t> bytes, std::size_t& i) {
    while (i < bytes.size() && ch.RxCount < kRxBufferSize) {
        const std::uint8_t b = bytes[i++];
        if (ch.RxDropping) {
            if (b == kSlipEnd) ch.RxDropping = 0;
            continue;
        }
        ch.RxBuffer[ch.RxCount++] = b;
    }
}

}  // namespace

bool ExtractRxFrame(TChannel& ch, TRxFrameInfo& info) {
    info.FrameLen = 0;
    const std::size_t n = Held(ch);
    const std::size_t open = FindOpening(ch, info.ReadPos, n);
    if (open >= n) return false;
    std::size_t len = 0;
    ch.RxFrame[len++] = kSlipEnd;
    for (std::size_t pos = open + 1; pos < n; ++pos) {
        const std::uint8_t b = ch.RxBuffer[pos];
        ch.RxFrame[len++] = b;
        if (b == kSlipEnd) {
            info.FrameLen = std::uint16_t(len);
            info.ReadPos = std::uint16_t(pos + 1);
            return true;
        }
    }
    return false;
}

void ReceiveRxBytes(TChannel& ch, std::span<const std::uint8_t> bytes,
                    const std::function<void(std::uint16_t frameLen)>& onFrame) {
    std::size_t i = 0;
    if (ch.RxInEvent) {
        // A nested event (a box open inside a handler): the outer frame loop
        // picks these bytes up when the handler returns.
        Append(ch, bytes, i);
        return;
    }
    ch.RxInEvent = 1;
    struct Guard {
        TChannel& c;
        ~Guard() { c.RxInEvent = 0; }
    } guard{ch};

    // A chunk larger than the free space goes in slices, each followed by the
    // frame loop, so a long burst of good frames is never cut.
    do {
        Append(ch, bytes, i);
        TRxFrameInfo info;
        std::size_t p = 0;
        for (;;) {
            p = info.ReadPos;
            if (!ExtractRxFrame(ch, info)) break;
            if (onFrame) onFrame(info.FrameLen);
        }
        const std::size_t n = Held(ch);
        const std::size_t keep = p < n ? FindOpening(ch, p, n) : n;
        const std::size_t tail = n - keep;
        if (tail > 0 && keep > 0) std::memmove(ch.RxBuffer.data(), ch.RxBuffer.data() + keep, tail);
        ch.RxCount = std::uint16_t(tail);
        if (ch.RxCount >= kRxBufferSize) {
            // A frame longer than any buffer can hold: drop it, and its rest
            // up to the closing delimiter, so that delimiter is not taken for
            // the opening of the next frame.
            ch.RxCount = 0;
            ch.RxDropping = 1;
        }
    } while (i < bytes.size());
}

}  // namespace dvt
