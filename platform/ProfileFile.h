// A reader for the language ini files that behaves like the Windows profile
// functions: section and key names match without regard to case, the first of
// two equal keys wins, blanks around key and value are trimmed, one pair of
// matching surrounding quotes is removed, ';' and '%' and commas inside a value
// are kept, there are no escapes, a line beginning with ';' is a comment, CR LF
// and LF both end a line, and a UTF-8 byte-order mark is skipped. A value is
// kept up to kMaxValueBytes (cut at a character boundary), as the profile
// functions fill a caller's buffer of fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dvt {

class ProfileFile {
public:
    ProfileFile() = default;
    // A missing or unreadable file, one that is no regular file, or one
    // larger than kMaxFileBytes gives an empty profile (not Loaded): every
    // read returns its default.
    static constexpr std::uint64_t kMaxFileBytes = 16u << 20;
    // Far more than any caption, hint or message needs.
    static constexpr std::size_t kMaxValueBytes = 8191;
    static ProfileFile FromFile(const std::string& path);
    static ProfileFile FromText(std::string_view text);

    bool Loaded() const { return loaded_; }
    bool HasKey(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, const std::string& def) const;

private:
    static std::string Fold(std::string_view s);
    bool loaded_ = false;
    std::map<std::string, std::map<std::string, std::string>> sections_;  // folded names
};

}  // namespace dvt
