// Any bytes as a language file: the reader and the message loader must take
// them without a crash, and every key, of the table and of the program's
// own, ends up with a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "MessageTexts.h"
#include "ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto ctx = dvt::MakeContext();
    ctx->MessageTexts.clear();
    const auto profile = dvt::ProfileFile::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
    dvt::LoadMessageTexts(*ctx, profile);
    if (ctx->MessageTexts.size() != dvt::kMessageTextCount + dvt::OwnMessageTextKeys().size()) std::abort();
    return 0;
}
