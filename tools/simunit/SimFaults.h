// Fault rules of the simulated unit: which answers misbehave, and how. A rule
// matches packets by command byte (or any command), optionally by
// sub-command (the 16-bit parameter, bytes 1-2), and acts on every matching
// packet or only on the n-th one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dvt::sim {

using Bytes = std::vector<std::uint8_t>;

enum class FaultAction : std::uint8_t {
    Silence,        // no answer
    Status,         // a status answer with code `arg` instead of the normal answer
    BadCheckValue,  // the answer's check value is wrong
    BadEscape,      // an escape byte followed by a byte no escape stands for
    StatusOnly,     // a one-byte success status where data are expected
    ShortData,      // the answer's payload cut to `arg` bytes (length and check value fit)
    SplitWrites,    // the answer written in pieces of `arg` bytes (1 when 0), 2 ms apart
    Delay,          // the answer written `arg` ms late
    FlipData,       // answer payload byte `arg` inverted (check value fits)
    FlipMemory,     // byte `arg` of the memory the command addresses inverted
    Unplug,         // no answer; the pseudo-terminal closes
    StrayBefore,    // `bytes` (C0 00 when empty) written just before the answer
    CutFrame,       // only the first `arg` bytes of the answer frame (half when 0)
    Noise,          // from now on 0xFF and junk (never 0xC0) every `arg` ms (5 when 0), no answers
    Twice,          // the answer written once more `arg` ms after the first (50 when 0)
};

struct FaultRule {
    std::optional<std::uint8_t> command{};    // none: any packet
    std::optional<std::uint16_t> subCommand{};  // none: any parameter
    unsigned nth = 0;                         // 0: every matching packet; n: the n-th only
    FaultAction action = FaultAction::Silence;
    std::uint32_t arg = 0;
    Bytes bytes{};                            // StrayBefore

    bool Matches(const Bytes& packet) const;
};

// One rule from its text form, CMD[/SUB][@N]=ACTION[:ARG]:
//   CMD     a command byte in hexadecimal (93, 0x93) or * for any packet
//   SUB     the sub-command (parameter) in hexadecimal
//   N       the matching packet to act on, counted from 1 (default: every one)
//   ACTION  silent | status:CODE | badcheck | badescape | statusonly | short:N |
//           split[:N] | delay:MS | flipdata:OFFSET | flipmem:OFFSET | unplug |
//           stray[:HEXBYTES] | cut[:N] | noise[:MS]
// Numbers are decimal unless written 0x...; CODE and HEXBYTES are hexadecimal.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string* error = nullptr);

// The usage lines of the rule syntax, for the program's help text.
const char* FaultRuleSyntaxHelp();

}  // namespace dvt::sim
