// A unit's bytes in random chunks through the wizard's answer path: the
// gathering and decoding of frames and every answer test. Nothing may be
// read or written past a buffer, and a decoded length never exceeds the
// packet buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "CommFwUpAT.h"
#include "FTDI2xxFwUpAT.h"

namespace {

using namespace dvt::fwup;

// Hands out the fuzz input a chunk at a time, sized by the input itself.
class ChunkDevice : public IFwUpDevice {
public:
    ChunkDevice(const std::uint8_t* d, std::size_t n) : data_(d), size_(n) {}
    std::vector<std::string> ListSerials() override { return {"FUZZ"}; }
    bool Open(const std::string&) override { return open_ = true; }
    bool SetLine(int) override { return true; }
    bool Purge(bool, bool) override { return true; }
    int QueuedBytes() override {
        if (pos_ >= size_) return 0;
        const std::size_t n = 1 + data_[pos_] % 97;
        return int(std::min(n, size_ - pos_));
    }
    int Read(std::span<std::uint8_t> buf) override {
        const std::size_t n = std::min<std::size_t>({buf.size(), std::size_t(QueuedBytes()), size_ - pos_});
        for (std::size_t i = 0; i < n; ++i) buf[i] = data_[pos_++];
        return int(n);
    }
    int Write(std::span<const std::uint8_t> b) override { return int(b.size()); }
    bool SetDtr(bool) override { return true; }
    bool SetRts(bool) override { return true; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool IsHardware() const override { return false; }
    bool Done() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool open_ = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ChunkDevice device(data, size);
    FwUpLink link(device, {});
    for (int poll = 0; poll < 400 && !device.Done(); ++poll) {
        std::size_t len = 0;
        std::uint8_t code = 0;
        const bool last = poll % 50 == 49;
        if (!link.GatherAnswer(8, last, len, code)) continue;
        if (len > link.packetBuf.size()) std::abort();
        const std::span<const std::uint8_t> decoded(link.packetBuf.data(), len);
        std::string name;
        (void)CheckIdAnswer(decoded, name);
        if (name.size() > 64) std::abort();
        (void)BlockAckCode(decoded);
        (void)VerifyAnswerCode(decoded, 28);
        (void)VerifySumsMatch(decoded, 0x1234, 0x5678);
        link.DropGathered();
    }
    return 0;
}
