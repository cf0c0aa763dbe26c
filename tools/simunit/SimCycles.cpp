// Stand-alone production cycles of the simulated unit.
#include "SimUnit.h"

namespace dvt::sim {

namespace {
// Goes after a frame when the plan asks for junk, and lies outside the SLIP framing.
constexpr std::uint8_t kFill[] = {0xFF, 0xFF, 0x11, 0xFF, 0x7E, 0x00, 0xFF};
}

// Builds one whole cycle as line bytes: each progress packet is framed on its own and appended in
// order, and the completion carrying the result comes last.
Bytes CycleBytes(std::uint8_t result, const CyclePlan& plan) {
    Bytes out;
    auto put = [&](const Bytes& packet) {
        const Bytes f = SlipFrame(packet);
        out.insert(out.end(), f.begin(), f.end());
        if (plan.junkBetween) out.insert(out.end(), std::begin(kFill), std::end(kFill));
    };
    put(ProgressPacket(0x10, 0, 0, 0));
    put(ProgressPacket(0x20, 0, 0, 0));
    put(ProgressPacket(0x30, 0, 0, 0));
    // One packet per four bytes of flash: a flashEnd of 10 gives positions 0, 4 and 8, and 0 gives
    // no packet.
    for (std::uint16_t at = 0; at < plan.flashEnd; at = std::uint16_t(at + 4)) put(ProgressPacket(0x40, 0, at, plan.flashEnd));
    put(ProgressPacket(0x50, 0, 0, 4));
    put(ProgressPacket(0x70, 0, 0, 0));
    put(ProgressPacket(0x80, 0, 0, 0));
    put(ProgressPacket(0xA0, 0, 0, 0));
    const Bytes done = ProgressPacket(0xF0, result, 0, 0);
    put(done);
    if (plan.repeatCompletionDamaged) {
        // The same completion once more, spoilt on the line: it must not count.
        Bytes f = SlipFrame(done);
        // In SLIP only 0xDC or 0xDD may follow the escape 0xDB, so this pair makes the frame
        // invalid.
        f.insert(f.begin() + 2, {0xDB, 0x01});
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

void SimUnit::SetCyclePlan(const CyclePlan& plan) {
    std::lock_guard<std::mutex> lock(mu_);
    cyclePlan_ = plan;
}

CyclePlan SimUnit::GetCyclePlan() const {
    std::lock_guard<std::mutex> lock(mu_);
    return cyclePlan_;
}

// The caller must hold mu_. cyclesRun_ carries on between calls: with results 6 and 3, three
// cycles give 6, 3, 6 and the next call starts with 3.
Bytes SimUnit::MakeCyclesLocked(unsigned count) {
    Bytes out;
    // The fallback also keeps the modulo below from dividing by zero.
    const std::vector<std::uint8_t> results =
        cyclePlan_.results.empty() ? std::vector<std::uint8_t>{6} : cyclePlan_.results;
    for (unsigned k = 0; k < count; ++k) {
        const std::uint8_t result = results[cyclesRun_++ % results.size()];
        ++completions_[result];
        const Bytes c = CycleBytes(result, cyclePlan_);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

Bytes SimUnit::CyclesAfterReset() {
    std::lock_guard<std::mutex> lock(mu_);
    return MakeCyclesLocked(cyclePlan_.cycles);
}

void SimUnit::RunCycles(unsigned count) {
    Bytes bytes;
    {
        // The lock ends before SendRaw, so sending does not hold up other users of mu_.
        std::lock_guard<std::mutex> lock(mu_);
        bytes = MakeCyclesLocked(count);
    }
    SendRaw(bytes);
}

std::map<std::uint8_t, unsigned> SimUnit::CompletionsSent() const {
    std::lock_guard<std::mutex> lock(mu_);
    return completions_;
}

}  // namespace dvt::sim
