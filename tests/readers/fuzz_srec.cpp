// Arbitrary text through the S-record reader, into the flash image or into a
// 4 KiB buffer as the EEPROM command loads it.
#include <string_view>

#include "DVxParsFileAT.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    auto& ctx = readers_fuzz::Context(data[0]);
    readers_fuzz::QuietDialogs dlg;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::int32_t sum = 0, hi = 0, lo = 0;
    if (data[0] & 0x80)
        dvt::LoadSRecordText(ctx, dlg, text, 0, readers_fuzz::SmallBuffer(), sum, hi, lo);
    else
        dvt::LoadSRecordText(ctx, dlg, text, ctx.ChipSettings.FlashBase, ctx.FlashImage, sum, hi, lo);
    return 0;
}
