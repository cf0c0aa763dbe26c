// The message texts of a shipped language file, loaded as an edition loads
// them at start-up: tests of code that shows the program's own texts see
// them in the edition's words.
#pragma once

#include <memory>
#include <string>

#include "MessageTexts.h"

namespace dvt {

inline constexpr const char* kEnglishLanguageFile = "DravikT3x_EN.ini";
inline constexpr const char* kChineseLanguageFile = "DravikT3x_CH.ini";

inline void LoadShippedTexts(DvtContext& ctx, const char* file = kEnglishLanguageFile) {
    LoadMessageTexts(ctx, std::string(DVT_SHIPPED_LANG_DIR) + "/" + file);
}

inline std::unique_ptr<DvtContext> ContextWithTexts(const char* file = kEnglishLanguageFile) {
    auto ctx = MakeContext();
    LoadShippedTexts(*ctx, file);
    return ctx;
}

}  // namespace dvt
