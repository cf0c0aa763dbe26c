// A simulated programmer unit on a pseudo-terminal. It reads the frames the
// program sends, answers through a table from the packet's first byte to a
// handler, works on a simulated chip (SimChip), keeps what a download sent,
// and has switches to misbehave. The program opens PortPath() as its serial
// port; a test can also hand packets to Respond() and look at the bytes the
// unit would write, without a terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SimChip.h"
#include "SimFaults.h"
#include "UnitDecode.h"

namespace dvt::sim {

using Bytes = std::vector<std::uint8_t>;

// The link's 16-bit check value (its own copy: the unit must not share the
// program's codec, or a fault there would cancel out).
std::uint16_t LinkCheckValue(const std::uint8_t* data, std::size_t n);
// C0, escaped packet, C0, trailingFF x 0xFF.
Bytes SlipFrame(const Bytes& packet, std::size_t trailingFF = 5);
// The identification answer: A3 A5 35, count, 20 bytes, the name, check value.
Bytes IdentAnswerPacket(const std::string& name, std::uint8_t count);
// A progress packet: FD, step, result, position, end value, balance byte.
Bytes ProgressPacket(std::uint8_t step, std::uint8_t result, std::uint16_t position, std::uint16_t end);
// A one-byte status answer or a data answer to `request`: its first six bytes,
// the payload length, the payload and the check value.
Bytes AnswerPacket(const Bytes& request, const Bytes& payload);

// Switches that act on every answer (including the identification). The
// finer, per-command faults are FaultRules.
struct Faults {
    bool silent = false;        // never answers
    bool countZero = false;     // identification count byte 0
    bool damaged = false;       // answers carry a bad escape sequence
    bool splitWrites = false;   // answers written a byte at a time
    bool junkBetween = false;   // junk and 0xFF bytes around every answer
};

// A handler's answer: the packet (framed by the unit) and raw bytes written
// right after the frame in the same write.
struct Answer {
    Bytes packet;
    Bytes rawAfter;
};

// What the unit does about one received packet.
struct Response {
    std::vector<Bytes> writes;          // one write() each, in order
    unsigned delayMs = 0;               // wait before the first write
    unsigned pauseMs = 0;               // wait between writes
    std::optional<unsigned> repeatMs;   // the writes again, this long after the last
    bool unplug = false;                // the terminal closes after the writes
    std::optional<unsigned> noiseMs;    // noise starts, at this interval
    // Every byte written, in order.
    Bytes Joined() const;
};

// Unit status codes used in answers.
namespace unit_status {
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kOkAlt = 0x06;
constexpr std::uint8_t kNotBlank = 0x15;
constexpr std::uint8_t kBadPacket = 0x20;
constexpr std::uint8_t kBadCheckValue = 0x23;
constexpr std::uint8_t kUnknownCommand = 0x25;
constexpr std::uint8_t kBadSettingsSum = 0x34;
constexpr std::uint8_t kBadAddress = 0x55;
}  // namespace unit_status

// What a download left in the unit.
struct DownloadState {
    std::optional<unit::SettingsDownload> settings;  // the last settings packet, unscrambled
    Bytes image;                  // 2 MiB from block 0, 0xFF where nothing came
    Bytes eeprom;                 // 4 KiB
    unsigned imagePackets = 0;    // since the last settings packet
    unsigned eepromPackets = 0;
    unsigned resets = 0;          // reset packets ever taken
};

// A stand-alone production cycle as a unit reports it after a download:
// progress packets 10, 20, 30, 40 (positions 0, 4, ... up to the flash end),
// 50, 70, 80, A0 and the completion F0 with the cycle's result.
struct CyclePlan {
    unsigned cycles = 0;                    // run after the reset that ends a download
    std::vector<std::uint8_t> results{6};   // result of cycle k: results[k % size]
    std::uint16_t flashEnd = 16;            // end value of the programming positions
    bool junkBetween = false;               // 0xFF fill and junk (never 0xC0) between the packets
    bool repeatCompletionDamaged = false;   // each completion again, with a bad escape
};

// The bytes of one cycle as the unit writes them.
Bytes CycleBytes(std::uint8_t result, const CyclePlan& plan);

class SimUnit {
public:
    // Handles one decoded packet; returns the answer, or nothing for no answer.
    using Handler = std::function<std::optional<Answer>(SimUnit& unit, const Bytes& packet)>;

    SimUnit();
    ~SimUnit();
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    // Opens the pseudo-terminal (raw) and starts answering.
    bool Start(std::string* error = nullptr);
    void Stop();
    // Closes the unit's side: the program's port fails as on an unplug.
    void Unplug();
    bool Plugged() const;
    const std::string& PortPath() const { return path_; }

    void SetName(const std::string& name);
    std::string Name() const;
    void SetFaults(const Faults& f);
    Faults GetFaults() const;
    // Raw bytes written together with the identification answer, in one write.
    void SetAfterIdent(const Bytes& raw);
    Bytes AfterIdent() const;
    void SetHandler(std::uint8_t firstByte, Handler h);

