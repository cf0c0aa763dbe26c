// The unit's fault switches: each action does what it says to the answer
// (or the unit), rules pick their packets by command, sub-command and count,
// and no input or fault makes the unit misbehave in any other way.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "SimTestKit.h"

namespace dvt::simtest {
namespace {

using sim::FaultAction;
using sim::FaultRule;
using sim::Memory;
using sim::Response;
using sim::SimUnit;

// Gives the tests a flash block with known contents, the request that reads it, and the answer of
// a unit without faults. The tests set rules, send the same request again and compare with that
// answer.
class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        // 13 is odd, so a run of 256 bytes holds every value once, C0 included. The answer
        // therefore contains bytes that SLIP must escape, and the tests of cut and split frames
        // cover them.
        for (std::size_t i = 0; i < 4096; ++i) flash[i] = std::uint8_t(i * 13 + 1);
        unit.Chip().Write(Memory::Flash, 0, flash);
        read = prog.Command(cmdReadFlash, 0);
        // Has to follow the write to the chip and come before any rule is set, since it is the
        // reference for what an undisturbed answer looks like.
        normal = unit.Respond(read).Joined();  // before any rule
    }
    SimUnit unit;
    ProgramSide prog;
    // Written with = because a default member initializer cannot use plain parentheses, and braces
    // would mean a list containing 4096, not a size.
    Bytes flash = Bytes(4096);
    Bytes read;
    Bytes normal;
};

// C0 marks the start and end of a SLIP frame. Inside a frame it is escaped, so what is counted
// here are frame marks and not data.
std::size_t CountC0(const Bytes& b) { return std::size_t(std::count(b.begin(), b.end(), std::uint8_t(0xC0))); }

// arg means something else for each action: a status code, a length, an offset or a time in
// milliseconds. bytes is used by the stray-bytes action. The check gets the undisturbed answer,
// the flash contents and the unit, and leaves the parameters it does not need unnamed.
struct ActionCase {
    const char* what;
    FaultAction action;
    std::uint32_t arg;
    Bytes bytes;
    // Checks the response to the read of flash block 0.
    std::function<void(const Response& r, const Bytes& normal, const Bytes& flash, SimUnit& unit)> check;
};

