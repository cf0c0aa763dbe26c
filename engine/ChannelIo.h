// What the channel engine needs of a channel's serial component and gauge.
// The windowed program binds the real ones; tests bind fakes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace dvt {

// A TComm-shaped serial port: open by name, queued writes, close.
// Received bytes and errors reach the engine through the receive path.
class IComm {
public:
    virtual ~IComm() = default;
    virtual bool Open(const std::string& portName, std::string* error) = 0;
    virtual void Close() = 0;
    virtual bool Opened() const = 0;
    // Queues the bytes for sending; dropped while the port is closed.
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    // Hands every byte the port holds and has not delivered yet (its own
    // buffer and the driver's queue) to the receive events, now.
    virtual void TakeReceived() = 0;
};

enum class GaugeColor { Blue, Red };

class IGauge {
public:
    virtual ~IGauge() = default;
    virtual void SetMaxValue(int maximum) = 0;
    virtual void SetProgress(int position) = 0;  // clamped into 0..maximum
    virtual void SetForeColor(GaugeColor color) = 0;
    virtual int MaxValue() const = 0;
    virtual int Progress() const = 0;
};

// The gauge arithmetic: a position outside 0..maximum is clamped, and a new
// maximum below the position pulls the position down with it.
class GaugeModel {
public:
    void SetMaxValue(int maximum) {
        max_ = maximum < 0 ? 0 : maximum;
        if (pos_ > max_) pos_ = max_;
    }
    void SetProgress(int position) { pos_ = position < 0 ? 0 : (position > max_ ? max_ : position); }
    int MaxValue() const { return max_; }
    int Progress() const { return pos_; }

private:
    int max_ = 100;
    int pos_ = 0;
};

}  // namespace dvt

namespace dvt {

// The events of the four serial components, by channel number (1..4): the
// bytes that arrived and a failure of the port (it vanished, or a read or
// write failed). Delivered on the GUI thread.
class ICommEvents {
public:
    virtual ~ICommEvents() = default;
    virtual void OnCommReceive(int channel, std::span<const std::uint8_t> bytes) = 0;
    virtual void OnCommError(int channel) = 0;
};

}  // namespace dvt
