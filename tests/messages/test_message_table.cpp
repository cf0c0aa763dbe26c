/*
 * Checks the lists of message keys and the loader that fills a context's texts from an ini
 * profile. The first two tests look at the key lists alone. The MessageLoader tests start with a
 * fresh context, load a profile from a file path or straight from text, and read the result back
 * through Msg. Together they fix the rules of a load: each known key gets an entry even without a
 * file, the first occurrence in the section wins, and a second load changes only the keys it
 * names.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MessageTexts.h"
#include "ProfileFile.h"

namespace dvt {
namespace {

std::string Folded(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

// The fixed table and the program's own keys, all read from one section.
std::vector<std::string_view> EveryKey() {
    // begin and end come from two separate calls, so this relies on both calls giving the same
    // lasting table. The result holds views into it, not copies of the characters.
    std::vector<std::string_view> keys(MessageTextKeys().begin(), MessageTextKeys().end());
    keys.insert(keys.end(), OwnMessageTextKeys().begin(), OwnMessageTextKeys().end());
    return keys;
}

TEST(MessageTable, KeysAreUniqueEvenWithoutRegardToCase) {
    const auto& keys = MessageTextKeys();
    // A key appended to the fixed table fails here, while one inserted further up also shifts the
    // positions that KeepsTheFixedOrder checks.
    ASSERT_EQ(keys.size(), 638u);
    ASSERT_FALSE(OwnMessageTextKeys().empty());
    std::set<std::string> seen;
    for (std::string_view key : EveryKey()) {
        EXPECT_EQ(key.substr(0, 3), "cst") << key;
        // The cast matters because isalnum is undefined for a negative char.
        for (char c : key) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << key;
        // The language file matches keys without regard to case.
        EXPECT_TRUE(seen.insert(Folded(key)).second) << "duplicate key " << key;
    }
}

TEST(MessageTable, KeepsTheFixedOrder) {
    const auto& keys = MessageTextKeys();
    struct Row { std::size_t index; std::string_view key; };
    const Row rows[] = {
        {0, "cstTitleTipMsg"},       {12, "cstT36ProFileVer1"},    {58, "cstDownLoadAccuSS1"},
        {83, "cstErrStrDefFormatS"}, {125, "cstC2Addressspaceoutofchiprange"},
        {342, "cstC1BufAddr"},       {345, "cstC4BufAddr"},       {637, "cstWrittenNum"},
    };
    for (const Row& r : rows) EXPECT_EQ(keys.at(r.index), r.key) << r.index;
}

class MessageLoader : public ::testing::Test {
protected:
    std::unique_ptr<DvtContext> ctx = MakeContext();

    std::string WriteIni(const std::string& text) {
        // The process id keeps two runs at the same time apart, and the test's name keeps the
        // files of one run apart. TearDown builds the same folder name, so change both together.
        const auto dir = std::filesystem::temp_directory_path() / ("dvt_msg_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const auto path = dir / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini");
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is returned. Binary mode keeps the \r\n of a test's text as written.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    void TearDown() override {
        // remove_all accepts a path that does not exist, so tests that never call WriteIni pass
        // here too.
        std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("dvt_msg_" + std::to_string(::getpid())));
    }
};

TEST_F(MessageLoader, TextsAreEmptyBeforeLoading) {
    EXPECT_EQ(ctx->Msg("cstTitleTipMsg"), "");
    EXPECT_EQ(ctx->Msg("cstNoSuchKey"), "");
}

TEST_F(MessageLoader, MissingFileLeavesEveryTextEmpty) {
    LoadMessageTexts(*ctx, "/nonexistent/DravikT3x_EN.ini");
    EXPECT_EQ(ctx->MessageTexts.size(), kMessageTextCount + OwnMessageTextKeys().size());
    for (std::string_view key : EveryKey()) EXPECT_EQ(ctx->Msg(key), "") << key;
}

TEST_F(MessageLoader, MissingSectionLeavesEveryTextEmpty) {
    // One key comes from the fixed table and one from the program's own, so both lists are seen to
    // ignore a foreign section.
    LoadMessageTexts(*ctx, WriteIni("[Translations]\ncstTitleTipMsg=not a message\ncstSnStepTooLarge=not either\n"));
    for (std::string_view key : EveryKey()) EXPECT_EQ(ctx->Msg(key), "") << key;
}

TEST_F(MessageLoader, ReadsSectionMessagesLikeTheProfileFunctions) {
    // The text packs one case into each line: a byte order mark before the first section, a
    // section name in lower case, spaces around key and value, a repeated key, a semicolon inside
    // a value, and quotes that are dropped but keep the trailing space.
    const std::string path = WriteIni(
        "\xEF\xBB\xBF[Translations]\r\n"
        "cstSeletChipType=from the wrong section\r\n"
        "[messages]\r\n"
        "CSTTITLETIPMSG = Select target MCU...  \r\n"
        "cstTitleTipMsg=second occurrence\r\n"
        "cstFindDev1=CH1: Found programmer %s, ok; really\r\n"
        "cstErrStrDefFormatS=\"Unknown answer code: \"\r\n"
        "CSTSNSTEPTOOLARGE = Step %s, %d units  \r\n"
        "cstNotInTheTable=ignored\r\n");
    LoadMessageTexts(*ctx, path);
    EXPECT_EQ(ctx->Msg("cstTitleTipMsg"), "Select target MCU...");  // first occurrence, any case
    EXPECT_EQ(ctx->Msg("cstFindDev1"), "CH1: Found programmer %s, ok; really");
    EXPECT_EQ(ctx->Msg("cstErrStrDefFormatS"), "Unknown answer code: ");
    EXPECT_EQ(ctx->Msg("cstSeletChipType"), "");  // missing key stays empty
    EXPECT_EQ(ctx->Msg("cstSnStepTooLarge"), "Step %s, %d units");  // the program's own key, alike
    EXPECT_EQ(ctx->MessageTexts.count("cstNotInTheTable"), 0u);
    EXPECT_EQ(ctx->MessageTexts.size(), kMessageTextCount + OwnMessageTextKeys().size());
}

TEST_F(MessageLoader, AMissingKeyKeepsTheCurrentText) {
    LoadMessageTexts(*ctx, ProfileFile::FromText("[Messages]\ncstDevNotConn=one\ncstLoadTargetFile=two\n"));
    LoadMessageTexts(*ctx, ProfileFile::FromText("[Messages]\ncstDevNotConn=three\n"));
    EXPECT_EQ(ctx->Msg("cstDevNotConn"), "three");
    EXPECT_EQ(ctx->Msg("cstLoadTargetFile"), "two");
    LoadMessageTexts(*ctx, "/nonexistent/DravikT3x_CH.ini");
    EXPECT_EQ(ctx->Msg("cstDevNotConn"), "three");
}

}  // namespace
}  // namespace dvt
