#include "SaveFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dvt {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for a path

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

}  // namespace

int ResolveSaveTarget(const std::string& path, std::string& target) {
    target = path;
    for (int links = 0;; ++links) {
        struct stat sb {};
        if (::lstat(target.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return 0;  // a new file, or the file itself
        if (links >= kMaxLinks) return ELOOP;
        std::vector<char> buf(std::size_t(sb.st_size > 0 ? sb.st_size : 255) + 1);
        ssize_t n;
        while ((n = ::readlink(target.c_str(), buf.data(), buf.size())) >= ssize_t(buf.size())) buf.resize(buf.size() * 2);
        if (n < 0) return errno;
        const std::string link(buf.data(), std::size_t(n));
        target = link.starts_with('/') ? link : FolderOf(target) + link;
    }
}

int SaveFileWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string target;
    if (const int e = ResolveSaveTarget(path, target)) return e;
    struct stat old {};
    const bool replaces = ::stat(target.c_str(), &old) == 0;

    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = target + ".~" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        // Private until it has the replaced file's mode.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return errno;
    }
    int error = 0;
    // A file system without permission bits refuses this; the save still counts.
    if (replaces) (void)::fchmod(fd, old.st_mode & 07777);
    for (std::size_t pos = 0; pos < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.data() + pos, bytes.size() - pos);
        if (n < 0) {
            if (errno != EINTR) error = errno;
        } else {
            pos += std::size_t(n);
        }
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) ::unlink(temp.c_str());
    return error;
}

}  // namespace dvt
