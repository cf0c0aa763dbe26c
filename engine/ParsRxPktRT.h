// The receive path of a channel: bytes are held in RxBuffer and frames are
// cut out into RxFrame one by one. Every 0xC0 ends the stretch of bytes
// before it and opens the next one; a stretch that cannot be a frame (empty,
// only 0xFF fill, a bad escape, too short or too long to decode) is dropped.
// A stray delimiter, a unit reset in the middle of a frame or noise therefore
// costs at most the frame it touches, never the ones after it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "DefinDVT36.h"

namespace dvt {

// Cuts the next frame out of ch.RxBuffer[info.ReadPos .. RxCount) into
// ch.RxFrame (opening 0xC0, content, closing 0xC0). True with info.FrameLen
// set and info.ReadPos on the closing delimiter, which opens the next
// stretch. False when no complete frame is held: info.ReadPos then stands on
// the opening delimiter of the unfinished stretch, or at RxCount when none
// is held.
bool ExtractRxFrame(TChannel& ch, TRxFrameInfo& info);

// The body of a receive event: appends the bytes to ch.RxBuffer and hands
// every frame, in order, to onFrame(frame length) with the frame in
// ch.RxFrame. What is kept afterwards is at most one unfinished stretch from
// its opening delimiter on; bytes before any delimiter are dropped, and a
// stretch that grows to the whole buffer is dropped up to the next 0xC0.
// Nothing is written past the buffers.
void ReceiveRxBytes(TChannel& ch, std::span<const std::uint8_t> bytes,
                    const std::function<void(std::uint16_t frameLen)>& onFrame);

}  // namespace dvt
