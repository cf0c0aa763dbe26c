// The project file's writer and parser: the save layout, round trips, and
// every kind of damaged file refused with the line that is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectFile.h"
#include "ShippedTexts.h"

namespace dvt {
namespace {

// The error texts as the English edition shows them.
const DvtContext& English() {
    // The context is built on the first call and kept until the program ends, so the reference
    // returned here stays valid and the tests that turn an error into text share one set of texts.
    static const auto ctx = ContextWithTexts();
    return *ctx;
}

// The tests start from this valid record and damage or change one part of it. The sizes agree with
// each other: 544 pages of 256 bytes are 136 KB, which is 128 KB of application flash plus 8 KB of
// boot flash, and 32 boot pages of 256 bytes are those 8 KB. The serial number and count limit
// boxes are ticked, so the saved file has its full 50 lines and the fixed line numbers used by the
// parser tests hold.
TProjectRecord XmegaRecord() {
    TProjectRecord r;
    r.ChipName = "ATxmega128A4U";
    r.FamilyCode = 0x80;
    r.ChipIndex = 7;
    r.FlashSize = 136;
    r.EepromSize = 2048;
    r.FlashPageSize = 256;
    r.FlashPageCount = 544;
    r.AppFlashSize = 128;
    r.BootSizeKB = 8;
    r.BootPages = 32;
    // The fuse, lock and flag values are given in hexadecimal here but saved in decimal: 0xC8
    // becomes "200" and 0x1234 becomes "4660".
    r.OptionFlags = 0xC8;
    r.ChipFlags = 0x11;
    r.LockByte = 0xFC;
    r.FuseHigh = 0x12;
    r.FuseLow = 0x34;
    r.FuseExt = 0x56;
    r.Fuse5 = 0x78;
    r.Lock16 = 0x1234;
    r.ControlFlags = 0xA2;
    r.Fuse6 = 0x9A;
    r.Fuse7 = 0xBC;
    r.EnAutoProg = false;
    r.SpEditInTim = 600;
    r.SpEditOfTim = 700;
    r.ChkBoxVDD = true;
    r.SpinEditVddTim = 250;
    r.SpinEditSclkTim = 1200;
    r.RadioGrpRST = 2;
    r.ComBoxPDISpd = 3;
    r.EnWrtEep = true;
    r.CheckBoxSN = true;
    r.SNOrderChk = true;
    r.SNEdit = "0x00001000";
    r.GainEdit = "0x02";
    r.AddrEdit = "0x0003F0";
    r.CheckBoxCtrl = true;
    r.SpinEditNum = 1500;
    r.TargetPath = "/tmp/some where/target.hex";
    r.EndLine = ";End Of File";
    return r;
}

// Returns the lines without their breaks. A final CR LF adds no empty element, so the size of the
// result is the number of lines in the file, and an empty text gives an empty vector.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // The check above only records a failure and carries on. Without this break, npos + 2
        // would wrap round to 1 and the loop would start again near the beginning of the text
        // without end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The last line gets a break too, so with CR LF this exactly reverses SplitCrLf. The lines are
// joined as std::string, so a NUL inside one survives; only eol must be free of them.
std::string JoinLines(const std::vector<std::string>& lines, const char* eol) {
    std::string out;
    for (const std::string& l : lines) out += l + eol;
    return out;
}

TEST(ProjectFileWriter, WritesTheSaveLayoutWithCrLf) {
    const std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
    // Compared as a whole, so a missing, extra or swapped line fails. Element n of the vector is
    // line n + 1 of the file; the tests below use both countings.
    const std::vector<std::string> expected = {
        ";DravikT36 Project File V2!", "Avr Chips:", "ATxmega128A4U", "0", "128", "7", "0",
        "136", "2048", "256", "544",
        "128", "8", "32",  // AppFlashSize, BootSizeKB, BootPages
        "200", "17", "252", "18", "52", "86", "120", "4660", "162", "154", "188",
        "0", "0", "0", "0", "0", "0",
        "0", "600", "700", "1", "250", "1200", "2", "3",
        "0",  // line 40
        "1", "1", "1", "0x00001000", "0x02", "0x0003F0", "1", "1500", "/tmp/some where/target.hex",
        ";End Of File"};
    EXPECT_EQ(lines, expected);
}

TEST(ProjectFileWriter, ATextWithALineBreakIsNeverSaved) {
    // An empty result means that the record can be saved. Otherwise the result is the key of a
    // message, which Msg turns into the text for the user.
    EXPECT_EQ(UnsavableProjectField(XmegaRecord()), "");
    TProjectRecord r = XmegaRecord();
    r.TargetPath = "/tmp/odd\nname.hex";
    EXPECT_EQ(UnsavableProjectField(r), "cstPrjTargetFileUnsavable");
    EXPECT_EQ(English().Msg(UnsavableProjectField(r)),
              "The target file holds a line break or another control character; a project file cannot keep it.");
    // Start again from the good record, so that the target path spoiled above cannot be the field
    // reported. A lone CR is enough for a refusal, even with no LF after it.
    r = XmegaRecord();
    r.SNEdit = "12\r";
    EXPECT_EQ(UnsavableProjectField(r), "cstPrjSerialNumberUnsavable");
}

TEST(ProjectFileWriter, UntickedSerialNumberAndCountLimitTakeOneLineEach) {
    TProjectRecord r = XmegaRecord();
    EXPECT_EQ(SplitCrLf(WriteProjectFile(r)).size(), 50u);
    r.CheckBoxSN = false;
    r.CheckBoxCtrl = false;
    const std::vector<std::string> lines = SplitCrLf(WriteProjectFile(r));
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[41], "0");  // CheckBoxSN
    EXPECT_EQ(lines[42], "0");  // CheckBoxCtrl
    EXPECT_EQ(lines[43], r.TargetPath);
}

TEST(ProjectFileParser, RoundTripsEveryField) {
    // The two boxes decide which optional lines exist, so all four combinations are tried; a
    // parser that read a skipped line would shift every field after it.
    for (const bool sn : {false, true})
        for (const bool ctrl : {false, true}) {
            TProjectRecord r = XmegaRecord();
            r.CheckBoxSN = sn;
            r.CheckBoxCtrl = ctrl;
            if (!sn) {  // lines that are not written come back as the defaults
                r.SNOrderChk = false;
                r.SNEdit = r.GainEdit = r.AddrEdit = "";
            }
            // The count is not written when its box is unticked, so the parsed record holds 0
            // instead of 1500 and the expected record has to match that.
            if (!ctrl) r.SpinEditNum = 0;
            const auto parsed = ParseProjectFile(WriteProjectFile(r));
            // The message is evaluated only when the assertion fails, so std::get finds the error
            // there and does not throw on a successful parse.
            ASSERT_TRUE(std::holds_alternative<TProjectRecord>(parsed))
                << ProjectErrorText(English(), std::get<ProjectError>(parsed));
            EXPECT_EQ(std::get<TProjectRecord>(parsed), r) << sn << ctrl;
        }
}

TEST(ProjectFileParser, ReadsLfOnlyAndCrLfFilesAlike) {
    const std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
    for (const char* eol : {"\n", "\r\n"}) {
        const auto parsed = ParseProjectFile(JoinLines(lines, eol));
        ASSERT_TRUE(std::holds_alternative<TProjectRecord>(parsed)) << eol;
        const TProjectRecord& r = std::get<TProjectRecord>(parsed);
        EXPECT_EQ(r.AppFlashSize, 128);
        EXPECT_EQ(r.BootSizeKB, 8);
        EXPECT_EQ(r.BootPages, 32);
        EXPECT_EQ(r.TargetPath, "/tmp/some where/target.hex");
        EXPECT_EQ(r.ChipName, "ATxmega128A4U");
    }
}

TEST(ProjectFileParser, AFileWithoutTheLastLineBreakStillLoads) {
    std::string text = WriteProjectFile(XmegaRecord());
    // Drops the final CR LF, so the text ends directly after ";End Of File".
    text.resize(text.size() - 2);
    EXPECT_TRUE(std::holds_alternative<TProjectRecord>(ParseProjectFile(text)));
}

TEST(ProjectFileParser, NumbersKeepTheLowBitsOfTheirField) {
    std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
    // Only the low 8 bits fit the field: 0x1FC is 508 and keeps 0xFC. In the same way -1 fills the
    // 16 bits of Lock16 and reads back as 0xFFFF.
    lines[16] = "0x1FC";  // LockByte: the platform conversion takes hexadecimal too
    lines[21] = "-1";     // Lock16
    const auto parsed = ParseProjectFile(JoinLines(lines, "\r\n"));
    ASSERT_TRUE(std::holds_alternative<TProjectRecord>(parsed));
    EXPECT_EQ(std::get<TProjectRecord>(parsed).LockByte, 0xFC);
    EXPECT_EQ(std::get<TProjectRecord>(parsed).Lock16, 0xFFFF);
}

// One damaged file. Either line or cut is set and the other stays 0; the expected error holds the
// line number, the fault and the text it quotes. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct BadLine {
    const char* name;
    int line;  // 1-based line to replace; 0: cut the file after `cut` lines
    const char* text;
    int cut;
    ProjectError expected;
};

