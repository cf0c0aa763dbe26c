// What the chip defaults and the memory layout need of the main window: the
// EEPROM page and the two EEPROM-related check boxes, and the channels'
// serial components and gauges. The main window implements it; tests fake it.
#pragma once

namespace dvt {

class IComm;
class IGauge;

class IChipHost {
public:
    virtual ~IChipHost() = default;
    // Comm1..Comm4 and Gauge1..Gauge4 (n = 1..4).
    virtual IComm* Comm(int n) = 0;
    virtual IGauge* Gauge(int n) = 0;
    // The "EEP Data" page TabSheetEEP.
    virtual void SetEepromPageVisible(bool visible) = 0;
    // EnWrtEep: ticking it from code runs its click handler, as for an operator.
    virtual void SetEnWrtEepEnabled(bool enabled) = 0;
    virtual void SetEnWrtEepChecked(bool checked) = 0;
    virtual void SetCheckBoxSNFEEnabled(bool enabled) = 0;
    virtual void SetCheckBoxSNFEChecked(bool checked) = 0;
};

}  // namespace dvt
