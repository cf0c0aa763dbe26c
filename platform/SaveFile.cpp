#include "SaveFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dvt {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for a path
constexpr int kMaxNumbered = 9999;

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

namespace {

// Writes bytes to a new file of its own beside target, flushed to the disk;
// mode 0 gives the usual mode of a new file. 0, or the errno value of the
// step that failed, with nothing left behind.
int WriteBeside(const std::string& target, std::span<const std::uint8_t> bytes, mode_t mode, std::string& temp) {
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = target + ".~" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        // Private until it has the replaced file's mode.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode != 0 ? 0600 : 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) return errno;
    }
    int error = 0;
    // A file system without permission bits refuses this; the save still counts.
    if (mode != 0) (void)::fchmod(fd, mode & 07777);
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
    if (error) ::unlink(temp.c_str());
    return error;
}

// Gives temp the name path unless a file of that name exists (EEXIST); the
// check and the naming are one step, so two programs never take one name.
int NameIfFree(const std::string& temp, const std::string& path) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot rename so: a second link fails as well when
    // the name is taken.
    if (::link(temp.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
    return 0;
}

}  // namespace

int SaveFileWhole(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::string target;
    if (const int e = ResolveSaveTarget(path, target)) return e;
    struct stat old {};
    const bool replaces = ::stat(target.c_str(), &old) == 0;
    std::string temp;
    if (const int e = WriteBeside(target, bytes, replaces ? old.st_mode : 0, temp)) return e;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

int SaveNewFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* savedAs) {
    std::string temp;
    if (const int e = WriteBeside(path, bytes, 0, temp)) return e;
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const std::size_t stemEnd = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
                                    ? dot
                                    : path.size();
    int error = EEXIST;
    for (int number = 0; number <= kMaxNumbered && error == EEXIST; ++number) {
        const std::string name =
            number == 0 ? path : path.substr(0, stemEnd) + "_" + std::to_string(number) + path.substr(stemEnd);
        error = NameIfFree(temp, name);
        if (error == 0 && savedAs) *savedAs = name;
    }
    if (error) ::unlink(temp.c_str());
    return error;
}

}  // namespace dvt
