// The bound on a line of the information log.
#include <gtest/gtest.h>

#include "InfoLog.h"

namespace dvt {
namespace {

TEST(InfoLine, ALineBeyondTheBoundIsCutWithTheMark) {
    constexpr std::size_t bound = kMaxInfoLineBytes;
    const std::string mark(kInfoLineCutMark);
    std::string chinese;
    while (chinese.size() < bound + 10) chinese += "\xE4\xB8\xAD";  // three bytes a character
    // The mark comes on top of the bound, so a cut line may be longer than the bound by the length
    // of the mark. In the comment line the leading spaces, semicolon and blank take 6 bytes, which
    // leaves bound - 6 for the text. For three-byte characters, bound / 3 * 3 rounds down to a
    // whole character.
    const struct {
        const char* what;
        std::string text, want;
    } cases[] = {
        {"empty", "", ""},
        {"short", "> Total 3 Object has been parsed.", "> Total 3 Object has been parsed."},
        {"at the bound", std::string(bound, 'x'), std::string(bound, 'x')},
        {"one over", std::string(bound + 1, 'x'), std::string(bound, 'x') + mark},
        {"a MiB comment line", "    ; " + std::string(1u << 20, 'c'), "    ; " + std::string(bound - 6, 'c') + mark},
        {"no split character", chinese, chinese.substr(0, bound / 3 * 3) + mark},
    };
    for (const auto& c : cases) EXPECT_EQ(BoundInfoLine(c.text), c.want) << c.what;
}

}  // namespace
}  // namespace dvt
