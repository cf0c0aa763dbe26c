/*
 * Pins down how ProfileFile reads INI text: which spellings of section and key match, what is
 * trimmed or kept in a value, and when the caller's default is returned. Most cases parse a string
 * through FromText; the others give FromFile paths that hold no regular file. The last tests deal
 * with long values and the bound at which they are cut.
 */
#include <gtest/gtest.h>

#include "ProfileFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dvt {
namespace {

// The text mixes CRLF and LF endings and starts with a byte order mark, which must not keep the
// first lines from being recognised. A semicolon starts a comment only at the head of a line;
// inside a value it is kept. One matching pair of quotes is removed and protects the spaces
// within, while an unpaired or mixed quote stays. A backslash followed by n remains two
// characters.
TEST(ProfileFile, ReadsLikeTheWindowsProfileFunctions) {
    const ProfileFile p = ProfileFile::FromText(
        "\xEF\xBB\xBF; a comment\r\n"
        "[Messages]\r\n"
        "cstOne=first\r\n"
        "CSTONE=second\r\n"
        "  cstSpaced  =   padded value   \n"
        "cstQuoted=\"  quoted  \"\n"
        "cstHalfQuote=\"open\n"
        "cstMixedQuote=\"a'\n"
        "cstSemi=a;b ; c\n"
        "cstComma=a, b, c\n"
        "cstPercent=Line %d Data Error : %d.\n"
        "cstEscape=one\\ntwo\n"
        "cstEmpty=\n"
        "cstEquals=a=b\n"
        ";cstCommented=x\n"
        "[translations]\n"
        "Form.Caption=Main\n"
        "noequals line\n");
    struct Row { const char* section; const char* key; const char* want; };
    const Row rows[] = {
        {"Messages", "cstOne", "first"},          // first of equal keys wins, any case
        {"MESSAGES", "cstone", "first"},
        {"Messages", "cstSpaced", "padded value"},
        {"Messages", "cstQuoted", "  quoted  "},
        {"Messages", "cstHalfQuote", "\"open"},
        {"Messages", "cstMixedQuote", "\"a'"},
        {"Messages", "cstSemi", "a;b ; c"},
        {"Messages", "cstComma", "a, b, c"},
        {"Messages", "cstPercent", "Line %d Data Error : %d."},
        {"Messages", "cstEscape", "one\\ntwo"},
        {"Messages", "cstEmpty", ""},
        {"Messages", "cstEquals", "a=b"},
        {"Translations", "form.caption", "Main"},
    };
    // The default is a text that no value in the profile has, so a key that was not found cannot
    // pass for one with an empty value.
    for (const Row& r : rows) EXPECT_EQ(p.ReadString(r.section, r.key, "<def>"), r.want) << r.key;
    EXPECT_EQ(p.ReadString("Messages", "cstCommented", "<def>"), "<def>");
    EXPECT_EQ(p.ReadString("Other", "cstOne", "<def>"), "<def>");
    // An empty value still counts as a key that is present, here too without regard to case.
    EXPECT_TRUE(p.HasKey("messages", "CSTEMPTY"));
}

TEST(ProfileFile, MissingFileKeepsDefaults) {
    const ProfileFile p = ProfileFile::FromFile("/nonexistent/DravikT3x_EN.ini");
    EXPECT_FALSE(p.Loaded());
    // A failed load is not an error for the caller: the object can still be asked and hands back
    // the default.
    EXPECT_EQ(p.ReadString("Messages", "cstTitleTipMsg", "keep"), "keep");
}

TEST(ProfileFile, NoRegularFileIsReadAsMissing) {
    // A FIFO would wait for a writer and a device would never end.
    const std::string dir = ::testing::TempDir() + "profile_fifo_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    const std::string fifo = dir + "/DravikT3x_EN.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader that opens and reads without looking at the file type first would hang on the first
    // two paths, so a regression here can show up as a test that does not end.
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir}) {
        const ProfileFile p = ProfileFile::FromFile(path);
        EXPECT_FALSE(p.Loaded()) << path;
    }
    ::unlink(fifo.c_str());
    ::rmdir(dir.c_str());
}

TEST(ProfileFile, LongLinesAreNotCut) {
    // 5000 bytes must stay below kMaxValueBytes, since the value is expected back whole.
    const std::string value(5000, 'x');
    const ProfileFile p = ProfileFile::FromText("[S]\nk=" + value + "\n");
    EXPECT_EQ(p.ReadString("S", "k", ""), value);
}

// A value longer than the bound keeps its first kMaxValueBytes bytes, or
// fewer where that would split a character; the lines after it still count.
TEST(ProfileFile, ValuesBeyondTheBoundAreCutAtACharacterBoundary) {
    constexpr std::size_t bound = ProfileFile::kMaxValueBytes;
    // One mebibyte has to exceed the bound, or the cut expected below would not happen.
    const std::string ascii(1u << 20, 'a');
    std::string chinese;
    while (chinese.size() < bound + 100) chinese += "\xE4\xB8\xAD";  // three bytes a character
    // The quotes come off before the cut: bound + 1 letters leave exactly bound. Cutting first
    // would lose the closing quote and keep the opening one.
    const std::string quoted = "\"" + std::string(bound + 1, 'q') + "\"";
    const ProfileFile p = ProfileFile::FromText("[S]\nascii=" + ascii + "\nchinese=" + chinese + "\r\nquoted=" +
                                                quoted + "\nexact=" + std::string(bound, 'e') + "\nafter=next\n");
    EXPECT_EQ(p.ReadString("S", "ascii", ""), ascii.substr(0, bound));
    // Rounds the bound down to whole three-byte characters; a bound of 100 would give 99.
    EXPECT_EQ(p.ReadString("S", "chinese", ""), chinese.substr(0, bound / 3 * 3));
    EXPECT_EQ(p.ReadString("S", "quoted", ""), std::string(bound, 'q'));
    // A value of exactly the bound is not shortened.
    EXPECT_EQ(p.ReadString("S", "exact", ""), std::string(bound, 'e'));
    EXPECT_EQ(p.ReadString("S", "after", ""), "next");
}

}  // namespace
}  // namespace dvt
