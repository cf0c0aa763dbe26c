// A fake USB device with a simulated upgrade loader behind it: it decodes the
// wizard's frames, de-scrambles and stores program blocks, and answers the
// identification, the block acknowledgements and the verify sums, with fault
// switches.
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "CommFwUpAT.h"
#include "FTDI2xxFwUpAT.h"

namespace dvt::fwup::test {

// SilentFromBlock and VanishAtBlock act from the chosen block onwards. The status,
// acknowledgement, escape and closing faults hit that one block, and the rest do not look at the
// block number.
enum class Fault {
    None,
    SilentFromBlock,  // no answer from block `block` on
    NakStatus,        // status `status` for block `block`
    WrongAckCheck,
    AckLengthZero,
    BadEscape,
    MissingCloseC0,
    ShortAck,         // a 10-byte acknowledgement
    SplitDelivery,    // every answer arrives in two parts, one poll apart
    VanishAtBlock,    // the device is unplugged when block `block` arrives
    IdCountZero,
    WrongSums,
    VerifyStatus,     // the verify answer is a status (length 1) of `status`
};

// OnBytes gathers frames, Handle picks the command, and ProgramBlock checks and stores the data.
// Answers go out through the caller's list, one encoded frame per entry, so FakeDevice can deliver
// them one at a time.
class SimLoader {
public:
    // Memory starts as 0xFF, like erased flash. The firmware data is kept by reference and must
    // outlive the loader.
    explicit SimLoader(const FirmwareData& fw) : memory(kImageBytes, 0xFF), fw_(fw) {}

    std::string name = "DravikT36AT Loader V5";
    Fault fault = Fault::None;
    int block = 0;
    std::uint8_t status = 73;
    std::vector<std::uint8_t> memory;
    // Word addresses of the stored blocks in order of arrival; a block sent twice appears twice
    // and a rejected one does not appear.
    std::vector<std::uint16_t> blockAddresses;
    int idQueries = 0, verifyCommands = 0;
    bool vanished = false;

    // Plain byte sum that wraps at 16 bits: 257 bytes of 0xFF give 65535, and 258 give 254.
    static std::uint16_t Sum1(std::span<const std::uint8_t> m) {
        std::uint32_t s = 0;
        for (auto b : m) s += b;
        return std::uint16_t(s);
    }
    static std::uint16_t Sum2(std::span<const std::uint8_t> m) { return CheckValue(m); }

    // Bytes from the wizard; answers are appended to `out`.
    void OnBytes(std::span<const std::uint8_t> bytes, std::vector<std::vector<std::uint8_t>>& out) {
        // The frame state lives in members, so a frame may be spread over several writes.
        for (auto b : bytes) {
            if (b == kSlipEnd) {
                // An end mark closes one frame and opens the next. Two marks in a row enclose
                // nothing and are skipped, and bytes before the first mark are dropped.
                if (inFrame_ && !frame_.empty()) Handle(out);
                inFrame_ = true;
                frame_.clear();
                esc_ = false;
            } else if (inFrame_) {
                if (esc_) {
                    // After an escape, the two defined codes turn back into the end and escape
                    // bytes; another byte is taken as it stands.
                    frame_.push_back(b == kSlipEscEnd ? kSlipEnd : b == kSlipEscEsc ? kSlipEsc : b);
                    esc_ = false;
                } else if (b == kSlipEsc) {
                    esc_ = true;
                } else {
                    frame_.push_back(b);
                }
            }
        }
    }

private:
    static std::vector<std::uint8_t> Frame(std::span<const std::uint8_t> p, bool close = true) {
        std::vector<std::uint8_t> f(SlipEncodedMax(p.size(), kTrailingFF));
        // The buffer is first sized for the longest possible encoding, then cut to the length that
        // was really written.
        f.resize(SlipEncode(p, f, kTrailingFF));
        // Removes the closing mark together with the filler behind it, so the receiver sees a
        // frame that does not end.
        if (!close) f.resize(f.size() - 1 - kTrailingFF);
        return f;
    }
    // Covers all bytes present at the time of the call and appends the value low byte first; a
    // change made afterwards breaks the check.
    static void PutCheck(std::vector<std::uint8_t>& p) {
        const std::uint16_t c = CheckValue(p);
        p.push_back(std::uint8_t(c));
        p.push_back(std::uint8_t(c >> 8));
    }

