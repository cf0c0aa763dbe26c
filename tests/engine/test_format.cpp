/*
 * Compares whole results of FormatText, which fills printf-like patterns from a list of typed
 * arguments. The table covers ordinary conversions as well as missing, mismatched and unknown
 * ones, which must still give a definite string. The second test covers the limit on width and
 * precision.
 */
#include <gtest/gtest.h>

#include "FormatText.h"

namespace dvt {
namespace {

TEST(FormatText, Table) {
    struct Row { const char* fmt; std::initializer_list<FmtArg> args; const char* want; };
    // Hex digits are upper case for %x and %X alike, and -1 is taken as 32 bits. A precision pads
    // but never cuts a number: with 2, 10 becomes 0A while 0x1F3 keeps its three digits. For text
    // it does cut.
    const Row rows[] = {
        {"0x%0.2x", {10}, "0x0A"},
        {"0x%0.2x.", {0x1F3}, "0x1F3."},
        {"%x", {255}, "FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%.4x", {0xAB}, "00AB"},
        {"%d", {-42}, "-42"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%.3d", {7}, "007"},
        {"%u", {-1}, "4294967295"},
        {"CH%d: %s", {3, "Verify Error"}, "CH3: Verify Error"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%6s|", {"ab"}, "    ab|"},
        {"100%%", {}, "100%"},
        {"Line %d Data Error : %d.", {12}, "Line 12 Data Error : ."},  // missing argument renders empty
        {"%s", {17}, "17"},                                            // number for a text
        {"%d", {"abc"}, "0"},                                          // text for a number
        {"%n %p %q", {1}, "%n %p %q"},                                 // unknown conversions kept
        {"trailing %", {}, "trailing %"},
        {"%08", {}, "%08"},
        {"%X", {171}, "AB"},
        {"\xE8\x8A\xAF\xE7\x89\x87%d", {1}, "\xE8\x8A\xAF\xE7\x89\x87" "1"},
    };
    for (const Row& r : rows) EXPECT_EQ(FormatText(r.fmt, r.args), r.want) << r.fmt;
}

TEST(FormatText, WidthAndPrecisionAreCapped) {
    // The cap is 64 characters: 63 of padding and the one digit.
    EXPECT_EQ(FormatText("%999999999d", {1}), std::string(63, ' ') + "1");
    EXPECT_EQ(FormatText("%.9999x", {1}), std::string(63, '0') + "1");
    EXPECT_EQ(FormatText("%-9999s|", {"ab"}), "ab" + std::string(62, ' ') + "|");
    // A width equal to the cap is still honoured in full.
    EXPECT_EQ(FormatText("%64d", {1}).size(), 64u);
    // A damaged message made of nothing but wide fields grows at most 64 / 6 times.
    std::string damaged;
    // Each "%9999d" takes 6 characters and may give 64, so this pattern of 60,000 characters gives
    // at most 640,000.
    for (int i = 0; i < 10000; ++i) damaged += "%9999d";
    EXPECT_LE(FormatText(damaged, {1, 2, 3}).size(), 10000u * 64);
}

}  // namespace
}  // namespace dvt
