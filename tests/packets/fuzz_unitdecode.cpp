// The unit-side decoder takes any bytes without reading past them.
#include <cstddef>
#include <cstdint>
#include <span>

#include "UnitDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    (void)dvt::unit::DecodeFrame(bytes);
    (void)dvt::unit::DecodePacket(bytes);
    return 0;
}
