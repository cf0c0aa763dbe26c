/*
 * Carries framed packets between the wizard and one serial device. A packet is encoded into
 * txFrameBuf and written; the answer is collected in rxRawBuf and unescaped into packetBuf, where
 * the caller reads it. The port has to be opened first, which sets the line and empties both
 * directions. gathered_ counts the raw bytes kept between polls; opening, sending and delivering
 * an answer reset it, so the bytes of one exchange don't run into the next.
 */
#include "FTDI2xxFwUpAT.h"

#include <algorithm>

namespace dvt::fwup {

namespace {
constexpr int kBaud = 1000000;

// An opening C0 with a later C0 after it.
bool HoldsClosedFrame(std::span<const std::uint8_t> bytes) {
    auto first = std::find(bytes.begin(), bytes.end(), kSlipEnd);
    if (first == bytes.end()) return false;
    return std::find(first + 1, bytes.end(), kSlipEnd) != bytes.end();
}
}  // namespace

FwUpLink::FwUpLink(IFwUpDevice& device, Pause pause) : device_(device), pause_(std::move(pause)) {}

std::vector<std::string> FwUpLink::ListUsbDevices() {
    std::vector<std::string> list = device_.ListSerials();
    std::erase_if(list, [](const std::string& s) { return s.empty(); });
    std::sort(list.begin(), list.end());
    return list;
}

std::uint8_t FwUpLink::RefreshAndOpenDevice(std::vector<std::string>* list) {
    CloseUsbPort();
    std::vector<std::string> serials = ListUsbDevices();
    deviceSerial = serials.empty() ? std::string() : serials.front();
    if (list) *list = serials;
    // With nothing attached deviceSerial is empty, and OpenUsbPort turns that into frCommError.
    return OpenUsbPort(deviceSerial);
}

std::uint8_t FwUpLink::OpenUsbPort(const std::string& serial) {
    CloseUsbPort();
    if (serial.empty() || !device_.Open(serial)) return frCommError;
    if (!device_.SetLine(kBaud) || !device_.Purge(true, true)) {
        device_.Close();
        return frCommError;
    }
    gathered_ = 0;
    return frOk;
}

void FwUpLink::CloseUsbPort() {
    if (!device_.IsOpen()) return;
    device_.Purge(true, true);
    device_.SetRts(false);
    device_.SetDtr(false);
    device_.Close();
    gathered_ = 0;
}

void FwUpLink::SendFrame(std::span<const std::uint8_t> packet) {
    const std::size_t n = SlipEncode(packet, txFrameBuf, kTrailingFF);
    gathered_ = 0;
    if (n == 0 || !device_.IsOpen()) return;
    // Emptied before the write, so that leftovers of an earlier answer aren't taken for the reply
    // to this packet.
    device_.Purge(true, true);
    device_.Write(std::span<const std::uint8_t>(txFrameBuf.data(), n));
}

std::size_t FwUpLink::ReadQueuedBytes(std::size_t minimum) {
    if (!device_.IsOpen()) return 0;
    const int queued = device_.QueuedBytes();
    if (queued <= 0 || std::size_t(queued) < minimum) return 0;
    const std::size_t want = std::min<std::size_t>(std::size_t(queued), rxRawBuf.size());
    const int got = device_.Read(std::span<std::uint8_t>(rxRawBuf.data(), want));
    // Drops what didn't fit: with 5000 bytes queued, 4001 are read and the other 999 are lost.
    device_.Purge(true, false);
    return got > 0 ? std::size_t(got) : 0;
}

std::uint8_t FwUpLink::DecodeFrame(std::span<const std::uint8_t> bytes, std::size_t& decodedLen) {
    decodedLen = 0;
    auto it = std::find(bytes.begin(), bytes.end(), kSlipEnd);
    if (it == bytes.end() || it + 1 == bytes.end()) return frLengthMismatch;
    std::uint8_t code = frOk;
    std::size_t n = 0;
    for (++it; it != bytes.end() && *it != kSlipEnd && n < packetBuf.size(); ++it) {
        std::uint8_t b = *it;
        if (b == kSlipEsc) {
            // An escape with nothing to escape is dropped, and a C0 after it is left for the loop
            // test, which ends the frame there. So C0 01 DB C0 yields the single byte 01 together
            // with frBadFormat.
            if (it + 1 == bytes.end() || *(it + 1) == kSlipEnd) {
                code = frBadFormat;
                continue;
            }
            const std::uint8_t e = *++it;
            if (e == kSlipEscEnd) b = kSlipEnd;
            else if (e == kSlipEscEsc) b = kSlipEsc;
            else {
                code = frBadFormat;  // the byte after DB is kept as it stands
                b = e;
            }
        }
        packetBuf[n++] = b;
    }
    decodedLen = n;
    return code;
}

bool FwUpLink::GatherAnswer(std::size_t minimum, bool lastPoll, std::size_t& decodedLen, std::uint8_t& code) {
    if (device_.IsOpen()) {
        const int queued = device_.QueuedBytes();
        if (queued > 0) {
            // Reads only what fits behind the bytes already held; with 3990 held and 20 queued, 11
            // are read and the purge below discards 9.
            const std::size_t room = rxRawBuf.size() - gathered_;
            const std::size_t want = std::min<std::size_t>(std::size_t(queued), room);
            if (want > 0) {
                const int got = device_.Read(std::span<std::uint8_t>(rxRawBuf.data() + gathered_, want));
                if (got > 0) gathered_ += std::size_t(got);
            }
            if (std::size_t(queued) > want) device_.Purge(true, false);
        }
    }
    const std::span<const std::uint8_t> bytes(rxRawBuf.data(), gathered_);
    const bool full = gathered_ == rxRawBuf.size();
    // A full buffer is decoded even without a closing C0, since no further byte could be stored.
    // The floor of 2 is the least DecodeFrame accepts: a C0 and one byte after it.
    if (!HoldsClosedFrame(bytes) && !full && !(lastPoll && gathered_ >= std::max<std::size_t>(minimum, 2)))
        return false;
    code = DecodeFrame(bytes, decodedLen);
    gathered_ = 0;
    return true;
}

}  // namespace dvt::fwup
