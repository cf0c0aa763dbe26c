#include "SimUnit.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace dvt::sim {

namespace {
constexpr std::uint8_t kEnd = 0xC0, kEsc = 0xDB, kEscEnd = 0xDC, kEscEsc = 0xDD;
}

std::uint16_t LinkCheckValue(const std::uint8_t* data, std::size_t n) {
    std::uint16_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool odd = (c & 1u) != 0;
        c = std::uint16_t((c >> 1) ^ data[i]);
        if (odd) c ^= 0x4A12;
    }
    return c;
}

Bytes SlipFrame(const Bytes& packet, std::size_t trailingFF) {
    Bytes f;
    f.reserve(packet.size() * 2 + 2 + trailingFF);
    f.push_back(kEnd);
    for (std::uint8_t b : packet) {
        if (b == kEnd) {
            f.push_back(kEsc);
            f.push_back(kEscEnd);
        } else if (b == kEsc) {
            f.push_back(kEsc);
            f.push_back(kEscEsc);
        } else {
            f.push_back(b);
        }
    }
    f.push_back(kEnd);
    f.insert(f.end(), trailingFF, 0xFF);
    return f;
}

namespace {
void AppendCheckValue(Bytes& p) {
    const std::uint16_t cv = LinkCheckValue(p.data(), p.size());
    p.push_back(std::uint8_t(cv));
    p.push_back(std::uint8_t(cv >> 8));
}
}  // namespace

Bytes IdentAnswerPacket(const std::string& name, std::uint8_t count) {
    Bytes p = {0xA3, 0xA5, 0x35, count};
    // Bytes 4-23: firmware version and build of the unit; the program reads none of them.
    const std::uint8_t info[20] = {1, 0, 3, 6, 0x20, 0x26, 0x01, 0x15};
    p.insert(p.end(), std::begin(info), std::end(info));
    p.insert(p.end(), name.begin(), name.end());
    AppendCheckValue(p);
    return p;
}

Bytes ProgressPacket(std::uint8_t step, std::uint8_t result, std::uint16_t position, std::uint16_t end) {
    Bytes p = {0xFD, step, result, std::uint8_t(position), std::uint8_t(position >> 8), std::uint8_t(end),
               std::uint8_t(end >> 8)};
    unsigned sum = 0;
    for (std::uint8_t b : p) sum += b;
    p.push_back(std::uint8_t(0x100 - (sum & 0xFF)));
    return p;
}

Bytes AnswerPacket(const Bytes& request, const Bytes& payload) {
    Bytes p(6, 0);
    for (std::size_t i = 0; i < 6 && i < request.size(); ++i) p[i] = request[i];
    p.push_back(std::uint8_t(payload.size()));
    p.push_back(std::uint8_t(payload.size() >> 8));
    p.insert(p.end(), payload.begin(), payload.end());
    AppendCheckValue(p);
    return p;
}

SimUnit::SimUnit() : handlers_(DefaultHandlers()) {}

SimUnit::~SimUnit() { Unplug(); }

