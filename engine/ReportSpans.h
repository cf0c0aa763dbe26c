// How many data bytes of a unit's answer the family reports read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dvt {

std::size_t ReadInfoDataBytes(std::uint8_t familyCode);
std::size_t ReadUserRowDataBytes(std::uint8_t familyCode);

}  // namespace dvt
