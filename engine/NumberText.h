// Numbers typed into edits: decimal, or hexadecimal after "0x", "0X", "$",
// "x" or "X", after optional leading blanks and an optional '-' or '+'.
// Hexadecimal covers 32 bits, so "0xFFFFFFFF" is -1 in a signed field.
// Empty text, "0x" alone or trailing junk ("12a") is not a number.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "DefinDVT36.h"

namespace dvt {

class IDialogs;

std::optional<std::int32_t> TryStrToInt(std::string_view text);    // a signed 32-bit field
std::optional<std::uint32_t> TryStrToUInt(std::string_view text);  // an unsigned 32-bit field

// A text that is not a number, raised inside a command and caught by
// RunNumberCommand, which names the text in the error box.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(std::string text);
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::int32_t StrToInt(std::string_view text);    // throws EConvertError
std::uint32_t StrToUInt(std::string_view text);  // throws EConvertError

// "'12a' is not a valid integer value", in the edition's words
std::string ConvertErrorMessage(const DvtContext& ctx, std::string_view text);

// Runs a command. A number text that is not a number shows the error box
// naming it and abandons the rest of the command: false then.
bool RunNumberCommand(const DvtContext& ctx, IDialogs& dialogs, const std::function<void()>& command);

}  // namespace dvt
