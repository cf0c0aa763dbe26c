#include "TComm.h"

#include <QMetaObject>

#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dvt {

bool RequestLowLatency(int fd) {
    if (fd < 0) return false;
    serial_struct ss{};
    if (ioctl(fd, TIOCGSERIAL, &ss) != 0) return false;
    ss.flags |= ASYNC_LOW_LATENCY;
    return ioctl(fd, TIOCSSERIAL, &ss) == 0;
}

TComm::TComm(int channel, ICommEvents* events, QObject* parent)
    : QObject(parent), channel_(channel), events_(events) {
    connect(&port_, &QSerialPort::readyRead, this, &TComm::OnReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &TComm::OnErrorOccurred);
}

TComm::~TComm() { Close(); }

bool TComm::Open(const std::string& portName, std::string* error) {
    Close();
    ++generation_;
    port_.setPortName(QString::fromStdString(portName));
    if (!port_.open(QIODevice::ReadWrite)) {
        if (error) *error = "Error opening serial port:" + portName;
        port_.clearError();
        return false;
    }
    port_.setBaudRate(1000000);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::TwoStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // A pseudo-terminal has no modem lines: these fail there and do no harm.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    lowLatency_ = RequestLowLatency(int(port_.handle()));
    port_.clear(QSerialPort::AllDirections);
    port_.clearError();
    return true;
}

void TComm::Close() {
    if (port_.isOpen()) port_.close();
    port_.clearError();
    lowLatency_ = false;
}

bool TComm::Opened() const { return port_.isOpen(); }

void TComm::Write(std::span<const std::uint8_t> bytes) {
    if (!port_.isOpen() || bytes.empty()) return;
    port_.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

void TComm::TakeReceived() {
    if (!port_.isOpen()) return;
    // What Qt has read already comes first, then what the driver still
    // queues: Qt only reads that when the event loop next polls the port.
    QByteArray data = port_.readAll();
    const int fd = int(port_.handle());
    int queued = 0;
    if (fd >= 0 && ::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
        const qsizetype at = data.size();
        data.resize(at + queued);
        const ssize_t got = ::read(fd, data.data() + at, std::size_t(queued));
        data.resize(at + (got > 0 ? qsizetype(got) : 0));
    }
    Deliver(data);
}

void TComm::OnReadyRead() {
    // A handler that opens a box runs a nested event loop: the port goes on
    // reading meanwhile but does not signal readyRead again while this slot
    // runs. Take what it holds until it is empty, or those bytes would wait
    // for the next unrelated chunk.
    while (events_ && port_.isOpen()) {
        const QByteArray data = port_.readAll();
        if (data.isEmpty()) return;
        Deliver(data);
    }
}

void TComm::Deliver(const QByteArray& data) {
    if (!events_ || data.isEmpty()) return;
    events_->OnCommReceive(channel_, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                                  std::size_t(data.size())));
}

bool TComm::LineFailed() const {
    pollfd p{int(port_.handle()), POLLIN, 0};
    if (p.fd < 0 || ::poll(&p, 1, 0) < 0) return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void TComm::OnErrorOccurred(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        break;
    default:
        // Unsupported modem-line requests on a pseudo-terminal, open
        // failures (reported by Open) and the like are not line errors.
        return;
    }
    // Handled after QSerialPort's own notifier has returned: closing the port
    // inside its error signal would delete the notifier that is emitting it.
    const unsigned gen = generation_;
    QMetaObject::invokeMethod(this, [this, gen] { ReportError(gen); }, Qt::QueuedConnection);
}

void TComm::ReportError(unsigned generation) {
    if (generation != generation_ || !port_.isOpen()) return;
    if (!LineFailed()) {
        // Qt read nothing where it expected bytes: a read notification that
        // was already due when TakeReceived (or another read) emptied the
        // port. The line is fine; Qt may have stopped reading on it, and a
        // new buffer size starts that again.
        port_.clearError();
        port_.setReadBufferSize(port_.readBufferSize());
        return;
    }
    if (events_)
        events_->OnCommError(channel_);
    else
        Close();
}

}  // namespace dvt