    // A command is recognised by its exact length and leading bytes. A frame that fits none of
    // them gets no answer, and so does a verify command with a wrong check value.
    void Handle(std::vector<std::vector<std::uint8_t>>& out) {
        const auto& f = frame_;
        if (f.size() == 3 && f[0] == 0xA3 && f[1] == 0xA5 && f[2] == 0x35) {
            ++idQueries;
            std::vector<std::uint8_t> a(kIdNameOffset, 0);
            a[0] = 0xA3, a[1] = 0xA5, a[2] = 0x35;
            // The count is one less than the name length: the default name has 21 characters and
            // is sent with 20.
            a[3] = fault == Fault::IdCountZero ? 0 : std::uint8_t(name.size() - 1);
            a.insert(a.end(), name.begin(), name.end());
            while (a.size() < 30) a.push_back(0);
            out.push_back(Frame(a));
        } else if (f.size() == 2058 && f[0] == cmdProgramBlock) {
            // The 2058 bytes are 8 of header, 2048 of data and 2 of check value.
            ProgramBlock(out);
        } else if (f.size() == 10 && f[0] == cmdVerify && CheckValue(std::span(f).first(8)) == (f[8] | f[9] << 8)) {
            ++verifyCommands;
            std::vector<std::uint8_t> a{cmdVerify, f[1], f[2], 0, 0, 0};
            if (fault == Fault::VerifyStatus) {
                // Length 1 in byte 6 marks a status answer, with the status itself in byte 8.
                a.insert(a.end(), {1, 0, status});
                a.resize(28, 0);
            } else {
                std::uint16_t s1 = Sum1(memory), s2 = Sum2(memory);
                // Flips one bit of the second sum before it is written to both of its places, so
                // the two copies agree with each other but not with the memory.
                if (fault == Fault::WrongSums) s2 ^= 1;
                // Length 20 counts bytes 8 to 27. The sums stand at the start of that range and
                // again, in the other order, in its last four bytes.
                a.insert(a.end(), {20, 0, std::uint8_t(s2), std::uint8_t(s2 >> 8), std::uint8_t(s1),
                                   std::uint8_t(s1 >> 8)});
                a.resize(24, 0);
                a.insert(a.end(), {std::uint8_t(s1), std::uint8_t(s1 >> 8), std::uint8_t(s2), std::uint8_t(s2 >> 8)});
            }
            PutCheck(a);
            out.push_back(Frame(a));
        }
    }

    void ProgramBlock(std::vector<std::vector<std::uint8_t>>& out) {
        const auto& f = frame_;
        const std::uint16_t wa = std::uint16_t(f[1] | f[2] << 8);
        const int b = f[3];
        if (fault == Fault::VanishAtBlock && b >= block) {
            vanished = true;
            // Returns without storing or answering; from then on FakeDevice behaves as unplugged.
            return;
        }
        if (fault == Fault::SilentFromBlock && b >= block) return;
        std::uint8_t st = 0;
        // The address is compared with the start before it is subtracted, as a smaller one would
        // go negative and turn into a huge size. The block number must match too: start + 0x800
        // words has to be block 2.
        if (CheckValue(std::span(f).first(2056)) != (f[2056] | f[2057] << 8) || wa < kUpdateStart ||
            2 * std::size_t(wa - kUpdateStart) + kBlockBytes > memory.size() || f[3] != (wa - kUpdateStart) / 0x400) {
            st = 75;
        } else {
            blockAddresses.push_back(wa);
            std::vector<std::uint8_t> data(f.begin() + 8, f.begin() + 8 + kBlockBytes);
            // Works in place on a copy, so the received frame stays as it was.
            ScrambleBlock(fw_, b, data);
            // Addresses count 16-bit words, hence the factor 2: block 2 at start + 0x800 lands at
            // byte 0x1000.
            std::copy(data.begin(), data.end(), memory.begin() + 2 * std::ptrdiff_t(wa - kUpdateStart));
        }
        const bool here = b == block;
        // Set after the block was stored, so a refused block is in memory all the same.
        if (here && fault == Fault::NakStatus) st = status;
        std::vector<std::uint8_t> a{cmdProgramBlock, f[1], f[2], f[3], 0, 0, 1, 0, st};
        // Changed before the check value is added, so the length is the one thing wrong with this
        // answer.
        if (here && fault == Fault::AckLengthZero) a[6] = 0;
        PutCheck(a);
        // Byte 9 is the low byte of the check value, so the content stays right and the check
        // fails.
        if (here && fault == Fault::WrongAckCheck) a[9] ^= 0x55;
        // Takes one byte out of the finished 11, leaving 10, without computing the check again.
        if (here && fault == Fault::ShortAck) a.erase(a.begin() + 5);
        auto fr = Frame(a, !(here && fault == Fault::MissingCloseC0));
        // 0x41 is neither of the two codes allowed after an escape byte.
        if (here && fault == Fault::BadEscape) fr.insert(fr.begin() + 3, {kSlipEsc, 0x41});
        out.push_back(fr);
    }

