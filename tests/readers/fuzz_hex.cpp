// Arbitrary text through the Intel HEX reader, into the flash image or into a
// 4 KiB buffer as the EEPROM command loads it.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return readers_fuzz::FuzzTextReader(data, size, dvt::LoadHexText);
}