bool SimUnit::Start(std::string* error) {
    int m = -1, s = -1;
    char name[256] = {};
    if (openpty(&m, &s, name, nullptr, nullptr) != 0) {
        if (error) *error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    // Raw before the program opens it, so no byte is cooked on the way.
    termios t{};
    tcgetattr(s, &t);
    cfmakeraw(&t);
    tcsetattr(s, TCSANOW, &t);
    fcntl(m, F_SETFD, FD_CLOEXEC);
    fcntl(s, F_SETFD, FD_CLOEXEC);
    master_ = m;
    slave_ = s;  // kept open: reads of the master fail while no slave is open
    path_ = name;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SimUnit::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void SimUnit::Unplug() {
    Stop();
    std::lock_guard<std::mutex> lock(writeMu_);
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

void SimUnit::SetName(const std::string& name) {
    std::lock_guard<std::mutex> lock(mu_);
    name_ = name;
}
std::string SimUnit::Name() const {
    std::lock_guard<std::mutex> lock(mu_);
    return name_;
}
void SimUnit::SetFaults(const Faults& f) {
    std::lock_guard<std::mutex> lock(mu_);
    faults_ = f;
}
Faults SimUnit::GetFaults() const {
    std::lock_guard<std::mutex> lock(mu_);
    return faults_;
}
void SimUnit::SetAfterIdent(const Bytes& raw) {
    std::lock_guard<std::mutex> lock(mu_);
    afterIdent_ = raw;
}
Bytes SimUnit::AfterIdent() const {
    std::lock_guard<std::mutex> lock(mu_);
    return afterIdent_;
}
void SimUnit::SetHandler(std::uint8_t firstByte, Handler h) {
    std::lock_guard<std::mutex> lock(mu_);
    handlers_[firstByte] = std::move(h);
}
Bytes SimUnit::Received() const {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
}
std::vector<Bytes> SimUnit::Packets() const {
    std::lock_guard<std::mutex> lock(mu_);
    return packets_;
}

void SimUnit::SendPacket(const Bytes& packet, const Bytes& rawAfter) {
    static constexpr std::uint8_t kJunkBefore[] = {0x11, 0xFF, 0x00, 0xFF, 0x7E, 0xFF, 0xFF};
    static constexpr std::uint8_t kJunkAfter[] = {0xFF, 0x5A, 0xFF, 0x00};
    const Faults f = GetFaults();
    const Bytes frame = SlipFrame(packet);
    Bytes out;
    out.reserve(frame.size() + rawAfter.size() + 16);
    if (f.junkBetween) out.assign(std::begin(kJunkBefore), std::end(kJunkBefore));
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // An escape byte followed by a byte that no escape stands for.
        if (f.damaged && i == 2) {
            out.push_back(kEsc);
            out.push_back(0x01);
        }
        out.push_back(frame[i]);
    }
    if (f.junkBetween) out.insert(out.end(), std::begin(kJunkAfter), std::end(kJunkAfter));
    out.insert(out.end(), rawAfter.begin(), rawAfter.end());
    WriteAll(out, f.splitWrites);
}

void SimUnit::SendRaw(const Bytes& bytes) { WriteAll(bytes, GetFaults().splitWrites); }

void SimUnit::WriteAll(const Bytes& bytes, bool split) {
    std::lock_guard<std::mutex> lock(writeMu_);
    std::size_t off = 0;
    while (off < bytes.size() && master_ >= 0) {
        const std::size_t n = split ? 1 : bytes.size() - off;
        const ssize_t w = ::write(master_, bytes.data() + off, n);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        off += std::size_t(w);
        // Long enough for the program to read each byte as a chunk of its own.
        if (split) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SimUnit::Run() {
    std::uint8_t buf[4096];
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        const int r = ::poll(&p, 1, 20);
        if (r <= 0 || !(p.revents & POLLIN)) {
            if (r > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(mu_);
            received_.insert(received_.end(), buf, buf + n);
        }
        Feed(buf, std::size_t(n));
    }
}

// The unit's side of the framing: bytes outside a frame (the program's 0xFF
// trailer) are ignored, a run of delimiters opens one frame.
void SimUnit::Feed(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b = data[i];
        if (b == kEnd) {
            if (inFrame_ && !frame_.empty()) {
                const Bytes packet = frame_;
                const bool ok = !escape_;
                inFrame_ = false;
                frame_.clear();
                escape_ = false;
                if (ok) Dispatch(packet);
            } else {
                inFrame_ = true;
                frame_.clear();
                escape_ = false;
            }
            continue;
        }
        if (!inFrame_) continue;
        if (escape_) {
            escape_ = false;
            if (b == kEscEnd) b = kEnd;
            else if (b == kEscEsc) b = kEsc;
            else {  // a bad escape spoils the frame: wait for the next opening
                inFrame_ = false;
                frame_.clear();
                continue;
            }
        } else if (b == kEsc) {
            escape_ = true;
            continue;
        }
        frame_.push_back(b);
    }
}

void SimUnit::Dispatch(const Bytes& packet) {
    Handler h;
    {
        std::lock_guard<std::mutex> lock(mu_);
        packets_.push_back(packet);
        if (faults_.silent || packet.empty()) return;
        auto it = handlers_.find(packet[0]);
        if (it == handlers_.end()) return;
        h = it->second;
    }
    h(*this, packet);
}

}  // namespace dvt::sim
