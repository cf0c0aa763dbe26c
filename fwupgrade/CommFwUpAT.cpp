/*
 * Builds the wizard's outgoing packets and turns decoded answers into result codes. A program
 * block is cut from the image, scrambled, given its check value and sent; the Read functions fetch
 * an answer through the link and pass the decoded bytes to the functions that judge them. Program
 * blocks and decoded answers share link.packetBuf, so an answer must be used before the next block
 * is built.
 */
#include "CommFwUpAT.h"

#include <algorithm>

namespace dvt::fwup {

namespace {
constexpr std::uint8_t kIdQuery[3] = {0xA3, 0xA5, 0x35};
constexpr std::size_t kIdMinimum = 30;
constexpr std::size_t kAckMinimum = 10;
constexpr std::size_t kAckBytes = 11;

// Low byte first, with no bounds check: callers test the length before they call.
std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}
}  // namespace

std::uint16_t PacketChecksum(std::span<const std::uint8_t> buf, std::size_t n) {
    if (n > buf.size()) return 0;
    return CheckValue(buf.first(n));
}

std::array<std::uint8_t, 2> BlockKeys(const FirmwareData& fw, std::size_t block) {
    // Clearing the lowest bit pairs the blocks: 4 and 5 both use table entries 4 and 5. Past the
    // end of the table the key constant alone serves for both keys.
    const std::size_t p = block & ~std::size_t(1);
    if (p + 1 >= fw.keyTable.size()) return {fw.keyConst, fw.keyConst};
    return {std::uint8_t(fw.keyTable[p] ^ fw.keyConst), std::uint8_t(fw.keyTable[p + 1] ^ fw.keyConst)};
}

void ScrambleBlock(const FirmwareData& fw, std::size_t block, std::span<std::uint8_t> bytes) {
    const auto k = BlockKeys(fw, block);
    const std::uint8_t even = std::uint8_t(k[0] ^ fw.evenConst);
    const std::uint8_t odd = std::uint8_t(k[1] ^ fw.oddConst);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= (i & 1) ? odd : even;
}

std::size_t BuildProgramBlock(const FirmwareData& fw, std::uint8_t command, std::uint16_t wordAddr,
                              std::uint8_t blocks, std::span<std::uint8_t> out) {
    // The address test comes first because the subtraction below would wrap for an address under
    // kUpdateStart.
    if (wordAddr < kUpdateStart || out.size() < kProgramPacketBytes) return 0;
    // Addresses count 16-bit words and the image counts bytes: kUpdateStart + 1024 is image byte
    // 2048.
    const std::size_t offset = 2 * std::size_t(wordAddr - kUpdateStart);
    // Only whole blocks are sent, so an image has to be filled up to a block boundary for its last
    // bytes to go out.
    if (offset + kBlockBytes > fw.image.size()) return 0;
    const std::size_t block = (wordAddr - kUpdateStart) / kBlockWords;
    out[0] = command;
    out[1] = std::uint8_t(wordAddr);
    out[2] = std::uint8_t(wordAddr >> 8);
    out[3] = std::uint8_t(block);
    out[4] = blocks;
    out[5] = 0x0F;
    out[6] = std::uint8_t(kBlockBytes);
    out[7] = std::uint8_t(kBlockBytes >> 8);
    std::copy_n(fw.image.begin() + std::ptrdiff_t(offset), kBlockBytes, out.begin() + 8);
    ScrambleBlock(fw, block, out.subspan(8, kBlockBytes));
    // Taken after the scramble, so it covers the header and the data bytes as they travel.
    const std::uint16_t c = PacketChecksum(out, 8 + kBlockBytes);
    out[8 + kBlockBytes] = std::uint8_t(c);
    out[9 + kBlockBytes] = std::uint8_t(c >> 8);
    return kProgramPacketBytes;
}

std::array<std::uint8_t, 10> BuildShortCommand(std::uint8_t command, std::uint16_t wordAddr) {
    // The bytes not listed start as zero, so bytes 3 to 7 enter the check value as zeros.
    std::array<std::uint8_t, 10> p{command, std::uint8_t(wordAddr), std::uint8_t(wordAddr >> 8)};
    const std::uint16_t c = PacketChecksum(p, 8);
    p[8] = std::uint8_t(c);
    p[9] = std::uint8_t(c >> 8);
    return p;
}

void SendIdQuery(FwUpLink& link) { link.SendFrame(kIdQuery); }

void SendShortCommand(FwUpLink& link, std::uint8_t command, std::uint16_t wordAddr) {
    const auto p = BuildShortCommand(command, wordAddr);
    link.SendFrame(p);
}

