/*
 * Turns the program's argument list into one UnitOptions entry per simulated unit and carries such
 * an entry over to a unit. ParseCommandLine reads the arguments from left to right, checks their
 * values and keeps every per-unit setting as a small function together with the unit it is meant
 * for. After the last argument it creates the entries and runs these functions in order, so
 * --units may stand anywhere on the line. SimOptions::ApplyTo then sets one entry on a SimUnit.
 * The first bad argument ends the parsing with a message and no result.
 */
#include "SimOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>

namespace dvt::sim {

// The index counts from 0 although --unit counts from 1, so the settings of --unit 2 are at index
// 1. An index without an entry leaves the unit as it is. The name is set only when one was given;
// the other settings replace what the unit had, even when they are defaults.
void SimOptions::ApplyTo(unsigned index, SimUnit& unit) const {
    if (index >= perUnit.size()) return;
    const UnitOptions& o = perUnit[index];
    if (o.name) unit.SetName(*o.name);
    unit.SetSuccessStatus(o.successStatus);
    unit.SetFaults(o.faults);
    unit.SetFaultRules(o.rules);
    unit.SetCyclePlan(o.cycles);
}

namespace {
// Callers may pass a null error when they don't want the text.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

// Takes plain decimal digits and nothing else: "4x", "+4", "-1" and an empty string are refused,
// as is a number too large for unsigned. On failure out keeps its old value.
bool ParseCount(const std::string& s, unsigned lo, unsigned hi, unsigned& out) {
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}
}  // namespace

std::optional<SimOptions> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
    SimOptions opt;
    // Settings are collected with the unit they apply to (0 = every unit) and
    // applied once the number of units is known.
    std::vector<std::pair<unsigned, std::function<void(UnitOptions&)>>> steps;
    // Stays in force until the next --unit, and add() copies it into each step, so a later --unit
    // doesn't move settings already collected.
    unsigned target = 0;
    unsigned highestTarget = 0;
    auto add = [&](std::function<void(UnitOptions&)> f) { steps.emplace_back(target, std::move(f)); };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        // Moves i on to the value, so the loop doesn't read it as an option. Call it once per
        // option and only after needValue() returned true, or it would index past the end of args.
        auto value = [&]() -> const std::string& { return args[++i]; };
        auto needValue = [&]() {
            if (!hasValue) Fail(error, a + " needs a value");
            return hasValue;
        };
        if (a == "-h" || a == "--help") {
            // Parsing goes on after the help option, so a bad argument further along still gives
            // an error.
            opt.help = true;
        } else if (a == "--units") {
            if (!needValue()) return std::nullopt;
            if (!ParseCount(value(), 1, kMaxUnits, opt.units)) {
                Fail(error, "--units takes a number from 1 to " + std::to_string(kMaxUnits));
                return std::nullopt;
            }
        } else if (a == "--detach") {
            if (!needValue()) return std::nullopt;
            opt.detachPidFile = value();
            if (opt.detachPidFile.empty()) {
                Fail(error, "--detach takes the name of a file for the process id");
                return std::nullopt;
            }
        } else if (a == "--unit") {
            if (!needValue()) return std::nullopt;
            const std::string& v = value();
            if (v == "all") target = 0;
            else if (!ParseCount(v, 1, kMaxUnits, target)) {
                Fail(error, "--unit takes a unit number from 1, or all");
                return std::nullopt;
            }
            // Checked after the loop because --units may follow: "--unit 3 --units 4" is fine,
            // while "--unit 2" alone fails against the default of one unit.
            highestTarget = std::max(highestTarget, target);
        } else if (a == "--name") {
            if (!needValue()) return std::nullopt;
            const std::string name = value();
            if (name.empty() || name.size() > 200) {
                Fail(error, "--name takes a name of 1 to 200 characters");
                return std::nullopt;
            }
            // Captured by value, since the step runs after this block's variables are gone.
            add([name](UnitOptions& u) { u.name = name; });
        } else if (a == "--success") {
            if (!needValue()) return std::nullopt;
            const std::string& v = value();
            std::uint8_t code = 0;
            if (v == "0" || v == "00" || v == "0x00") code = unit_status::kOk;
            else if (v == "6" || v == "06" || v == "0x06") code = unit_status::kOkAlt;
            else {
                Fail(error, "--success takes 00 or 06");
                return std::nullopt;
            }
            add([code](UnitOptions& u) { u.successStatus = code; });
        } else if (a == "--silent") {
            add([](UnitOptions& u) { u.faults.silent = true; });
        } else if (a == "--count-zero") {
            add([](UnitOptions& u) { u.faults.countZero = true; });
        } else if (a == "--damaged") {
            add([](UnitOptions& u) { u.faults.damaged = true; });
        } else if (a == "--split") {
            add([](UnitOptions& u) { u.faults.splitWrites = true; });
        } else if (a == "--cycles") {
            if (!needValue()) return std::nullopt;
            const std::string v = value();
            char* end = nullptr;
            const unsigned long n = std::strtoul(v.c_str(), &end, 10);
            // strtoul turns "-5" into a huge number and an overflow into the largest one; the
            // upper limit refuses both.
            if (v.empty() || *end != '\0' || n > 100000) {
                Fail(error, "--cycles takes a number of cycles (at most 100000)");
                return std::nullopt;
            }
            add([n](UnitOptions& u) { u.cycles.cycles = unsigned(n); });
        } else if (a == "--results") {
            if (!needValue()) return std::nullopt;
            const std::string v = value();
            std::vector<std::uint8_t> results;
            std::string item;
            bool ok = true;
            // Runs one position past the end so that the last code is closed without a comma after
            // it: "06,1E" stores 06 at the comma and 1E at the end. An empty item, as in "06,,1E"
            // or an empty list, is refused.
            for (std::size_t k = 0; k <= v.size() && ok; ++k) {
                if (k == v.size() || v[k] == ',') {
                    char* end = nullptr;
                    const unsigned long v = std::strtoul(item.c_str(), &end, 16);
                    ok = !item.empty() && *end == '\0' && v <= 0xFF;
                    results.push_back(std::uint8_t(v));
                    item.clear();
                } else {
                    item += v[k];
                }
            }
            if (!ok) {
                Fail(error, "--results takes hexadecimal result codes separated by ','");
                return std::nullopt;
            }
            add([results](UnitOptions& u) { u.cycles.results = results; });
        } else if (a == "--junk") {
            add([](UnitOptions& u) { u.faults.junkBetween = true; });
        } else if (a == "--fault") {
            if (!needValue()) return std::nullopt;
            std::string why;
            const auto rule = ParseFaultRule(value(), &why);
            if (!rule) {
                Fail(error, why);
                return std::nullopt;
            }
            // Rules add up in command-line order, whereas a repeated --name or --cycles replaces
            // the earlier value.
            add([r = *rule](UnitOptions& u) { u.rules.push_back(r); });
        } else {
            Fail(error, "unknown option " + a);
            return std::nullopt;
        }
    }
    if (highestTarget > opt.units) {
        Fail(error, "--unit " + std::to_string(highestTarget) + " names a unit beyond --units " +
                        std::to_string(opt.units));
        return std::nullopt;
    }
    opt.perUnit.assign(opt.units, UnitOptions{});
    // Command-line order decides who wins: with three units, "--name A --unit 2 --name B" first
    // names all of them A and then renames unit 2, giving A, B, A.
    for (const auto& [unit, step] : steps) {
        for (unsigned u = 0; u < opt.units; ++u)
            if (unit == 0 || unit == u + 1) step(opt.perUnit[u]);
    }
    return opt;
}

