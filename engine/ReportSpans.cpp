#include "ReportSpans.h"

namespace dvt {

std::size_t ReadInfoDataBytes(std::uint8_t) { return 0; }
std::size_t ReadUserRowDataBytes(std::uint8_t) { return 0; }

}  // namespace dvt
