// The receive path of a channel: bytes are held in RxBuffer, complete frames
// (opening 0xC0, content, closing 0xC0) are cut out into RxFrame one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "DefinDVT36.h"

namespace dvt {

// Cuts the next complete frame out of ch.RxBuffer[info.ReadPos .. RxCount)
// into ch.RxFrame. Bytes before an opening delimiter are skipped; a run of
// delimiters opens the frame at its last 0xC0. True with info.FrameLen set and
// info.ReadPos after the closing delimiter; false when no complete frame is
// held (info.ReadPos is then unchanged).
bool ExtractRxFrame(TChannel& ch, TRxFrameInfo& info);

// The body of a receive event: appends the bytes to ch.RxBuffer and hands
// every complete frame, in order, to onFrame(frame length) with the frame in
// ch.RxFrame. What is kept afterwards is at most one partial frame from its
// opening delimiter on; bytes that cannot start a frame are dropped, and a
// partial frame that fills the whole buffer is dropped together with the rest
// of it up to its closing delimiter. Nothing is written past the buffers.
void ReceiveRxBytes(TChannel& ch, std::span<const std::uint8_t> bytes,
                    const std::function<void(std::uint16_t frameLen)>& onFrame);

}  // namespace dvt
