#include "PortDiscovery.h"

#include <algorithm>
#include <cctype>

namespace dvt {

namespace {
bool LessNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}
}  // namespace

std::vector<std::string> SortPortNames(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), LessNoCase);
    return names;
}

std::string PortListShown(const std::vector<std::string>& sorted) {
    return sorted.empty() ? std::string(kNoDeviceText) : sorted.back();
}

}  // namespace dvt
