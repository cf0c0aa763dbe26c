// Number texts of the edits, and the command guard that names a bad text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Dialogs.h"
#include "NumberText.h"
#include "ShippedTexts.h"

namespace dvt {
namespace {

// Pins down how edit texts become 32-bit numbers and what a command does when one cannot. A
// NumberCase row sends the same text to the signed and the unsigned reader, with nullopt where a
// reader refuses it; StrToInt must then throw an EConvertError carrying that text. The later tests
// put such conversions inside RunNumberCommand, which turns the throw into one error box and a
// false result.
struct NumberCase {
    const char* text;
    std::optional<std::int32_t> asSigned;
    std::optional<std::uint32_t> asUnsigned;
};

// Hex takes the prefixes 0x, 0X, $, x and X, and its 32 bits are read as a pattern: 0xFFFFFFFF is
// -1 signed, while decimal 4294967295 is refused there. The unsigned reader wraps negatives down
// to -2147483648, so -5 becomes 0xFFFFFFFB. A blank or tab may lead, but none may follow a sign or
// the digits, and a second sign is refused.
const NumberCase kCases[] = {
    {"0", 0, 0u},
    {"123", 123, 123u},
    {"-5", -5, 0xFFFFFFFBu},
    {"0x1F", 31, 31u},
    {"0X1f", 31, 31u},
    {"$FF", 255, 255u},
    {"xFF", 255, 255u},
    {"XFF", 255, 255u},
    {"-0x10", -16, 0xFFFFFFF0u},
    {"0x0000000FF", 255, 255u},
    {"0xFFFFFFFF", -1, 0xFFFFFFFFu},
    {"0x80000000", INT32_MIN, 0x80000000u},
    {"2147483647", INT32_MAX, 2147483647u},
    {"2147483648", std::nullopt, 2147483648u},
    {"-2147483648", INT32_MIN, 0x80000000u},
    {"-2147483649", std::nullopt, std::nullopt},
    {"4294967295", std::nullopt, 0xFFFFFFFFu},
    {"4294967296", std::nullopt, std::nullopt},
    {"0x100000000", std::nullopt, std::nullopt},
    {" 12", 12, 12u},
    {"\t12", 12, 12u},
    {"+5", 5, 5u},
    {"+0x1", 1, 1u},
    {" +1", 1, 1u},
    {"+$FF", 255, 255u},
    {"+0xFFFFFFFF", -1, 0xFFFFFFFFu},
    {"+2147483648", std::nullopt, 2147483648u},
    {"+", std::nullopt, std::nullopt},
    {"+0x", std::nullopt, std::nullopt},
    {"++1", std::nullopt, std::nullopt},
    {"+-1", std::nullopt, std::nullopt},
    {"-+1", std::nullopt, std::nullopt},
    {"+ 1", std::nullopt, std::nullopt},
    {"- 1", std::nullopt, std::nullopt},
    {"1+", std::nullopt, std::nullopt},
    {"", std::nullopt, std::nullopt},
    {"0x", std::nullopt, std::nullopt},
    {"$", std::nullopt, std::nullopt},
    {"-", std::nullopt, std::nullopt},
    {"--1", std::nullopt, std::nullopt},
    {"12a", std::nullopt, std::nullopt},
    {"12 ", std::nullopt, std::nullopt},
    {"0xZZ", std::nullopt, std::nullopt},
    {"1e3", std::nullopt, std::nullopt},
    {"99999999999999999999", std::nullopt, std::nullopt},
};

class NumberTexts : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTexts, ReadAsSignedAndUnsignedFields) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(TryStrToInt(c.text), c.asSigned) << '"' << c.text << '"';
    EXPECT_EQ(TryStrToUInt(c.text), c.asUnsigned) << '"' << c.text << '"';
    // Follows the signed column alone: 2147483648 must throw here although the unsigned reader
    // accepts it.
    if (!c.asSigned) {
        try {
            StrToInt(c.text);
            // Reached when StrToInt returns instead of throwing.
            ADD_FAILURE() << "no error for \"" << c.text << '"';
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Text(), c.text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NumberTexts, ::testing::ValuesIn(kCases));

TEST(NumberCommand, ABadTextShowsOneErrorBoxNamingItAndStopsTheCommand) {
    const auto ctx = ContextWithTexts();
    ScriptedDialogs dialogs;
    int before = 0, after = 0;
    // The two counters show where the body was left: the first moves, the conversion throws, the
    // second stays at 0.
    const bool done = RunNumberCommand(*ctx, dialogs, [&] {
        ++before;
        StrToInt("12a");
        ++after;
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, "'12a' is not a valid integer value");
}

// A box quotes a short text whole and a long one by its first 64 bytes, never
// half a character, with a mark: a box around a megabyte freezes the window.
TEST(NumberCommand, TheBoxQuotesALongTextShortAtACharacterBoundary) {
    // Spelled as UTF-8 bytes, so the length does not depend on how the source is encoded.
    const std::string e = "\xC3\xA9";  // one character, two bytes
    struct Case {
        std::string text, quoted;
    };
    // 64 nines stay whole and 65 are cut. With 63 letters in front, the two-byte character fills
    // bytes 64 and 65, so the cut moves back to 63; with 62 it ends exactly at byte 64 and is
    // kept.
    const Case cases[] = {
        {"12a", "12a"},
        {std::string(64, '9'), std::string(64, '9')},
        {std::string(65, '9'), std::string(64, '9') + "[...]"},
        {std::string(10'000'000, '1'), std::string(64, '1') + "[...]"},
        {std::string(63, 'a') + e + "bc", std::string(63, 'a') + "[...]"},
        {std::string(62, 'a') + e + "bc", std::string(62, 'a') + e + "[...]"},
    };
    const auto ctx = ContextWithTexts();
    for (const Case& c : cases) {
        // Fresh for each case, so that exactly one box can be expected.
        ScriptedDialogs dialogs;
        // Uses the unsigned reader, whose error must reach the same box as the signed one's. Texts
        // made of digits alone fail here by overflow.
        EXPECT_FALSE(RunNumberCommand(*ctx, dialogs, [&] { StrToUInt(c.text); }));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, "'" + c.quoted + "' is not a valid integer value") << c.text.size();
    }
}

TEST(NumberCommand, GoodTextsRunTheWholeCommandWithoutABox) {
    const auto ctx = ContextWithTexts();
    ScriptedDialogs dialogs;
    std::int32_t v = 0;
    EXPECT_TRUE(RunNumberCommand(*ctx, dialogs, [&] { v = StrToInt("0x10") + StrToInt("-1"); }));
    // 0x10 is 16, and adding -1 gives 15, so both conversions ran and kept their sign.
    EXPECT_EQ(v, 15);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace dvt