TEST_F(Faults, EachActionDoesWhatItSays) {
    const ActionCase cases[] = {
        {"silence", FaultAction::Silence, 0, {},
         [](const Response& r, auto&, auto&, SimUnit&) {
             EXPECT_TRUE(r.writes.empty());
             // Silence and unplug both write nothing; only this flag tells them apart.
             EXPECT_FALSE(r.unplug);
         }},
        {"status code", FaultAction::Status, 0x45, {},
         [](const Response& r, auto&, auto&, SimUnit&) {
             const ReadAnswer a = ReadBack(r.Joined());
             EXPECT_EQ(a.check, 0x45);
             // A payload of one byte is how a status is told from data, so the flash contents must
             // be gone from the answer and not merely preceded by the code.
             EXPECT_EQ(a.PayloadLength(), 1u);
         }},
        {"wrong check value", FaultAction::BadCheckValue, 0, {},
         [](const Response& r, auto&, auto&, SimUnit&) { EXPECT_EQ(ReadBack(r.Joined()).check, lsCheckValueError); }},
        {"bad escape", FaultAction::BadEscape, 0, {},
         [](const Response& r, auto&, auto&, SimUnit&) { EXPECT_FALSE(ReadBack(r.Joined()).framed); }},
        {"status only", FaultAction::StatusOnly, 0, {},
         [](const Response& r, auto&, auto&, SimUnit&) {
             const ReadAnswer a = ReadBack(r.Joined());
             EXPECT_EQ(a.check, 0x00);
             EXPECT_EQ(a.PayloadLength(), 1u);
         }},
        {"short data", FaultAction::ShortData, 8, {},
         [](const Response& r, auto&, const Bytes& flash, SimUnit&) {
             const ReadAnswer a = ReadBack(r.Joined());
             // The shortened answer is still a correct frame with a right check value and a
             // matching length. The program can notice the missing bytes only by comparing with
             // the length it expected.
             ASSERT_TRUE(a.IsData());
             EXPECT_EQ(a.Data(), Bytes(flash.begin(), flash.begin() + 8));
         }},
        {"split writes", FaultAction::SplitWrites, 100, {},
         [](const Response& r, const Bytes& normal, auto&, SimUnit&) {
             // Division rounded up: an answer of 250 bytes needs (250 + 99) / 100 = 3 writes. The
             // last one may be shorter, so the next line leaves it out.
             EXPECT_EQ(r.writes.size(), (normal.size() + 99) / 100);
             EXPECT_TRUE(std::all_of(r.writes.begin(), r.writes.end() - 1, [](const Bytes& w) { return w.size() == 100; }));
             EXPECT_GT(r.pauseMs, 0u);
             EXPECT_EQ(r.Joined(), normal);
         }},
        {"delay", FaultAction::Delay, 250, {},
         [](const Response& r, const Bytes& normal, auto&, SimUnit&) {
             EXPECT_EQ(r.delayMs, 250u);
             EXPECT_EQ(r.writes.size(), 1u);
             EXPECT_EQ(r.Joined(), normal);
         }},
        {"flipped answer byte", FaultAction::FlipData, 100, {},
         [](const Response& r, auto&, const Bytes& flash, SimUnit& unit) {
             const ReadAnswer a = ReadBack(r.Joined());
             ASSERT_TRUE(a.IsData());
             Bytes want = flash;
             // A flip inverts all eight bits, so the byte differs whatever it held before.
             want[100] ^= 0xFF;
             EXPECT_EQ(a.Data(), want);
             EXPECT_EQ(unit.Chip().Read(Memory::Flash, 0, 4096), flash);  // the chip is right
         }},
        {"flipped memory byte", FaultAction::FlipMemory, 100, {},
         [](const Response& r, auto&, const Bytes& flash, SimUnit& unit) {
             Bytes want = flash;
             want[100] ^= 0xFF;
             EXPECT_EQ(ReadBack(r.Joined()).Data(), want);  // the read sees the changed cell
             // Here the chip itself is changed, before the read is answered. With the flipped
             // answer byte above, the chip keeps its contents and a second read would be right.
             EXPECT_EQ(unit.Chip().Read(Memory::Flash, 0, 4096), want);
         }},
        {"unplug", FaultAction::Unplug, 0, {},
         [](const Response& r, auto&, auto&, SimUnit&) {
             EXPECT_TRUE(r.unplug);
             EXPECT_TRUE(r.writes.empty());
         }},
        {"stray bytes, default", FaultAction::StrayBefore, 0, {},
         [](const Response& r, const Bytes& normal, auto&, SimUnit&) {
             Bytes want = {0xC0, 0x00};
             want.insert(want.end(), normal.begin(), normal.end());
             EXPECT_EQ(r.Joined(), want);
             // The stray bytes travel in the same write as the answer, so the receiver cannot tell
             // them apart by timing.
             EXPECT_EQ(r.writes.size(), 1u);
         }},
        {"stray bytes, given", FaultAction::StrayBefore, 0, {0xFF, 0xC0, 0x12},
         [](const Response& r, const Bytes& normal, auto&, SimUnit&) {
             Bytes want = {0xFF, 0xC0, 0x12};
             want.insert(want.end(), normal.begin(), normal.end());
             EXPECT_EQ(r.Joined(), want);
         }},
        {"frame cut at half", FaultAction::CutFrame, 0, {},
         [](const Response& r, const Bytes& normal, auto&, SimUnit&) {
             const Bytes w = r.Joined();
             // Without an argument the cut is at half of the answer less its last five bytes: one
             // of 4205 bytes would be cut to 2100. A nonzero argument, as in the next case, is the
             // number of bytes kept.
             EXPECT_EQ(w.size(), (normal.size() - 5) / 2);
             EXPECT_TRUE(std::equal(w.begin(), w.end(), normal.begin()));
             EXPECT_EQ(CountC0(w), 1u);  // opened, never closed
         }},
        {"frame cut after 20 bytes", FaultAction::CutFrame, 20, {},
         [](const Response& r, const Bytes& normal, auto&, SimUnit&) {
             EXPECT_EQ(r.Joined(), Bytes(normal.begin(), normal.begin() + 20));
         }},
        {"noise", FaultAction::Noise, 7, {},
         [](const Response& r, auto&, auto&, SimUnit& unit) {
             EXPECT_EQ(r.noiseMs, 7u);
             EXPECT_TRUE(r.writes.empty());
             // Noise is a state of the unit that outlasts this answer. The loop below has to end
             // it, or the following cases would get no answer at all.
             EXPECT_TRUE(unit.NoiseActive());
         }},
        {"the answer twice", FaultAction::Twice, 120, {},
         [](const Response& r, const Bytes& normal, auto&, SimUnit&) {
             EXPECT_EQ(r.Joined(), normal);  // the second copy goes out later, as written
             ASSERT_TRUE(r.repeatMs.has_value());
             EXPECT_EQ(*r.repeatMs, 120u);
         }},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        unit.Chip().Write(Memory::Flash, 0, flash);
        // Replaces the rules of the case before. No count is given, so the rule acts on every read
        // of the flash while it is set.
        unit.SetFaultRules({FaultRule{.command = cmdReadFlash, .action = c.action, .arg = c.arg, .bytes = c.bytes}});
        c.check(unit.Respond(read), normal, flash, unit);
        unit.ClearFaultRules();
        // Clearing the rules also ends a noise that one of them started.
        EXPECT_FALSE(unit.NoiseActive());
        // Undoes the flipped memory byte. Otherwise the comparison below would fail after that
        // case although the unit answers properly.
        unit.Chip().Write(Memory::Flash, 0, flash);
        EXPECT_EQ(unit.Respond(read).Joined(), normal) << "the unit answers normally again";
    }
}

