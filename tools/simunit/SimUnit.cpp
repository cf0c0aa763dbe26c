/*
 * Plays a programmer unit on a pseudo-terminal, answering packets and spoiling answers on demand.
 * A thread in Run reads the master side and passes the bytes to Feed, which rebuilds packets from
 * the framing. Respond lets the handler for the first byte work out an answer, applies the fault
 * switches and rules and returns a Response; Perform then carries out its delays, writes and
 * unplugging. mu_ guards settings, logs and download state, writeMu_ the descriptors and writing,
 * and respondMu_ lets one packet be answered at a time. Start opens the terminal, and Unplug ends
 * the thread before closing it.
 */
#include "SimUnit.h"

#include <algorithm>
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
// Longest frame the unit takes in: a touch block with every byte escaped
// fits well below it; longer runs without a delimiter are dropped.
constexpr std::size_t kMaxFrame = 32 * 1024;
// Pause between the pieces of a split answer: long enough for the program to
// read each piece as a chunk of its own.
constexpr unsigned kSplitPauseMs = 2;
// A write that makes no progress for this long is given up (nobody reads).
constexpr auto kWriteGiveUp = std::chrono::seconds(5);

// Low byte first: 37 00 gives 0x0037. There is no bounds check, so the caller must know that p has
// at least at + 2 bytes.
std::uint16_t Le16(const Bytes& p, std::size_t at) { return std::uint16_t(p[at] | (p[at + 1] << 8)); }

// Covers everything already in p, so it has to be the last step in building a packet. The low byte
// goes first.
void AppendCheckValue(Bytes& p) {
    const std::uint16_t cv = LinkCheckValue(p.data(), p.size());
    p.push_back(std::uint8_t(cv));
    p.push_back(std::uint8_t(cv >> 8));
}

// True when `answer` is laid out as AnswerPacket builds it.
bool IsAnswerLayout(const Bytes& answer) {
    // The 10 bytes are six echoed from the request, two of payload length and two of check value.
    // A one-byte status answer is thus 11 bytes long with 1 in its length field.
    return answer.size() >= 10 && std::size_t(Le16(answer, 6)) + 10 == answer.size();
}

// Call it only after IsAnswerLayout returned true; with fewer than 10 bytes the two iterators
// would cross.
Bytes PayloadOf(const Bytes& answer) {
    return Bytes(answer.begin() + 8, answer.end() - 2);
}

// Decides in Respond whether FlipMemory strikes before or after the handler. A new command that
// reads memory must be added here, or its answer will still show the unchanged byte.
bool IsReadCommand(const Bytes& p) {
    if (p.empty()) return false;
    if (p[0] == 0x9B || p[0] == 0x9D) return true;
    if (p[0] == 0x93 && p.size() >= 3) {
        const std::uint16_t sub = Le16(p, 1);
        return sub == 0x37 || sub == 0x5C;
    }
    return false;
}
}  // namespace

std::uint16_t LinkCheckValue(const std::uint8_t* data, std::size_t n) {
    std::uint16_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The low bit has to be looked at before the shift drops it. For the bytes 01 02, c is 1
        // after the first; the second shifts that bit out, leaving 0 ^ 2 = 2, and the XOR with
        // 0x4A12 gives 0x4A10.
        const bool odd = (c & 1u) != 0;
        c = std::uint16_t((c >> 1) ^ data[i]);
        if (odd) c ^= 0x4A12;
    }
    return c;
}

// Escaping keeps the delimiter out of the frame's inside: the packet C0 DB becomes C0 DB DC DB DD
// C0. The space reserved is for the worst case, every byte escaped.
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
    // Chosen so that all eight bytes add up to a multiple of 256. Step 1, result 6, position 0x10
    // and end 0x20 sum to 0x134, so the last byte is 0xCC and the total 0x200. When the sum
    // already ends in 00, the cast turns 0x100 into 0.
    p.push_back(std::uint8_t(0x100 - (sum & 0xFF)));
    return p;
}

Bytes AnswerPacket(const Bytes& request, const Bytes& payload) {
    Bytes p(6, 0);
    // A request shorter than six bytes leaves zeros in the rest of the echo. An earlier answer may
    // also serve as the request, because its first six bytes are this same echo; Respond uses that
    // to rebuild a changed answer. The payload must stay below 65536 bytes to fit the length
    // field.
    for (std::size_t i = 0; i < 6 && i < request.size(); ++i) p[i] = request[i];
    p.push_back(std::uint8_t(payload.size()));
    p.push_back(std::uint8_t(payload.size() >> 8));
    p.insert(p.end(), payload.begin(), payload.end());
    AppendCheckValue(p);
    return p;
}

