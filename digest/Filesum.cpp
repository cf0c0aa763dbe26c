/*
 * Hashes a file with OpenSSL's MD5 in one pass and hands the digest back as hexadecimal text.
 * GetFileMD5 opens the file, feeds it to the digest through ReadChunk and writes the caller's
 * buffer only after the final step has succeeded, so a failed call leaves that buffer untouched.
 * Failures after the open run on to the single release of context and descriptor at the end.
 */
#include "Filesum.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace {

// OpenSSL's own failures carry no errno.
constexpr int kDigestFailure = EIO;

void Diagnostic(const char* fmt, int code) {
    std::printf(fmt, code);
    std::fflush(stdout);
}

// Returns 0 with the byte count in n, where n == 0 means end of file, or else the errno value. A
// read that a signal interrupted before it delivered data is repeated.
int ReadChunk(int fd, unsigned char* buf, std::size_t size, ssize_t& n) {
    do {
        n = ::read(fd, buf, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? errno : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int GetFileMD5(const char* path, char* out) {
    if (!path || !out) {
        Diagnostic("GetFileMD5: invalid argument: %d\n", EINVAL);
        return EINVAL;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Copied before printf, which may change errno itself.
        const int result = errno;
        std::printf("Error opening file %s\nError: %d\n", path, result);
        std::fflush(stdout);
        return result;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    int result = 0;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    if (!md) {
        result = ENOMEM;
    } else if (EVP_DigestInit_ex(md, EVP_md5(), nullptr) != 1) {
        result = kDigestFailure;
        Diagnostic("CryptAcquireContext failed: %d\n", result);
    } else {
        static constexpr std::size_t kChunk = 64 * 1024;
        unsigned char buf[kChunk];
        int readError = 0;
        for (;;) {
            ssize_t n = 0;
            readError = ReadChunk(fd, buf, kChunk, n);
            if (readError || n == 0) break;
            if (EVP_DigestUpdate(md, buf, std::size_t(n)) != 1) {
                result = kDigestFailure;
                Diagnostic("CryptHashData failed: %d\n", result);
                break;
            }
        }
        if (readError) {
            result = readError;
            Diagnostic("ReadFile failed: %d\n", result);
        } else {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int len = 0;
            if (EVP_DigestFinal_ex(md, digest, &len) != 1 || len != 16) {
                result = kDigestFailure;
                Diagnostic("CryptGetHashParam failed: %d\n", result);
            } else {
                static constexpr char kDigits[] = "0123456789abcdef";
                for (unsigned i = 0; i < 16; ++i) {
                    // High half first: 0x3A becomes '3', then 'a'.
                    out[2 * i] = kDigits[digest[i] >> 4];
                    out[2 * i + 1] = kDigits[digest[i] & 0x0F];
                }
            }
        }
    }
    // Accepts null, so the path of the failed allocation may also end here.
    EVP_MD_CTX_free(md);
    ::close(fd);
    return result;
}
