// What the channel engine shows on the main window: the gauges' and device
// buttons' enabled state, the device panel, the port list, the chip-settings
// page, the beep and the serial component's error box. The main window
// implements it; tests record the calls.
#pragma once

#include <string>
#include <vector>

namespace dvt {

class IEngineHost {
public:
    virtual ~IEngineHost() = default;
    virtual void SetGaugeEnabled(int channel, bool enabled) = 0;          // Gauge1..Gauge4
    virtual void SetDeviceButtonEnabled(int channel, bool enabled) = 0;   // SpdBtnDev1..4
    virtual void ShowDeviceName(const std::string& name) = 0;             // InfoPanel
    // ComboBoxCOM: the items in list order and the text the box shows.
    virtual void ShowPortList(const std::vector<std::string>& ports, const std::string& shown) = 0;
    virtual void ShowChipSettingsPage() = 0;  // ViewPageCtrl -> ChipSett
    virtual void Beep() = 0;
    // The serial component's error ("Error opening serial port:..."), shown in a box.
    virtual void ShowCommError(const std::string& text) = 0;
};

class RecordingEngineHost : public IEngineHost {
public:
    bool gaugeEnabled[5] = {};
    bool buttonEnabled[5] = {};
    std::string deviceName;
    std::vector<std::string> ports;
    std::string portShown;
    int portListShows = 0;
    int chipPageShows = 0;
    int beeps = 0;
    std::vector<std::string> commErrors;

    void SetGaugeEnabled(int channel, bool enabled) override { gaugeEnabled[channel] = enabled; }
    void SetDeviceButtonEnabled(int channel, bool enabled) override { buttonEnabled[channel] = enabled; }
    void ShowDeviceName(const std::string& name) override { deviceName = name; }
    void ShowPortList(const std::vector<std::string>& p, const std::string& shown) override {
        ports = p;
        portShown = shown;
        ++portListShows;
    }
    void ShowChipSettingsPage() override { ++chipPageShows; }
    void Beep() override { ++beeps; }
    void ShowCommError(const std::string& text) override { commErrors.push_back(text); }
};

}  // namespace dvt
