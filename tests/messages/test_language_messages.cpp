// Checks of the "Messages" sections of both shipped language files: every key
// once, and every text that a routine formats carries exactly the placeholders
// that routine passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FormatText.h"
#include "MessageTexts.h"
#include "ProfileFile.h"

namespace dvt {
namespace {

// The arguments each formatted text receives, in order: 'i' an integer
// (shown with %d, %u or %x), 's' a text (%s). Every key not listed here is
// shown unchanged, or as the start or end of a longer line, and must hold no '%'.
const std::map<std::string, std::string, std::less<>> kFormatArgs = {
    // device search: channel number; identified unit's name
    {"cstFindDev", "i"},
    {"cstFindDev1", "s"}, {"cstFindDev2", "s"}, {"cstFindDev3", "s"}, {"cstFindDev4", "s"},
    // command start lines: channel number
    {"cstChipNChipErase", "i"}, {"cstProgDownData", "i"}, {"cstChipNchipnull", "i"},
    {"cstChipNStartchipprog", "i"}, {"cstChipNStartDataValid", "i"},
    {"cstChipWriteUseRowAndSecu", "i"}, {"cstChipNWriteFuseByte", "i"},
    {"cstChipNRetrieveChipUserSign", "i"}, {"cstChipNWriteChipUserSign", "i"},
    {"cstChipNReadChip", "i"},
    // verify mismatch box: image index, file byte, chip byte
    {"cstC1BufAddr", "iii"}, {"cstC2BufAddr", "iii"}, {"cstC3BufAddr", "iii"}, {"cstC4BufAddr", "iii"},
    // sums and addresses of the file summaries
    {"cstAllDataCheckSum", "i"}, {"cstFileCheckSum4", "i"}, {"cstChipchecksum4", "i"},
    {"cstFileCRCSum", "i"}, {"cstMainFlashCheckSum4", "i"}, {"cstMainFlashCRCSum", "i"},
    {"cstTargetFileFirstAddr", "i"}, {"cstDestinationFileTail", "i"},
    {"cstTargetFlashFirstAddr", "i"}, {"cstDestinationFlashTailAddr", "i"},
    {"cstTargetEEPDataFirstAddr", "i"}, {"cstTargetEEPDataTailAddr", "i"}, {"cstEEPDataCheckSum", "i"},
    // flash size label: size in KB, page size in bytes
    {"cstPageSta", "ii"},
    // chip name; file paths
    {"cstChipSelected", "s"}, {"cstLoadObjectFile", "s"}, {"cstLoadEEPDataFile", "s"},
    {"cstProjectFileSaved", "s"},
    // the program's own texts, the keys beside the fixed table:
    // a download refused for its serial-number step: the step text, its 16 bits
    // (hex, decimal), the units found, the largest step for them; a step
    // beyond 16 bits: the step text, the units found, the largest step
    {"cstSnStepTooLarge", "siiii"}, {"cstSnStepBeyond16Bits", "sii"},
    // a text that is no number; a reason on a line of a file: line, reason
    {"cstNotValidInteger", "s"}, {"cstLineReason", "is"},
    // the touch readers: the object address and the block's last address; the
    // field's text and its largest value; instance and type numbers
    {"cstXcfgObjectInInfoBlock", "ii"},
    {"cstRawIdentityNotHex", "si"}, {"cstRawCrcNotHex", "si"}, {"cstRawTypeNotHex", "si"},
    {"cstRawInstanceNotHex", "si"}, {"cstRawSizeNotHex", "si"}, {"cstRawDataNotHex", "si"},
    {"cstRawInstanceOrder", "iii"}, {"cstRawInstanceSize", "iiii"}, {"cstRawFirstInstance", "ii"},
    // the export: type and instance; the path and why it cannot be written
    {"cstRawCfgEndsBefore", "ii"}, {"cstRawCfgNotWritten", "ss"},
    // the project parser: the line's text; the control character
    {"cstPrjNotChipList", "s"}, {"cstPrjNotCheckBox", "s"}, {"cstPrjUnknownFamily", "s"},
    {"cstPrjFlashTooLarge", "s"}, {"cstPrjEepromTooLarge", "s"}, {"cstPrjPageTooLarge", "s"},
    {"cstPrjNoSuchItem", "s"}, {"cstPrjControlChar", "i"},
    // files: the path and why; the errno value and the system's text
    {"cstFileError", "ss"}, {"cstCannotCreateFile", "ss"}, {"cstFileSystemError", "is"},
    // a file above the digest's limit: the limit in MiB
    {"cstDigestSkipped", "i"},
    // "Save EEP Data" on a chip without EEPROM: the chip's name
    {"cstNoEepromNothingSaved", "s"},
    // a touch .bin refused, and a touch load whose configuration passes the block
    {"cstTouchFileShort", "ii"}, {"cstTouchObjectInInfoBlock", "iii"}, {"cstTouchObjectPastLastAddress", "ii"},
    {"cstTouchConfigPastBlock", "ii"},
    // a binary file cut to its buffer: the path, the file's bytes, the bytes loaded
    {"cstBinaryCut", "sii"},
    // a target file that gave no data: the path; a binary file past the
    // flash: the bytes past it and their offset in the file
    {"cstTargetFileNoData", "s"}, {"cstBinaryPastFlash", "ii"},
    // a project saved after a read-back: the path of the file it names
    {"cstPrjReadBackNamesFile", "s"},
};

// The fixed table and the program's own keys: every key the loader reads.
std::vector<std::string_view> EveryKey() {
    std::vector<std::string_view> keys(MessageTextKeys().begin(), MessageTextKeys().end());
    keys.insert(keys.end(), OwnMessageTextKeys().begin(), OwnMessageTextKeys().end());
    return keys;
}

// Texts that a file format fixes, so both editions carry the same ASCII text.
const std::map<std::string, std::string, std::less<>> kFixedTexts = {
    {"cstT36ProFileVer1", ";DravikT36 Project File V2!"},  // the project loader accepts only these two
    {"cstAvrChips", "Avr Chips:"},
};
const std::set<std::string, std::less<>> kSameInBothEditions = {
    "cstT36ProFileVer1", "cstT36ProFileVer2", "cstAvrChips", "cstEndOfFile"};

// The placeholders of a text as the formatter reads them: 'i' or 's' per
// conversion; nullopt when a '%' starts anything the formatter does not take.
std::optional<std::string> Placeholders(std::string_view text) {
    std::string kinds;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (++i < text.size() && text[i] == '%') continue;
        if (i < text.size() && text[i] == '-') ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
        if (i >= text.size()) return std::nullopt;
        switch (text[i] | 0x20) {
            case 'd': case 'u': case 'x': kinds += 'i'; break;
            case 's': kinds += 's'; break;
            default: return std::nullopt;
        }
    }
    return kinds;
}

TEST(Placeholders, ReadsTheFormatterSyntax) {
    struct Row { const char* text; std::optional<std::string> want; };
    const Row rows[] = {
        {"plain", ""},
        {"0x%0.2x.", "i"},
        {"%d of %s at 0x%0.6X", "isi"},
        {"%-8s|%5u", "si"},
        {"100%% done", ""},
        {"50% off", std::nullopt},
        {"ends with %", std::nullopt},
        {"%1.", std::nullopt},
    };
    for (const Row& r : rows) EXPECT_EQ(Placeholders(r.text), r.want) << r.text;
}

struct LanguageFile {
    std::string name;
    std::string raw;
    ProfileFile profile;
};

LanguageFile ReadLanguageFile(const std::string& name) {
    LanguageFile f{name, {}, {}};
    std::ifstream in(std::string(DVT_LANG_DIR) + "/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    f.raw = ss.str();
    f.profile = ProfileFile::FromText(f.raw);
    return f;
}

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
        if (n == 9 || i + n >= s.size() + (n ? 0 : 1)) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

std::string Folded(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

class LanguageMessages : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        file = ReadLanguageFile(GetParam());
        ASSERT_FALSE(file.raw.empty()) << "cannot read " << DVT_LANG_DIR << "/" << GetParam();
        ctx = MakeContext();
        LoadMessageTexts(*ctx, file.profile);
    }
    LanguageFile file;
    std::unique_ptr<DvtContext> ctx;
};

TEST_P(LanguageMessages, HoldEveryKeyOnceInsideTheMessageRegion) {
    EXPECT_TRUE(IsUtf8(file.raw));
    std::set<std::string> table;
    for (std::string_view key : EveryKey()) table.insert(Folded(key));

    std::map<std::string, int> seen;
    bool inMessages = false, inRegion = false;
    std::istringstream lines(file.raw);
    std::string line;
    int lineNo = 0;
    while (std::getline(lines, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "; --- message texts ---") inRegion = true;
        if (line == "; --- end of message texts ---") inRegion = false;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            inMessages = Folded(line) == "[messages]";
            continue;
        }
        if (!inMessages) continue;
        const auto eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << GetParam() << ":" << lineNo << ": " << line;
        const std::string key = Folded(line.substr(0, eq));
        EXPECT_TRUE(table.count(key)) << GetParam() << ":" << lineNo << ": key outside the table: " << key;
        EXPECT_TRUE(inRegion) << GetParam() << ":" << lineNo << ": outside the message region";
        ++seen[key];
    }
    for (std::string_view key : EveryKey())
        EXPECT_EQ(seen[Folded(key)], 1) << GetParam() << ": " << key;
}