// The other cases put these actions on a data answer; here the undisturbed answer is itself a
// single status byte.
TEST_F(Faults, StatusActionsAlsoReplaceStatusAnswers) {
    unit.SetFaultRules({{.command = cmdOperation, .subCommand = opErase, .action = FaultAction::Status, .arg = 0x13}});
    EXPECT_EQ(Ask(unit, prog.Operation(opErase)).check, 0x13);
    // With length 0 the payload is empty, which is neither a status nor an error: the program
    // reads it as data of no bytes.
    unit.SetFaultRules({{.command = cmdOperation, .action = FaultAction::ShortData, .arg = 0}});
    const ReadAnswer a = Ask(unit, prog.Operation(opErase));
    EXPECT_EQ(a.check, lsOk);  // an empty payload
    EXPECT_EQ(a.PayloadLength(), 0u);
}

TEST_F(Faults, FlippedMemoryAfterProgrammingShowsInTheNextRead) {
    std::fill(prog.ctx.FlashImage.begin() + 4096, prog.ctx.FlashImage.begin() + 8192, 0x5A);
    // The offset counts from the start of the programmed block, not of the chip. Block 4 starts at
    // 4096, so the cell changed is 4106, and it is changed after programming: 5A becomes A5.
    unit.SetFaultRules({{.command = cmdProgFlash, .action = FaultAction::FlipMemory, .arg = 10}});
    EXPECT_EQ(Ask(unit, prog.FlashBlock(4)).check, 0x00);  // the program hears nothing wrong
    const Bytes back = Ask(unit, prog.Command(cmdReadFlash, 4)).Data();
    ASSERT_EQ(back.size(), 4096u);
    EXPECT_EQ(back[10], 0xA5);
    // The other 4095 bytes are untouched, so exactly one cell was flipped.
    EXPECT_EQ(std::count(back.begin(), back.end(), 0x5A), 4095);
}