void SendProgramBlock(FwUpLink& link, const FirmwareData& fw, std::uint8_t command, std::uint16_t wordAddr,
                      std::uint8_t blocks) {
    const std::size_t n = BuildProgramBlock(fw, command, wordAddr, blocks, link.packetBuf);
    // A block that BuildProgramBlock refuses has length 0 and nothing is sent.
    if (n != 0) link.SendFrame(std::span<const std::uint8_t>(link.packetBuf.data(), n));
}

std::uint8_t ReadIdAnswer(FwUpLink& link, int ms, std::size_t& decodedLen) {
    decodedLen = 0;
    link.Wait(ms);
    const std::size_t n = link.ReadQueuedBytes(kIdMinimum);
    if (n == 0) return frTimeout;
    return link.DecodeFrame(std::span<const std::uint8_t>(link.rxRawBuf.data(), n), decodedLen);
}

IdOutcome CheckIdAnswer(std::span<const std::uint8_t> decoded, std::string& name) {
    if (decoded.size() < 4 || decoded[0] != 0xA3 || decoded[1] != 0xA5 || decoded[2] != 0x35)
        return IdOutcome::NotAnAnswer;
    const std::size_t count = decoded[3];
    if (count == 0) return IdOutcome::CountZero;
    name.clear();
    if (decoded.size() > kIdNameOffset) {
        // The name has count + 1 characters, cut to the limit and to the bytes that really
        // arrived: a count of 15 in a long enough answer gives 16.
        const std::size_t n = std::min({count + 1, kDeviceNameMax, decoded.size() - kIdNameOffset});
        name.assign(decoded.begin() + kIdNameOffset, decoded.begin() + std::ptrdiff_t(kIdNameOffset + n));
    }
    // The unit is told by the 10th and 11th characters, so a name of 10 or fewer is OtherUnit.
    return name.size() > 10 && name[9] == 'A' && name[10] == 'T' ? IdOutcome::Match : IdOutcome::OtherUnit;
}

// The tests run from length to data length to check value, and only then is the unit's own code in
// byte 8 believed. In an 11-byte answer the check value covers bytes 0 to 8 and stands in 9 and
// 10.
std::uint8_t BlockAckCode(std::span<const std::uint8_t> decoded) {
    if (decoded.size() < kAckBytes) return frLengthMismatch;
    if (Word(decoded, 6) == 0) return frDataLength;
    if (PacketChecksum(decoded, 9) != Word(decoded, decoded.size() - 2)) return frCheckValue;
    return decoded[8];
}

std::uint8_t VerifyAnswerCode(std::span<const std::uint8_t> decoded, std::size_t minimum) {
    // A smaller minimum is raised to 28 because the sums reach through byte 27.
    if (decoded.size() < std::max<std::size_t>(minimum, 28)) return frLengthMismatch;
    // A data length of 1 means byte 8 is a result code. Otherwise frOk says only that sums
    // arrived; VerifySumsMatch has to compare them.
    return Word(decoded, 6) == 1 ? decoded[8] : std::uint8_t(frOk);
}

bool VerifySumsMatch(std::span<const std::uint8_t> decoded, std::uint16_t sum1, std::uint16_t sum2) {
    if (decoded.size() < 28) return false;
    // Each sum is carried twice, and both copies must agree with the expected value.
    return Word(decoded, 10) == sum1 && Word(decoded, 24) == sum1 && Word(decoded, 8) == sum2 &&
           Word(decoded, 26) == sum2;
}

std::uint8_t ReadBlockAck(FwUpLink& link, bool lastPoll) {
    std::size_t n = 0;
    std::uint8_t code = frOk;
    // While polling, frTimeout means no answer yet, so it is final only on the last poll.
    if (!link.GatherAnswer(kAckMinimum, lastPoll, n, code)) return frTimeout;
    if (code != frOk) return code;
    return BlockAckCode(std::span<const std::uint8_t>(link.packetBuf.data(), n));
}

std::uint8_t ReadVerifyAnswer(FwUpLink& link, std::size_t minimum, bool lastPoll, std::size_t& decodedLen) {
    decodedLen = 0;
    std::uint8_t code = frOk;
    if (!link.GatherAnswer(minimum, lastPoll, decodedLen, code)) return frTimeout;
    // A decode failure is returned before any answer byte is looked at.
    if (code != frOk) return code;
    return VerifyAnswerCode(std::span<const std::uint8_t>(link.packetBuf.data(), decodedLen), minimum);
}

}  // namespace dvt::fwup
