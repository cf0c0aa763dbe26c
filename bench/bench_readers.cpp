// Loading a 2 MiB flash image from Intel HEX (about 5.8 MB of text),
// S-record and ELF files, file reading included. Target: at most 15 ms each.
// Each reports the time of its first (cold) call of a repetition as first_ms
// beside the warm median of five repetitions.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "DVxParsFileAT.h"
#include "InfoLog.h"
#include "ParseELF.h"

namespace {

constexpr std::uint32_t kBase = 0x400000;  // ATSAM4SD32: 2 MiB of flash at 0x400000
constexpr std::size_t kImage = 2u << 20;

// Built once, on first use, from a fixed seed. The file makers and Check share it, so a loaded
// image can be compared byte for byte with what was written.
const std::vector<std::uint8_t>& Payload() {
    static const std::vector<std::uint8_t> p = [] {
        std::vector<std::uint8_t> v(kImage);
        std::mt19937 rng(7);
        for (auto& b : v) b = std::uint8_t(rng());
        return v;
    }();
    return p;
}

// Writes the low 8 bits as two digits and drops anything higher, so 0x1A5 gives A5.
void PutHex(std::string& s, unsigned b) {
    static const char* d = "0123456789ABCDEF";
    s += d[(b >> 4) & 15];
    s += d[b & 15];
}

std::string MakeHex() {
    const auto& p = Payload();
    std::string s;
    s.reserve(6u << 20);
    for (std::size_t i = 0; i < p.size(); i += 16) {
        const std::uint32_t a = kBase + std::uint32_t(i);
        // A data record holds only the low 16 address bits, so a type 04 record gives the upper
        // half at every 64 KiB step, 32 times in all. kBase has zero low bits, so one comes before
        // the first data record.
        if ((a & 0xFFFF) == 0) {
            s += ":02000004";
            PutHex(s, a >> 24);
            PutHex(s, (a >> 16) & 0xFF);
            // The bytes of a record must add up to 0 modulo 256. For 0x400000 the sum is 2 + 4 +
            // 0x00 + 0x40 = 0x46, so the checksum is BA. The outer mask turns 0x100 into 00 when
            // the sum is already 0.
            PutHex(s, (0x100 - ((2 + 4 + (a >> 24) + ((a >> 16) & 0xFF)) & 0xFF)) & 0xFF);
            s += "\r\n";
        }
        // Starts with the length byte, 16, and the two address bytes; the record type is 00 and
        // adds nothing.
        unsigned sum = 16 + ((a >> 8) & 0xFF) + (a & 0xFF);
        s += ":10";
        PutHex(s, (a >> 8) & 0xFF);
        PutHex(s, a & 0xFF);
        s += "00";
        for (std::size_t k = 0; k < 16; ++k) {
            PutHex(s, p[i + k]);
            sum += p[i + k];
        }
        PutHex(s, (0x100 - (sum & 0xFF)) & 0xFF);
        s += "\r\n";
    }
    s += ":00000001FF\r\n";
    return s;
}

std::string MakeSRecord() {
    const auto& p = Payload();
    std::string s;
    s.reserve(7u << 20);
    for (std::size_t i = 0; i < p.size(); i += 16) {
        const std::uint32_t a = kBase + std::uint32_t(i);
        // 21 is 0x15, the count byte of the record: 4 address bytes, 16 data bytes and the
        // checksum. S3 records carry the full 32-bit address, so no record for the upper half is
        // needed.
        unsigned sum = 21;
        s += "S315";
        for (int k = 3; k >= 0; --k) {
            PutHex(s, (a >> (8 * k)) & 0xFF);
            sum += (a >> (8 * k)) & 0xFF;
        }
        for (std::size_t k = 0; k < 16; ++k) {
            PutHex(s, p[i + k]);
            sum += p[i + k];
        }
        // S-records use the ones' complement of the sum: 0x15 + 0x40 = 0x55 for the first address,
        // which would give AA if the data were all zero.
        PutHex(s, ~sum & 0xFF);
        s += "\r\n";
    }
    s += "S70500000000FA\r\n";
    return s;
}

// Builds the smallest file that describes one loadable segment: a 52-byte ELF header, one 32-byte
// program header, then the image at offset 84. There are no sections.
std::string MakeElf() {
    std::string s(84, '\0');
    // Stores the low byte first, to match the little-endian mark in s[5]: 0x400000 becomes 00 00
    // 40 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) s[at + std::size_t(k)] = char((v >> (8 * k)) & 0xFF);
    };
    // After the magic bytes come 32-bit class, little-endian data and version 1. The next line
    // marks an executable for ARM, and offset 28 points to the program header right behind this
    // one.
    s[0] = 0x7F, s[1] = 'E', s[2] = 'L', s[3] = 'F', s[4] = 1, s[5] = 1, s[6] = 1;
    s[16] = 2, s[18] = 40;
    put32(28, 52);
    s[42] = 32, s[44] = 1;
    // Type 1 is a loadable segment. Its virtual and physical address are both kBase, and its size
    // in the file equals its size in memory, so nothing is left to fill with zeros.
    put32(52, 1);
    put32(56, 84);
    put32(60, kBase);
    put32(64, kBase);
    put32(68, kImage);
    put32(72, kImage);
    s.append(reinterpret_cast<const char*>(Payload().data()), kImage);
    return s;
}

