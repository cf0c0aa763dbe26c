/*
 * Drives the settings download from the sending side: a context filled with recognisable values
 * goes through SendSettingsPacket, and the frame that lands in the channel's write list is decoded
 * by unit::DecodeFrame, the receiving half. The tests then compare the unscrambled bytes, indexed
 * by packet offset, with the context they came from. A Sequence stands in for the random source,
 * so the bytes the sender draws are known in advance and can be told from the bytes that carry
 * content. Two parameter tables cover the serial number arithmetic, which depends on which
 * channels have a unit and how many there are.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "PacketKit.h"
#include "SettingsDownload.h"
#include "UnitDecode.h"

namespace dvt::test {
namespace {

// Three units on channels 1 to 3, with a different pattern in each image, so that a block copied
// from the wrong source or to the wrong offset shows up as a mismatch.
class SettingsDownloadTest : public ::testing::Test {
protected:
    PacketContext pc;
    // Members are initialised in declaration order, so pc has to stay above this reference into
    // it.
    DvtContext& c = *pc.ctx;

    void SetUp() override {
        TChipSettings& s = c.ChipSettings;
        s.SnEnabled = 15;
        s.SnLength = 4;
        s.SnStart = 1000;
        s.SnStep = 2;
        s.SnAddress = 0x00123456;
        s.CountLimitOn = 15;
        s.CountLimit = 0x01020304;
        c.FileChecksum = 0x7A6B5C4D;
        // DevicesFound and the Found flags are set separately and have to agree: the common step
        // is checked against the count, the first serial number against the flags of the channels.
        c.DevicesFound = 3;
        for (int n = 1; n <= 3; ++n) c.Ch(n).Found = 1;
        for (std::size_t i = 0; i < 16; ++i) c.FileDigest[i] = std::uint8_t(0xD0 + i);
        for (std::size_t i = 0; i < kLockRegionBitsSize; ++i) c.LockRegionBits[i] = std::uint8_t(0x80 + i);
        // Cut to a byte, i * 3 + 1 takes 256 different values before it repeats, so a shift within
        // the 1024-byte user row is noticed.
        for (std::size_t i = 0; i < kUserRowImageSize; ++i) c.UserRowImage[i] = std::uint8_t(i * 3 + 1);
    }

    // Builds on channel n and hands back the packet as the unit received it.
    unit::Packet Build(int n, const RandomByteSource& rnd, std::string_view chip = "ATtiny3216",
                       std::string_view product = "board.hex") {
        SendSettingsPacket(c, n, cmdSettings, chip, product, rnd);
        // One call has to produce exactly one write. The list is emptied below, so a test can
        // build several packets on the same channel and this count still holds.
        EXPECT_EQ(pc.Comm(n).writes.size(), 1u);
        unit::Packet u = unit::DecodeFrame(pc.Comm(n).writes.back());
        pc.Comm(n).writes.clear();
        return u;
    }
};

// Packet bytes the sender fills with drawn bytes, in the order it draws them
// (bytes 1 and 2, the key, are drawn first).
std::vector<std::size_t> RandomPositions() {
    // Byte 17 is missing because it holds AutoProgMode. The list also names places whose drawn
    // bytes are overwritten later (124-155, 344-375 and 516-519), since the sender still spends a
    // draw on each of them.
    std::vector<std::size_t> at = {16, 18, 19};
    for (std::size_t i = 76; i <= 89; ++i) at.push_back(i);
    for (std::size_t i = 114; i <= 245; ++i) at.push_back(i);
    for (std::size_t i = 328; i <= 519; ++i) at.push_back(i);
    return at;
}

TEST_F(SettingsDownloadTest, ClearBytesAndOuterCheckValue) {
    const unit::Packet u = Build(1, Sequence(0x90));
    ASSERT_TRUE(u.Ok()) << unit::DecodeStatusName(u.Status);
    const Bytes& p = u.Bytes;
    // 8 clear bytes, 1536 payload bytes and the 2-byte check value. Bytes 6 and 7 below hold the
    // payload length low byte first: 0x00, 0x06 is 0x0600, or 1536.
    ASSERT_EQ(p.size(), 1546u);
    // Bytes 1 and 2 are the first two draws of Sequence(0x90). They travel in clear because the
    // receiver needs them to undo the scrambling.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), (Bytes{0x53, 0x90, 0x91, 0x03, 0x23, 0x24, 0x00, 0x06}));
    ExpectTrailingCheckValue(p);
    // The payload goes scrambled: the tag is not in clear.
    EXPECT_NE(Bytes(p.begin() + 8, p.begin() + 12), (Bytes{'Q', 'V', 'R', 'X'}));
}

TEST_F(SettingsDownloadTest, UnscrambledFieldMap) {
    // Channel 3 is used because its first serial number differs from SnStart; on channel 1 a
    // missing offset would go unnoticed.
    const unit::Packet u = Build(3, Sequence(0x90));
    ASSERT_TRUE(u.Ok()) << unit::DecodeStatusName(u.Status);
    const unit::SettingsDownload& d = *u.Download;
    const Bytes p(d.Plain.begin(), d.Plain.end());

    EXPECT_EQ(d.Tag, "QVRX");
    // Settings header copy, four bytes further on, with AutoProgMode at 17 and W at 18-19.
    const auto header = ExpectedHeader(0, 0);
    for (std::size_t hb = 8; hb < 72; ++hb) {
        // Header byte 8 lands at download byte 12 and header byte 71 at 75. The expected array
        // starts at header byte 8, hence the index hb - 8.
        const std::size_t at = hb + 4;
        if (at == 16 || at == 18 || at == 19) continue;  // drawn bytes
        if (at == 17) {
            EXPECT_EQ(p[at], 0x55) << "AutoProgMode";
            continue;
        }
        EXPECT_EQ(p[at], header[hb - 8]) << "download byte " << at;
    }
    EXPECT_EQ(d.AutoProgMode, 0x55);
    // The low byte comes first in the packet, so this value is the byte run 0x51, 0x52, 0x53,
    // 0x54.
    EXPECT_EQ(d.Settings.FlashBase, 0x54535251u);
    EXPECT_EQ(d.Settings.FlashPollTime, 0x4B);

    struct Field { std::size_t at, width; std::uint32_t value; const char* what; };
    // Serial values follow from the fixture: the step field is 2 x 3 units = 6, and channel 3 has
    // two units before it, so it starts at 1000 + 2 x 2 = 1004.
    const Field fields[] = {
        {90, 2, 0, "unassigned 90-91"},
        {92, 1, 15, "SnEnabled"},
        {93, 1, 4, "SnLength"},
        {94, 2, 6, "SnStep x DevicesFound"},
        {96, 4, 0x00123456, "SnAddress"},
        {100, 4, 1004, "first serial number of channel 3"},
        {104, 2, 0x3E3D, "FlashSum"},
        {106, 2, 0x5C4D, "FileChecksum low half"},
        {108, 1, 15, "CountLimitOn"},
        {109, 1, 0, "byte 109"},
        {110, 4, 0x01020304, "CountLimit"},
    };
    for (const Field& f : fields) {
        std::uint32_t v = 0;
        // Puts the field together low byte first. Bytes 100-103 are EC 03 00 00, which gives
        // 0x3EC, or 1004.
        for (std::size_t i = 0; i < f.width; ++i) v |= std::uint32_t(p[f.at + i]) << (8 * i);
        EXPECT_EQ(v, f.value) << f.what;
    }
    for (std::size_t i = 246; i <= 259; ++i) EXPECT_EQ(p[i], 0) << "unassigned byte " << i;

    // Digest bytes, then 16 zero bytes.
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(p[124 + i], 0xD0 + i);
    for (std::size_t i = 140; i <= 155; ++i) EXPECT_EQ(p[i], 0) << i;

    EXPECT_EQ(unit::SettingsDownload::Text(d.ChipName), "ATtiny3216");
    // The name takes 10 of the 16 bytes and the product text 9 of 48, so 6 and 39 zero bytes must
    // follow. Leftovers in the tail would be missed by Text alone if it stops at the first zero.
    EXPECT_EQ(Bytes(p.begin() + 264 + 10, p.begin() + 280), Bytes(6, 0));
    EXPECT_EQ(unit::SettingsDownload::Text(d.ProductText), "board.hex");
    EXPECT_EQ(Bytes(p.begin() + 280 + 9, p.begin() + 328), Bytes(39, 0));
    EXPECT_EQ(Bytes(d.LockRegionBits.begin(), d.LockRegionBits.end()),
              Bytes(c.LockRegionBits.begin(), c.LockRegionBits.end()));
    EXPECT_EQ(Bytes(d.UserRow.begin(), d.UserRow.end()), Bytes(c.UserRowImage.begin(), c.UserRowImage.begin() + 1024));
}

TEST_F(SettingsDownloadTest, InnerCheckValuesAndSums) {
    const unit::Packet u = Build(1, Sequence(0x33, 7));
    ASSERT_TRUE(u.Ok());
    const Bytes p(u.Download->Plain.begin(), u.Download->Plain.end());
    // Both helpers take the last offset as inclusive, as the field map writes its ranges; that is
    // why the length is to - from + 1.
    auto check = [&](std::size_t from, std::size_t to) {
        return CheckValue(std::span<const std::uint8_t>(p.data() + from, to - from + 1));
    };
    auto sum = [&](std::size_t from, std::size_t to) {
        std::uint32_t s = 0;
        for (std::size_t i = from; i <= to; ++i) s += p[i];
        // The sum is kept modulo 65536. Bytes 8-517 are 510 bytes and can add up to 130050, so the
        // cut matters for the second pair.
        return std::uint16_t(s);
    };
    // The four values build on each other: the sum at 262 includes the check value at 260, the
    // check value at 516 covers both, and the sum at 518 includes that one as well. A sender has
    // to write them in this order, or a later value would be taken over bytes that still change.
    EXPECT_EQ(Le16(p, 260), check(8, 259));
    EXPECT_EQ(Le16(p, 262), sum(8, 261));
    EXPECT_EQ(Le16(p, 516), check(8, 515));
    EXPECT_EQ(Le16(p, 518), sum(8, 517));
    // The negated-sum routine is the two's complement of the same sum.
    EXPECT_EQ(std::uint16_t(Le16(p, 262) + PktNegSum(p, 8, 261)), 0);
}

TEST_F(SettingsDownloadTest, DrawOrderAndUserRowKey) {
    // Draw k gives 2k + 1: R1, R2, byte 16, W low, W high, then the filler runs in order.
    const unit::Packet u = Build(1, Sequence(1, 2));
    ASSERT_TRUE(u.Ok());
    const unit::SettingsDownload& d = *u.Download;
    EXPECT_EQ(d.R1, 1);
    EXPECT_EQ(d.R2, 3);
    // Draws 0 and 1 were the key bytes 1 and 3, so the first listed position, byte 16, receives
    // draw 2, which is 5. W takes 7 and 9, and byte 76 gets 11.
    std::uint8_t want = 5;
    for (std::size_t at : RandomPositions()) {
        // These places hold the digest with its zero bytes, the lock region bits and the second
        // check pair by the time the packet leaves, so the drawn value is gone.
        const bool overwritten = (at >= 124 && at <= 155) || (at >= 344 && at <= 375) || at >= 516;
        if (!overwritten) {
            EXPECT_EQ(d.Plain[at], want) << "byte " << at;
        }
        // Advances at overwritten places too, because the draw was made there. Skipping it would
        // shift the expectation for all later bytes. The value wraps at 256 just as the drawn
        // bytes do.
        want = std::uint8_t(want + 2);
    }
    // W is stored low byte first: draw 3 is 0x07 and draw 4 is 0x09. The user row key below mixes
    // both halves with a fixed mask, so one byte masks all 1024.
    EXPECT_EQ(d.W, 0x0907);
    EXPECT_EQ(d.UserRowKey, std::uint8_t(0x07 ^ 0x09 ^ kSettingsMaskM1));
    for (std::size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(d.Plain[520 + i], std::uint8_t(c.UserRowImage[i] ^ d.UserRowKey)) << i;
}

TEST_F(SettingsDownloadTest, DifferentDrawsSameContent) {
    // Different starts and strides, so the two packets differ in the key bytes as well as in the
    // filler.
    const unit::Packet a = Build(2, Sequence(0x11, 3));
    const unit::Packet b = Build(2, Sequence(0x5E, 11));
    ASSERT_TRUE(a.Ok());
    ASSERT_TRUE(b.Ok());
    EXPECT_NE(a.Bytes, b.Bytes);
    EXPECT_NE(a.Download->R1, b.Download->R1);

    const std::vector<std::size_t> drawn = RandomPositions();
    // Starts from the drawn places, adds what is computed from them, and then takes out the two
    // ranges where content replaces the draw. The erasing has to come last, or those content bytes
    // would escape the comparison.
    std::set<std::size_t> varying(drawn.begin(), drawn.end());
    for (std::size_t i : {260, 261, 262, 263, 516, 517, 518, 519}) varying.insert(i);  // cover drawn bytes
    for (std::size_t i = 520; i < 1544; ++i) varying.insert(i);                        // masked by W
    for (std::size_t i = 124; i <= 155; ++i) varying.erase(i);
    for (std::size_t i = 344; i <= 375; ++i) varying.erase(i);
    for (std::size_t i = 8; i < 1544; ++i) {
        if (!varying.count(i)) {
            EXPECT_EQ(a.Download->Plain[i], b.Download->Plain[i]) << "byte " << i;
        }
    }
    // The masked bytes may differ between the packets, but the decoder removes the mask, so the
    // rows must be equal again.
    EXPECT_EQ(a.Download->UserRow, b.Download->UserRow);
}

TEST_F(SettingsDownloadTest, EmptyAndLongTexts) {
    const unit::Packet u = Build(1, Sequence(0), "", "");
    ASSERT_TRUE(u.Ok());
    const auto& p = u.Download->Plain;
    // An empty text is sent as a single question mark followed by zeros, for both the 48-byte and
    // the 16-byte field.
    Bytes product(48, 0);
    product[0] = '?';
    EXPECT_EQ(Bytes(p.begin() + 280, p.begin() + 328), product);
    Bytes chip(16, 0);
    chip[0] = '?';
    EXPECT_EQ(Bytes(p.begin() + 264, p.begin() + 280), chip);

    // Texts longer than their fields are cut at 16 and 48 bytes and fill them completely, with no
    // closing zero. A reader must therefore go by the field width. The lock region bits are
    // compared as well, to show that the 60 characters did not run on into them.
    const unit::Packet v = Build(1, Sequence(0), "ATSAM4SD32CA-AU-extra", std::string(60, 'p'));
    ASSERT_TRUE(v.Ok());
    EXPECT_EQ(Bytes(v.Download->ChipName.begin(), v.Download->ChipName.end()),
              Bytes(std::string_view("ATSAM4SD32CA-AU-").begin(), std::string_view("ATSAM4SD32CA-AU-").end()));
    EXPECT_EQ(Bytes(v.Download->ProductText.begin(), v.Download->ProductText.end()), Bytes(48, 'p'));
    EXPECT_TRUE(std::equal(v.Download->LockRegionBits.begin(), v.Download->LockRegionBits.end(),
                           c.LockRegionBits.begin()));
}

TEST_F(SettingsDownloadTest, FlashPollTimeSaturatesInTheCopy) {
    c.ChipSettings.FlashPollTime = 1000;
    // Download byte 64 is a single byte, so 1000 has to be held at 255; plain truncation would
    // send 1000 - 768 = 232.
    const unit::Packet u = Build(1, Sequence(0));
    ASSERT_TRUE(u.Ok());
    EXPECT_EQ(u.Download->Plain[64], 255);
}

// One case of the serial arithmetic: the channels with a unit, the start and step, the channel
// asked for, and the two values its packet must carry.
struct SerialRow {
    const char* what;
    std::vector<int> found;
    std::uint32_t start;
    std::int16_t step;
    int channel;
    std::uint32_t first;
    std::uint16_t stepField;
};

class SerialNumbers : public ::testing::TestWithParam<SerialRow> {};

TEST_P(SerialNumbers, FirstNumberAndStep) {
    const SerialRow& r = GetParam();
    // A new context for each row, so no Found flag is left over from an earlier one.
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    for (int n : r.found) c.Ch(n).Found = 1;
    c.DevicesFound = std::uint8_t(r.found.size());
    c.ChipSettings.SnStart = r.start;
    c.ChipSettings.SnStep = r.step;
    SendSettingsPacket(c, r.channel, cmdSettings, "chip", "prod", Sequence(0x42));
    const unit::Packet u = unit::DecodeFrame(pc.Comm(r.channel).writes.at(0));
    ASSERT_TRUE(u.Ok());
    EXPECT_EQ(u.Download->SnFirst, r.first);
    EXPECT_EQ(u.Download->SnStepAll, r.stepField);
    // The helper is compared with the same expected number as the packet, so the two cannot drift
    // apart.
    EXPECT_EQ(FirstSerialNumber(c, r.channel), r.first);
}

// The rank counts only channels with a unit below the one asked for. With units on 1 and 3,
// channel 3 has rank 1 and starts at 1000 + 2 = 1002, with a common step of 2 x 2 = 4. A step of
// -1 counts as 65535, and twice that is 0x1FFFE, of which the 16-bit field keeps 0xFFFE.
const SerialRow kSerialRows[] = {
    {"three units channel 3", {1, 2, 3}, 1000, 2, 3, 1004, 6},
    {"three units channel 1", {1, 2, 3}, 1000, 2, 1, 1000, 6},
    {"three units channel 2", {1, 2, 3}, 1000, 2, 2, 1002, 6},
    {"four units channel 4", {1, 2, 3, 4}, 500, 5, 4, 515, 20},
    {"step 0xFFFF is unsigned", {1, 2}, 1000, -1, 2, 1000 + 65535, 0xFFFE},
    {"sum wraps in 32 bits", {1, 2}, 0xFFFFFFFFu, 1, 2, 0, 2},
    {"gap: channels 1 and 3, channel 3", {1, 3}, 1000, 2, 3, 1002, 4},
    {"gap: channels 2 and 4, channel 2", {2, 4}, 100, 10, 2, 100, 20},
    {"gap: channels 2 and 4, channel 4", {2, 4}, 100, 10, 4, 110, 20},
};

// GoogleTest finds this through the row's namespace and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const SerialRow& r, std::ostream* os) { *os << r.what; }

INSTANTIATE_TEST_SUITE_P(Table, SerialNumbers, ::testing::ValuesIn(kSerialRows), [](const auto& info) {
    std::string s = info.param.what;
    // Test names may hold only letters, digits and underscores, and must be unique within the
    // suite, so two descriptions must not differ in punctuation alone. The cast is needed because
    // isalnum is undefined for negative char values.
    std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return s;
});

// The step the download may send: it fits exactly when every unit's packet
// carries what the step says, a first number of start + rank x step and a
// common step of step x units, with a negative step read as its 16-bit
// pattern.
struct StepFitRow {
    const char* what;
    bool enabled;
    std::int32_t entered;  // the step as the step box gave it
    int units;
    bool fits;
};

// The rows sit in pairs around the 16-bit limit: 0x5555 x 3 is 0xFFFF and fits, 0x5556 x 3 is
// 0x10002 and does not. Without units the step itself must still fit in 16 bits, and with serial
// numbers off any step is accepted.
const StepFitRow kStepFitRows[] = {
    {"0x3FFF x 4", true, 0x3FFF, 4, true},       {"0x4000 x 4", true, 0x4000, 4, false},
    {"0x5555 x 3", true, 0x5555, 3, true},       {"0x5556 x 3", true, 0x5556, 3, false},
    {"0x7FFF x 2", true, 0x7FFF, 2, true},       {"0x8000 x 2", true, 0x8000, 2, false},
    {"0xFFFF x 1", true, 0xFFFF, 1, true},       {"0xFFFF x 2", true, 0xFFFF, 2, false},
    {"0x10000 x 1", true, 0x10000, 1, false},    {"0x10001 x 1", true, 0x10001, 1, false},
    {"-1 x 1", true, -1, 1, true},               {"-1 x 2", true, -1, 2, false},
    {"-32768 x 1", true, -32768, 1, true},       {"-32768 x 2", true, -32768, 2, false},
    {"-32769 x 1", true, -32769, 1, false},      {"-0x7FFFFFFF x 1", true, -0x7FFFFFFF, 1, false},
    {"0 x 4", true, 0, 4, true},                 {"1 x 4", true, 1, 4, true},
    {"0xFFFF without units", true, 0xFFFF, 0, true},
    {"0x10000 without units", true, 0x10000, 0, false},
    {"off: 0x10000 x 4", false, 0x10000, 4, true}, {"off: -1 x 4", false, -1, 4, true},
};

class SerialStepRule : public ::testing::TestWithParam<StepFitRow> {};

TEST_P(SerialStepRule, FitsExactlyWhenEveryUnitGetsWhatTheStepSays) {
    const StepFitRow& r = GetParam();
    PacketContext pc;
    DvtContext& c = *pc.ctx;
    TChipSettings& s = c.ChipSettings;
    s.SnEnabled = r.enabled ? 15 : 0;
    s.SnStart = 1000;
    s.SnStepEntered = r.entered;
    // Cutting to 16 bits loses information: 0x10001 becomes 1. That is why the rule needs
    // SnStepEntered; from SnStep alone the row would look as if it fitted.
    s.SnStep = std::int16_t(std::uint16_t(r.entered & 0xFFFF));  // as the option collection keeps it
    EXPECT_EQ(SerialStepFits(s, r.units), r.fits);
    // With numbering off or no unit there is no packet to compare, so only the rule itself is
    // checked for those rows.
    if (!r.enabled || r.units == 0) return;

    // What the packets carry against what the step says.
    const std::int64_t step = r.entered < 0 && r.entered >= -32768 ? r.entered + 0x10000 : r.entered;
    for (int n = 1; n <= r.units; ++n) c.Ch(n).Found = 1;
    c.DevicesFound = std::uint8_t(r.units);
    // Collected over all units and compared once at the end, because for the refused rows a
    // mismatch is the expected result.
    bool faithful = true;
    for (int n = 1; n <= r.units; ++n) {
        SendSettingsPacket(c, n, cmdSettings, "chip", "prod", Sequence(0x42));
        const unit::Packet u = unit::DecodeFrame(pc.Comm(n).writes.at(0));
        ASSERT_TRUE(u.Ok());
        faithful = faithful && std::int64_t(u.Download->SnStepAll) == step * r.units &&
                   std::int64_t(u.Download->SnFirst) == 1000 + (n - 1) * step;
    }
    EXPECT_EQ(faithful, r.fits);
}

void PrintTo(const StepFitRow& r, std::ostream* os) { *os << r.what; }

INSTANTIATE_TEST_SUITE_P(Table, SerialStepRule, ::testing::ValuesIn(kStepFitRows), [](const auto& info) {
    std::string s = info.param.what;
    std::replace_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return s;
});

TEST(SettingsDownloadGaps, UnitsNeverShareASerialNumber) {
    // Runs through all 15 non-empty sets of channels, bit 0 standing for channel 1. Mask 10 puts
    // units on channels 2 and 4, which must get two different numbers.
    for (unsigned mask = 1; mask < 16; ++mask) {
        PacketContext pc;
        DvtContext& c = *pc.ctx;
        c.ChipSettings.SnStart = 7;
        c.ChipSettings.SnStep = 3;
        std::set<std::uint32_t> seen;
        for (int n = 1; n <= 4; ++n)
            if (mask & (1u << (n - 1))) c.Ch(n).Found = 1;
        for (int n = 1; n <= 4; ++n) {
            if (c.Ch(n).Found) {
                // insert reports false in second when the number is already there, which means two
                // units would share it.
                EXPECT_TRUE(seen.insert(FirstSerialNumber(c, n)).second) << mask << " ch " << n;
            }
        }
    }
}

TEST_F(SettingsDownloadTest, StaleBytesNeverReachTheUnassignedFields) {
    // The packet buffer belongs to the channel and outlives a single build, so a field the sender
    // does not write would show 0x5A here instead of zero.
    c.Ch(1).Packet.fill(0x5A);
    const unit::Packet u = Build(1, Sequence(0xC0));
    ASSERT_TRUE(u.Ok());
    const auto& p = u.Download->Plain;
    EXPECT_EQ(p[90], 0);
    EXPECT_EQ(p[91], 0);
    EXPECT_TRUE(std::all_of(p.begin() + 246, p.begin() + 260, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(p[70], 0);  // header bytes 66-67 of the copy
    EXPECT_EQ(p[71], 0);
}

TEST_F(SettingsDownloadTest, DownloadSequencerSendsItInPhaseZero) {
    c.Ch(2).Phase = 0;
    SendNextDownload(c, 2, "ATmega4809", "fw.hex", Sequence(9));
    // The sequencer also sets the channel's timeout for this phase. Below, channel 2 has one unit
    // before it, so its first number is 1000 + 2.
    EXPECT_EQ(c.Ch(2).Timeout, 300);
    const unit::Packet u = unit::DecodeFrame(pc.Comm(2).writes.at(0));
    ASSERT_TRUE(u.Ok());
    EXPECT_EQ(unit::SettingsDownload::Text(u.Download->ChipName), "ATmega4809");
    EXPECT_EQ(u.Download->SnFirst, 1002u);
}

}  // namespace
}  // namespace dvt::test
