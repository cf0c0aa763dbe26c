// GetFileMD5 of a 2 MiB file against what `openssl dgst -md5` does for the
// same file: the same hashing in process (8 KiB reads, as the tool reads), and
// the tool itself. Target: within 1.2x of the tool.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <openssl/evp.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Filesum.h"

extern char** environ;

namespace {

const std::string& File2MiB() {
    static const std::string path = [] {
        const std::string p = "/tmp/dvt-bench-md5-" + std::to_string(::getpid()) + ".bin";
        std::vector<unsigned char> v(2u << 20);
        std::mt19937 rng(3);
        for (auto& b : v) b = static_cast<unsigned char>(rng());
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(v.data(), 1, v.size(), f);
        std::fclose(f);
        return p;
    }();
    return path;
}

void BM_GetFileMD5_2MiB(benchmark::State& state) {
    char out[64] = {};
    for (auto _ : state) {
        if (GetFileMD5(File2MiB().c_str(), out) != 0) state.SkipWithError("GetFileMD5 failed");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (2 << 20));
}

void BM_OpensslDgstInProcess_2MiB(benchmark::State& state) {
    std::vector<unsigned char> buf(8192);
    for (auto _ : state) {
        const int fd = ::open(File2MiB().c_str(), O_RDONLY);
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
    state.SetBytesProcessed(std::int64_t(state.iterations()) * (2 << 20));
}

void BM_OpensslDgstProcess_2MiB(benchmark::State& state) {
    const std::string& path = File2MiB();
    for (auto _ : state) {
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"openssl", "dgst", "-md5", path.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "openssl", &fa, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("openssl not found");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&fa);
    }
}

}  // namespace

BENCHMARK(BM_GetFileMD5_2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpensslDgstInProcess_2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpensslDgstProcess_2MiB)->Unit(benchmark::kMillisecond);
