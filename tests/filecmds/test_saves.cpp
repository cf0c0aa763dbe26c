// Saves: the ranges each command writes, whole-or-nothing writes, and the
// error box when a file cannot be written.
#include "FileCmdFixture.h"

#include "MessageTexts.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>

namespace filecmds_test {
namespace {

// Fills the three images with different patterns, so a save from the wrong image or with a shifted
// range gives a different file.
class Saves : public FileCmdTest {
protected:
    void SetUp() override {
        FileCmdTest::SetUp();
        // Mixing in the high byte tells blocks apart: index 0 gives 0x00 and index 0x8000 gives
        // 0x80, so a save starting at the wrong block is noticed.
        for (std::size_t i = 0; i < dvt::kFlashImageSize; ++i) ctx->FlashImage[i] = std::uint8_t(i ^ (i >> 8));
        for (std::size_t i = 0; i < dvt::kEepromImageSize; ++i) ctx->EepromImage[i] = std::uint8_t(i * 3);
        for (std::size_t i = 0; i < dvt::kUserRowImageSize; ++i) ctx->UserRowImage[i] = std::uint8_t(i * 5);
        ctx->ChipSettings.EepromSize = 1024;  // a chip with EEPROM
        // Without this flag the flash and EEPROM saves return before asking for a name.
        ctx->TargetFileLoaded = 1;
    }
    // The flash bytes a save should have written. The range is not checked, so first + count must
    // stay within the image.
    Bytes Flash(std::size_t first, std::size_t count) const {
        return Bytes(ctx->FlashImage.begin() + std::ptrdiff_t(first), ctx->FlashImage.begin() + std::ptrdiff_t(first + count));
    }
    std::vector<std::string> FilesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // A directory iterator has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The range is given in image indexes, not chip addresses: the SAM4S flash starts at index 0 here,
// while the ATtiny1614 flash starts at 0x8000.
struct FlashSaveCase {
    const char* name;
    readers_test::ChipMap chip;
    std::size_t firstIndex, count;
};

void PrintTo(const FlashSaveCase& c, std::ostream* os) { *os << c.name; }

class FlashSaves : public Saves, public ::testing::WithParamInterface<FlashSaveCase> {};

TEST_P(FlashSaves, WriteTheImageIndexesOfTheFlashRange) {
    const FlashSaveCase& c = GetParam();
    Chip(c.chip);
    const std::string out = (dir / "flash.bin").string();
    dlg.fileNames = {out};
    cmds->FileSaveBtnClick();
    // Compares the whole file, so a wrong length fails as well as a wrong byte.
    EXPECT_EQ(Read(out), Flash(c.firstIndex, c.count));
    const std::string text = "File of \"" + out + "\" has been saved.";
    // The same sentence must appear once in a box and once in the log.
    ASSERT_EQ(BoxTexts(), std::vector<std::string>{text});
    EXPECT_EQ(log.lines, std::vector<std::string>{text});
}

INSTANTIATE_TEST_SUITE_P(Table, FlashSaves,
                         ::testing::Values(FlashSaveCase{"mega328p", readers_test::kMega328P, 0, 0x8000},
                                           FlashSaveCase{"tiny1614", readers_test::kTiny1614, 0x8000, 0x4000},
                                           FlashSaveCase{"sam4sd32", readers_test::kSam4SD32, 0, 0x200000},
                                           FlashSaveCase{"samd21", readers_test::kSamD21, 0, 0x40000},
                                           // A touch image is the whole block, whatever the sizes say.
                                           FlashSaveCase{"mxt640t_4kb", {"mXT640T", 0xFA, 0, 4}, 0, 6144},
                                           FlashSaveCase{"mxt640t_7kb", {"mXT640T", 0xFA, 0, 7}, 0, 6144}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no file loaded, the flash and EEPROM saves end silently: no file dialog and no box.
TEST_F(Saves, NothingIsAskedBeforeATargetFileWasLoaded) {
    Chip(readers_test::kMega328P);
    ctx->TargetFileLoaded = 0;
    cmds->FileSaveBtnClick();
    cmds->SaveEEPDatatoFile1Click();
    EXPECT_TRUE(dlg.fileTitles.empty());
    EXPECT_TRUE(dlg.shown.empty());
}

// The end address is inclusive and the base is subtracted: 0x1400 to 0x14FF gives 256 bytes from
// image index 0. The second range spans 65536 bytes and is cut at the end of the image.
TEST_F(Saves, EepromSaveCoversItsRangeAndNeverPassesTheImage) {
    auto& s = ctx->ChipSettings;
    s.EepromBase = 0x1400;
    s.EepromEnd = 0x14FF;
    const std::string a = (dir / "a.bin").string(), b = (dir / "b.bin").string();
    dlg.fileNames = {a, b};
    cmds->SaveEEPDatatoFile1Click();
    s.EepromBase = 0;
    s.EepromEnd = 0xFFFF;  // a range larger than the image
    cmds->SaveEEPDatatoFile1Click();
    EXPECT_EQ(Read(a), Bytes(ctx->EepromImage.begin(), ctx->EepromImage.begin() + 256));
    EXPECT_EQ(Read(b), Bytes(ctx->EepromImage.begin(), ctx->EepromImage.end()));
    // Unlike the flash save, a successful EEPROM save shows no box.
    EXPECT_TRUE(dlg.shown.empty());
}

// A chip without EEPROM has no EEPROM data to save, whatever the image holds
// from the chip before: no name is asked, no file is written, and the log
// says so in the edition's language.
TEST_F(Saves, AChipWithoutEepromWritesNoEepromFile) {
    for (const char* edition : {"DravikT3x_EN.ini", "DravikT3x_CH.ini"})
        for (const char* chip : {"ATtiny4", "24xx02", "ATSAMD21J18A"}) {
            SCOPED_TRACE(std::string(chip) + " in " + edition);
            dvt::LoadMessageTexts(*ctx, std::string(DVT_LANG_DIR) + "/" + edition);
            ChooseChip("ATmega328P");
            // Real EEPROM data is loaded under a chip that has EEPROM, so the image is not empty
            // when the next chip is chosen.
            dlg.fileNames = {Write("e.bin", Bytes(1024, 0x42))};
            cmds->LoadEEPDataFile1Click();
            ChooseChip(chip);
            // The case proves something only if the chosen chip really has no EEPROM.
            ASSERT_EQ(ctx->ChipSettings.EepromSize, 0);
            // Log and titles are cleared after the preparation, so what remains comes from the
            // save alone.
            log.lines.clear();
            dlg.fileTitles.clear();
            const std::string out = (dir / "eeprom.bin").string();
            dlg.fileNames = {out};
            cmds->SaveEEPDatatoFile1Click();
            EXPECT_FALSE(fs::exists(out));
            EXPECT_TRUE(dlg.fileTitles.empty()) << "a name was asked";
            EXPECT_TRUE(dlg.shown.empty());
            const std::string& text = ctx->Msg("cstNoEepromNothingSaved");
            EXPECT_EQ(log.lines, std::vector<std::string>{dvt::FormatText(text, {chip})});
            EXPECT_NE(log.lines.at(0).find(chip), std::string::npos);
            // The English text is pure ASCII and the Chinese one is not, so this notices an
            // edition that shows the other one's text.
            const bool ascii =
                std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            EXPECT_EQ(ascii, edition == std::string("DravikT3x_EN.ini")) << text;
            dlg.fileNames.clear();
        }
}

// The save holds the family's whole user row, whatever the flash page: a
// SAM C row is 256 bytes beside its 64-byte page, a megaAVR 0 row 64 beside a
// 32-byte page. A family without a user row saves one flash page.
TEST_F(Saves, UserSignatureSaveLengthByFamily) {
    // The last number is the expected length. Codes 0xA0 to 0xC0 have a fixed row of 256 or 512
    // bytes, 0x70 to 0x78 use EepromPageSize, and the rest use the flash page: {0x80, 256, 32}
    // saves 256. The page of 0x2000 bytes comes out as 4096.
    struct {
        std::uint8_t family;
        std::uint16_t pageSize;
        std::uint8_t userRowSize;  // EepromPageSize
        std::size_t length;
    } const cases[] = {{0xA0, 64, 0, 256},   {0xA2, 64, 0, 256},   {0xA8, 512, 0, 512},  {0xB0, 512, 0, 512},
                       {0xB8, 512, 0, 512},  {0xC0, 512, 0, 512},  {0xB8, 64, 0, 512},   {0x70, 64, 32, 32},
                       {0x70, 64, 64, 64},   {0x78, 32, 64, 64},   {0x78, 128, 64, 64},  {0x74, 256, 32, 32},
                       {0x80, 256, 32, 256}, {0x9F, 512, 32, 512}, {0x22, 0x2000, 4, 4096}, {0xFD, 16, 4, 16}};
    // The i / 251 term keeps the pattern from repeating every 256 bytes: index 256 gives 1, not 0,
    // so a second block that repeated the first would fail.
    for (std::size_t i = 0; i < ctx->UserRowImage.size(); ++i) ctx->UserRowImage[i] = std::uint8_t(i * 7 + i / 251);
    for (const auto& c : cases) {
        ctx->ChipSettings.FamilyCode = c.family;
        ctx->ChipSettings.FlashPageSize = c.pageSize;
        ctx->ChipSettings.EepromPageSize = c.userRowSize;
        // Each case saves over the file of the one before, so a shorter save must also get rid of
        // the longer old content, as when 32 bytes follow 512.
        const std::string out = (dir / "u.bin").string();
        dlg.fileNames = {out};
        cmds->SaveUserSigFile1Click();
        EXPECT_EQ(Read(out), Bytes(ctx->UserRowImage.begin(), ctx->UserRowImage.begin() + std::ptrdiff_t(c.length)))
            << int(c.family);
    }
}

TEST_F(Saves, FileThatCannotBeCreatedShowsAnErrorBox) {
    Chip(readers_test::kMega328P);
    const std::string blocker = Write("plain", "x");
    const std::string out = blocker + "/flash.bin";  // below a regular file, even root cannot create it
    // One name for each of the three commands, as each asks its own dialog.
    dlg.fileNames = {out, out, out};
    cmds->FileSaveBtnClick();
    cmds->SaveEEPDatatoFile1Click();
    cmds->SaveUserSigFile1Click();
    ASSERT_EQ(dlg.shown.size(), 3u);
    for (const auto& box : dlg.shown) {
        EXPECT_EQ(box.kind, dvt::MsgKind::Error);
        EXPECT_NE(box.text.find(out), std::string::npos) << box.text;
    }
    EXPECT_TRUE(log.lines.empty());  // no "saved" line
}

// Makes a 2 MiB save run into a 64 KiB file-size limit and checks that the old file survives.
TEST_F(Saves, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    Chip(readers_test::kSam4SD32);
    const std::string out = Write("flash.bin", "old content");
    dlg.fileNames = {out};
    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ ends the process. When it is ignored, the write returns an
    // error that the save can report.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowers the soft limit alone; the hard limit stays, so the old value can be set again without
    // special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    cmds->FileSaveBtnClick();
    // Limit and signal handler are restored before the checks, so a failed check cannot leave them
    // changed for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(dlg.shown.size(), 1u);
    EXPECT_EQ(dlg.shown[0].kind, dvt::MsgKind::Error);
    const std::string old = "old content";
    EXPECT_EQ(Read(out), Bytes(old.begin(), old.end()));
    // A leftover temporary file would appear as a second name in the folder.
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"flash.bin"});
}

TEST_F(Saves, SuccessfulSaveReplacesTheOldFileAndLeavesNothingElse) {
    Chip(readers_test::kTiny1614);
    // The old file is 0x10000 bytes and the new one 0x4000, so writing over it without cutting the
    // length would leave a tail of 0xAA.
    const std::string out = Write("flash.bin", Bytes(0x10000, 0xAA));
    dlg.fileNames = {out};
    cmds->FileSaveBtnClick();
    EXPECT_EQ(Read(out), Flash(0x8000, 0x4000));
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"flash.bin"});
}

// Every save command replaces a file as the save helper does: a 0600 file
// stays 0600, and a link stays a link whose target gets the bytes.
TEST_F(Saves, EverySaveKeepsTheModeAndWritesThroughALink) {
    Chip(readers_test::kMega328P);
    struct Row {
        const char* name;
        void (dvt::TFileCommands::*command)();
    };
    const Row rows[] = {{"flash", &dvt::TFileCommands::FileSaveBtnClick},
                        {"eeprom", &dvt::TFileCommands::SaveEEPDatatoFile1Click},
                        {"user signature", &dvt::TFileCommands::SaveUserSigFile1Click}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = Write("private.bin", "old"), target = Write("target.bin", "old");
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        const fs::path link = dir / "link.bin";
        // The link from the previous round must go first, because create_symlink fails on an
        // existing name. Removing a name that is not there is no error.
        fs::remove(link);
        // The relative target is resolved from the folder of the link, so it leads to target.bin
        // beside it.
        fs::create_symlink("target.bin", link);
        // The first call of the command takes the file name and the second takes the link.
        dlg.fileNames = {file, link.string()};
        ((*cmds).*r.command)();
        ((*cmds).*r.command)();
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // Needed for the comparison below: if neither save wrote anything, both files would still
        // hold "old" and be equal.
        EXPECT_NE(Read(file), Bytes({'o', 'l', 'd'}));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Read(target), Read(file));
        EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"link.bin", "private.bin", "target.bin"}));
    }
}

}  // namespace
}  // namespace filecmds_test