    // The status of a successful command: 0x00, or 0x06 as some units answer.
    void SetSuccessStatus(std::uint8_t status);
    std::uint8_t SuccessStatus() const;

    // Fault rules; setting or adding rules restarts their packet counts.
    void AddFaultRule(const FaultRule& rule);
    void SetFaultRules(const std::vector<FaultRule>& rules);
    void ClearFaultRules();  // also stops the noise
    std::vector<FaultRule> FaultRules() const;
    bool NoiseActive() const;
    void StopNoise();

    // Stand-alone cycles: after the reset that ends a download, and on demand
    // (written at once, identified or not, whatever the program is doing).
    void SetCyclePlan(const CyclePlan& plan);
    CyclePlan GetCyclePlan() const;
    void RunCycles(unsigned count);
    // The bytes of the cycles the next reset starts (counted as sent).
    Bytes CyclesAfterReset();
    // Completions written so far, by result.
    std::map<std::uint8_t, unsigned> CompletionsSent() const;

    // The chip on the unit's socket (thread-safe on its own).
    SimChip& Chip() { return chip_; }
    const SimChip& Chip() const { return chip_; }
    DownloadState Download() const;

    // What the unit does about one decoded packet: its state changes happen,
    // the bytes it would write come back, nothing is written. The reader
    // thread answers through the same path.
    Response Respond(const Bytes& packet);

    // Sending (from handlers or from a test); the Faults switches apply to SendPacket.
    void SendPacket(const Bytes& packet, const Bytes& rawAfter = {});
    void SendRaw(const Bytes& bytes);
    void ReplyStatus(const Bytes& request, std::uint8_t status) { SendPacket(AnswerPacket(request, {status})); }
    void ReplyData(const Bytes& request, const Bytes& data) { SendPacket(AnswerPacket(request, data)); }
    void SendProgress(std::uint8_t step, std::uint8_t result, std::uint16_t position, std::uint16_t end) {
        SendRaw(SlipFrame(ProgressPacket(step, result, position, end)));
    }

    // What the program sent: every byte, and the decoded packets. A unit
    // that runs for long (the simunit program) can switch the record off.
    Bytes Received() const;
    std::vector<Bytes> Packets() const;
    void SetKeepLog(bool keep);

    // --- used by the command handlers ---
    // A status answer, or a data answer, to `request`.
    Answer Status(const Bytes& request, std::uint8_t status) const { return {AnswerPacket(request, {status}), {}}; }
    Answer Success(const Bytes& request) const { return Status(request, SuccessStatus()); }
    Answer Data(const Bytes& request, const Bytes& data) const { return {AnswerPacket(request, data), {}}; }
    void StartDownload(const unit::SettingsDownload& settings);
    bool StoreDownloadLines(std::size_t offset, const std::vector<std::uint8_t>& lines);
    void StoreDownloadEeprom(const std::vector<std::uint8_t>& data);
    void CountDownloadReset();

private:
    struct RuleState {
        FaultRule rule;
        unsigned seen = 0;
    };

    void Run();
    Bytes MakeCyclesLocked(unsigned count);  // mu_ held
    void Feed(const std::uint8_t* data, std::size_t n);
    void Perform(const Response& r);
    bool WriteAll(const Bytes& bytes, bool split);
    void ClosePty();
    void SleepMs(unsigned ms) const;
    void FlipAddressedByte(const Bytes& packet, std::uint32_t offset);
    Bytes FrameWithFaults(const Bytes& packet, const Bytes& rawAfter, const Faults& f) const;

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> plugged_{false};

    mutable std::mutex mu_;   // guards what follows
    std::string name_ = "DravikT36AT-SIM";
    Faults faults_;
    Bytes afterIdent_;
    Bytes received_;
    std::vector<Bytes> packets_;
    bool keepLog_ = true;
    std::map<std::uint8_t, Handler> handlers_;
    std::uint8_t successStatus_ = unit_status::kOk;
    std::vector<RuleState> rules_;
    std::optional<unsigned> noiseMs_;
    DownloadState download_;
    CyclePlan cyclePlan_;
    unsigned cyclesRun_ = 0;  // results are taken in turn over every cycle
    std::map<std::uint8_t, unsigned> completions_;

    std::mutex respondMu_;    // one packet at a time
    std::mutex writeMu_;
    SimChip chip_;

    // Frame parser state (reader thread only).
    bool inFrame_ = false;
    bool escape_ = false;
    Bytes frame_;
};

// The command table every unit starts with (SimCommands.cpp).
std::map<std::uint8_t, SimUnit::Handler> DefaultHandlers();

// The data of the read-information and read-user-row answers (from packet
// byte 8 on) for the family at packet byte 4 of `request`, from the chip's
// memories and stored configuration (SimCommands.cpp).
Bytes ReadInfoData(const SimChip& chip, const Bytes& request);
Bytes ReadUserRowData(const SimChip& chip, const Bytes& request);

}  // namespace dvt::sim