std::string UsageText() {
    // The std::string is needed for the + that follows, as two C strings can't be added. The limit
    // of 64 units in the text is written by hand and has to follow kMaxUnits.
    return std::string(
               "usage: simunit [--units N] [--detach PIDFILE] [--unit K|all] [--name NAME] [--success 00|06]\n"
               "               [--silent] [--count-zero] [--damaged] [--split] [--junk]\n"
               "               [--fault RULE]...\n"
               "Starts N simulated programmer units (default 1, at most 64) on pseudo-terminals,\n"
               "prints one port path per line, in unit order, and answers until SIGINT or SIGTERM.\n"
               "  --units N       number of units\n"
               "  --detach PIDFILE  once every port is open, print them, write the units' process id\n"
               "                  to PIDFILE and return; the units answer in the background until\n"
               "                  stopped (kill $(cat PIDFILE))\n"
               "  --unit K|all    the options that follow apply to unit K only (from 1), or to all\n"
               "  --name NAME     the name the unit gives in its identification answer\n"
               "  --success CODE  status of a successful command: 00 (default) or 06\n"
               "  --silent        never answer\n"
               "  --count-zero    identification answer with count 0\n"
               "  --damaged       every answer carries a bad escape sequence\n"
               "  --split         every answer written a byte at a time\n"
               "  --junk          junk and 0xFF bytes around every answer\n"
               "  --cycles N      after a download's reset, run N stand-alone cycles (progress packets)\n"
               "  --results LIST  their results in turn, hex codes: 06 good, 1E, 45 ... (default 06)\n") +
           FaultRuleSyntaxHelp() +
           "Examples:\n"
           "  simunit --units 4 --unit 2 --fault 93/5=status:15      unit 2: blank check fails\n"
           "  simunit --fault 95@3=silent                            no answer to the third flash block\n"
           "  simunit --fault 9B@2=flipdata:100 --fault 93/37=short:8\n";
}

}  // namespace dvt::sim