class ProjectFileRejects : public ::testing::TestWithParam<BadLine> {};

TEST_P(ProjectFileRejects, NamesTheLine) {
    const BadLine& c = GetParam();
    std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
    // The text is a C string and would end at a NUL, so that case cannot be a row of the table and
    // has its own test below.
    if (c.line > 0) lines[std::size_t(c.line - 1)] = c.text;
    if (c.cut > 0) lines.resize(std::size_t(c.cut));
    const auto parsed = ParseProjectFile(JoinLines(lines, "\r\n"));
    ASSERT_TRUE(std::holds_alternative<ProjectError>(parsed));
    const ProjectError& e = std::get<ProjectError>(parsed);
    EXPECT_EQ(e, c.expected) << ProjectErrorText(English(), e);
    EXPECT_NE(ProjectErrorText(English(), e).find("Line " + std::to_string(c.expected.Line) + ":"), std::string::npos);
}

const BadLine kBadLines[] = {
    {"Header", 1, ";DravikT36 Project File V1!", 0, {1, ProjectFault::NotProjectFile, ";DravikT36 Project File V1!"}},
    {"HeaderCase", 1, ";dravikT36 Project File V2!", 0, {1, ProjectFault::NotProjectFile, ";dravikT36 Project File V2!"}},
    {"ChipTagTrailingBlank", 2, "Avr Chips: ", 0, {2, ProjectFault::NotChipList, "Avr Chips: "}},
    {"ChipTagOtherText", 2, "Arm Chips:", 0, {2, ProjectFault::NotChipList, "Arm Chips:"}},
    {"PlaceholderNotANumber", 4, "x", 0, {4, ProjectFault::NotANumber, "x"}},
    {"FamilyNotANumber", 5, "12a", 0, {5, ProjectFault::NotANumber, "12a"}},
    {"EmptyNumber", 12, "", 0, {12, ProjectFault::NotANumber, ""}},
    {"FuseNotANumber", 19, "0x", 0, {19, ProjectFault::NotANumber, "0x"}},
    {"CheckBoxTwo", 32, "2", 0, {32, ProjectFault::NotACheckBox, "2"}},
    {"SpinNotANumber", 36, "1 00", 0, {36, ProjectFault::NotANumber, "1 00"}},
    {"Line40", 40, "zero", 0, {40, ProjectFault::NotANumber, "zero"}},
    {"SerialNumberText", 44, "0xG1", 0, {44, ProjectFault::NotANumber, "0xG1"}},
    {"CountLimit", 48, "many", 0, {48, ProjectFault::NotANumber, "many"}},
    {"CutAfterLine20", 0, "", 20, {21, ProjectFault::Truncated, ""}},
    {"CutBeforeTheEndLine", 0, "", 49, {50, ProjectFault::Truncated, ""}},
    {"OnlyTheHeader", 0, "", 1, {2, ProjectFault::Truncated, ""}},
    {"UnknownFamily", 5, "49", 0, {5, ProjectFault::UnknownFamily, "49"}},
    {"FlashBeyondTheImage", 8, "2049", 0, {8, ProjectFault::FlashTooLarge, "2049"}},
    {"EepromBeyondTheImage", 9, "4097", 0, {9, ProjectFault::EepromTooLarge, "4097"}},
    {"PageBeyondFourKiB", 10, "8192", 0, {10, ProjectFault::PageTooLarge, "8192"}},
    {"ResetModeSevenOfThree", 38, "7", 0, {38, ProjectFault::NoSuchItem, "7"}},
    {"ResetModeThree", 38, "3", 0, {38, ProjectFault::NoSuchItem, "3"}},
    {"ResetModeNone", 38, "-1", 0, {38, ProjectFault::NoSuchItem, "-1"}},
    {"SpeedLevelEight", 39, "8", 0, {39, ProjectFault::NoSuchItem, "8"}},
    {"SpeedLevelNone", 39, "-1", 0, {39, ProjectFault::NoSuchItem, "-1"}},
    {"ResetModeNotANumber", 38, "two", 0, {38, ProjectFault::NotANumber, "two"}},
    {"EscapeInTheChipName", 3, "ATxmega\x1b[2J", 0, {3, ProjectFault::ControlCharacter, "\x1b"}},
    {"TabInTheTargetPath", 49, "/tmp/a\tb.hex", 0, {49, ProjectFault::ControlCharacter, "\t"}},
    {"CarriageReturnInsideANumber", 8, "13\r6", 0, {8, ProjectFault::ControlCharacter, "\r"}},
    {"DeleteInTheEndLine", 50, ";End Of File\x7f", 0, {50, ProjectFault::ControlCharacter, "\x7f"}},
};
// The generator puts the row's name in the test name in place of a bare index, so a failure shows
// which damage was not refused as expected.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectFileRejects, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Line 10 of a touch controller holds its last configuration address, not a
// page size: a configuration above 4 KB (and an erased controller's 0xFFFE)
// loads back; for every other family the page bound stays.
TEST(ProjectFileParser, ATouchControllersLastConfigurationAddressLoadsBack) {
    TProjectRecord r = XmegaRecord();
    r.ChipName = "mXT640T";
    r.FamilyCode = 0xFA;
    r.ChipIndex = 0xA6;
    r.FlashSize = 6;
    // All three values lie above 4096, the largest page size accepted for other families, so they
    // load only because of the family code.
    for (const std::uint16_t end : {std::uint16_t(5145), std::uint16_t(6143), std::uint16_t(0xFFFE)}) {
        r.FlashPageSize = end;
        const auto parsed = ParseProjectFile(WriteProjectFile(r));
        ASSERT_TRUE(std::holds_alternative<TProjectRecord>(parsed)) << end;
        EXPECT_EQ(std::get<TProjectRecord>(parsed), r);
    }
    r.FamilyCode = 0xFD;  // a serial EEPROM's line 10 is a page size
    r.FlashPageSize = 5145;
    const auto refused = ParseProjectFile(WriteProjectFile(r));
    ASSERT_TRUE(std::holds_alternative<ProjectError>(refused));
    EXPECT_EQ(std::get<ProjectError>(refused), (ProjectError{10, ProjectFault::PageTooLarge, "5145"}));
}

