// The message texts: every text the program shows that is not a fixed literal
// of its own routine. The keys are fixed and begin with "cst"; the texts come
// from section "Messages" of the edition's language file and stay empty until
// it has been read.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "DefinDVT36.h"

namespace dvt {

class ProfileFile;

inline constexpr std::size_t kMessageTextCount = 638;

// The keys in their fixed table order.
const std::array<std::string_view, kMessageTextCount>& MessageTextKeys();

// The program's own keys beside the fixed table, read from the same section.
std::span<const std::string_view> OwnMessageTextKeys();

// Reads every key of the table, in table order, then the program's own keys,
// from section "Messages" of the language file, with the key's current text
// as the default. A missing file, section or key keeps the current text
// (empty before the first load).
void LoadMessageTexts(DvtContext& ctx, const std::string& iniPath);
void LoadMessageTexts(DvtContext& ctx, const ProfileFile& profile);

}  // namespace dvt