// Gives the bytes alone; delays, pauses and a repeat of the answer don't show in it.
Bytes Response::Joined() const {
    Bytes all;
    for (const Bytes& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
}

SimUnit::SimUnit() : handlers_(DefaultHandlers()) {
    // Both images start out filled with 0xFF, and their sizes are fixed here. The store methods
    // check against these sizes and never make the images grow.
    download_.image.assign(SimChip::kFlashBytes, 0xFF);
    download_.eeprom.assign(SimChip::kEepromBytes, 0xFF);
}

// The thread uses this object, so it must have ended before the members go; destroying a joinable
// std::thread would also terminate the program.
SimUnit::~SimUnit() { Unplug(); }

bool SimUnit::Start(std::string* error) {
    // A thread whose Run has returned, as after an Unplug fault, still counts as joinable until
    // Stop has joined it, so Start refuses until then.
    if (thread_.joinable()) {
        if (error) *error = "the unit has been started before";
        return false;
    }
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
    // Keeps programs started by exec from inheriting the descriptors and holding the terminal open
    // after ClosePty.
    fcntl(m, F_SETFD, FD_CLOEXEC);
    fcntl(s, F_SETFD, FD_CLOEXEC);
    // Non-blocking, so a full terminal buffer never holds the reader thread
    // past a Stop.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard<std::mutex> lock(writeMu_);
        master_ = m;
        slave_ = s;  // kept open: reads of the master fail while no slave is open
    }
    path_ = name;
    // Both flags must be set before the thread starts, because Run leaves at once when it finds
    // stop_ true, as it is after an earlier Stop.
    stop_ = false;
    plugged_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SimUnit::Stop() {
    stop_ = true;
    // A call on the unit's own thread sets the flag without joining, since a thread can't wait for
    // itself. The terminal stays open; closing it is left to ClosePty.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SimUnit::ClosePty() {
    // Waits for a write in progress, so the descriptor isn't closed under it. Setting both to -1
    // makes later writes fail cleanly and lets this be called twice without closing a descriptor
    // number that has since been reused.
    std::lock_guard<std::mutex> lock(writeMu_);
    plugged_ = false;
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

void SimUnit::Unplug() {
    // The order matters: Run polls and reads master_ without writeMu_, so the thread has to be
    // finished before the descriptor goes.
    Stop();
    ClosePty();
}

bool SimUnit::Plugged() const { return plugged_; }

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
    // Replaces an earlier handler for the same byte. An empty Handler leaves packets with that
    // byte unanswered.
    handlers_[firstByte] = std::move(h);
}
void SimUnit::SetSuccessStatus(std::uint8_t status) {
    std::lock_guard<std::mutex> lock(mu_);
    successStatus_ = status;
}
std::uint8_t SimUnit::SuccessStatus() const {
    std::lock_guard<std::mutex> lock(mu_);
    return successStatus_;
}

void SimUnit::AddFaultRule(const FaultRule& rule) {
    std::lock_guard<std::mutex> lock(mu_);
    rules_.push_back({rule, 0});
    // Adding a rule restarts the count of every rule, so "the n-th packet" is counted from the
    // latest addition.
    for (RuleState& r : rules_) r.seen = 0;
}
void SimUnit::SetFaultRules(const std::vector<FaultRule>& rules) {
    std::lock_guard<std::mutex> lock(mu_);
    rules_.clear();
    for (const FaultRule& r : rules) rules_.push_back({r, 0});
}
void SimUnit::ClearFaultRules() {
    std::lock_guard<std::mutex> lock(mu_);
    rules_.clear();
    // Noise that a rule has started outlives the rule, so it is ended here as well. SetFaultRules
    // leaves it running.
    noiseMs_.reset();
}
std::vector<FaultRule> SimUnit::FaultRules() const {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<FaultRule> out;
    for (const RuleState& r : rules_) out.push_back(r.rule);
    return out;
}
bool SimUnit::NoiseActive() const {
    std::lock_guard<std::mutex> lock(mu_);
    return noiseMs_.has_value();
}
void SimUnit::StopNoise() {
    std::lock_guard<std::mutex> lock(mu_);
    // The rules stay, so a later matching packet may start the noise again.
    noiseMs_.reset();
}

DownloadState SimUnit::Download() const {
    std::lock_guard<std::mutex> lock(mu_);
    return download_;
}
// Puts the download state back to blank before new data come in. The count of resets is kept, as
// it runs on over several downloads.
void SimUnit::StartDownload(const unit::SettingsDownload& settings) {
    std::lock_guard<std::mutex> lock(mu_);
    download_.settings = settings;
    std::fill(download_.image.begin(), download_.image.end(), 0xFF);
    std::fill(download_.eeprom.begin(), download_.eeprom.end(), 0xFF);
    download_.imagePackets = 0;
    download_.eepromPackets = 0;
}
bool SimUnit::StoreDownloadLines(std::size_t offset, const std::vector<std::uint8_t>& lines) {
    std::lock_guard<std::mutex> lock(mu_);
    Bytes& img = download_.image;
    // The offset is tested first so that the subtraction can't wrap around; adding offset and size
    // instead might overflow. Lines that don't fit entirely are refused without storing or
    // counting anything.
    if (offset > img.size() || lines.size() > img.size() - offset) return false;
    std::copy(lines.begin(), lines.end(), img.begin() + std::ptrdiff_t(offset));
    ++download_.imagePackets;
    return true;
}
void SimUnit::StoreDownloadEeprom(const std::vector<std::uint8_t>& data) {
    std::lock_guard<std::mutex> lock(mu_);
    // Data beyond the end of the image are dropped; shorter data leave the rest as it was. The
    // packet is counted either way.
    std::copy_n(data.begin(), std::min(data.size(), download_.eeprom.size()), download_.eeprom.begin());
    ++download_.eepromPackets;
}
void SimUnit::CountDownloadReset() {
    std::lock_guard<std::mutex> lock(mu_);
    ++download_.resets;
}

// The raw bytes as read from the terminal, with delimiters, escapes and bytes outside frames;
// Packets() has the unescaped contents of whole frames.
Bytes SimUnit::Received() const {
    std::lock_guard<std::mutex> lock(mu_);
    return received_;
}
std::vector<Bytes> SimUnit::Packets() const {
    std::lock_guard<std::mutex> lock(mu_);
    return packets_;
}
void SimUnit::SetKeepLog(bool keep) {
    std::lock_guard<std::mutex> lock(mu_);
    keepLog_ = keep;
    // Switching the log off also empties it, so read it before that.
    if (!keep) {
        received_.clear();
        packets_.clear();
    }
}

// The frame of one answer with the switches of Faults applied.
Bytes SimUnit::FrameWithFaults(const Bytes& packet, const Bytes& rawAfter, const Faults& f) const {
    static constexpr std::uint8_t kJunkBefore[] = {0x11, 0xFF, 0x00, 0xFF, 0x7E, 0xFF, 0xFF};
    static constexpr std::uint8_t kJunkAfter[] = {0xFF, 0x5A, 0xFF, 0x00};
    const Bytes frame = SlipFrame(packet);
    Bytes out;
    out.reserve(frame.size() + rawAfter.size() + 16);
    if (f.junkBetween) out.assign(std::begin(kJunkBefore), std::end(kJunkBefore));
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // An escape byte followed by a byte that no escape stands for.
        if (f.damaged && i == 2) {
            // Index 2 lies behind the opening delimiter and one more byte, so C0 93 05 becomes C0
            // 93 DB 01 05 and the damage falls inside the frame.
            out.push_back(kEsc);
            out.push_back(0x01);
        }
        out.push_back(frame[i]);
    }
    if (f.junkBetween) out.insert(out.end(), std::begin(kJunkAfter), std::end(kJunkAfter));
    out.insert(out.end(), rawAfter.begin(), rawAfter.end());
    return out;
}