TEST_P(LanguageMessages, EveryTextHasTheArgumentsItsCallersPass) {
    for (std::string_view key : EveryKey()) {
        const std::string& text = ctx->Msg(key);
        EXPECT_FALSE(text.empty()) << GetParam() << ": " << key;
        const auto it = kFormatArgs.find(key);
        const std::string want = it == kFormatArgs.end() ? "" : it->second;
        if (want.empty()) {
            EXPECT_EQ(text.find('%'), std::string::npos) << GetParam() << ": " << key << " is shown unchanged: " << text;
            continue;
        }
        EXPECT_EQ(Placeholders(text), want) << GetParam() << ": " << key << ": " << text;
    }
}

// Every argument shows once: each text argument as itself, each number as
// its decimal or hexadecimal digits (distinct numbers, so a text that shows
// one twice or drops one is caught).
TEST_P(LanguageMessages, FormattedTextsShowTheirArguments) {
    for (const auto& [key, kinds] : kFormatArgs) {
        std::vector<FmtArg> args;
        std::vector<std::string> texts;
        std::vector<unsigned> numbers;
        for (char kind : kinds) {
            if (kind == 's') {
                texts.push_back("<arg" + std::to_string(texts.size()) + ">");
                args.emplace_back(texts.back());
            } else {
                numbers.push_back(0xBEE1 + unsigned(numbers.size()));
                args.emplace_back(numbers.back());
            }
        }
        const std::string out = FormatText(ctx->Msg(key), args);
        EXPECT_EQ(out.find('%'), std::string::npos) << GetParam() << ": " << key << ": " << out;
        const auto count = [&out](const std::string& arg) {
            std::size_t n = 0;
            for (std::size_t p = out.find(arg); p != std::string::npos; p = out.find(arg, p + 1)) ++n;
            return n;
        };
        for (const std::string& t : texts) EXPECT_EQ(count(t), 1u) << GetParam() << ": " << key << ": " << out;
        for (unsigned v : numbers)
            EXPECT_EQ(count(std::to_string(v)) + count(FormatText("%x", {v})), 1u)
                << GetParam() << ": " << key << ": " << v << " in " << out;
    }
}

