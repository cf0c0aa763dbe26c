// A simulated programmer unit on a pseudo-terminal. It reads the frames the
// program sends, answers through a table from the packet's first byte to a
// handler, and has switches to misbehave. The program opens PortPath() as
// its serial port.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

struct Faults {
    bool silent = false;        // never answers
    bool countZero = false;     // identification count byte 0
    bool damaged = false;       // answers carry a bad escape sequence
    bool splitWrites = false;   // answers written a byte at a time
    bool junkBetween = false;   // junk and 0xFF bytes around every answer
};

class SimUnit {
public:
    // Handles one decoded packet; answers through the unit's Send... calls.
    using Handler = std::function<void(SimUnit& unit, const Bytes& packet)>;

    SimUnit();
    ~SimUnit();
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    // Opens the pseudo-terminal (raw) and starts answering.
    bool Start(std::string* error = nullptr);
    void Stop();
    // Closes the unit's side: the program's port fails as on an unplug.
    void Unplug();
    const std::string& PortPath() const { return path_; }

    void SetName(const std::string& name);
    void SetFaults(const Faults& f);
    Faults GetFaults() const;
    // Raw bytes written together with the identification answer, in one write.
    void SetAfterIdent(const Bytes& raw);
    void SetHandler(std::uint8_t firstByte, Handler h);

    // Sending (from handlers or from a test); faults apply to SendPacket.
    void SendPacket(const Bytes& packet, const Bytes& rawAfter = {});
    void SendRaw(const Bytes& bytes);
    void ReplyStatus(const Bytes& request, std::uint8_t status) { SendPacket(AnswerPacket(request, {status})); }
    void ReplyData(const Bytes& request, const Bytes& data) { SendPacket(AnswerPacket(request, data)); }
    void SendProgress(std::uint8_t step, std::uint8_t result, std::uint16_t position, std::uint16_t end) {
        SendRaw(SlipFrame(ProgressPacket(step, result, position, end)));
    }

    // What the program sent: every byte, and the decoded packets.
    Bytes Received() const;
    std::vector<Bytes> Packets() const;
    std::string Name() const;
    Bytes AfterIdent() const;

private:
    void Run();
    void Feed(const std::uint8_t* data, std::size_t n);
    void Dispatch(const Bytes& packet);
    void WriteAll(const Bytes& bytes, bool split);

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread thread_;
    std::atomic<bool> stop_{false};

    mutable std::mutex mu_;   // guards what follows
    std::string name_ = "DravikT36AT-SIM";
    Faults faults_;
    Bytes afterIdent_;
    Bytes received_;
    std::vector<Bytes> packets_;
    std::map<std::uint8_t, Handler> handlers_;

    std::mutex writeMu_;
    // Frame parser state (reader thread only).
    bool inFrame_ = false;
    bool escape_ = false;
    Bytes frame_;
};

// The command table every unit starts with (SimCommands.cpp).
std::map<std::uint8_t, SimUnit::Handler> DefaultHandlers();

}  // namespace dvt::sim
