/*
 * Turns the text form of a fault rule into a FaultRule and tests packets against such rules.
 * ParseFaultRule splits the text at the first '=': the left side says which packets are meant, the
 * right side names the action and its argument. The kActions table decides whether an argument is
 * allowed, in which base it is read and how large it may be. Parsing stops at the first error,
 * which is reported through the optional error string and an empty result.
 */
#include "SimFaults.h"

#include <charconv>

namespace dvt::sim {

// A field left unset in the rule accepts every value, but an empty packet matches nothing. The
// packet number nth is not looked at here, so a caller has to count the matches itself.
bool FaultRule::Matches(const Bytes& packet) const {
    if (packet.empty()) return false;
    if (command && packet[0] != *command) return false;
    if (subCommand) {
        if (packet.size() < 3) return false;
        // Low byte first: packet bytes 1 and 2 of 37 00 give 0x0037, which a rule writes as 93/37.
        if (std::uint16_t(packet[1] | (packet[2] << 8)) != *subCommand) return false;
    }
    return true;
}

namespace {

// A caller that passes no error string still gets the failure, only without the text.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A number: hexadecimal when `hex` or when written 0x...; decimal otherwise.
bool ParseNumber(std::string_view s, bool hex, std::uint32_t max, std::uint32_t& out) {
    int base = hex ? 16 : 10;
    // A 0x prefix overrides the base asked for. A bare "0x" is too short to be stripped and fails
    // below, because the parser stops at the x.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    if (s.empty()) return false;
    // 64 bits wide, so that a value just beyond 32 bits is compared with max instead of being cut
    // down to fit.
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The whole text must be used up, so "12x" fails; out is written only on success.
    if (ec != std::errc() || end != s.data() + s.size() || v > max) return false;
    out = std::uint32_t(v);
    return true;
}

// Takes two digits per byte and at most 256 bytes: "C000" becomes C0 00. On failure, out may
// already hold the bytes read before the bad pair.
bool ParseHexBytes(std::string_view s, Bytes& out) {
    if (s.empty() || s.size() % 2 != 0 || s.size() > 512) return false;
    out.clear();
    for (std::size_t i = 0; i < s.size(); i += 2) {
        std::uint32_t b = 0;
        // A pair is too short to have a prefix stripped, so "0xC0" is refused at its first pair.
        if (!ParseNumber(s.substr(i, 2), true, 0xFF, b)) return false;
        out.push_back(std::uint8_t(b));
    }
    return true;
}

enum class ArgKind { None, Required, Optional };

struct ActionName {
    std::string_view name;
    FaultAction action;
    ArgKind arg;
    bool hex;        // the argument is hexadecimal
    // Largest number accepted; stray does not use it, as its argument is a byte string.
    std::uint32_t max;
};

// The hex column changes what the same digits mean: status:10 is 0x10, short:10 is ten. A new
// action needs a row here and a line in FaultRuleSyntaxHelp.
constexpr ActionName kActions[] = {
    {"silent", FaultAction::Silence, ArgKind::None, false, 0},
    {"status", FaultAction::Status, ArgKind::Required, true, 0xFF},
    {"badcheck", FaultAction::BadCheckValue, ArgKind::None, false, 0},
    {"badescape", FaultAction::BadEscape, ArgKind::None, false, 0},
    {"statusonly", FaultAction::StatusOnly, ArgKind::None, false, 0},
    {"short", FaultAction::ShortData, ArgKind::Required, false, 0xFFFF},
    {"split", FaultAction::SplitWrites, ArgKind::Optional, false, 0xFFFF},
    {"delay", FaultAction::Delay, ArgKind::Required, false, 600000},
    {"flipdata", FaultAction::FlipData, ArgKind::Required, false, 0xFFFFFF},
    {"flipmem", FaultAction::FlipMemory, ArgKind::Required, false, 0xFFFFFF},
    {"unplug", FaultAction::Unplug, ArgKind::None, false, 0},
    {"stray", FaultAction::StrayBefore, ArgKind::Optional, true, 0},  // bytes, parsed apart
    {"cut", FaultAction::CutFrame, ArgKind::Optional, false, 0xFFFF},
    {"noise", FaultAction::Noise, ArgKind::Optional, false, 10000},
    {"twice", FaultAction::Twice, ArgKind::Optional, false, 600000},
};

}  // namespace

// For example, "93/37@2=status:10" gives command 0x93, subCommand 0x37, nth 2 and the Status
// action with arg 0x10.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string* error) {
    FaultRule r;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        Fail(error, "missing '=' in fault rule '" + std::string(text) + "'");
        return std::nullopt;
    }
    std::string_view match = text.substr(0, eq);
    std::string_view action = text.substr(eq + 1);

    // The left side is taken apart from its end, '@' before '/', because "37@2" would fail as a
    // sub-command number. N is decimal, while the command and sub-command are hexadecimal.
    if (const std::size_t at = match.find('@'); at != std::string_view::npos) {
        std::uint32_t n = 0;
        if (!ParseNumber(match.substr(at + 1), false, 0xFFFFFF, n) || n == 0) {
            Fail(error, "bad packet number in '" + std::string(text) + "' (counted from 1)");
            return std::nullopt;
        }
        r.nth = n;
        match = match.substr(0, at);
    }
    if (const std::size_t slash = match.find('/'); slash != std::string_view::npos) {
        std::uint32_t sub = 0;
        if (!ParseNumber(match.substr(slash + 1), true, 0xFFFF, sub)) {
            Fail(error, "bad sub-command in '" + std::string(text) + "'");
            return std::nullopt;
        }
        r.subCommand = std::uint16_t(sub);
        match = match.substr(0, slash);
    }
    if (match != "*") {
        std::uint32_t cmd = 0;
        if (!ParseNumber(match, true, 0xFF, cmd)) {
            Fail(error, "bad command byte in '" + std::string(text) + "'");
            return std::nullopt;
        }
        r.command = std::uint8_t(cmd);
    }

    std::string_view argText;
    // Kept apart from argText, since "split:" has an argument that is empty and is refused, while
    // plain "split" is accepted.
    bool hasArg = false;
    if (const std::size_t colon = action.find(':'); colon != std::string_view::npos) {
        argText = action.substr(colon + 1);
        action = action.substr(0, colon);
        hasArg = true;
    }
    const ActionName* found = nullptr;
    for (const ActionName& a : kActions)
        if (a.name == action) found = &a;
    if (!found) {
        Fail(error, "unknown fault action '" + std::string(action) + "'");
        return std::nullopt;
    }
    r.action = found->action;
    if (hasArg && found->arg == ArgKind::None) {
        Fail(error, "fault action '" + std::string(action) + "' takes no argument");
        return std::nullopt;
    }
    if (!hasArg && found->arg == ArgKind::Required) {
        Fail(error, "fault action '" + std::string(action) + "' needs an argument");
        return std::nullopt;
    }
    // Without an argument, arg and bytes keep the values FaultRule starts with; no default is
    // filled in here.
    if (hasArg) {
        const bool ok = found->action == FaultAction::StrayBefore
                            ? ParseHexBytes(argText, r.bytes)
                            : ParseNumber(argText, found->hex, found->max, r.arg);
        if (!ok) {
            Fail(error, "bad argument '" + std::string(argText) + "' of fault action '" + std::string(action) + "'");
            return std::nullopt;
        }
    }
    return r;
}

