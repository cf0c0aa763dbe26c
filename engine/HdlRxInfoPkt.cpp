/*
 * Turns a unit's step reports into gauge movement, log lines and part counts. The bound handler
 * reads the packet in the channel's RxPacket: byte 1 picks the step, byte 2 is the result of a
 * finished part, and bytes 3 to 6 are the position and maximum of steps 0x40 and 0x50. Finished
 * parts also raise the totals in the shared context, and the 500th marks a log save that runs at
 * the end of the same call.
 */
#include "HdlRxInfoPkt.h"

#include "ATxComRT.h"
#include "ChannelIo.h"
#include "FormatText.h"

namespace dvt {

namespace {

constexpr std::uint8_t kResultGood = 6;
constexpr std::uint8_t kResultNotProtected = 0x1E;

std::string Chip(int channel) { return "Chip " + std::to_string(channel) + " : "; }

}  // namespace

std::string ProgressStepText(int channel, std::uint8_t step) {
    const char* words = nullptr;
    switch (step) {
    case 0x10:
        words = channel == 1 ? "Initial Programming Interface ...." : "Start Auto-Programming....";
        break;
    case 0x20: words = "Chip Blank Checking...."; break;
    case 0x30: words = "Do Chip Erasing...."; break;
    case 0x40: words = "Do Main Flash Programming...."; break;
    case 0x50: words = "Do EEP Data Programming...."; break;
    case 0x70: words = "Do Main Flash Verification...."; break;
    case 0x80: words = "Do EEP Data Verification...."; break;
    case 0xA0: words = "Do Chip Option Byte Programming...."; break;
    case 0xF0: words = "Progrmming Completed : "; break;
    // Returns before the chip prefix is added, so an unknown step gives a truly empty text.
    default: return {};
    }
    return Chip(channel) + words;
}

std::string ProgressResultText(int channel, std::uint8_t result) {
    if (result == kResultGood) return channel == 1 ? "Successed !" : "Successed!";
    if (result == kResultNotProtected) return "Error：芯片未设定读保护！";
    return FormatText("Failed : Error=0x%0.2x!", {unsigned(result)});
}

void TProgressHandler::Bind() {
    // The lambda holds a bare pointer to this object, which must outlive the engine's use of the
    // handler.
    engine_.SetProgressHandler([this](int channel) { HandleProgressPkt(channel); });
}

void TProgressHandler::HandleProgressPkt(int n) {
    TChannel& c = ctx_.Ch(n);
    const auto& p = c.RxPacket;
    // Only a whole, clean progress packet counts: anything else could count a
    // part twice, or count line noise.
    if (!IsProgressPacket(std::span<const std::uint8_t>(p.data(), c.RxPacketLen))) return;

    IGauge* g = c.Gauge;
    const std::uint8_t step = p[1];
    std::string text = ProgressStepText(n, step);
    unsigned position = 0;
    switch (step) {
    case 0x10:
        if (g) {
            g->SetProgress(5);
            g->SetMaxValue(100);
            g->SetForeColor(GaugeColor::Blue);
        }
        break;
    case 0x20:
    case 0x30:
    case 0x70:
    case 0x80:
    case 0xA0:
        if (g) {
            g->SetProgress(50);
            g->SetMaxValue(100);
        }
        break;
    case 0x40:
    case 0x50:
        // Low byte first: 0x34 then 0x12 gives 0x1234, so the gauge shows 4660 + 2 = 4662. The
        // position is read even without a gauge, because it decides below whether the step is
        // logged.
        position = unsigned(p[3] | (p[4] << 8));
        if (g) {
            g->SetProgress(int(position) + 2);
            g->SetMaxValue(p[5] | (p[6] << 8));
        }
        break;
    case 0xF0: {
        const std::uint8_t result = p[2];
        // The counts must rise before ShowTotalsAndLog and the OK/NG line print them.
        if (result == kResultGood) {
            c.OkCount += 1;
            ctx_.TotalOk += 1;
        } else {
            c.NgCount += 1;
            ctx_.TotalNg += 1;
            if (g) g->SetForeColor(GaugeColor::Red);
        }
        text += ProgressResultText(n, result);
        ShowTotalsAndLog();
        if (g) g->SetProgress(g->MaxValue());
        engine_.Log().AddInfo(FormatText(Chip(n) + "OK=%d, NG=%d.", {c.OkCount, c.NgCount}));
        break;
    }
    default:
        break;
    }
    // Steps 0x40 and 0x50 are logged only at position 0, which keeps their later packets out of
    // the log; other steps leave position at 0.
    if (position == 0) engine_.Log().AddInfo(text);
    // The save waits for the finished part's own lines, so the log of the
    // 500th part holds its completion too.
    if (saveDue_) SaveNow();
}

void TProgressHandler::ShowTotalsAndLog() {
    ctx_.LogSaveCounter += 1;
    engine_.Log().AddInfo(FormatText("Total OK Number is : %d, NG is %d", {ctx_.TotalOk, ctx_.TotalNg}));
    // Good and failed parts both count towards the 500.
    if (ctx_.LogSaveCounter < kPartsPerLog) return;
    ctx_.LogSaveCounter = 0;
    saveDue_ = true;
}

void TProgressHandler::SaveNow() {
    // Cleared first, so a failed save is not repeated on the next packet but waits for another 500
    // parts.
    saveDue_ = false;
    std::string error;
    if (SaveProductionLog && !SaveProductionLog(&error)) engine_.Log().AddInfo(ctx_.Msg("cstWriteLogFileErr"));
}

}  // namespace dvt
