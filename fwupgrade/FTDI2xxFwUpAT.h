// The wizard's device seam and link: device list, opening and closing,
// framing, reading and decoding. The libftdi device and the tests' fake
// device both sit behind IFwUpDevice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "ATxComRT.h"
#include "DefinFwUgAT.h"

namespace dvt::fwup {

class IFwUpDevice {
public:
    virtual ~IFwUpDevice() = default;
    // Serial numbers of the attached devices.
    virtual std::vector<std::string> ListSerials() = 0;
    virtual bool Open(const std::string& serial) = 0;
    // 8 data bits, no parity, 2 stop bits, no flow control.
    virtual bool SetLine(int baud) = 0;
    virtual bool Purge(bool rx, bool tx) = 0;
    // Bytes received and not yet read; negative when the device failed.
    virtual int QueuedBytes() = 0;
    virtual int Read(std::span<std::uint8_t> buf) = 0;
    virtual int Write(std::span<const std::uint8_t> bytes) = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // A real unit on USB (as opposed to a simulated one).
    virtual bool IsHardware() const = 0;
};

class FwUpLink {
public:
    using Pause = std::function<void(int ms)>;
    FwUpLink(IFwUpDevice& device, Pause pause);

    IFwUpDevice& Device() { return device_; }
    void Wait(int ms) {
        if (pause_) pause_(ms);
    }

    // Sorted serial numbers; the first becomes DeviceSerial.
    std::vector<std::string> ListUsbDevices();
    // Closes, rebuilds the list, opens its first entry: 0 or 5.
    std::uint8_t RefreshAndOpenDevice(std::vector<std::string>* list);
    std::uint8_t OpenUsbPort(const std::string& serial);
    void CloseUsbPort();

    void SendFrame(std::span<const std::uint8_t> packet);
    // Reads every queued byte into RxRawBuf when at least `minimum` are
    // queued; returns the count read (0 when fewer were queued).
    std::size_t ReadQueuedBytes(std::size_t minimum);
    // Decodes bytes into PacketBuf; 0, 37 or 39.
    std::uint8_t DecodeFrame(std::span<const std::uint8_t> bytes, std::size_t& decodedLen);

    // Polling an answer: what arrived since the last poll is added to what
    // was gathered, and the answer is decoded once its closing C0 is there,
    // or on the last poll when at least `minimum` bytes were gathered. false
    // while nothing is to be decoded yet.
    bool GatherAnswer(std::size_t minimum, bool lastPoll, std::size_t& decodedLen, std::uint8_t& code);
    void DropGathered() { gathered_ = 0; }

    std::string deviceSerial;
    std::array<std::uint8_t, kBufBytes> packetBuf{};
    // The largest frame: a program block whose every byte is escaped.
    std::array<std::uint8_t, SlipEncodedMax(kProgramPacketBytes, kTrailingFF)> txFrameBuf{};
    std::array<std::uint8_t, kBufBytes> rxRawBuf{};

private:
    IFwUpDevice& device_;
    Pause pause_;
    std::size_t gathered_ = 0;
};

}  // namespace dvt::fwup
