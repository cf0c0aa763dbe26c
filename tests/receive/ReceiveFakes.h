// Fakes for the channel engine's seams: gauges, serial components, the port
// lister, and a context with message texts that show their arguments.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChannelEngine.h"

namespace dvt::testing_fakes {

using Bytes = std::vector<std::uint8_t>;

class FakeGauge : public IGauge {
public:
    GaugeModel model;
    GaugeColor color = GaugeColor::Red;
    void SetMaxValue(int m) override { model.SetMaxValue(m); }
    void SetProgress(int p) override { model.SetProgress(p); }
    void SetForeColor(GaugeColor c) override { color = c; }
    int MaxValue() const override { return model.MaxValue(); }
    int Progress() const override { return model.Progress(); }
};

class FakeComm : public IComm {
public:
    bool open = false;
    bool failOpen = false;
    std::vector<std::string> opened;
    std::vector<Bytes> writes;
    int closes = 0;
    int takes = 0;  // the port's held bytes taken at a command's start
    // Delivers what the port holds when it is taken (the test's receive path).
    std::function<void()> onTake;
    bool Open(const std::string& name, std::string*) override {
        opened.push_back(name);
        open = !failOpen;
        return open;
    }
    void Close() override {
        open = false;
        ++closes;
    }
    bool Opened() const override { return open; }
    void Write(std::span<const std::uint8_t> b) override {
        if (open) writes.emplace_back(b.begin(), b.end());
    }
    void TakeReceived() override {
        ++takes;
        if (onTake) onTake();
    }
};

class FakeLister : public IPortLister {
public:
    std::vector<std::string> ports;
    bool inChannelOrder = false;
    std::vector<std::string> ListPorts() override { return ports; }
    bool InChannelOrder() const override { return inChannelOrder; }
};

inline void AddTestTexts(DvtContext& ctx) {
    ctx.MessageTexts["cstFindDev"] = "Searching unit %d";
    for (int n = 1; n <= 4; ++n) {
        ctx.MessageTexts[ChannelKey("cstFindDev", n)] = "Unit " + std::to_string(n) + " = %s";
        ctx.MessageTexts[ChannelKey("cstDownLoadAccuSS", n)] = "Download " + std::to_string(n) + " done";
        ctx.MessageTexts[ChannelKey("cstProg", n, "OpTimeOut")] = "Download " + std::to_string(n) + " timed out";
        ctx.MessageTexts[ChannelKey("cstC", n, "Operationtimeout")] = "Chip " + std::to_string(n) + " timed out";
    }
    ctx.MessageTexts["cstStrDefOperSUcces"] = "Success";
    ctx.MessageTexts["cstStrDefErrCOMPort"] = "Serial port failure";
    ctx.MessageTexts["cstErrStrDefFormatS"] = "Unknown error ";
    ctx.MessageTexts["cstStrDefErrPkt"] = "Bad frame %s %d";  // never interpreted
}

// A context, an engine and fakes for its four channels.
struct EngineRig {
    std::unique_ptr<DvtContext> ctxPtr = MakeContext();
    DvtContext& ctx = *ctxPtr;
    RecordingInfoLog log;
    RecordingEngineHost host;
    FakeLister lister;
    FakeGauge gauges[4];
    FakeComm comms[4];
    ChannelEngine engine{ctx, log, host, lister};
    std::vector<std::pair<int, Bytes>> answers;   // frames given to the answer handler
    std::vector<std::pair<int, Bytes>> progress;  // packets given to the progress handler

    EngineRig() {
        AddTestTexts(ctx);
        for (int n = 1; n <= 4; ++n) {
            ctx.Ch(n).Gauge = &gauges[n - 1];
            ctx.Ch(n).Comm = &comms[n - 1];
        }
        engine.SetDelay({});
        engine.SetAnswerHandler([this](int ch, std::uint16_t len) {
            const auto& f = ctx.Ch(ch).RxFrame;
            answers.emplace_back(ch, Bytes(f.begin(), f.begin() + len));
        });
        engine.SetProgressHandler([this](int ch) {
            const auto& c = ctx.Ch(ch);
            progress.emplace_back(ch, Bytes(c.RxPacket.begin(), c.RxPacket.begin() + c.RxPacketLen));
        });
    }
};

}  // namespace dvt::testing_fakes
