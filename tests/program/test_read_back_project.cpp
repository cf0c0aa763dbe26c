// A project saved while the images hold what channel 1 read from a chip, in
// the assembled program of either edition against a simulated unit: a
// project names a file and loads it, so Ctrl+F2 first says which file the
// project will name (or that it names none); No writes nothing, Yes saves the
// project as always. The image saved with F2 and loaded first is what a
// project then programs, in a fresh program.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QToolButton>

#include <string>
#include <vector>

#include "FormatText.h"
#include "ProgramKit.h"
#include "ProjectFile.h"
#include "XmtTouchSett.h"
#include "readers/ReaderFixtures.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

using readers_test::Bytes;

// A small image at the chip's first flash address, different for each seed.
std::string ImageHex(std::uint32_t address, std::uint8_t seed) {
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(seed + i * 13);
    return readers_test::HexFile({{address, data}});
}

class ReadBackProject : public OneUnitProgramTest {
protected:
    void Load(const std::string& path) {
        dialogs.fileNames = {path};
        W().SpdBtnOpen->click();
        ASSERT_EQ(Ctx().TargetFileLoaded, 1) << path;
        ASSERT_EQ(Ctx().ReadBackSinceLoad, 0) << path;
    }
    // The unit's chip holds what the program sends with F9 (the chip is erased first).
    SentFrames Burn() {
        W().EraseChip1->trigger();
        EXPECT_TRUE(AllIdle());
        return SentBy(W().Programming1);
    }
    void Read(QAction* command) {
        command->trigger();
        EXPECT_TRUE(AllIdle());
        ASSERT_EQ(Ctx().ReadBackSinceLoad, 1);
    }
    // Ctrl+F2 naming `path`, the question answered with `answer`: the boxes shown.
    std::vector<ScriptedDialogs::Shown> SaveProject(const std::string& path, MsgResult answer) {
        QFile::remove(QString::fromStdString(path));
        dialogs.shown.clear();
        dialogs.answers = {answer};
        dialogs.fileNames = {path};
        W().SavetoProjectFile1->trigger();
        dialogs.answers.clear();
        const bool asked = dialogs.fileNames.empty();
        dialogs.fileNames.clear();
        EXPECT_EQ(QFile::exists(QString::fromStdString(path)), asked);
        return dialogs.shown;
    }
    void LoadProject(const std::string& path) {
        dialogs.fileNames = {path};
        W().LoadFromProjectFile1->trigger();
    }
    // The question a save after a read-back asks, in the edition's words.
    void ExpectQuestion(const std::vector<ScriptedDialogs::Shown>& shown, const std::string& text, Edition edition,
                        const char* english) {
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front().text, text);
        EXPECT_EQ(shown.front().kind, MsgKind::Warning);
        EXPECT_EQ(shown.front().buttons, MsgButtons::YesNo);
        const bool inEnglish = shown.front().text.find(english) != std::string::npos;
        EXPECT_EQ(inEnglish, edition == Edition::English) << shown.front().text;
    }
    // The project's target line: the file it names.
    std::string NamedFile(const std::string& project) {
        QFile f(QString::fromStdString(project));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const auto parsed = ParseProjectFile(f.readAll().toStdString());
        const auto* r = std::get_if<TProjectRecord>(&parsed);
        EXPECT_NE(r, nullptr);
        return r ? r->TargetPath : std::string("<not a project>");
    }
};

