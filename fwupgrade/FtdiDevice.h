// The wizard's USB device on libftdi. libftdi has no "bytes queued" call, so
// received bytes are drained into a queue of our own; the kernel's serial
// driver is detached while the device is open and re-attached on close, so
// the main program finds the unit's port again without re-plugging.
#pragma once

#include <deque>

#include "FTDI2xxFwUpAT.h"

struct ftdi_context;

namespace dvt::fwup {

class FtdiDevice : public IFwUpDevice {
public:
    FtdiDevice() = default;
    ~FtdiDevice() override;
    FtdiDevice(const FtdiDevice&) = delete;
    FtdiDevice& operator=(const FtdiDevice&) = delete;

    std::vector<std::string> ListSerials() override;
    bool Open(const std::string& serial) override;
    bool SetLine(int baud) override;
    bool Purge(bool rx, bool tx) override;
    int QueuedBytes() override;
    int Read(std::span<std::uint8_t> buf) override;
    int Write(std::span<const std::uint8_t> bytes) override;
    bool SetDtr(bool on) override;
    bool SetRts(bool on) override;
    void Close() override;
    bool IsOpen() const override { return ctx_ != nullptr; }
    bool IsHardware() const override { return true; }

private:
    bool Drain();
    ftdi_context* ctx_ = nullptr;
    std::deque<std::uint8_t> rxQueue_;
};

}  // namespace dvt::fwup