TEST_F(Faults, FlippedMemoryReachesEepromAndUserRow) {
    prog.s.EepromSize = 64;
    prog.ctx.EepromImage.fill(0x11);
    // Two rules set together, each waiting for its own command, so neither disturbs the other's
    // packet. Offset 3 turns 11 into EE. Offset 1023 is the last byte of the user row, where FF
    // becomes 00.
    unit.SetFaultRules({{.command = cmdProgEeprom, .action = FaultAction::FlipMemory, .arg = 3},
                        {.command = cmdOperation, .subCommand = opWriteUserRow, .action = FaultAction::FlipMemory,
                         .arg = 1023}});
    ASSERT_EQ(Ask(unit, prog.EepromBuffer()).check, 0x00);
    ASSERT_EQ(Ask(unit, prog.UserData(opWriteUserRow)).check, 0x00);
    EXPECT_EQ(unit.Chip().Read(Memory::Eeprom, 2, 3), (Bytes{0x11, 0xEE, 0x11}));
    EXPECT_EQ(unit.Chip().Read(Memory::UserRow, 1023, 1), Bytes{0x00});
}

TEST_F(Faults, NoiseSilencesTheUnitUntilCleared) {
    unit.SetFaultRules({{.command = cmdOperation, .subCommand = opBlankCheck, .action = FaultAction::Noise}});
    const Response first = unit.Respond(prog.Operation(opBlankCheck));
    EXPECT_EQ(first.noiseMs, 5u);  // the default interval
    // Neither this erase nor the identification query below matches the rule. They get no answer
    // because the noise, once started, silences the whole unit.
    EXPECT_TRUE(unit.Respond(prog.Operation(opErase)).writes.empty());
    EXPECT_TRUE(unit.Respond({0xA3, 0xA5, 0x35}).writes.empty());
    // Ends the noise but leaves the rule in place. The erase that follows is answered since the
    // rule waits for a blank check; another blank check would start the noise again.
    unit.StopNoise();
    EXPECT_EQ(Ask(unit, prog.Operation(opErase)).check, 0x00);
}

TEST_F(Faults, RulesActOnTheNthMatchingPacketOnly) {
    // The rule counts only packets that match it, and acts on the third one alone. In the sequence
    // below that is the packet at index 4; the two erases in between are not counted, and the
    // blocks after it are answered again.
    unit.SetFaultRules({{.command = cmdProgFlash, .nth = 3, .action = FaultAction::Silence}});
    const Bytes block = prog.FlashBlock(0);
    const Bytes erase = prog.Operation(opErase);
    // Other commands do not count towards the third block.
    const std::vector<std::pair<Bytes, bool>> sequence = {
        {block, true}, {erase, true}, {block, true}, {erase, true}, {block, false}, {block, true}, {block, true},
    };
    for (std::size_t i = 0; i < sequence.size(); ++i)
        EXPECT_EQ(!unit.Respond(sequence[i].first).writes.empty(), sequence[i].second) << "packet " << i;

    // New rules count afresh.
    unit.SetFaultRules({{.command = cmdProgFlash, .nth = 1, .action = FaultAction::Silence}});
    // The first block after the change is silenced even though several blocks were sent before, so
    // the count belongs to the rule set and not to the unit.
    EXPECT_TRUE(unit.Respond(block).writes.empty());
    EXPECT_FALSE(unit.Respond(block).writes.empty());
}

TEST_F(Faults, CutFrameOnceThenTheNextAnswerIsWhole) {
    unit.SetFaultRules({{.command = cmdReadFlash, .nth = 1, .action = FaultAction::CutFrame}});
    // The frame has its start but no end, so the decoder finds none. The next read shows that
    // nothing of the cut answer is left over or sent late.
    EXPECT_FALSE(ReadBack(unit.Respond(read).Joined()).framed);
    EXPECT_EQ(unit.Respond(read).Joined(), normal);
}

struct MatchCase {
    FaultRule rule;
    Bytes packetHead;
    bool matches;
};