void SimUnit::SendPacket(const Bytes& packet, const Bytes& rawAfter) {
    // Works on a copy, so mu_ isn't held during a slow write. Only the switches that shape the
    // frame or split the write count here; fault rules and the silent switch are left to Respond.
    const Faults f = GetFaults();
    WriteAll(FrameWithFaults(packet, rawAfter, f), f.splitWrites);
}

void SimUnit::SendRaw(const Bytes& bytes) { WriteAll(bytes, GetFaults().splitWrites); }

// The lock is held for the whole answer, so writes from two threads can't mix. False means that
// the bytes up to off may already have gone out.
bool SimUnit::WriteAll(const Bytes& bytes, bool split) {
    std::lock_guard<std::mutex> lock(writeMu_);
    std::size_t off = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (off < bytes.size()) {
        if (master_ < 0) return false;
        const std::size_t n = split ? 1 : bytes.size() - off;
        const ssize_t w = ::write(master_, bytes.data() + off, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return false;
            // The terminal buffer is full: wait until the program reads.
            if (stop_ || std::chrono::steady_clock::now() - lastProgress > kWriteGiveUp) return false;
            // Waits at most 10 ms at a time so that a Stop is noticed soon. The give-up time runs
            // from the last byte accepted, so a slow reader that keeps reading isn't cut off.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        off += std::size_t(w);
        lastProgress = std::chrono::steady_clock::now();
        if (split) std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPauseMs));
    }
    return true;
}

