/*
 * Implements the wizard's device interface on libftdi. QueuedBytes pulls what has arrived into
 * rxQueue_, and Read takes from that queue alone, so new bytes show up only after a QueuedBytes
 * call. ctx_ marks the open state: it is set once the device has opened, and line, purge and data
 * calls fail while it is null.
 */
#include "FtdiDevice.h"

#include <ftdi.h>

#include <algorithm>

namespace dvt::fwup {

namespace {
constexpr unsigned char kLatencyMs = 2;
constexpr int kUsbTimeoutMs = 50;
constexpr std::size_t kQueueMax = 64 * 1024;

// Holds a temporary context and the devices found with it, and frees the list before the context.
// If no context could be made, the list stays null and loops over it do nothing.
struct DeviceList {
    ftdi_context* ctx = ftdi_new();
    ftdi_device_list* list = nullptr;
    int count = 0;
    DeviceList() {
        if (ctx) count = ftdi_usb_find_all(ctx, &list, 0, 0);
    }
    ~DeviceList() {
        if (list) ftdi_list_free(&list);
        if (ctx) ftdi_free(ctx);
    }
    std::string Serial(libusb_device* dev) {
        char serial[64] = {};
        // An unreadable serial becomes an empty string, which ListSerials leaves out.
        if (ftdi_usb_get_strings(ctx, dev, nullptr, 0, nullptr, 0, serial, sizeof serial) < 0) return {};
        return serial;
    }
};
}  // namespace

FtdiDevice::~FtdiDevice() { Close(); }

std::vector<std::string> FtdiDevice::ListSerials() {
    std::vector<std::string> serials;
    DeviceList devices;
    for (ftdi_device_list* d = devices.list; d; d = d->next) {
        std::string s = devices.Serial(d->dev);
        if (!s.empty()) serials.push_back(s);
    }
    return serials;
}

bool FtdiDevice::Open(const std::string& serial) {
    Close();
    DeviceList devices;
    for (ftdi_device_list* d = devices.list; d; d = d->next) {
        if (devices.Serial(d->dev) != serial) continue;
        ftdi_context* ctx = ftdi_new();
        if (!ctx) return false;
        ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        ctx->usb_read_timeout = kUsbTimeoutMs;
        // 50 * 20 = 1000 ms for a write against 50 ms for a read, as reads are repeated on each
        // poll.
        ctx->usb_write_timeout = kUsbTimeoutMs * 20;
        if (ftdi_usb_open_dev(ctx, d->dev) < 0) {
            ftdi_free(ctx);
            return false;
        }
        ctx_ = ctx;
        rxQueue_.clear();
        return true;
    }
    return false;
}

bool FtdiDevice::SetLine(int baud) {
    if (!ctx_) return false;
    return ftdi_set_baudrate(ctx_, baud) >= 0 && ftdi_set_line_property(ctx_, BITS_8, STOP_BIT_2, NONE) >= 0 &&
           ftdi_setflowctrl(ctx_, SIO_DISABLE_FLOW_CTRL) >= 0 && ftdi_set_latency_timer(ctx_, kLatencyMs) >= 0;
}

bool FtdiDevice::Purge(bool rx, bool tx) {
    if (!ctx_) return false;
    bool ok = true;
    if (rx) {
        // Bytes already drained are out of the chip's reach, so flushing the chip alone would
        // leave an old answer here.
        rxQueue_.clear();
        ok = ftdi_tciflush(ctx_) >= 0;
    }
    // The flush stands before "&& ok" so that it still runs when the receive flush failed.
    if (tx) ok = ftdi_tcoflush(ctx_) >= 0 && ok;
    return ok;
}

bool FtdiDevice::Drain() {
    unsigned char buf[512];
    for (;;) {
        const int n = ftdi_read_data(ctx_, buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        // A chunk that would push the queue past 65,536 bytes is dropped whole, while reading goes
        // on.
        if (rxQueue_.size() + std::size_t(n) <= kQueueMax) rxQueue_.insert(rxQueue_.end(), buf, buf + n);
        // A short read means nothing more is waiting.
        if (std::size_t(n) < sizeof buf) return true;
    }
}

int FtdiDevice::QueuedBytes() {
    if (!ctx_ || !Drain()) return -1;
    return int(rxQueue_.size());
}

int FtdiDevice::Read(std::span<std::uint8_t> buf) {
    if (!ctx_) return -1;
    const std::size_t n = std::min(buf.size(), rxQueue_.size());
    std::copy_n(rxQueue_.begin(), n, buf.begin());
    rxQueue_.erase(rxQueue_.begin(), rxQueue_.begin() + std::ptrdiff_t(n));
    return int(n);
}

int FtdiDevice::Write(std::span<const std::uint8_t> bytes) {
    if (!ctx_) return -1;
    return ftdi_write_data(ctx_, bytes.data(), int(bytes.size()));
}

bool FtdiDevice::SetDtr(bool on) { return ctx_ && ftdi_setdtr(ctx_, on ? 1 : 0) >= 0; }
bool FtdiDevice::SetRts(bool on) { return ctx_ && ftdi_setrts(ctx_, on ? 1 : 0) >= 0; }

void FtdiDevice::Close() {
    if (!ctx_) return;
    ftdi_usb_close(ctx_);
    ftdi_free(ctx_);
    ctx_ = nullptr;
    rxQueue_.clear();
}

}  // namespace dvt::fwup
