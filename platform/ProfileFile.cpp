/*
 * Parses ini text into a map of sections, each a map of keys to values, and answers lookups from
 * it. FromFile reads the bytes and hands them to FromText, which does all the parsing. Names pass
 * through Fold both when stored and when looked up, which is what makes matching ignore case. The
 * result owns copies of its strings, so the source text may go away afterwards.
 */
#include "ProfileFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TextCut.h"

namespace dvt {

namespace {
std::string_view Trim(std::string_view s) {
    const char* ws = " \t";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}
}  // namespace

// Changes A to Z only. Bytes of other UTF-8 characters stay as they are, so accented letters match
// only in the same case.
std::string ProfileFile::Fold(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

ProfileFile ProfileFile::FromFile(const std::string& path) {
    // Never waits on a FIFO nor reads a device: only a regular file of a
    // language file's size is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat sb {};
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || std::uint64_t(sb.st_size) > kMaxFileBytes) {
        ::close(fd);
        return {};
    }
    std::string text(std::size_t(sb.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file became shorter after fstat, a negative count a read error; either
        // way the bytes read so far are still parsed.
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(fd);
    text.resize(done);
    return FromText(text);
}

ProfileFile ProfileFile::FromText(std::string_view text) {
    ProfileFile p;
    p.loaded_ = true;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::map<std::string, std::string>* section = nullptr;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        // Trim strips only blanks and tabs, so the CR must go first or it would stay at the end of
        // the value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // For "[Main] x" close is 5, so 4 characters from index 1 give "Main"; without a ']'
            // the rest of the line is the name.
            const std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            // A section that appears again continues the earlier one. Map elements do not move, so
            // the pointer stays valid as sections are added.
            section = &p.sections_[Fold(name)];
            continue;
        }
        const auto eq = line.find('=');
        // Lines without '=' and keys ahead of the first section header are dropped.
        if (eq == std::string_view::npos || !section) continue;
        const std::string key = Fold(Trim(line.substr(0, eq)));
        std::string_view value = Trim(line.substr(eq + 1));
        // Quotes go after trimming, so blanks inside them survive. The size check keeps a lone
        // quote character as the value.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        value = value.substr(0, Utf8CutPoint(value, kMaxValueBytes));
        section->emplace(key, std::string(value));  // the first of equal keys wins
    }
    return p;
}

bool ProfileFile::HasKey(std::string_view section, std::string_view key) const {
    auto s = sections_.find(Fold(section));
    return s != sections_.end() && s->second.count(Fold(key)) != 0;
}

std::string ProfileFile::ReadString(std::string_view section, std::string_view key, const std::string& def) const {
    auto s = sections_.find(Fold(section));
    if (s == sections_.end()) return def;
    auto k = s->second.find(Fold(key));
    // A key that is present but empty returns the empty string, not def.
    return k == s->second.end() ? def : k->second;
}

}  // namespace dvt
