// Shared pieces of the family-handler tests: a fresh context, the packet
// patterns and the lookup of a step or line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DefinDVT36.h"
#include "FormControls.h"

namespace dvt::avrtest {

// The channel under test gets byte i = i % 251, which never takes the values
// 0xFB..0xFF; every other channel (and the reporting channel's neighbouring
// buffers) holds kForeign, so a report that reads the wrong buffer shows
// "0xFC" or a row byte "FC " (row labels such as "0x1FC:" do not count).
constexpr std::uint8_t kForeign = 0xFC;

inline void FillPackets(DvtContext& ctx, int channel) {
    for (int n = 1; n <= kChannelCount; ++n) {
        TChannel& ch = ctx.Ch(n);
        for (std::size_t i = 0; i < ch.RxPacket.size(); ++i)
            ch.RxPacket[i] = n == channel ? std::uint8_t(i % 251) : kForeign;
        ch.Packet.fill(kForeign);
        ch.TxFrame.fill(kForeign);
        ch.RxPacketLen = n == channel ? std::uint16_t(ch.RxPacket.size()) : 0;
    }
}

inline bool MentionsForeign(const std::vector<std::string>& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("0xFC") != std::string::npos || l.find("FC ") != std::string::npos;
    });
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace dvt::avrtest
