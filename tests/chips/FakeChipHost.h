// A main window stand-in for the chip defaults and layout: records what the
// layout did to the EEPROM page and check boxes, in order.
#pragma once

#include <string>
#include <vector>

#include "ChannelIo.h"
#include "ChipHost.h"

namespace dvt {

// Lets chip defaults and layout code run with no window behind it. Each setter keeps the latest
// value in a flag and appends a short tag to calls, so a test can check both the end state and the
// order of the steps. The channels and gauges are owned by the object, and the pointers handed out
// last only as long as it does.
class FakeChipHost : public IChipHost {
public:
    struct NullComm : IComm {
        bool Open(const std::string&, std::string*) override { return true; }
        void Close() override {}
        // Stays false even after Open has returned true, so code that asks sees a closed port.
        bool Opened() const override { return false; }
        void Write(std::span<const std::uint8_t>) override {}
        void TakeReceived() override {}
    };
    struct NullGauge : IGauge {
        GaugeModel m;
        void SetMaxValue(int v) override { m.SetMaxValue(v); }
        void SetProgress(int v) override { m.SetProgress(v); }
        void SetForeColor(GaugeColor) override {}
        int MaxValue() const override { return m.MaxValue(); }
        int Progress() const override { return m.Progress(); }
    };

    NullComm comms[4];
    NullGauge gauges[4];
    // The flags start true, so only a call with false changes one; a redundant call with true
    // shows up in calls alone.
    bool eepPageVisible = true;
    bool enWrtEepEnabled = true, enWrtEepChecked = true;
    bool snfeEnabled = true, snfeChecked = true;
    std::vector<std::string> calls;

    // Channels count from 1: n must be 1 to 4, and 4 gives comms[3]. The range is not checked.
    IComm* Comm(int n) override { return &comms[n - 1]; }
    IGauge* Gauge(int n) override { return &gauges[n - 1]; }
    void SetEepromPageVisible(bool v) override { eepPageVisible = v; calls.push_back(v ? "page+" : "page-"); }
    void SetEnWrtEepEnabled(bool v) override { enWrtEepEnabled = v; calls.push_back(v ? "wrtEn+" : "wrtEn-"); }
    void SetEnWrtEepChecked(bool v) override { enWrtEepChecked = v; calls.push_back(v ? "wrt+" : "wrt-"); }
    void SetCheckBoxSNFEEnabled(bool v) override { snfeEnabled = v; calls.push_back(v ? "snfeEn+" : "snfeEn-"); }
    void SetCheckBoxSNFEChecked(bool v) override { snfeChecked = v; calls.push_back(v ? "snfe+" : "snfe-"); }
};

}  // namespace dvt
