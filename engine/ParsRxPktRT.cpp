#include "ParsRxPktRT.h"

#include <algorithm>
#include <cstring>

#include "ATxComRT.h"

namespace dvt {

namespace {

std::size_t Held(const TChannel& ch) { return std::min<std::size_t>(ch.RxCount, kRxBufferSize); }

std::size_t NextDelimiter(const TChannel& ch, std::size_t from, std::size_t n) {
    const std::uint8_t* b = ch.RxBuffer.data();
    const void* at = from < n ? std::memchr(b + from, kSlipEnd, n - from) : nullptr;
    return at ? std::size_t(static_cast<const std::uint8_t*>(at) - b) : n;
}

void Append(TChannel& ch, std::span<const std::uint8_t> bytes, std::size_t& i) {
    if (ch.RxDropping) {
        // The rest of an overlong stretch: its closing delimiter opens the next.
        while (i < bytes.size() && bytes[i] != kSlipEnd) ++i;
        if (i == bytes.size()) return;
        ch.RxDropping = 0;
    }
    const std::size_t n = std::min<std::size_t>(bytes.size() - i, kRxBufferSize - ch.RxCount);
    std::memcpy(ch.RxBuffer.data() + ch.RxCount, bytes.data() + i, n);
    ch.RxCount = std::uint16_t(ch.RxCount + n);
    i += n;
}

}  // namespace

bool ExtractRxFrame(TChannel& ch, TRxFrameInfo& info) {
    info.FrameLen = 0;
    const std::size_t n = Held(ch);
    std::size_t open = NextDelimiter(ch, info.ReadPos, n);
    while (open < n) {
        const std::size_t close = NextDelimiter(ch, open + 1, n);
        if (close >= n) break;
        const std::span<const std::uint8_t> stretch(ch.RxBuffer.data() + open + 1, close - open - 1);
        if (SlipStretchIsFrame(stretch)) {
            const std::size_t len = stretch.size() + 2;
            std::memcpy(ch.RxFrame.data(), ch.RxBuffer.data() + open, len);
            info.FrameLen = std::uint16_t(len);
            info.ReadPos = std::uint16_t(close);
            return true;
        }
        open = close;
    }
    info.ReadPos = std::uint16_t(open);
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
        while (ExtractRxFrame(ch, info))
            if (onFrame) onFrame(info.FrameLen);
        // A handler may have dropped the held bytes (a port failure).
        const std::size_t n = Held(ch);
        const std::size_t keep = std::min<std::size_t>(info.ReadPos, n);
        const std::size_t tail = n - keep;
        if (tail > 0 && keep > 0) std::memmove(ch.RxBuffer.data(), ch.RxBuffer.data() + keep, tail);
        ch.RxCount = std::uint16_t(tail);
        if (ch.RxCount >= kRxBufferSize) {
            // A stretch longer than any frame can be: drop it up to the next
            // delimiter.
            ch.RxCount = 0;
            ch.RxDropping = 1;
        }
    } while (i < bytes.size());
}

}  // namespace dvt
