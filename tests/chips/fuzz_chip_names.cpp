// Typed chip names through every series' parser and the memory layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"

// Feeds the raw input as a chip name to every series in turn, lays out the memory and aborts when
// a size or address rule breaks. The context is static, so each choice runs on what earlier inputs
// left behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto ctx = dvt::MakeContext();
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    for (int series = 0; series < dvt::kChipSeriesCount; ++series) {
        // The first byte serves twice, as list index 0 to 63 and as the name's first letter: 'A'
        // is 65, giving index 1.
        const int index = size ? data[0] % 64 : 0;
        if (!dvt::ApplyChipChoice(*ctx, series, index, name)) std::abort();
        dvt::ApplyChipMemoryLayout(*ctx, nullptr);
        const dvt::TChipSettings& s = ctx->ChipSettings;
        if (s.ChipName != name) std::abort();
        if (s.FlashEnd < s.FlashBase) std::abort();
        if (s.FamilyCode == dvt::famUpdiMega && (s.FlashSize & 0x8000)) std::abort();
        const dvt::ImageSpan span = dvt::FlashImageSpan(s);
        if (span.First + span.Count > dvt::kFlashImageSize) std::abort();
        if (dvt::EepromImageCount(s) > dvt::kEepromImageSize) std::abort();
        (void)dvt::UpdateEepWriteCheck(*ctx, nullptr);
    }
    return 0;
}
