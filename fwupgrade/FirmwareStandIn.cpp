// STAND-IN FIRMWARE DATA. The unit's firmware, key table, scramble constants
// and sums are supplied with the firmware and were not named at build time
// (DVT_FWUP_DATA_DIR). This data is erased flash and must never reach a
// unit: standIn makes the wizard refuse Upgrade and Verify on real hardware.
#include <array>

#include "DefinFwUgAT.h"

namespace dvt::fwup {

namespace {
constexpr auto kErased = [] {
    std::array<std::uint8_t, kImageBytes> a{};
    a.fill(0xFF);
    return a;
}();
constexpr std::array<std::uint8_t, kKeyTableBytes> kNoKeys{};
}  // namespace

const FirmwareData& BuiltInFirmware() {
    static const FirmwareData data{kErased, kNoKeys, 0, 0, 0, 0, 0, true};
    return data;
}

}  // namespace dvt::fwup
