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
#include <vector>

#include "DefinDVT36.h"
#include "FormatText.h"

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

// A text of the program's own held as its key and the arguments of its
// placeholders: code without the message table (file readers, parsers)
// hands it on, and the code that shows it formats it in the edition's words.
struct OwnText {
    std::string Key;
    std::vector<FmtArg> Args;
};
std::string MsgText(const DvtContext& ctx, const OwnText& t);
// A text of the program's own formatted with its arguments, in the edition's words.
std::string MsgText(const DvtContext& ctx, std::string_view key, std::initializer_list<FmtArg> args = {});

// Why a file could not be opened, read or written, from the errno value.
OwnText SystemErrorReason(int error);

}  // namespace dvt
