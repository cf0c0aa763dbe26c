// GetFileMD5 of a 2 MiB image written as Intel HEX (about 5.8 MB, the file
// the program hashes when it loads one) against what `openssl dgst -md5`
// does for the same file: the same hashing in process (64 KiB reads, as
// GetFileMD5 reads), and the tool as a process, timed by its own CPU time.
// Target: within 1.2x of the tool.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <openssl/evp.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Filesum.h"

extern char** environ;

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;  // GetFileMD5's block

// A 2 MiB image at 0x400000 in 16-byte records; removed when the program ends.
class HexFile {
public:
    HexFile() : path_("/tmp/dvt-bench-md5-" + std::to_string(::getpid()) + ".hex") {
        static const char d[] = "0123456789ABCDEF";
        std::string s;
        s.reserve(6u << 20);
        auto put = [&](unsigned b) {
            s += d[(b >> 4) & 15];
            s += d[b & 15];
        };
        std::mt19937 rng(3);
        for (std::uint32_t a = 0x400000; a < 0x600000; a += 16) {
            if ((a & 0xFFFF) == 0) {
                s += ":02000004";
                put(a >> 24), put((a >> 16) & 0xFF), put((0x100 - ((6 + (a >> 24) + ((a >> 16) & 0xFF)) & 0xFF)) & 0xFF);
                s += "\r\n";
            }
            unsigned sum = 16 + ((a >> 8) & 0xFF) + (a & 0xFF);
            s += ":10", put((a >> 8) & 0xFF), put(a & 0xFF), s += "00";
            for (int k = 0; k < 16; ++k) {
                const unsigned b = rng() & 0xFF;
                put(b);
                sum += b;
            }
            put((0x100 - (sum & 0xFF)) & 0xFF);
            s += "\r\n";
        }
        s += ":00000001FF\r\n";
        size_ = s.size();
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f || std::fwrite(s.data(), 1, s.size(), f) != s.size()) std::abort();
        std::fclose(f);
    }
    ~HexFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }
    std::size_t Size() const { return size_; }

private:
    std::string path_;
    std::size_t size_ = 0;
};

const HexFile& File() {
    static const HexFile file;
    return file;
}

void BM_GetFileMD5_2MiB(benchmark::State& state) {
    char out[64] = {};
    for (auto _ : state) {
        if (GetFileMD5(File().Path().c_str(), out) != 0) state.SkipWithError("GetFileMD5 failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * File().Size()));
}

void BM_OpensslDgstInProcess_2MiB(benchmark::State& state) {
    std::vector<unsigned char> buf(kReadBlock);
    for (auto _ : state) {
        const int fd = ::open(File().Path().c_str(), O_RDONLY);
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestInit_ex(md, EVP_md5(), nullptr);
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) EVP_DigestUpdate(md, buf.data(), std::size_t(n));
        unsigned char d[EVP_MAX_MD_SIZE];
        unsigned len = 0;
        EVP_DigestFinal_ex(md, d, &len);
        EVP_MD_CTX_free(md);
        ::close(fd);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * File().Size()));
}

void BM_OpensslDgstProcess_2MiB(benchmark::State& state) {
    const std::string& path = File().Path();
    for (auto _ : state) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"openssl", "dgst", "-md5", path.c_str(), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "openssl", &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (spawned != 0) {
            state.SkipWithError("openssl not found");
            break;
        }
        // The tool's own CPU time, not this process's wait for it.
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("openssl dgst failed");
            break;
        }
        state.SetIterationTime(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * File().Size()));
}

}  // namespace

BENCHMARK(BM_GetFileMD5_2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpensslDgstInProcess_2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpensslDgstProcess_2MiB)->UseManualTime()->Unit(benchmark::kMillisecond);