TEST_P(LanguageMessages, FileFormatTextsAndLineParts) {
    for (const auto& [key, text] : kFixedTexts) EXPECT_EQ(ctx->Msg(key), text) << GetParam() << ": " << key;
    // 'File of "<path>' is completed by this text, which closes the quote.
    EXPECT_EQ(ctx->Msg("cstSaveSta").substr(0, 1), "\"") << GetParam();
    // The answer code follows this text directly: it must not run into it.
    const std::string& prefix = ctx->Msg("cstErrStrDefFormatS");
    const std::string line = prefix + FormatText("0x%0.2x.", {0x15});
    EXPECT_NE(prefix.back(), '.') << GetParam();
    EXPECT_EQ(line.substr(line.size() - 5), "0x15.");
}

INSTANTIATE_TEST_SUITE_P(BothEditions, LanguageMessages,
                         ::testing::Values("DravikT3x_EN.ini", "DravikT3x_CH.ini"),
                         [](const auto& info) { return std::string(info.param).substr(10, 2); });

TEST(LanguageMessages, TheChineseFileIsTranslated) {
    auto en = MakeContext();
    auto ch = MakeContext();
    LoadMessageTexts(*en, ReadLanguageFile("DravikT3x_EN.ini").profile);
    LoadMessageTexts(*ch, ReadLanguageFile("DravikT3x_CH.ini").profile);
    for (std::string_view key : EveryKey()) {
        const std::string& c = ch->Msg(key);
        const bool ascii = std::all_of(c.begin(), c.end(), [](char x) { return static_cast<unsigned char>(x) < 0x80; });
        if (kSameInBothEditions.count(key)) {
            EXPECT_EQ(c, en->Msg(key)) << key;
        } else {
            EXPECT_FALSE(ascii) << key << " is not translated: " << c;
        }
    }
}

}  // namespace
}  // namespace dvt
