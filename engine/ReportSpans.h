// How many data bytes of a unit's answer the read-back reports read: the
// answer check refuses a read-information or read-user-row answer that
// carries fewer, since the report would otherwise print whatever the packet
// buffer held from an earlier frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dvt {

// Data bytes (counted from packet byte 8) that the read-information report of
// the family reads; 0 for a family without such a report.
std::size_t ReadInfoDataBytes(std::uint8_t familyCode);

// Data bytes (counted from packet byte 8) that the read-user-row report of
// the family reads; 0 for a family without such a report.
std::size_t ReadUserRowDataBytes(std::uint8_t familyCode);

}  // namespace dvt
