// The serial component of one channel (Comm1..Comm4) over Qt SerialPort:
// 1,000,000 baud, 8 data bits, no parity, 2 stop bits, no flow control,
// DTR and RTS off, both queues purged on opening. Writes are queued and sent
// by the event loop; received bytes and port failures go to the engine's
// ICommEvents on the GUI thread.
#pragma once

#include <QObject>
#include <QSerialPort>

#include "ChannelIo.h"

namespace dvt {

class TComm : public QObject, public IComm {
    Q_OBJECT
public:
    TComm(int channel, ICommEvents* events, QObject* parent = nullptr);
    ~TComm() override;

    void SetEvents(ICommEvents* events) { events_ = events; }
    int Channel() const { return channel_; }

    bool Open(const std::string& portName, std::string* error) override;
    void Close() override;
    bool Opened() const override;
    void Write(std::span<const std::uint8_t> bytes) override;
    void TakeReceived() override;

    // Whether the driver took the low-latency request on the open port.
    bool LowLatency() const { return lowLatency_; }

private:
    void OnReadyRead();
    void Deliver(const QByteArray& data);
    void OnErrorOccurred(QSerialPort::SerialPortError error);
    // Whether the port itself failed (hung up, unplugged, closed under us).
    bool LineFailed() const;
    void ReportError(unsigned generation);

    int channel_;
    ICommEvents* events_;
    QSerialPort port_;
    unsigned generation_ = 0;  // counts openings, so a stale queued error is ignored
    bool lowLatency_ = false;
};

// Asks the tty driver to pass received bytes on at once (ASYNC_LOW_LATENCY):
// the FTDI driver otherwise holds them up to its 16 ms latency timer. False
// when the port does not take it (a pseudo-terminal).
bool RequestLowLatency(int fd);

}  // namespace dvt