// Sleeps in slices of at most 5 ms and looks at stop_ in between, so a long delay can't hold up
// Stop. The last slice is cut to the time left.
void SimUnit::SleepMs(unsigned ms) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(5), until - std::chrono::steady_clock::now()));
}

void SimUnit::Perform(const Response& r) {
    if (r.delayMs) SleepMs(r.delayMs);
    auto writeAll = [&] {
        for (std::size_t i = 0; i < r.writes.size() && !stop_; ++i) {
            if (i > 0 && r.pauseMs) SleepMs(r.pauseMs);
            if (!WriteAll(r.writes[i], false)) break;
        }
    };
    writeAll();
    // The repeat sends all pieces again with the same pauses between them. An empty value means no
    // repeat.
    if (r.repeatMs && !stop_) {
        SleepMs(*r.repeatMs);
        writeAll();
    }
    if (r.unplug) {
        // Set before closing, so that Feed and Run leave their loops instead of going on with a
        // closed descriptor. Unplug() isn't needed, as this may run on the thread it would join.
        stop_ = true;
        ClosePty();
    }
}

// The byte `offset` of the memory that the packet's command addresses.
void SimUnit::FlipAddressedByte(const Bytes& p, std::uint32_t offset) {
    if (p.size() < 3) return;
    // The parameter in bytes 1-2 counts blocks of 1024 bytes: 9B with parameter 2 and offset 100
    // addresses byte 2148. Commands 99, 93 and 5A use the offset alone.
    const std::size_t block = std::size_t(Le16(p, 1)) * 1024;
    switch (p[0]) {
    case 0x95:
    case 0x9B: chip_.FlipByte(Memory::Flash, block + offset); break;
    case 0x99: chip_.FlipByte(Memory::Eeprom, offset); break;
    case 0x9D: chip_.FlipByte(Memory::Eeprom, block + offset); break;
    case 0x93: chip_.FlipByte(Memory::UserRow, offset); break;
    case 0x55: {
        // Takes mu_ itself, so the caller must not hold it.
        std::lock_guard<std::mutex> lock(mu_);
        if (block + offset < download_.image.size()) download_.image[block + offset] ^= 0xFF;
        break;
    }
    case 0x5A: {
        std::lock_guard<std::mutex> lock(mu_);
        if (offset < download_.eeprom.size()) download_.eeprom[offset] ^= 0xFF;
        break;
    }
    default: break;
    }
}