// The error text quotes a huge line by a short prefix, so its box stays small.
TEST(ProjectFileParser, AHugeLineIsQuotedShortInTheErrorText) {
    struct Case {
        int line;
        std::string text;
        std::string expected;
    };
    // The first 64 characters are kept and "[...]" marks the rest; in the last case these are the
    // 2 and 63 zeros. Ten million sevens are all digits, yet they are refused as no valid integer
    // rather than cut down to their low bits.
    const Case cases[] = {
        {8, std::string(10'000'000, '7'), "Line 8: '" + std::string(64, '7') + "[...]' is not a valid integer value"},
        {2, std::string(1 << 20, 'A'), "Line 2: '" + std::string(64, 'A') + "[...]' is not \"Avr Chips:\""},
        {32, "2" + std::string(1 << 20, '0'), "Line 32: '2" + std::string(63, '0') + "[...]' is neither 1 nor 0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
        lines[std::size_t(c.line - 1)] = c.text;
        const auto parsed = ParseProjectFile(JoinLines(lines, "\r\n"));
        ASSERT_TRUE(std::holds_alternative<ProjectError>(parsed));
        EXPECT_EQ(ProjectErrorText(English(), std::get<ProjectError>(parsed)), c.expected);
    }
}

TEST(ProjectFileParser, ListIndexesAtTheEndsOfTheirListsAreAccepted) {
    std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
    // The accepted ranges are 0 to 2 for the reset mode and 0 to 7 for the speed level. The values
    // just outside, -1, 3 and 8, are refused in the table above.
    for (const auto& [reset, speed] : {std::pair{"0", "0"}, std::pair{"2", "7"}}) {
        lines[37] = reset;
        lines[38] = speed;
        const auto parsed = ParseProjectFile(JoinLines(lines, "\r\n"));
        ASSERT_TRUE(std::holds_alternative<TProjectRecord>(parsed)) << reset;
        EXPECT_EQ(std::get<TProjectRecord>(parsed).RadioGrpRST, std::stoi(reset));
        EXPECT_EQ(std::get<TProjectRecord>(parsed).ComBoxPDISpd, std::stoi(speed));
    }
}

// A NUL inside a line: "good.hex\0.elf" would open one file and pick the
// reader of another; a chip name would carry it into the log.
TEST(ProjectFileParser, ANulInAnyLineIsRefusedNamingTheLine) {
    const std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
    for (const int line : {1, 3, 5, 44, 49, 50}) {
        std::vector<std::string> damaged = lines;
        damaged[std::size_t(line - 1)].insert(std::min<std::size_t>(2, damaged[std::size_t(line - 1)].size()), 1, '\0');
        const auto parsed = ParseProjectFile(JoinLines(damaged, "\r\n"));
        ASSERT_TRUE(std::holds_alternative<ProjectError>(parsed)) << line;
        const ProjectError& e = std::get<ProjectError>(parsed);
        EXPECT_EQ(e, (ProjectError{line, ProjectFault::ControlCharacter, std::string(1, '\0')}));
        const std::string text = ProjectErrorText(English(), e);
        // The character is shown by its hexadecimal code, so the raw NUL does not get into the
        // message.
        EXPECT_EQ(text, "Line " + std::to_string(line) + ": holds the control character 0x00");
    }
}

TEST(ProjectFileWriter, ATextWithAnyControlCharacterIsNeverSaved) {
    for (const char c : {'\0', '\t', '\x1b', '\x7f'}) {
        TProjectRecord r = XmegaRecord();
        // Adding a char, not a C string, keeps the NUL as a fourth character of the name; as part
        // of a literal it would end the text and the name would look valid.
        r.ChipName = std::string("ATx") + c;
        EXPECT_EQ(UnsavableProjectField(r), "cstPrjChipNameUnsavable") << int(c);
    }
}

TEST(ProjectFileParser, AnEmptyFileIsRefusedAtLineOne) {
    EXPECT_EQ(std::get<ProjectError>(ParseProjectFile("")), (ProjectError{1, ProjectFault::Truncated, ""}));
}

TEST(ProjectFileParser, GeometryAtTheImageLimitsIsAccepted) {
    std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
    lines[7] = "2048";           // 2 MiB of flash in KB
    lines[8] = "4096";
    lines[9] = "4096";
    EXPECT_TRUE(std::holds_alternative<TProjectRecord>(ParseProjectFile(JoinLines(lines, "\r\n"))));
    // The value is 65535, far above the 2048 limit for KB. It is accepted because the top bit
    // switches the unit to bytes, leaving 32767 as the size.
    lines[7] = std::to_string(0x8000 | 0x7FFF);  // bytes form: 32 KiB - 1
    EXPECT_TRUE(std::holds_alternative<TProjectRecord>(ParseProjectFile(JoinLines(lines, "\n"))));
}

TEST(ProjectFileParser, EveryFamilyOfTheTableIsKnown) {
    for (const int family : {0x00, 0x10, 0x15, 0x20, 0x26, 0x50, 0x70, 0x74, 0x78, 0x80, 0xA0, 0xA2, 0xA8, 0xB0,
                             0xB8, 0xC0, 0xFA, 0xFD}) {
        std::vector<std::string> lines = SplitCrLf(WriteProjectFile(XmegaRecord()));
        // The code is saved in decimal, so 0x80 is written as "128". The other lines stay those of
        // the good record, so a refusal would come from the family code or from a rule tied to it.
        lines[4] = std::to_string(family);
        EXPECT_TRUE(std::holds_alternative<TProjectRecord>(ParseProjectFile(JoinLines(lines, "\r\n")))) << family;
    }
}

}  // namespace
}  // namespace dvt
