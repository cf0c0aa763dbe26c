/*
 * Splits port text into trimmed names in their given order, sorts names without regard to case,
 * and picks the last of a sorted list for display.
 */
#include "PortDiscovery.h"

#include <algorithm>
#include <cctype>

namespace dvt {

namespace {
bool LessNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // tolower is undefined for a negative char, hence the cast.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    // When one name begins the other, the shorter goes first: ttyUSB1 before ttyUSB10.
    return a.size() < b.size();
}
}  // namespace

std::vector<std::string> SortPortNames(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), LessNoCase);
    return names;
}

std::vector<std::string> ParsePortList(std::string_view text) {
    std::vector<std::string> names;
    std::size_t i = 0;
    // After a trailing separator i equals the size: the item is empty and i then moves past the
    // end, which stops the loop.
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(",:", i), text.size());
        std::string_view item = text.substr(i, end - i);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.remove_suffix(1);
        if (!item.empty()) names.emplace_back(item);
        i = end + 1;
    }
    return names;
}

std::string PortListShown(const std::vector<std::string>& sorted) {
    return sorted.empty() ? std::string(kNoDeviceText) : sorted.back();
}

}  // namespace dvt
