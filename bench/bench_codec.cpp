/*
 * Measures SLIP encoding, SLIP decoding and the check value on random packets of 1034 and 6218
 * bytes. Packets and buffers are made before the timed loops, so the loops time the codec calls
 * alone. Throughput counts packet bytes before escaping, which keeps encoding and decoding
 * comparable.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ATxComRT.h"

namespace {

// The fixed seed gives the same bytes, and so the same number of escapes, in every run.
std::vector<std::uint8_t> RandomPacket(std::size_t n) {
    std::mt19937 rng(1);
    std::vector<std::uint8_t> p(n);
    for (auto& b : p) b = std::uint8_t(rng());
    return p;
}

void BM_Encode(benchmark::State& state) {
    const auto pkt = RandomPacket(std::size_t(state.range(0)));
    std::vector<std::uint8_t> frame(dvt::SlipEncodedMax(pkt.size()));
    for (auto _ : state) benchmark::DoNotOptimize(dvt::SlipEncode(pkt, frame));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Decode(benchmark::State& state) {
    const auto pkt = RandomPacket(std::size_t(state.range(0)));
    std::vector<std::uint8_t> frame(dvt::SlipEncodedMax(pkt.size()));
    // Cuts the buffer to the length SlipEncode returned, so the decoder isn't handed the unused
    // tail.
    frame.resize(dvt::SlipEncode(pkt, frame));
    std::vector<std::uint8_t> out(dvt::kPacketSize);
    for (auto _ : state) {
        std::size_t len = 0;
        benchmark::DoNotOptimize(dvt::SlipDecode(frame, out, len));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_CheckValue(benchmark::State& state) {
    const auto pkt = RandomPacket(std::size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(dvt::CheckValue(pkt));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Encode)->Arg(1034)->Arg(6218);
BENCHMARK(BM_Decode)->Arg(1034)->Arg(6218);
BENCHMARK(BM_CheckValue)->Arg(1034)->Arg(6218);

}  // namespace
