// The wizard's packets and answers: identification, program block with its
// scramble, verify, and the result codes of each answer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "DefinFwUgAT.h"
#include "FTDI2xxFwUpAT.h"

namespace dvt::fwup {

// The link check value over bytes 0 .. n - 1 (0 when n exceeds the buffer).
std::uint16_t PacketChecksum(std::span<const std::uint8_t> buf, std::size_t n);

// Key pair of a block after the key constant: blocks 2k and 2k + 1 share one.
std::array<std::uint8_t, 2> BlockKeys(const FirmwareData& fw, std::size_t block);
// Scrambles (or, being an XOR, de-scrambles) one block's bytes in place.
void ScrambleBlock(const FirmwareData& fw, std::size_t block, std::span<std::uint8_t> bytes);

// Builds the 2,058-byte program block for a word address into out; returns
// its length, or 0 when the address lies outside the image or out is short.
std::size_t BuildProgramBlock(const FirmwareData& fw, std::uint8_t command, std::uint16_t wordAddr,
                              std::uint8_t blocks, std::span<std::uint8_t> out);
// The 10-byte short command (verify).
std::array<std::uint8_t, 10> BuildShortCommand(std::uint8_t command, std::uint16_t wordAddr);

void SendIdQuery(FwUpLink& link);
void SendShortCommand(FwUpLink& link, std::uint8_t command, std::uint16_t wordAddr);
void SendProgramBlock(FwUpLink& link, const FirmwareData& fw, std::uint8_t command, std::uint16_t wordAddr,
                      std::uint8_t blocks);

// Waits, then reads at least 30 queued bytes and decodes them: 15 or the
// decode code; the decoded answer is link.packetBuf[0 .. decodedLen).
std::uint8_t ReadIdAnswer(FwUpLink& link, int ms, std::size_t& decodedLen);

enum class IdOutcome { NotAnAnswer, CountZero, Match, OtherUnit };
// Tests a decoded identification answer; the name is taken only from the
// decoded bytes, at most 52 characters.
IdOutcome CheckIdAnswer(std::span<const std::uint8_t> decoded, std::string& name);

// The codes of decoded answers.
std::uint8_t BlockAckCode(std::span<const std::uint8_t> decoded);
std::uint8_t VerifyAnswerCode(std::span<const std::uint8_t> decoded, std::size_t minimum);
bool VerifySumsMatch(std::span<const std::uint8_t> decoded, std::uint16_t sum1, std::uint16_t sum2);

// One poll of an answer: 15 while nothing is to be decoded yet, else the
// answer's code (the decoded answer stays in link.packetBuf).
std::uint8_t ReadBlockAck(FwUpLink& link, bool lastPoll);
std::uint8_t ReadVerifyAnswer(FwUpLink& link, std::size_t minimum, bool lastPoll, std::size_t& decodedLen);

}  // namespace dvt::fwup
