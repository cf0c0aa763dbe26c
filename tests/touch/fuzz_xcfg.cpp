// Arbitrary text through the touch configuration reader, then the reports
// and the export of whatever image it left; the log never carries a control
// character.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "XmtParseXCfg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto ctx = dvt::MakeContext();
    // The touch load clears the image before a reader runs; the guard band too.
    std::fill(ctx->FlashImage.begin(), ctx->FlashImage.begin() + 0x12000, std::uint8_t(0));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto r = dvt::ReadXcfgText(*ctx, text, size % 2 == 0);
    // Nothing may land past the controller's address space (a stray write
    // would land right behind it).
    if (std::any_of(ctx->FlashImage.begin() + 0x10000, ctx->FlashImage.begin() + 0x12000, [](std::uint8_t b) { return b; }))
        std::abort();
    // Whatever the file holds, the log gets no control character.
    for (const std::string& line : r.Log)
        if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            std::abort();
    if (r.Loaded()) {
        (void)dvt::ParseTouchInfoBlock(*ctx);
        (void)dvt::ShowTouchObjectTable(*ctx);
        (void)dvt::BuildRawConfigText(*ctx);
    }
    return 0;
}