// Load img, program it; load other; read the chip back (F12, or the EEPROM
// alone); then Ctrl+F2.
TEST_F(ReadBackProject, ASaveAfterAReadBackSaysTheFileItNamesAndTheImageSavedFirstIsWhatItPrograms) {
    struct Row {
        Edition edition;
        const char* chip;
        bool eepromOnly;  // "Read EEP Data" in place of F12
    };
    const Row rows[] = {
        {Edition::English, "ATmega328P", false},   {Edition::Chinese, "ATmega328P", false},
        {Edition::English, "ATtiny1614x", false},  {Edition::English, "ATSAMD21E15A", false},
        {Edition::English, "ATxmega16E5", false},  {Edition::Chinese, "ATmega328P", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.edition == Edition::English ? "English: " : "Chinese: ") + row.chip +
                     (row.eepromOnly ? ", EEPROM read back" : ""));
        Fresh(row.edition);
        ChooseChip(*program, row.chip);
        const std::uint32_t base = Ctx().ChipSettings.FlashBase;
        const std::string img = WriteFile("img.hex", ImageHex(base, 0x11));
        const std::string other = WriteFile("other.hex", ImageHex(base, 0x77));
        const std::string project = dir.filePath("rb.prj").toStdString();
        const std::string saved = dir.filePath("rb.prj.bin").toStdString();
        const std::string fixed = dir.filePath("fixed.prj").toStdString();
        QFile::remove(QString::fromStdString(saved));

        Load(img);
        const SentFrames imgSent = Burn();
        ASSERT_GT(imgSent.data.size(), 0u);
        Load(other);
        Read(row.eepromOnly ? W().ReadEEPData1 : W().ReadChipMemory1);
        if (!row.eepromOnly) EXPECT_EQ(SentBy(W().Programming1).data, imgSent.data) << "F9 sends the chip's image";

        // No: nothing is written, and no file name was asked for.
        ExpectQuestion(SaveProject(project, MsgResult::No),
                       FormatText(Ctx().Msg("cstPrjReadBackNamesFile"), {other}), row.edition, "will name");
        // Yes: the project as always, naming the file loaded last.
        const auto yes = SaveProject(project, MsgResult::Yes);
        ASSERT_EQ(yes.size(), 2u);
        EXPECT_EQ(yes.back().text, FormatText(Ctx().Msg("cstProjectFileSaved"), {project}));
        EXPECT_EQ(NamedFile(project), other);
        if (row.eepromOnly) continue;

        // The chip's image saved and loaded first: no question, and the
        // project programs the chip's image.
        dialogs.fileNames = {saved};
        W().SaveFile1->trigger();
        dialogs.shown.clear();
        Load(saved);
        const auto plain = SaveProject(fixed, MsgResult::No);  // an answer no box takes
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain.front().text, FormatText(Ctx().Msg("cstProjectFileSaved"), {fixed}));

        Fresh(row.edition);
        LoadProject(fixed);
        EXPECT_EQ(SentBy(W().Programming1).data, imgSent.data) << "the project of the saved image";
        LoadProject(project);
        const SentFrames named = SentBy(W().Programming1);
        Load(other);
        EXPECT_EQ(named.data, SentBy(W().Programming1).data) << "the project saved on Yes loads other.hex";
        if (HasFailure()) return;  // one case tells the story
    }
}

// A read-back with no file loaded: a chip read straight away, and a touch
// controller chosen anew (the choice unloads its configuration) and read
// back. The project names no file and says so.
TEST_F(ReadBackProject, ASaveAfterAReadBackWithNoFileLoadedSaysItNamesNone) {
    touch_kit::XcfgFixture fx;
    const std::string panel = WriteFile("panel.xcfg", fx.text);
    struct Row {
        Edition edition;
        const char* chip;
    };
    const Row rows[] = {{Edition::English, "mXT640T"}, {Edition::Chinese, "mXT640T"}, {Edition::English, "ATmega328P"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.edition == Edition::English ? "English: " : "Chinese: ") + row.chip);
        const bool touch = std::string(row.chip) == "mXT640T";
        const std::string project = dir.filePath("none.prj").toStdString();
        const std::string saved = dir.filePath("chip.bin").toStdString();
        const std::string fixed = dir.filePath("fixed.prj").toStdString();
        QFile::remove(QString::fromStdString(saved));

        Fresh(row.edition);
        ChooseChip(*program, row.chip);
        SentFrames burnt;
        if (touch) {
            Load(panel);
            burnt = SentBy(W().Programming1);  // a controller takes its block whole
            ChooseChip(*program, row.chip);    // unloads the configuration
            ASSERT_EQ(Ctx().TargetFileLoaded, 0);
        } else {
            Load(WriteFile("img.hex", ImageHex(0, 0x3C)));
            burnt = Burn();
            Fresh(row.edition);
            ChooseChip(*program, row.chip);
        }
        Read(W().ReadChipMemory1);

        ExpectQuestion(SaveProject(project, MsgResult::No), Ctx().Msg("cstPrjReadBackNoFile"), row.edition,
                       "will name no file");
        SaveProject(project, MsgResult::Yes);
        EXPECT_EQ(NamedFile(project), "");

        dialogs.fileNames = {saved};
        W().SaveFile1->trigger();
        Load(saved);
        ASSERT_EQ(SaveProject(fixed, MsgResult::No).size(), 1u);
        Fresh(row.edition);
        LoadProject(fixed);
        EXPECT_EQ(SentBy(W().Programming1).data, burnt.data) << "the project of the saved image";
        if (HasFailure()) return;
    }
}

// Without a read-back nothing changes, and a file loaded after one ends the
// question.
TEST_F(ReadBackProject, OnlyAReadBackSinceTheLastLoadAsks) {
    Fresh(Edition::English);
    ChooseChip(*program, "ATmega328P");
    const std::string img = WriteFile("img.hex", ImageHex(0, 0x21));
    const std::string project = dir.filePath("p.prj").toStdString();
    const std::string savedText = FormatText(Ctx().Msg("cstProjectFileSaved"), {project});
    Load(img);
    Burn();
    auto shown = SaveProject(project, MsgResult::No);  // an answer no box takes
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text, savedText) << "no read-back, no question";

    Read(W().ReadChipMemory1);
    shown = SaveProject(project, MsgResult::No);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text, FormatText(Ctx().Msg("cstPrjReadBackNamesFile"), {img}));

    Load(img);
    shown = SaveProject(project, MsgResult::No);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().text, savedText) << "the file loaded again";
}

}  // namespace
}  // namespace dvt