Response SimUnit::Respond(const Bytes& packet) {
    std::lock_guard<std::mutex> respondLock(respondMu_);
    Response out;
    Faults f;
    Handler handler;
    std::vector<FaultRule> active;  // the rules that act on this packet
    {
        std::lock_guard<std::mutex> lock(mu_);
        if (keepLog_) packets_.push_back(packet);
        // The packet is logged by now, but neither handler nor rules see it: while the unit is
        // silent or noisy, no command takes effect and the counts for n-th rules stand still.
        if (faults_.silent || noiseMs_ || packet.empty()) return out;
        f = faults_;
        for (RuleState& r : rules_) {
            if (!r.rule.Matches(packet)) continue;
            ++r.seen;
            // The count goes up on every match, so a rule with nth = 3 acts on the third matching
            // packet and not again until the counts are reset.
            if (r.rule.nth == 0 || r.rule.nth == r.seen) active.push_back(r.rule);
        }
        // Copied so that the handler can run without mu_. It is given this unit, whose methods
        // lock mu_ themselves, and a std::mutex can't be locked twice by one thread.
        if (auto it = handlers_.find(packet[0]); it != handlers_.end()) handler = it->second;
    }
    auto has = [&](FaultAction a) {
        return std::any_of(active.begin(), active.end(), [a](const FaultRule& r) { return r.action == a; });
    };
    // When several active rules share an action, the first one's argument counts. FlipMemory,
    // FlipData and StrayBefore don't go through here: their loops apply every such rule.
    auto argOf = [&](FaultAction a) {
        for (const FaultRule& r : active)
            if (r.action == a) return r.arg;
        return std::uint32_t(0);
    };

    // A read sees the changed cell; a write is changed after it stored.
    const bool read = IsReadCommand(packet);
    if (read)
        for (const FaultRule& r : active)
            if (r.action == FaultAction::FlipMemory) FlipAddressedByte(packet, r.arg);
    std::optional<Answer> answer;
    if (handler) answer = handler(*this, packet);
    if (!read)
        for (const FaultRule& r : active)
            if (r.action == FaultAction::FlipMemory) FlipAddressedByte(packet, r.arg);

    // The handler has already run, so under noise, unplugging and silence the command still takes
    // effect and just its answer is lost. Of these three, noise goes before unplugging.
    if (has(FaultAction::Noise)) {
        const std::uint32_t ms = argOf(FaultAction::Noise);
        out.noiseMs = ms ? ms : 5;
        std::lock_guard<std::mutex> lock(mu_);
        // Run picks this up on its next turn and does the writing; Perform does nothing for it.
        noiseMs_ = out.noiseMs;
        return out;
    }
    if (has(FaultAction::Unplug)) {
        out.unplug = true;
        return out;
    }
    if (has(FaultAction::Silence) || !answer) return out;

    // The answer packet.
    Bytes& p = answer->packet;
    if (has(FaultAction::Status)) p = AnswerPacket(packet, {std::uint8_t(argOf(FaultAction::Status))});
    // Comes after Status, so it wins when both are active.
    if (has(FaultAction::StatusOnly)) p = AnswerPacket(packet, {SuccessStatus()});
    // Packets laid out otherwise pass unchanged. One from IdentAnswerPacket has 03 06 in bytes
    // 6-7, which read as a length would call for 1549 bytes in all.
    if (IsAnswerLayout(p)) {
        Bytes payload = PayloadOf(p);
        bool changed = false;
        if (has(FaultAction::ShortData) && payload.size() > argOf(FaultAction::ShortData)) {
            payload.resize(argOf(FaultAction::ShortData));
            changed = true;
        }
        // Runs on the payload already cut, so an offset behind the cut has no effect: short:8
        // together with flipdata:100 only shortens.
        for (const FaultRule& r : active)
            if (r.action == FaultAction::FlipData && r.arg < payload.size()) {
                payload[r.arg] ^= 0xFF;
                changed = true;
            }
        if (changed) p = AnswerPacket(p, payload);
    }
    // XOR with a value other than zero always changes the byte. It is done before framing, so a
    // result of C0 or DB is still escaped properly.
    if (has(FaultAction::BadCheckValue) && !p.empty()) p.back() ^= 0x5A;

    // Its frame.
    Bytes frame = FrameWithFaults(p, answer->rawAfter, f);
    if (has(FaultAction::BadEscape)) {
        // Right after the opening delimiter.
        static constexpr std::uint8_t kBad[] = {kEsc, 0x01};
        // The first C0 is the opening delimiter even with junk in front, as long as kJunkBefore
        // holds no C0.
        auto open = std::find(frame.begin(), frame.end(), kEnd);
        if (open != frame.end()) ++open;
        frame.insert(open, std::begin(kBad), std::end(kBad));
    }
    if (has(FaultAction::CutFrame)) {
        // A unit reset in the middle of its write: no closing delimiter.
        const Bytes clean = SlipFrame(p, 0);
        // Replaces the frame built so far, with its junk, bad escapes and raw bytes. An 11-byte
        // packet without escapes has a frame of 13 bytes: cut keeps 6 of them, and cut:50 keeps
        // 12, everything but the closing delimiter.
        std::size_t keep = argOf(FaultAction::CutFrame);
        if (keep == 0) keep = clean.size() / 2;
        keep = std::min(keep, clean.size() - 1);
        frame.assign(clean.begin(), clean.begin() + std::ptrdiff_t(keep));
    }
    // Done after the cut, so stray bytes are kept whole. Each rule inserts at the very front,
    // which puts the bytes of a later rule before those of an earlier one.
    for (const FaultRule& r : active)
        if (r.action == FaultAction::StrayBefore) {
            const Bytes stray = r.bytes.empty() ? Bytes{0xC0, 0x00} : r.bytes;
            frame.insert(frame.begin(), stray.begin(), stray.end());
        }

    // Its delivery.
    out.delayMs = argOf(FaultAction::Delay);
    // Zero stands for a single write. A SplitWrites rule overrides the switch; with pieces of 5, a
    // 13-byte frame goes out as 5, 5 and 3 bytes.
    std::size_t piece = 0;
    if (f.splitWrites) piece = 1;
    if (has(FaultAction::SplitWrites)) piece = std::max<std::size_t>(1, argOf(FaultAction::SplitWrites));
    if (piece == 0 || piece >= frame.size()) {
        out.writes.push_back(std::move(frame));
    } else {
        for (std::size_t i = 0; i < frame.size(); i += piece)
            out.writes.emplace_back(frame.begin() + std::ptrdiff_t(i),
                                    frame.begin() + std::ptrdiff_t(std::min(frame.size(), i + piece)));
        out.pauseMs = kSplitPauseMs;
    }
    if (has(FaultAction::Twice)) {
        const std::uint32_t ms = argOf(FaultAction::Twice);
        out.repeatMs = ms ? ms : 50;
    }
    return out;
}