// The process id in the name keeps benchmark processes running side by side apart. The caller
// removes the file.
std::string WriteTemp(const std::string& name, const std::string& content) {
    const std::string path = "/tmp/dvt-bench-" + std::to_string(::getpid()) + "-" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}

std::unique_ptr<dvt::DvtContext> Sam4SD32() {
    auto ctx = dvt::MakeContext();
    ctx->ChipSettings.FamilyCode = 0xB8;
    ctx->ChipSettings.FlashBase = kBase;
    // In KiB, whereas FlashEnd is the address of the last byte, 0x5FFFFF.
    ctx->ChipSettings.FlashSize = 2048;
    ctx->ChipSettings.FlashEnd = kBase + kImage - 1;
    return ctx;
}

// Time of one call of f in milliseconds: the first (cold) run is reported
// beside the warm runs that the benchmark times.
template <class F>
double FirstRunMs(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Compares size as well as content, so FlashImage must be exactly 2 MiB long. It runs after the
// timed loop and sees the result of the last load.
void Check(benchmark::State& state, const dvt::DvtContext& ctx) {
    if (ctx.FlashImage != Payload()) state.SkipWithError("image differs from the payload");
}

// A 2 MiB image from a text file made by `make`, read by `load` as the
// target-file command reads it.
template <class Make, class Load>
void LoadTextFile2MiB(benchmark::State& state, const char* name, Make make, Load load) {
    const std::string text = make();
    const std::string path = WriteTemp(name, text);
    auto ctx = Sam4SD32();
    dvt::ScriptedDialogs dlg;
    // The cold run and the timed runs share this lambda, so they do the same work, with the three
    // results starting from zero in each call.
    auto once = [&] {
        std::int32_t sum = 0, hi = 0, lo = 0;
        load(*ctx, dlg, path, kBase, ctx->FlashImage, sum, hi, lo, dvt::RecordPlacement::FlashRule);
        benchmark::DoNotOptimize(sum);
    };
    state.counters["first_ms"] = FirstRunMs(once);
    for (auto _ : state) once();
    Check(state, *ctx);
    // A loader can report a bad line through the dialogs, so a message fails the benchmark even
    // when the image matches.
    if (!dlg.shown.empty()) state.SkipWithError("line errors");
    // Throughput counts the bytes of text read, not the 2 MiB they decode to: a HEX data record
    // takes 45 characters for 16 bytes.
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
    state.counters["file_MB"] = double(text.size()) / 1e6;
    std::remove(path.c_str());
}

void BM_LoadHexFile2MiB(benchmark::State& state) { LoadTextFile2MiB(state, "a.hex", MakeHex, dvt::LoadHexFile); }

void BM_LoadSRecordFile2MiB(benchmark::State& state) {
    LoadTextFile2MiB(state, "a.s37", MakeSRecord, dvt::LoadSRecordFile);
}

void BM_LoadElfFile2MiB(benchmark::State& state) {
    const std::string path = WriteTemp("a.elf", MakeElf());
    auto ctx = Sam4SD32();
    dvt::ScriptedDialogs dlg;
    dvt::RecordingInfoLog log;
    auto once = [&] {
        // Clears the checksum and the log so that each call starts from the same state and the log
        // doesn't grow with the number of iterations.
        ctx->FileChecksum = 0;
        log.lines.clear();
        log.stamped.clear();
        benchmark::DoNotOptimize(dvt::LoadElfFile(*ctx, dlg, log, path));
    };
    state.counters["first_ms"] = FirstRunMs(once);
    for (auto _ : state) once();
    Check(state, *ctx);
    if (!dlg.shown.empty()) state.SkipWithError("file errors");
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_LoadHexFile2MiB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadSRecordFile2MiB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadElfFile2MiB)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// The two halves of the HEX load: decoding text already in memory, and
// reading the file.
namespace {
// The text is built before the loop, so only the decoding is timed; every pass writes into the
// same image.
void BM_ParseHexText2MiB(benchmark::State& state) {
    const std::string text = MakeHex();
    auto ctx = Sam4SD32();
    dvt::ScriptedDialogs dlg;
    for (auto _ : state) {
        std::int32_t sum = 0, hi = 0, lo = 0;
        dvt::LoadHexText(*ctx, dlg, text, kBase, ctx->FlashImage, sum, hi, lo);
    }
}
void BM_ReadHexFileOnly(benchmark::State& state) {
    const std::string path = WriteTemp("b.hex", MakeHex());
    for (auto _ : state) benchmark::DoNotOptimize(dvt::ReadWholeFile(path));
    std::remove(path.c_str());
}
}  // namespace
BENCHMARK(BM_ParseHexText2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHexFileOnly)->Unit(benchmark::kMillisecond);