    const FirmwareData& fw_;
    std::vector<std::uint8_t> frame_;
    bool inFrame_ = false, esc_ = false;
};

// Write hands bytes to the loader at once and its answers wait in pending_. QueuedBytes moves them
// to queue_, from which Read takes them, so a caller has to poll before it can read.
class FakeDevice : public IFwUpDevice {
public:
    // The loader may be null: writes are then recorded and get no answer.
    explicit FakeDevice(SimLoader* loader) : loader_(loader) {}

    std::vector<std::string> serials{"FT5ZQ2K1"};
    bool hardware = false;
    bool failLine = false;
    std::vector<std::uint8_t> written;  // every byte written, in order
    int purges = 0;
    bool dtr = true, rts = true;

    std::vector<std::string> ListSerials() override { return Gone() ? std::vector<std::string>{} : serials; }
    bool Open(const std::string& serial) override {
        if (Gone() || std::find(serials.begin(), serials.end(), serial) == serials.end()) return false;
        open_ = true;
        return true;
    }
    // Accepts one speed, 1000000 baud, and only on an open device.
    bool SetLine(int baud) override { return open_ && !failLine && baud == 1000000; }
    bool Purge(bool rx, bool) override {
        ++purges;
        // what the unit sent before the purge is gone, however far it got
        if (rx) queue_.clear(), pending_.clear(), splitDone_ = false;
        return open_ && !Gone();
    }
    // Each call brings in at most one answer, or half of one, which imitates data arriving between
    // polls. It returns all bytes waiting, or -1 when closed or unplugged.
    int QueuedBytes() override {
        if (!open_ || Gone()) return -1;
        if (!pending_.empty()) {
            auto& p = pending_.front();
            // With SplitDelivery a 16-byte answer arrives as 8 and 8 bytes. splitDone_ makes the
            // second call deliver the rest whole, then is reset for the next answer.
            const bool split = loader_ && loader_->fault == Fault::SplitDelivery && !splitDone_ && p.size() > 4;
            const std::size_t n = split ? p.size() / 2 : p.size();
            queue_.insert(queue_.end(), p.begin(), p.begin() + std::ptrdiff_t(n));
            if (split) {
                p.erase(p.begin(), p.begin() + std::ptrdiff_t(n));
                splitDone_ = true;
            } else {
                pending_.pop_front();
                splitDone_ = false;
            }
        }
        return int(queue_.size());
    }
    int Read(std::span<std::uint8_t> buf) override {
        if (!open_ || Gone()) return -1;
        // Gives what is there, up to the size of the buffer; an empty queue returns 0, which is
        // not an error.
        const std::size_t n = std::min(buf.size(), queue_.size());
        std::copy_n(queue_.begin(), n, buf.begin());
        queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(n));
        return int(n);
    }
    int Write(std::span<const std::uint8_t> bytes) override {
        if (!open_ || Gone()) return -1;
        written.insert(written.end(), bytes.begin(), bytes.end());
        if (loader_) {
            std::vector<std::vector<std::uint8_t>> out;
            loader_->OnBytes(bytes, out);
            for (auto& o : out) pending_.push_back(std::move(o));
        }
        // The write during which the unit vanishes still reports full success; the calls after it
        // return -1.
        return int(bytes.size());
    }
    bool SetDtr(bool on) override {
        dtr = on;
        return open_;
    }
    bool SetRts(bool on) override {
        rts = on;
        return open_;
    }
    // Drops what was not read, so a later Open does not start with old answers.
    void Close() override {
        open_ = false;
        queue_.clear();
        pending_.clear();
    }
    bool IsOpen() const override { return open_; }
    bool IsHardware() const override { return hardware; }

    // Bytes the unit sends unasked (or that a test puts on the line).
    void Inject(std::vector<std::uint8_t> bytes) { pending_.push_back(std::move(bytes)); }

private:
    bool Gone() const { return loader_ && loader_->vanished; }
    SimLoader* loader_;
    bool open_ = false;
    bool splitDone_ = false;
    std::deque<std::uint8_t> queue_;
    std::deque<std::vector<std::uint8_t>> pending_;
};

}  // namespace dvt::fwup::test
