// The channel engine's device search, receive path, operation start and
// finish, and the 10 ms watchdog tick. Plain C++: the main window reaches it
// through its entry points and binds the serial components' events to it; it
// shows what it has to through IEngineHost and IInfoLog.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ChannelIo.h"
#include "DefinDVT36.h"
#include "EngineHost.h"
#include "InfoLog.h"
#include "PortDiscovery.h"

namespace dvt {

// The identification probe: the query A3 A5 35 as a bare frame, then the
// usual five 0xFF.
inline constexpr std::array<std::uint8_t, 10> kIdentProbe = {0xC0, 0xA3, 0xA5, 0x35, 0xC0,
                                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr const char* kUnitModel = "DravikT36";
inline constexpr std::uint8_t kStatusCommPort = 0xE0;

class ChannelEngine : public ICommEvents {
public:
    // A complete frame of an identified channel, in ch.RxFrame[0 .. frameLen).
    using AnswerHandler = std::function<void(int channel, std::uint16_t frameLen)>;
    // A progress packet, decoded in ch.RxPacket.
    using ProgressHandler = std::function<void(int channel)>;

    ChannelEngine(DvtContext& ctx, IInfoLog& log, IEngineHost& host, IPortLister& ports);

    void SetAnswerHandler(AnswerHandler h) { answer_ = std::move(h); }
    void SetProgressHandler(ProgressHandler h) { progress_ = std::move(h); }
    // The pause between opening a port and probing it (tests make it a no-op).
    void SetDelay(std::function<void(int ms)> d) { delay_ = std::move(d); }

    // The port list, rebuilt and shown in ComboBoxCOM.
    void EnumerateSerialPorts();
    const std::vector<std::string>& Ports() const { return ports_; }

    // The device search: closes, lists, opens and probes the first four ports.
    void BitBtnFindDevClick();
    void SendProbe(int channel);

    // Receive events of the channel's serial component (Comm1..Comm4).
    void CommReceiveData(int channel, std::span<const std::uint8_t> bytes);
    void CommReceiveError(int channel);
    void OnCommReceive(int channel, std::span<const std::uint8_t> bytes) override {
        CommReceiveData(channel, bytes);
    }
    void OnCommError(int channel) override { CommReceiveError(channel); }

    // The answer handler of a channel whose unit is not identified yet.
    void HandleIdentAnswer(int channel, std::uint16_t frameLen);
    // Hands the packet decoded in the channel's RxPacket to the progress
    // handler when it has a progress packet's whole form (IsProgressPacket).
    void HandleProgressPkt(int channel);

    // Operation start and finish, and the answer line of a status.
    void BeginOperation(int channel, std::uint16_t value, bool useValue);
    void EndOperation(int channel, std::uint8_t failed);
    void ShowAnswer(int channel, std::uint8_t status);
    // The answer line with the generic text and the code, whatever the
    // status (a success code where data were expected is a failure).
    void ShowAnswerCode(int channel, std::uint8_t status);
    // The message text of an answer status (the generic text and the code
    // for a status without a text of its own).
    std::string AnswerText(std::uint8_t status) const;

    // The 10 ms watchdog tick (Timer1): counts busy channels' time-outs down.
    void Timer1Timer();

    // The answer time-out that each received frame re-arms (ticks).
    static constexpr std::uint16_t kRxTimeout = 1000;

    DvtContext& Context() { return ctx_; }
    IInfoLog& Log() { return log_; }
    IEngineHost& Host() { return host_; }

private:
    DvtContext& ctx_;
    IInfoLog& log_;
    IEngineHost& host_;
    IPortLister& lister_;
    std::vector<std::string> ports_;
    AnswerHandler answer_;
    ProgressHandler progress_;
    std::function<void(int ms)> delay_;
};

// "cstFindDev" + n and the like: a message key with the channel number in it.
std::string ChannelKey(const char* prefix, int channel, const char* suffix = "");

}  // namespace dvt
