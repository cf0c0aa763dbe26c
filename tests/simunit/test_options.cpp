// The fault-rule text form and the simunit command line.
#include <gtest/gtest.h>

#include "SimOptions.h"

namespace dvt::sim {
namespace {

// One row pairs a rule text with the fields its parse must give. nullopt marks a part the text
// leaves open: "*" names no command, and a rule without "/" names no subcommand. An nth of 0 means
// the text has no "@" part. Rows are filled by position, so a new field needs a value in the right
// place in them.
struct RuleText {
    const char* text;
    std::optional<std::uint8_t> command;
    std::optional<std::uint16_t> sub;
    unsigned nth;
    FaultAction action;
    // The number base depends on the action: "status:15" gives 0x15, while "delay:1500" gives
    // decimal 1500 and "flipdata:0x100" needs its prefix to be read as hex.
    std::uint32_t arg;
    // Filled by "stray" alone, from pairs of hex digits: "c000ff" gives C0 00 FF and leaves arg at
    // 0.
    Bytes bytes;
};

TEST(FaultRuleText, ParsesEveryPart) {
    const RuleText cases[] = {
        {"93/5=status:15", 0x93, 5, 0, FaultAction::Status, 0x15, {}},
        {"0x93/0x37@2=short:8", 0x93, 0x37, 2, FaultAction::ShortData, 8, {}},
        {"95@3=silent", 0x95, std::nullopt, 3, FaultAction::Silence, 0, {}},
        {"*=split", std::nullopt, std::nullopt, 0, FaultAction::SplitWrites, 0, {}},
        {"*@1=split:64", std::nullopt, std::nullopt, 1, FaultAction::SplitWrites, 64, {}},
        {"9B=flipdata:0x100", 0x9B, std::nullopt, 0, FaultAction::FlipData, 0x100, {}},
        {"95=flipmem:4095", 0x95, std::nullopt, 0, FaultAction::FlipMemory, 4095, {}},
        {"9b=delay:1500", 0x9B, std::nullopt, 0, FaultAction::Delay, 1500, {}},
        {"93/3=unplug", 0x93, 3, 0, FaultAction::Unplug, 0, {}},
        {"93=stray", 0x93, std::nullopt, 0, FaultAction::StrayBefore, 0, {}},
        {"93=stray:c000ff", 0x93, std::nullopt, 0, FaultAction::StrayBefore, 0, {0xC0, 0x00, 0xFF}},
        {"9D=cut", 0x9D, std::nullopt, 0, FaultAction::CutFrame, 0, {}},
        {"9D=cut:12", 0x9D, std::nullopt, 0, FaultAction::CutFrame, 12, {}},
        {"93/5=noise", 0x93, 5, 0, FaultAction::Noise, 0, {}},
        {"93/5=noise:20", 0x93, 5, 0, FaultAction::Noise, 20, {}},
        {"A3=badcheck", 0xA3, std::nullopt, 0, FaultAction::BadCheckValue, 0, {}},
        {"A3=badescape", 0xA3, std::nullopt, 0, FaultAction::BadEscape, 0, {}},
        {"9B=statusonly", 0x9B, std::nullopt, 0, FaultAction::StatusOnly, 0, {}},
    };
    for (const RuleText& c : cases) {
        std::string error;
        const auto r = ParseFaultRule(c.text, &error);
        // Fatal, because the checks below dereference r; a row that fails to parse ends the test
        // before the later rows run.
        ASSERT_TRUE(r.has_value()) << c.text << ": " << error;
        EXPECT_EQ(r->command, c.command) << c.text;
        EXPECT_EQ(r->subCommand, c.sub) << c.text;
        EXPECT_EQ(r->nth, c.nth) << c.text;
        EXPECT_EQ(r->action, c.action) << c.text;
        EXPECT_EQ(r->arg, c.arg) << c.text;
        EXPECT_EQ(r->bytes, c.bytes) << c.text;
    }
}

// Several texts sit just past a limit. "193" and "status:100" do not fit a byte when read as hex,
// and "93/10000" is 0x10000, one more than 16 bits hold. "@0" is refused too, so a parsed nth of 0
// can only come from a rule without "@".
TEST(FaultRuleText, RefusesWhatItCannotRead) {
    for (const char* text : {"", "93", "93=", "=silent", "193=silent", "93/10000=silent", "93@0=silent",
                             "93@x=silent", "93@=silent", "9G=silent", "93=sleep", "93=status", "93=status:100",
                             "93=silent:1", "93=short", "93=short:-1", "93=stray:C", "93=stray:zz",
                             "93=delay:600001", "93/=silent", "93 =silent"}) {
        // Fresh for each text, so a message left by an earlier refusal cannot satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(ParseFaultRule(text, &error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// Lets a test pass a braced list and leave out the error pointer. The list holds arguments only,
// without the program's name, so an empty one is a valid command line.
std::optional<SimOptions> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    return ParseCommandLine(args, error);
}

TEST(CommandLine, DefaultsToOneQuietUnit) {
    const auto o = Parse({});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->units, 1u);
    // Fatal, since the checks below index perUnit[0].
    ASSERT_EQ(o->perUnit.size(), 1u);
    EXPECT_FALSE(o->perUnit[0].name);
    EXPECT_EQ(o->perUnit[0].successStatus, 0x00);
    EXPECT_TRUE(o->perUnit[0].rules.empty());
    EXPECT_FALSE(o->help);
}

// The name and the first rule come before any "--unit" and reach all four units. "--unit 3" then
// directs the second rule, the success status and "--silent" to index 2, until "--unit all" widens
// the target again for "--junk". "--units 4" stands last, yet the earlier options still reach
// every unit.
TEST(CommandLine, OptionsApplyToAllUnitsOrToTheOneNamedBefore) {
    const auto o = Parse({"--name", "DravikT36 X", "--fault", "95@2=silent", "--unit", "3", "--fault",
                          "93/5=status:15", "--success", "06", "--silent", "--unit", "all", "--junk", "--units", "4"});
    ASSERT_TRUE(o);
    ASSERT_EQ(o->perUnit.size(), 4u);
    for (unsigned u = 0; u < 4; ++u) {
        const UnitOptions& p = o->perUnit[u];
        const bool third = u == 2;
        EXPECT_EQ(p.name, std::optional<std::string>("DravikT36 X"));
        // Rules add up instead of replacing each other: unit 3 holds the shared "95@2=silent"
        // followed by its own "93/5=status:15", which is why rules[1] is checked for subcommand 5
        // below.
        EXPECT_EQ(p.rules.size(), third ? 2u : 1u) << u;
        EXPECT_EQ(p.successStatus, third ? 0x06 : 0x00) << u;
        EXPECT_EQ(p.faults.silent, third) << u;
        EXPECT_TRUE(p.faults.junkBetween) << u;
    }
    EXPECT_EQ(o->perUnit[2].rules[1].subCommand, 5);

    SimUnit unit;
    // The index counts from 0 while "--unit" counts from 1, so 2 is the unit set up by "--unit 3".
    o->ApplyTo(2, unit);
    EXPECT_EQ(unit.Name(), "DravikT36 X");
    EXPECT_EQ(unit.SuccessStatus(), 0x06);
    EXPECT_EQ(unit.FaultRules().size(), 2u);
    EXPECT_TRUE(unit.GetFaults().silent);
}

TEST(CommandLine, TheOldSwitchesStillWork) {
    const auto o = Parse({"--count-zero", "--damaged", "--split"});
    ASSERT_TRUE(o);
    const Faults f = o->perUnit[0].faults;
    EXPECT_TRUE(f.countZero && f.damaged && f.splitWrites);
    EXPECT_FALSE(f.silent || f.junkBetween);
}

TEST(CommandLine, RefusesBadArguments) {
    // "--unit 3" fails alone because the default is one unit, and fails after "--units 2" as well.
    // The test above accepts it ahead of "--units 4", so the range can only be judged once the
    // whole line is read.
    const std::vector<std::vector<std::string>> cases = {
        {"--units", "0"},         {"--units", "65"},         {"--units", "two"},     {"--units"},
        {"--unit", "3"},          {"--unit", "0"},           {"--fault", "93=nap"},  {"--fault"},
        {"--success", "07"},      {"--name", ""},            {"--frobnicate"},       {"extra"},
        {"--units", "2", "--unit", "3", "--silent"}, {"--detach"},  {"--detach", ""},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(Parse(args, &error).has_value()) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
    EXPECT_TRUE(Parse({"--help"})->help);
    EXPECT_EQ(Parse({"--units", "4", "--detach", "units.pid"})->detachPidFile, "units.pid");
    // An empty path means "--detach" was not given; the refusal of an empty file name above keeps
    // the two cases apart.
    EXPECT_EQ(Parse({"--units", "4"})->detachPidFile, "");
}

TEST(CommandLine, UsageNamesEveryOptionAndAction) {
    const std::string u = UsageText();
    // The words are matched literally, argument form included, so rewording "status:CODE" or
    // "stray[:HEX]" in the usage text means changing it here too.
    for (const char* word : {"--units", "--detach", "--unit", "--name", "--success", "--fault", "--silent", "--count-zero",
                             "--damaged", "--split", "--junk", "silent", "status:CODE", "badcheck", "badescape",
                             "statusonly", "short:N", "split[:N]", "delay:MS", "flipdata:OFFSET", "flipmem:OFFSET",
                             "unplug", "stray[:HEX]", "cut[:N]", "noise[:MS]", "twice[:MS]"})
        EXPECT_NE(u.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace dvt::sim
