// The wizard's link: wire bytes, decoder, answers, scramble, opening.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "CommFwUpAT.h"
#include "SimLoader.h"

namespace dvt::fwup {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::FakeDevice;

// Checks the link byte by byte: commands on the wire, frames cut out and unescaped, decoded
// answers judged, and the port opened and closed. A FakeDevice without a loader records writes in
// written and hands back what Inject queued. Small builders make well-formed answers, Framed wraps
// them for the wire, and the tests then damage one part at a time. The fixture opens the port
// first, because a frame sent without an open device is lost.
struct LinkFixture : ::testing::Test {
    FakeDevice device{nullptr};
    FwUpLink link{device, nullptr};
    const FirmwareData& fw = BuiltInFirmware();
    void SetUp() override { ASSERT_EQ(link.OpenUsbPort("FT5ZQ2K1"), frOk); }
};

TEST_F(LinkFixture, IdentificationQueryOnTheWire) {
    SendIdQuery(link);
    EXPECT_EQ(device.written, (Bytes{0xC0, 0xA3, 0xA5, 0x35, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(LinkFixture, VerifyCommandOnTheWire) {
    // The address goes low byte first, so 0x5FFF becomes FF 5F. Zeros fill the header up to eight
    // bytes, and two more bytes follow before the closing delimiter.
    SendShortCommand(link, cmdVerify, 0x5FFF);
    EXPECT_EQ(device.written, (Bytes{0xC0, 0xBA, 0xFF, 0x5F, 0, 0, 0, 0, 0, 0xD4, 0x51, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(LinkFixture, ProgramBlockFiveHeaderPayloadAndCheckValue) {
    std::array<std::uint8_t, kProgramPacketBytes> p{};
    ASSERT_EQ(BuildProgramBlock(fw, cmdProgramBlock, 0x3400, 16, p), kProgramPacketBytes);
    // Address 0x3400 is block (0x3400 - 0x2000) / 0x400 = 5, sent as 00 34. The last two header
    // bytes are the payload length, 0x0800 = 2048, also low byte first.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), (Bytes{0xB7, 0x00, 0x34, 5, 16, 0x0F, 0x00, 0x08}));
    const auto k = BlockKeys(fw, 4);
    // Blocks 4 and 5 form a pair and share the keys made from table entries 4 and 5.
    EXPECT_EQ(k, BlockKeys(fw, 5));
    EXPECT_EQ(k[0], fw.keyTable[4] ^ fw.keyConst);
    EXPECT_EQ(k[1], fw.keyTable[5] ^ fw.keyConst);
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
        // Block 5 starts at image byte 5 * 2048 = 10240. Even payload bytes use the first key and
        // evenConst, odd ones the second key and oddConst.
        const std::uint8_t expect = fw.image[10240 + i] ^ (i % 2 ? k[1] ^ fw.oddConst : k[0] ^ fw.evenConst);
        ASSERT_EQ(p[8 + i], expect) << "payload byte " << i;
    }
    // The check value covers the 8 header bytes and the 2048 payload bytes as scrambled, and
    // follows them low byte first.
    const std::uint16_t c = CheckValue(std::span(p).first(2056));
    EXPECT_EQ(p[2056] | p[2057] << 8, c);
}

TEST(FwUpScramble, RoundTripAndPairsShareKeys) {
    const FirmwareData& fw = BuiltInFirmware();
    for (std::size_t b = 0; b < kBlockCount; ++b) {
        Bytes block(fw.image.begin() + std::ptrdiff_t(b * kBlockBytes), fw.image.begin() + std::ptrdiff_t((b + 1) * kBlockBytes));
        Bytes s = block;
        ScrambleBlock(fw, b, s);
        EXPECT_NE(s, block) << b;
        // XOR with the same keys restores the data, and b ^ 1 names the other block of the pair,
        // for example 5 for 4 and 4 for 5.
        ScrambleBlock(fw, b ^ 1, s);  // the partner block's keys undo it
        EXPECT_EQ(s, block) << b;
    }
}

TEST(FwUpFrame, BlockOfOnlyEscapedBytesFitsTheSendBuffer) {
    // every scrambled byte becomes C0: the largest frame there is
    std::vector<std::uint8_t> image(kImageBytes, 0xC0), keys(kKeyTableBytes, 0);
    // Zero keys and constants leave the XOR without effect, so the payload stays C0 throughout.
    FirmwareData fw{image, keys, 0, 0, 0, 0, 0, false};
    FakeDevice device{nullptr};
    FwUpLink link{device, nullptr};
    ASSERT_EQ(link.OpenUsbPort("FT5ZQ2K1"), frOk);
    SendProgramBlock(link, fw, cmdProgramBlock, 0x5C00, 16);
    // The worst case doubles all 2058 packet bytes to 4116, then adds two delimiters and four FF:
    // 4122.
    EXPECT_GE(link.txFrameBuf.size(), 4122u);
    ASSERT_GT(device.written.size(), 2 * kBlockBytes + 8);
    // Byte 0 is the delimiter and bytes 1 to 8 are the header, which needs no escaping here, so
    // the first escaped payload byte starts at 9.
    EXPECT_EQ(device.written[9], 0xDB);
    EXPECT_EQ(device.written[10], 0xDC);
    std::array<std::uint8_t, kProgramPacketBytes> p{};
    ASSERT_EQ(BuildProgramBlock(fw, cmdProgramBlock, 0x5C00, 16, p), kProgramPacketBytes);
    std::size_t n = 0;
    // Decoding the written bytes must give back the packet; the FF after the closing delimiter are
    // ignored.
    ASSERT_EQ(link.DecodeFrame(device.written, n), frOk);
    EXPECT_EQ(Bytes(link.packetBuf.begin(), link.packetBuf.begin() + std::ptrdiff_t(n)), Bytes(p.begin(), p.end()));
    EXPECT_EQ(Bytes(device.written.end() - 5, device.written.end()), (Bytes{0xC0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// 0x6000 is the first address after the last block and 0x1C00 lies one block below the first. The
// port is open, so an empty record means the address was refused.
TEST(FwUpFrame, NothingIsSentForAnAddressOutsideTheImage) {
    FakeDevice device{nullptr};
    FwUpLink link{device, nullptr};
    ASSERT_EQ(link.OpenUsbPort("FT5ZQ2K1"), frOk);
    SendProgramBlock(link, BuiltInFirmware(), cmdProgramBlock, 0x6000, 16);
    SendProgramBlock(link, BuiltInFirmware(), cmdProgramBlock, 0x1C00, 16);
    EXPECT_TRUE(device.written.empty());
}

struct DecodeCase {
    const char* what;
    Bytes in;
    std::uint8_t code;
    Bytes out;
};

TEST(FwUpDecode, Table) {
    // Bytes before the first C0 are skipped, repeated C0 count as one start, and the frame ends at
    // the next C0 or at the end of the input. A bad escape sets the result but does not stop
    // decoding: DB 41 keeps the 41, while a DB with nothing after it is dropped.
    const DecodeCase cases[] = {
        {"no delimiter", {1, 2, 3}, frLengthMismatch, {}},
        {"delimiter alone", {0xC0}, frLengthMismatch, {}},
        {"junk then delimiter alone", {5, 6, 0xC0}, frLengthMismatch, {}},
        {"two delimiters", {0xC0, 0xC0, 1, 2, 0xC0}, frOk, {}},
        {"escapes", {0xC0, 1, 0xDB, 0xDC, 0xDB, 0xDD, 2, 0xC0, 9}, frOk, {1, 0xC0, 0xDB, 2}},
        {"junk before the frame", {7, 7, 0xC0, 1, 2, 0xC0}, frOk, {1, 2}},
        {"no closing delimiter", {0xC0, 1, 2, 3}, frOk, {1, 2, 3}},
        {"bad escape kept, decoding goes on", {0xC0, 1, 0xDB, 0x41, 2, 0xC0}, frBadFormat, {1, 0x41, 2}},
        {"escape before the end", {0xC0, 1, 0xDB, 0xC0}, frBadFormat, {1}},
        {"escape at the very end", {0xC0, 1, 0xDB}, frBadFormat, {1}},
    };
    FakeDevice device{nullptr};
    FwUpLink link{device, nullptr};
    for (const auto& c : cases) {
        // The odd start value shows that DecodeFrame sets the length on failure too. The link is
        // reused, so bytes left from an earlier case must not be counted.
        std::size_t n = 99;
        EXPECT_EQ(link.DecodeFrame(c.in, n), c.code) << c.what;
        EXPECT_EQ(Bytes(link.packetBuf.begin(), link.packetBuf.begin() + std::ptrdiff_t(n)), c.out) << c.what;
    }
}

TEST(FwUpDecode, LongInputStopsAtTheBuffer) {
    FakeDevice device{nullptr};
    FwUpLink link{device, nullptr};
    // Without the limit this input would decode to 2 * kBufBytes - 1 bytes. The surplus is dropped
    // and the result is still frOk.
    Bytes in(2 * kBufBytes, 0x11);
    in[0] = 0xC0;
    std::size_t n = 0;
    EXPECT_EQ(link.DecodeFrame(in, n), frOk);
    EXPECT_EQ(n, kBufBytes);
}

// C0, escaped packet, C0 and four FF, as the unit sends it
Bytes Framed(const Bytes& packet) {
    // Sized for the worst case first, then cut to the length SlipEncode returns.
    Bytes f(SlipEncodedMax(packet.size(), kTrailingFF));
    f.resize(SlipEncode(packet, f, kTrailingFF));
    return f;
}

// Builds an 11-byte answer: eight header bytes with the length at 6 and 7, the status at 8 and the
// check value at 9 and 10. The check value is computed over the given length, so a wrong length
// still passes the check and fails on its own account.
Bytes Ack(std::uint8_t status, std::uint16_t length = 1) {
    Bytes a{0xB7, 0x00, 0x20, 0, 0, 0, std::uint8_t(length), std::uint8_t(length >> 8), status};
    const std::uint16_t c = CheckValue(a);
    a.push_back(std::uint8_t(c));
    a.push_back(std::uint8_t(c >> 8));
    return a;
}

// One byte short of the smallest acknowledgement.
Bytes Ten() {
    Bytes a = Ack(0);
    a.pop_back();
    return a;
}

TEST(FwUpAnswers, BlockAcknowledgement) {
    Bytes wrongCheck = Ack(0);
    wrongCheck[10] ^= 1;
    Bytes longer = Ack(0);
    longer.insert(longer.begin() + 9, {0x55, 0x66});  // the check value is the last two bytes
    // The two extra bytes are not covered: the check value is still taken over the first nine
    // bytes, up to the status, but is looked for at the end, now at 11 and 12.
    const std::uint16_t c = CheckValue(std::span(longer).first(9));
    longer[11] = std::uint8_t(c), longer[12] = std::uint8_t(c >> 8);
    const struct {
        const char* what;
        Bytes ack;
        std::uint8_t code;
    } cases[] = {
        {"accepted", Ack(0), frOk},
        {"wrong check value", wrongCheck, frCheckValue},
        {"length 0", Ack(0, 0), frDataLength},
        {"ten bytes", Ten(), frLengthMismatch},
        {"unit status", Ack(73), 73},
        {"longer answer", longer, frOk},
    };
    for (const auto& k : cases) EXPECT_EQ(BlockAckCode(k.ack), k.code) << k.what;
}

// The length byte is 20, the 28 bytes less the header. Both sums appear twice, in opposite order:
// s2 then s1 at 8 and 10, s1 then s2 at 24 and 26.
Bytes VerifyAnswer(std::uint16_t s1, std::uint16_t s2) {
    Bytes a(28, 0);
    a[0] = 0xBA, a[6] = 20;
    auto put = [&](std::size_t at, std::uint16_t v) { a[at] = std::uint8_t(v), a[at + 1] = std::uint8_t(v >> 8); };
    put(8, s2), put(10, s1), put(24, s1), put(26, s2);
    return a;
}

TEST(FwUpAnswers, VerifyAnswer) {
    const Bytes good = VerifyAnswer(0x1234, 0xABCD);
    EXPECT_EQ(VerifyAnswerCode(good, 28), frOk);
    EXPECT_TRUE(VerifySumsMatch(good, 0x1234, 0xABCD));
    // Each of the four words has to match. VerifyAnswerCode does not look at the sums, so a caller
    // needs VerifySumsMatch as well.
    for (std::size_t at : {8u, 10u, 24u, 26u}) {
        Bytes one = good;
        one[at] ^= 1;
        EXPECT_EQ(VerifyAnswerCode(one, 28), frOk);
        EXPECT_FALSE(VerifySumsMatch(one, 0x1234, 0xABCD)) << "word at " << at;
    }
    Bytes status(28, 0);
    // Length 1 marks a bare status answer, with the status at byte 8 where a sum would otherwise
    // start.
    status[6] = 1, status[8] = 96;
    EXPECT_EQ(VerifyAnswerCode(status, 28), 96);
    EXPECT_EQ(VerifyAnswerCode(Bytes(good.begin(), good.end() - 1), 28), frLengthMismatch);
}

// The count is set independently of the name's real length, so cases can claim more bytes than
// they deliver.
Bytes IdAnswer(std::uint8_t count, const std::string& name) {
    Bytes a(kIdNameOffset + name.size(), 0);
    a[0] = 0xA3, a[1] = 0xA5, a[2] = 0x35, a[3] = count;
    std::copy(name.begin(), name.end(), a.begin() + kIdNameOffset);
    return a;
}

TEST(FwUpAnswers, Identification) {
    // The model test needs the 11 characters "DravikT36AT", so a 10-character name counts as
    // another unit. Long names are cut to 52 characters: the 11 of the model and 41 more.
    const struct {
        const char* what;
        Bytes answer;
        IdOutcome outcome;
        std::string name;
    } cases[] = {
        {"matching unit", IdAnswer(11, "DravikT36AT1"), IdOutcome::Match, "DravikT36AT1"},
        {"other unit", IdAnswer(11, "DravikT36XY1"), IdOutcome::OtherUnit, "DravikT36XY1"},
        {"count 0", IdAnswer(0, "DravikT36AT1"), IdOutcome::CountZero, ""},
        {"not an answer", Bytes{0xA3, 0xA5, 0x36, 4}, IdOutcome::NotAnAnswer, ""},
        // the name is taken from what arrived, never past it
        {"count beyond the bytes", IdAnswer(200, "DravikT36AT"), IdOutcome::Match, "DravikT36AT"},
        {"name too short for the model test", IdAnswer(200, "DravikT36A"), IdOutcome::OtherUnit, "DravikT36A"},
        {"no name bytes at all", IdAnswer(20, ""), IdOutcome::OtherUnit, ""},
        {"name cut to 52", IdAnswer(99, "DravikT36AT" + std::string(60, 'x')), IdOutcome::Match,
         "DravikT36AT" + std::string(41, 'x')},
    };
    for (const auto& c : cases) {
        std::string name;
        EXPECT_EQ(CheckIdAnswer(c.answer, name), c.outcome) << c.what;
        // The name is compared just for the outcomes that read one.
        if (c.outcome == IdOutcome::Match || c.outcome == IdOutcome::OtherUnit) {
            EXPECT_EQ(name, c.name) << c.what;
        }
    }
}

TEST_F(LinkFixture, ReadIdAnswerWaitsAndNeedsThirtyBytes) {
    int waited = 0;
    FwUpLink timed{device, [&](int ms) { waited += ms; }};
    std::size_t n = 0;
    // A complete frame, but too short to be an identification answer, so it ends as a timeout
    // after the full wait.
    device.Inject({0xC0, 0xA3, 0xA5, 0x35, 0xC0});
    EXPECT_EQ(ReadIdAnswer(timed, 50, n), frTimeout);
    EXPECT_EQ(waited, 50);
    // Clears the queue, so the short frame cannot be taken for the start of the next answer.
    device.Purge(true, true);
    device.Inject(Framed(IdAnswer(11, "DravikT36AT1")));
    EXPECT_EQ(ReadIdAnswer(timed, 50, n), frOk);
    EXPECT_EQ(n, 36u);
}

TEST_F(LinkFixture, AnAnswerSplitAcrossPollsIsGatheredUntilItsClosingDelimiter) {
    const Bytes frame = Framed(Ack(0));
    device.Inject(Bytes(frame.begin(), frame.begin() + 6));
    // With last false, frTimeout means "not yet": the six bytes stay gathered and the next poll
    // adds to them.
    EXPECT_EQ(ReadBlockAck(link, false), frTimeout);
    device.Inject(Bytes(frame.begin() + 6, frame.end()));
    EXPECT_EQ(ReadBlockAck(link, false), frOk);
}

TEST_F(LinkFixture, AnUnclosedAnswerDecodesOnTheLastPoll) {
    Bytes frame = Framed(Ack(0));
    // Cuts off the closing delimiter and the four FF.
    frame.resize(frame.size() - 5);
    device.Inject(frame);
    EXPECT_EQ(ReadBlockAck(link, false), frTimeout);
    // No new bytes have arrived; the last flag alone allows the gathered ones to be decoded.
    EXPECT_EQ(ReadBlockAck(link, true), frOk);
}

TEST(FwUpOpen, NoDeviceListsNothingAndFailsWithFive) {
    FakeDevice device{nullptr};
    device.serials.clear();
    FwUpLink link{device, nullptr};
    // The old entry shows that the list is emptied even when opening fails.
    std::vector<std::string> list{"stale"};
    EXPECT_EQ(link.RefreshAndOpenDevice(&list), frCommError);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(link.deviceSerial.empty());
    EXPECT_FALSE(device.IsOpen());
}

TEST(FwUpOpen, SortedListFirstEntryOpensAndFailedSettingsClose) {
    FakeDevice device{nullptr};
    // Given out of order, so opening FTA1 proves that the sorted list decides and not the device's
    // order.
    device.serials = {"FTB2", "FTA1"};
    FwUpLink link{device, nullptr};
    std::vector<std::string> list;
    EXPECT_EQ(link.RefreshAndOpenDevice(&list), frOk);
    EXPECT_EQ(list, (std::vector<std::string>{"FTA1", "FTB2"}));
    EXPECT_EQ(link.deviceSerial, "FTA1");
    link.CloseUsbPort();
    EXPECT_FALSE(device.dtr);
    EXPECT_FALSE(device.rts);
    // The port opens but its settings fail, so OpenUsbPort has to close it again before reporting
    // the error.
    device.failLine = true;
    EXPECT_EQ(link.OpenUsbPort("FTB2"), frCommError);
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(link.OpenUsbPort("nothere"), frCommError);
}

// SendIdQuery reports nothing, so the loss shows up only when the read times out.
TEST(FwUpOpen, AFrameSentWithoutADeviceIsLostAndTheReadTimesOut) {
    FakeDevice device{nullptr};
    FwUpLink link{device, nullptr};
    SendIdQuery(link);
    EXPECT_TRUE(device.written.empty());
    std::size_t n = 0;
    EXPECT_EQ(ReadIdAnswer(link, 50, n), frTimeout);
}

}  // namespace
}  // namespace dvt::fwup
