// Safe formatting of message texts. The texts come from the language file, so
// they are data, never printf formats: this formatter knows %d, %u, %s, %x
// (upper-case digits), %%, a '-' flag, a width and a precision (the minimum
// digit count for numbers, "0x%0.2x" of 10 gives "0x0A"; the maximum length
// for texts). A missing argument renders empty; an argument of the other kind
// is converted; an unknown conversion is kept as written. Widths and
// precisions are capped at 64.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace dvt {

class FmtArg {
public:
    FmtArg(int v) : v_(std::int64_t(v)) {}
    FmtArg(long v) : v_(std::int64_t(v)) {}
    FmtArg(long long v) : v_(std::int64_t(v)) {}
    FmtArg(unsigned v) : v_(std::int64_t(v)) {}
    FmtArg(unsigned long v) : v_(std::int64_t(v)) {}
    FmtArg(unsigned long long v) : v_(std::int64_t(v)) {}
    FmtArg(const char* s) : v_(std::string(s ? s : "")) {}
    FmtArg(std::string s) : v_(std::move(s)) {}
    FmtArg(std::string_view s) : v_(std::string(s)) {}

    bool IsText() const { return std::holds_alternative<std::string>(v_); }
    std::int64_t Number() const;
    std::string Text() const;

private:
    std::variant<std::int64_t, std::string> v_;
};

std::string FormatText(std::string_view fmt, std::initializer_list<FmtArg> args);
std::string FormatText(std::string_view fmt, std::span<const FmtArg> args);

}  // namespace dvt