// The text is written by hand, not built from kActions, so names, bases and argument rules must be
// kept in step with the table.
const char* FaultRuleSyntaxHelp() {
    return "  --fault CMD[/SUB][@N]=ACTION[:ARG]\n"
           "      CMD     command byte in hex (93, 0x93), or * for every packet\n"
           "      SUB     sub-command (bytes 1-2) in hex, e.g. 93/37 = read information\n"
           "      N       act on the N-th matching packet only (from 1); default every one\n"
           "      ACTION  silent            no answer\n"
           "              status:CODE       status answer CODE (hex) instead of the answer\n"
           "              badcheck          wrong check value\n"
           "              badescape         bad escape sequence in the frame\n"
           "              statusonly        success status where data are expected\n"
           "              short:N           data answer cut to N bytes\n"
           "              split[:N]         answer written N bytes at a time (default 1)\n"
           "              delay:MS          answer MS milliseconds late\n"
           "              flipdata:OFFSET   answer data byte OFFSET inverted\n"
           "              flipmem:OFFSET    stored memory byte OFFSET of the command inverted\n"
           "              unplug            no answer, the port closes\n"
           "              stray[:HEX]       bytes before the answer (default C000)\n"
           "              cut[:N]           only the first N bytes of the frame (default half)\n"
           "              noise[:MS]        0xFF and junk every MS ms (default 5), no more answers\n"
           "              twice[:MS]        the answer once more MS ms later (default 50)\n"
           "      Numbers are decimal unless written 0x...; CODE and HEX are hexadecimal.\n";
}

}  // namespace dvt::sim