void SimUnit::Run() {
    // Holds no C0, so the noise never opens or closes a frame.
    static constexpr std::uint8_t kNoise[] = {0xFF, 0xFF, 0x00, 0xFF, 0x55, 0xFF, 0xAA, 0x7E, 0xFF,
                                              0xDB, 0xFF, 0x12, 0xFF, 0xFF, 0x3C, 0xFE};
    std::uint8_t buf[4096];
    auto lastNoise = std::chrono::steady_clock::now();
    while (!stop_) {
        std::optional<unsigned> noise;
        {
            std::lock_guard<std::mutex> lock(mu_);
            noise = noiseMs_;
        }
        if (noise) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastNoise >= std::chrono::milliseconds(*noise)) {
                WriteAll(Bytes(std::begin(kNoise), std::end(kNoise)), false);
                lastNoise = now;
            }
        }
        pollfd p{master_, POLLIN, 0};
        // The timeout limits how long a Stop or newly started noise goes unnoticed, and with noise
        // on it also wakes the loop for the next burst.
        const int r = ::poll(&p, 1, noise ? int(std::max(1u, *noise)) : 20);
        if (r <= 0 || !(p.revents & POLLIN)) {
            // An error or hang-up makes poll return at once each time; the short sleep keeps the
            // loop from spinning.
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
            // Logged before Feed, so whoever has received the answer finds the request's bytes
            // here. The lock ends before Feed because Respond takes it again.
            if (keepLog_) received_.insert(received_.end(), buf, buf + n);
        }
        Feed(buf, std::size_t(n));
    }
}

// The unit's side of the framing: bytes outside a frame (the program's 0xFF
// trailer) are ignored, a run of delimiters opens one frame.
void SimUnit::Feed(const std::uint8_t* data, std::size_t n) {
    // Frame state lives in members, so a packet may arrive in pieces of any size. Once stop_ is
    // set, the rest of the chunk is dropped.
    for (std::size_t i = 0; i < n && !stop_; ++i) {
        std::uint8_t b = data[i];
        if (b == kEnd) {
            if (inFrame_ && !frame_.empty()) {
                // The state is reset before the answer is performed, and the next frame needs an
                // opening delimiter of its own: in C0 93 C0 95 C0 the 95 is ignored and the last
                // C0 opens a new frame. A delimiter right after an escape byte drops the packet.
                const Bytes packet = frame_;
                const bool ok = !escape_;
                inFrame_ = false;
                frame_.clear();
                escape_ = false;
                // Runs on the reading thread, so nothing more is read until the answer is out;
                // further packets wait in the terminal buffer.
                if (ok) Perform(Respond(packet));
            } else {
                inFrame_ = true;
                frame_.clear();
                escape_ = false;
            }
            continue;
        }
        if (!inFrame_) continue;
        // Delimiters were tested on the raw byte above, so a C0 that comes out of an escape here
        // is stored as data.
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
        // Counts unescaped bytes: a packet of exactly kMaxFrame bytes is still taken, one more
        // drops it.
        if (frame_.size() >= kMaxFrame) {  // no delimiter for too long: not a frame
            inFrame_ = false;
            frame_.clear();
            continue;
        }
        frame_.push_back(b);
    }
}

}  // namespace dvt::sim
