// Arbitrary bytes through the frame decoder and the answer tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ATxComRT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> in(data, size);
    // Static, so the buffers keep bytes from earlier inputs, and a check that reads past the
    // decoded length meets stale data.
    static dvt::TChannel ch;
    const std::uint8_t st = dvt::SlipDecode(ch, in);
    if (st == dvt::lsOk) {
        // A good status promises a length from 8 to kPacketSize. Aborting is how a broken promise
        // is reported to the fuzzer.
        if (ch.RxPacketLen < 8 || ch.RxPacketLen > dvt::kPacketSize) std::abort();
        (void)dvt::CheckAnswer(ch);
        std::string name;
        (void)dvt::CheckIdentityAnswer(std::span<const std::uint8_t>(ch.RxPacket.data(), ch.RxPacketLen),
                                       "DravikT36", 24, &name);
        // Whatever decoded must encode and decode back to the same bytes.
        std::vector<std::uint8_t> frame(dvt::SlipEncodedMax(ch.RxPacketLen));
        frame.resize(dvt::SlipEncode(std::span<const std::uint8_t>(ch.RxPacket.data(), ch.RxPacketLen), frame));
        std::vector<std::uint8_t> back(dvt::kPacketSize);
        std::size_t len = 0;
        if (dvt::SlipDecode(frame, back, len) != dvt::lsOk || len != ch.RxPacketLen ||
            !std::equal(back.begin(), back.begin() + long(len), ch.RxPacket.begin()))
            std::abort();
    }
    (void)dvt::CheckAnswer(in);
    (void)dvt::CheckIdentityAnswer(in, "DravikT36", 24, nullptr);
    // The function takes two characters, so shorter inputs are left out to avoid reading past the
    // data.
    if (size >= 2) (void)dvt::HexPairToByte(char(data[0]), char(data[1]));
    return 0;
}
