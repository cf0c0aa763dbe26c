// The commands the simulated unit answers: one handler per first packet byte.
// A new command is one function here and one row in the table.
#include "SimUnit.h"

namespace dvt::sim {

namespace {

// The identification query A3 A5 35 (a bare frame, no packet header).
void HandleIdentify(SimUnit& unit, const Bytes& packet) {
    if (packet.size() != 3 || packet[1] != 0xA5 || packet[2] != 0x35) return;
    const std::string name = unit.Name();
    const std::uint8_t count = unit.GetFaults().countZero ? 0 : std::uint8_t(name.size() - 1);
    unit.SendPacket(IdentAnswerPacket(name, count), unit.AfterIdent());
}

}  // namespace

std::map<std::uint8_t, SimUnit::Handler> DefaultHandlers() {
    return {
        {0xA3, HandleIdentify},
    };
}

}  // namespace dvt::sim