// A field that is not set matches anything. The sub-command is compared with bytes 1 and 2, low
// byte first, so 0x0105 matches 05 01. A packet too short to hold a sub-command cannot match a
// rule that names one, and an empty packet matches no rule, not even an empty one.
TEST(FaultRule, MatchesByCommandSubCommandOrAnything) {
    const MatchCase cases[] = {
        {{.command = 0x93, .subCommand = 5}, {0x93, 0x05, 0x00}, true},
        {{.command = 0x93, .subCommand = 5}, {0x93, 0x03, 0x00}, false},
        {{.command = 0x93, .subCommand = 5}, {0x95, 0x05, 0x00}, false},
        {{.command = 0x93, .subCommand = 0x0105}, {0x93, 0x05, 0x01}, true},
        {{.command = 0x93, .subCommand = 5}, {0x93}, false},
        {{.command = 0x95}, {0x95, 0x00, 0x04}, true},
        {{.command = 0x95}, {0x9B, 0x00, 0x04}, false},
        {{}, {0xA3, 0xA5, 0x35}, true},
        {{.subCommand = 0x37}, {0x93, 0x37, 0x00}, true},
        {{}, {}, false},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(c.rule.Matches(c.packetHead), c.matches);
}

TEST_F(Faults, SeveralRulesOnOnePacketAllAct) {
    // The two flips act on the data, the split and the delay on how it is sent, so they can be
    // combined. Both flips use the same action at different offsets, and the second must not
    // replace the first.
    unit.SetFaultRules({{.command = cmdReadFlash, .action = FaultAction::Delay, .arg = 40},
                        {.command = cmdReadFlash, .action = FaultAction::SplitWrites, .arg = 1000},
                        {.command = cmdReadFlash, .action = FaultAction::FlipData, .arg = 0},
                        {.command = cmdReadFlash, .action = FaultAction::FlipData, .arg = 4095}});
    const Response r = unit.Respond(read);
    EXPECT_EQ(r.delayMs, 40u);
    // The data alone is 4096 bytes, more than four writes of 1000 can hold, so the split has
    // certainly taken effect.
    EXPECT_GT(r.writes.size(), 1u);
    Bytes want = flash;
    want[0] ^= 0xFF;
    want[4095] ^= 0xFF;
    EXPECT_EQ(ReadBack(r.Joined()).Data(), want);
}

// Unlike a rule, a switch has no command or count to match and acts on whatever is answered.
struct SwitchCase {
    const char* what;
    sim::Faults faults;
    std::function<void(const Response&, const Bytes& normal)> check;
};

TEST_F(Faults, TheFaultsSwitchesActOnEveryAnswer) {
    const SwitchCase cases[] = {
        {"silent", {.silent = true}, [](const Response& r, auto&) { EXPECT_TRUE(r.writes.empty()); }},
        {"damaged", {.damaged = true}, [](const Response& r, auto&) { EXPECT_FALSE(ReadBack(r.Joined()).framed); }},
        {"split", {.splitWrites = true},
         [](const Response& r, const Bytes& normal) {
             // The split switch sends single bytes, where the split action above takes the size
             // from its argument.
             EXPECT_EQ(r.writes.size(), normal.size());
             EXPECT_EQ(r.Joined(), normal);
         }},
        {"junk", {.junkBetween = true},
         [](const Response& r, const Bytes& normal) {
             const Bytes w = r.Joined();
             EXPECT_GT(w.size(), normal.size());
             // The answer must appear in one piece, so junk may stand before or after it but not
             // inside. The last five bytes are left out of the search. The next line shows that
             // the program still finds the answer among the junk.
             EXPECT_NE(std::search(w.begin(), w.end(), normal.begin(), normal.end() - 5), w.end());
             EXPECT_TRUE(ReadBack(w).IsData());
         }},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets all switches at once, so the one from the case before is off again. That is why the
        // split case can expect the undamaged answer.
        unit.SetFaults(c.faults);
        c.check(unit.Respond(read), normal);
    }
    unit.SetFaults({.countZero = true});
    // at() throws when the answer is missing or too short, so the test fails there and does not
    // read outside the packet.
    EXPECT_EQ(Unframe(unit.Respond({0xA3, 0xA5, 0x35}).Joined()).at(3), 0);
}

// Random packets, and the program's packets with random edits (the check
// value repaired so they reach the commands), under random faults: every
// answer is written whole or marked by its fault, nothing else happens.
TEST_F(Faults, NoInputOrFaultUpsetsTheUnit) {
    // A fixed seed: the sequence is the same on every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined; the callers below
    // keep to that.
    auto pick = [&](std::uint32_t n) { return std::uint32_t(rng() % n); };
    prog.s.FlashSize = 2048;
    const std::vector<Bytes> seeds = {
        prog.Operation(opErase),        prog.Operation(opBlankCheck),  prog.Operation(opReadInfo),
        prog.Operation(opReadUserRow),  prog.UserData(opWriteConfig),  prog.UserData(opWriteUserRow),
        prog.FlashBlock(8),             prog.EepromBuffer(),           prog.Command(cmdReadFlash, 4),
        prog.Command(cmdReadEeprom, 0), prog.Settings(),               prog.ImageLines(0),
        prog.DataBlock(),               prog.Reset(),                  Bytes{0xA3, 0xA5, 0x35},
    };
    const FaultAction actions[] = {
        FaultAction::Silence,   FaultAction::Status,     FaultAction::BadCheckValue, FaultAction::BadEscape,
        FaultAction::StatusOnly, FaultAction::ShortData, FaultAction::SplitWrites,   FaultAction::Delay,
        FaultAction::FlipData,  FaultAction::FlipMemory, FaultAction::Unplug,        FaultAction::StrayBefore,
        FaultAction::CutFrame,  FaultAction::Noise,
    };
    for (int i = 0; i < 3000; ++i) {
        Bytes p;
        if (pick(4) == 0) {
            // One time in eight the length goes up to 6999 bytes, otherwise up to 79. Length 0 is
            // possible, so the first byte is only set when there is one.
            p.resize(pick(pick(8) == 0 ? 7000 : 80));
            for (auto& b : p) b = std::uint8_t(rng());
            // Random bytes would rarely start with a command the unit knows. With a known one in
            // front the packet gets past that first choice.
            if (!p.empty()) p[0] = std::uint8_t(std::vector<int>{0x93, 0x95, 0x9B, 0x53, 0xA3, 0x8A}[pick(6)]);
        } else {
            p = seeds[pick(std::uint32_t(seeds.size()))];
            const int edits = int(pick(4));
            p = Edited(p, [&](Bytes& b) {
                // Changes fall within the first 80 bytes, where the header and the leading fields
                // are, and spare the last two, which Edited rewrites. The size test keeps the
                // argument of pick above 0.
                for (int e = 0; e < edits && b.size() > 2; ++e) b[pick(std::uint32_t(std::min<std::size_t>(b.size() - 2, 80)))] = std::uint8_t(rng());
                // One packet in ten is cut to a random length, from empty to unchanged. Edited
                // computes the check value afterwards, so a shortened packet still passes that
                // check if at least two bytes are left.
                if (pick(10) == 0) b.resize(pick(std::uint32_t(b.size() + 1)));
            });
        }
        std::vector<FaultRule> rules;
        // None, one or two rules. Their arguments are often far larger than the answer or the
        // memory, so offsets and lengths out of range are part of what the unit has to cope with.
        for (int k = int(pick(3)); k > 0; --k)
            rules.push_back({.command = pick(2) ? std::optional<std::uint8_t>(p.empty() ? 0 : p[0]) : std::nullopt,
                             .nth = pick(3),
                             .action = actions[pick(std::size(actions))],
                             .arg = pick(3) == 0 ? std::uint32_t(rng()) : pick(8200),
                             .bytes = pick(2) ? Bytes{} : Bytes{0xC0}});
        unit.SetFaultRules(rules);
        const Response r = unit.Respond(p);
        for (const Bytes& w : r.writes) EXPECT_FALSE(w.empty());
        // SLIP turns an escaped byte into two, so a frame can grow to twice its packet. The limit
        // is 20544 bytes and holds for huge arguments too.
        EXPECT_LE(r.Joined().size(), 2 * 10240u + 64);
    }
    unit.ClearFaultRules();
    // After 3000 packets a plain erase must still succeed. This would fail if noise or a rule
    // survived the clearing above.
    EXPECT_EQ(Ask(unit, prog.Operation(opErase)).check, 0x00);
}

}  // namespace
}  // namespace dvt::simtest
