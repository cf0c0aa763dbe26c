// Progress packets of stand-alone production: a unit that runs programming
// cycles by itself after a download reports each step; the channel's gauge
// and the log show it, finished parts are counted OK or NG per channel and in
// total, and every 500 finished parts the whole log is saved as the
// production log. Plain C++: the window supplies the save.
#pragma once

#include <functional>
#include <string>

#include "ChannelEngine.h"

namespace dvt {

class TProgressHandler {
public:
    explicit TProgressHandler(ChannelEngine& engine) : engine_(engine), ctx_(engine.Context()) {}

    // Saves the whole information log as the production log; false with the
    // reason when it could not be written.
    std::function<bool(std::string* error)> SaveProductionLog;

    // Makes this the engine's handler of progress packets.
    void Bind();

    // The progress packet decoded in the channel's RxPacket.
    void HandleProgressPkt(int channel);
    // The totals after a finished part; every 500th part the production log
    // is saved once the part's lines are in the log.
    void ShowTotalsAndLog();

    static constexpr std::uint32_t kPartsPerLog = 500;

private:
    void SaveNow();

    ChannelEngine& engine_;
    DvtContext& ctx_;
    bool saveDue_ = false;
};

// The text of a step for the channel ("Chip 2 : Do Chip Erasing...."), empty
// for a step without one; the completion text without its result.
std::string ProgressStepText(int channel, std::uint8_t step);
// The result part of a completion text.
std::string ProgressResultText(int channel, std::uint8_t result);

}  // namespace dvt
