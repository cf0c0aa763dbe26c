/*
 * Finds units on the serial ports and tracks each channel's operation from start to end. The
 * search opens one port per channel and sends a probe; CommReceiveData gathers the replies into
 * frames, which go to HandleIdentAnswer until a unit is recognised and to the answer_ handler
 * afterwards. BeginOperation and EndOperation bracket an operation, and Timer1Timer ends one whose
 * frames stop coming. The methods share the TChannel records of the context, where Found, Busy,
 * State and Timeout decide what happens next.
 */
#include "ChannelEngine.h"

#include <chrono>
#include <thread>

#include "ATxComRT.h"
#include "FormatText.h"
#include "ParsRxPktRT.h"
#include "RunGuard.h"

namespace dvt {

namespace {

struct AnswerRow {
    std::uint8_t status;
    const char* key;
};

// AnswerText searches this table from the top; a status without a row is shown as a hexadecimal
// code.
constexpr AnswerRow kAnswerTexts[] = {
    {0x00, "cstStrDefOperSUcces"},   {0x06, "cstStrDefOperSUcces"},   {0x04, "cstStrDefErrNotEmpty"},
    {0x07, "cstStrDefErrNRSP"},      {0x10, "cstStrDefWtPrtErr"},     {0x13, "cstStrDefRdPrtErr"},
    {0x20, "cstStrDefErrPkt"},       {0x23, "cstStrDefErrPktChkSum"}, {0x25, "cstStrDefUnKnowCmd"},
    {0x2C, "cstStrDefErrMemory"},    {0x31, "cstStrDefErrVerify"},    {0x34, "cstStrDefErrChkSum"},
    {0x36, "cstStrDefErrChip"},      {0x38, "cstStrDefErrMFG"},       {0x40, "cstStrDefErrExeCmdTO"},
    {0x45, "cstStrDefErrExeCmd"},    {0x47, "cstStrDefErrProduSN"},   {0x4F, "cstStrDefErrSecurity"},
    {0x51, "cstStrDefErrMemSize"},   {0x55, "cstStrDefErrMemAddr"},   {0x60, "cstStrDefErrIF"},
    {0xE0, "cstStrDefErrCOMPort"},
};

// Counted in calls of Timer1Timer, which counts down only while the channel is busy.
constexpr std::uint16_t kProbeTimeout = 500;

}  // namespace

// ChannelKey("cstProg", 2, "OpTimeOut") gives "cstProg2OpTimeOut".
std::string ChannelKey(const char* prefix, int channel, const char* suffix) {
    return std::string(prefix) + std::to_string(channel) + suffix;
}

ChannelEngine::ChannelEngine(DvtContext& ctx, IInfoLog& log, IEngineHost& host, IPortLister& ports)
    : ctx_(ctx), log_(log), host_(host), lister_(ports),
      delay_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

void ChannelEngine::EnumerateSerialPorts() {
    ports_ = lister_.ListPorts();
    // The order matters beyond display: the search gives the first port to channel 1, the second
    // to channel 2 and so on.
    if (!lister_.InChannelOrder()) ports_ = SortPortNames(std::move(ports_));
    host_.ShowPortList(ports_, PortListShown(ports_));
}

void ChannelEngine::BitBtnFindDevClick() {
    // The search closes every port: a running command would stop half-way
    // without an end.
    if (RefusedWhileRunning(ctx_, log_, HeldAction::DeviceSearch)) return;
    ctx_.DevicesFound = 0;
    ports_.clear();
    host_.ShowPortList(ports_, std::string());
    for (int n = 1; n <= kChannelCount; ++n) {
        TChannel& c = ctx_.Ch(n);
        c.RxCount = 0;
        c.RxDropping = 0;
        c.Busy = 0;
        c.Found = 0;
        host_.SetGaugeEnabled(n, false);
        if (c.Gauge) {
            c.Gauge->SetProgress(0);
            c.Gauge->SetForeColor(GaugeColor::Blue);
        }
        // Our own open ports would fail the exclusive test open of the list.
        if (c.Comm && c.Comm->Opened()) c.Comm->Close();
    }
    for (int n = 1; n <= kChannelCount; ++n) host_.SetDeviceButtonEnabled(n, false);

    EnumerateSerialPorts();

    // Ports beyond the channel count stay in the list but are not probed.
    const std::size_t used = std::min<std::size_t>(ports_.size(), kChannelCount);
    for (std::size_t k = 0; k < used; ++k) {
        const int n = int(k) + 1;
        TChannel& c = ctx_.Ch(n);
        log_.AddInfo(FormatText(ctx_.Msg("cstFindDev"), {n}));
        c.Found = 0;
        c.Timeout = kProbeTimeout;
        c.PortName = ports_[k];
        std::string error;
        if (!c.Comm || !c.Comm->Open(c.PortName, &error)) {
            host_.ShowCommError(FormatText("Error opening serial port:%s", {c.PortName}));
            // The first port that fails to open ends the search, so the later channels get no
            // probe.
            return;
        }
        if (delay_) delay_(10);
        if (c.Comm->Opened()) SendProbe(n);
    }
}

// The reply comes in through CommReceiveData and, with Found still 0, goes to HandleIdentAnswer.
void ChannelEngine::SendProbe(int channel) {
    TChannel& c = ctx_.Ch(channel);
    if (c.Comm) c.Comm->Write(kIdentProbe);
}

void ChannelEngine::CommReceiveData(int channel, std::span<const std::uint8_t> bytes) {
    TChannel& c = ctx_.Ch(channel);
    ReceiveRxBytes(c, bytes, [this, channel, &c](std::uint16_t frameLen) {
        // Only a frame re-arms the time-out: a unit that sends nothing but
        // fill or noise times out like a silent one.
        c.Timeout = kRxTimeout;
        if (c.Found == 0)
            HandleIdentAnswer(channel, frameLen);
        else if (answer_)
            answer_(channel, frameLen);
    });
}

void ChannelEngine::CommReceiveError(int channel) {
    TChannel& c = ctx_.Ch(channel);
    c.RxCount = 0;
    c.RxDropping = 0;
    // The port is gone (unit unplugged) or failed: an operation would wait
    // forever, since the watchdog only counts busy channels. An idle unit's
    // channel gets the same line, or it would drop out of every later
    // command without a word.
    const bool unitThere = c.Busy || c.Found;
    // EndOperation clears Busy, which is why unitThere is worked out before it.
    if (c.Busy) EndOperation(channel, 1);
    if (unitThere) ShowAnswer(channel, kStatusCommPort);
    c.Busy = 0;
    if (c.Comm && c.Comm->Opened()) c.Comm->Close();
    if (c.Found) {
        c.Found = 0;
        host_.SetDeviceButtonEnabled(channel, false);
    }
}

// Frames that do not decode or do not name the expected model are dropped silently and leave Found
// at 0, so a later frame can still identify the unit.
void ChannelEngine::HandleIdentAnswer(int channel, std::uint16_t frameLen) {
    TChannel& c = ctx_.Ch(channel);
    const std::size_t len = std::min<std::size_t>(frameLen, c.RxFrame.size());
    if (SlipDecode(c, std::span<const std::uint8_t>(c.RxFrame.data(), len)) != lsOk) return;
    if (c.RxPacket[0] == kProgressType) {
        HandleProgressPkt(channel);
        return;
    }
    std::string name;
    if (CheckIdentityAnswer(std::span<const std::uint8_t>(c.RxPacket.data(), c.RxPacketLen), kUnitModel, 24,
                            &name) != 0)
        return;
    ctx_.DevicesFound += 1;
    // From here on CommReceiveData sends frames to answer_, so a repeated identification answer
    // does not count the unit twice.
    c.Found = 1;
    host_.SetGaugeEnabled(channel, true);
    host_.SetDeviceButtonEnabled(channel, true);
    host_.ShowDeviceName(name);
    log_.AddInfo(FormatText(ctx_.Msg(ChannelKey("cstFindDev", channel)), {name}));
    c.State = csIdle;
    c.Timeout = kProbeTimeout;
}

void ChannelEngine::HandleProgressPkt(int channel) {
    const TChannel& c = ctx_.Ch(channel);
    // HandleIdentAnswer looked at the type byte only; the length and the balance byte are tested
    // here, before progress_ hears of the packet.
    if (!IsProgressPacket(std::span<const std::uint8_t>(c.RxPacket.data(), c.RxPacketLen))) return;
    if (progress_) progress_(channel);
}

// Sets neither State nor Timeout. EndOperation and Timer1Timer read State, and the timer counts
// Timeout down from whatever it holds, so both have to be set outside this method.
void ChannelEngine::BeginOperation(int channel, std::uint16_t value, bool useValue) {
    TChannel& c = ctx_.Ch(channel);
    const std::uint16_t flashSize = ctx_.ChipSettings.FlashSize;
    // Raised here and again in EndOperation, so a serial noted during one operation no longer
    // matches once that operation has ended.
    ++c.OpSerial;
    c.Phase = 0;
    c.BlockIndex = 0;
    c.Busy = 1;
    // With the top bit set, FlashSize is not taken as a block count: 0x8002 gives one block, while
    // 64 gives 64.
    c.BlockTotal = (flashSize & 0x8000u) ? 1 : flashSize;
    // The test uses the raw word, so on channel 1 a FlashSize of 0x8002 starts the gauge at 4
    // although BlockTotal is 1; a FlashSize of 4 starts it at 2.
    const int start = channel == 1 ? (flashSize > 4 ? 4 : 2) : 5;
    if (c.Gauge) c.Gauge->SetProgress(start);
    host_.ShowChipSettingsPage();
    if (c.Gauge) {
        c.Gauge->SetMaxValue(useValue ? value : c.BlockTotal);
        c.Gauge->SetForeColor(GaugeColor::Blue);
    }
}

void ChannelEngine::EndOperation(int channel, std::uint8_t failed) {
    TChannel& c = ctx_.Ch(channel);
    ++c.OpSerial;
    c.Busy = 0;
    if (failed) {
        if (c.Gauge) c.Gauge->SetForeColor(GaugeColor::Red);
    } else {
        if (c.Gauge) c.Gauge->SetForeColor(GaugeColor::Blue);
        // Has to come before State is reset below, since only a finished download gets this line.
        if (c.State == csDownload) log_.AddInfo(ctx_.Msg(ChannelKey("cstDownLoadAccuSS", channel)));
    }
    c.State = csIdle;
    // The gauge runs to its end after a failure as well; the colour tells the two outcomes apart.
    if (c.Gauge) c.Gauge->SetProgress(c.Gauge->MaxValue());
}

std::string ChannelEngine::AnswerText(std::uint8_t status) const {
    for (const AnswerRow& r : kAnswerTexts)
        if (r.status == status) return ctx_.Msg(r.key);
    return ctx_.Msg("cstErrStrDefFormatS") + FormatText("0x%0.2x.", {unsigned(status)});
}

void ChannelEngine::ShowAnswer(int channel, std::uint8_t status) {
    if (status == lsOk || status == lsOkUnit) host_.Beep();
    log_.AddInfo(FormatText("CH%d: %s", {channel, AnswerText(status)}));
}

// Unlike ShowAnswer, logs the bare code even for a status that has a text, and does not beep.
void ChannelEngine::ShowAnswerCode(int channel, std::uint8_t status) {
    log_.AddInfo(FormatText("CH%d: %s", {channel, ctx_.Msg("cstErrStrDefFormatS") + FormatText("0x%0.2x.", {unsigned(status)})}));
}

void ChannelEngine::Timer1Timer() {
    for (int n = 1; n <= kChannelCount; ++n) {
        TChannel& c = ctx_.Ch(n);
        // While BoxOpen is set, both the gauge and the time-out of the channel stand still.
        if (!c.Busy || c.BoxOpen) continue;
        // Operations with a single answer at their end: the gauge runs like a clock.
        if ((c.State == csErase || c.State == csBlankCheck || c.State >= csWriteConfig) && c.Gauge)
            c.Gauge->SetProgress(c.Gauge->Progress() + 1);
        // A time-out left at 0 has run out; it never wraps to 65,535.
        if (c.Timeout > 0) c.Timeout = std::uint16_t(c.Timeout - 1);
        // A Timeout of 3 runs out on the third call unless a frame re-arms it in between; one that
        // is already 0 ends the operation on the next call.
        if (c.Timeout == 0) {
            // The text depends on State, so it is logged before EndOperation sets the channel to
            // csIdle.
            log_.AddInfo(ctx_.Msg(c.State == csDownload ? ChannelKey("cstProg", n, "OpTimeOut")
                                                        : ChannelKey("cstC", n, "Operationtimeout")));
            EndOperation(n, 1);
        }
    }
}

}  // namespace dvt
