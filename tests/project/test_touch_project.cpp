// Touch controllers and project files on the assembled program: a saved touch
// project loads its configuration through the touch load, exactly as the
// file command does; damaged touch files are refused the same way through
// either; the list lines of a project refuse indexes outside their lists.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QFile>
#include <QToolButton>

#include "../chipchoice/ProgramFixture.h"
#include "FileCommandsUi.h"
#include "ProjectCommands.h"
#include "RadioGroup.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

// Drives the assembled program the way a user does: file names and answers go into the scripted
// dialogs, then a button or menu action is triggered, and the tests read the context, the log and
// the exported RdCfg.raw. The queues must be filled before the trigger, because the click runs the
// command at once. The fixture starts with a touch chip selected; tests that need another chip
// choose it themselves. Load by hand and load by project are kept as separate helpers so that one
// file can go through both and the results can be compared.
class TouchProject : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        Start(Edition::English, false);
        Choose("mXT640T");
    }
    std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
        return path;
    }
    std::string Read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll().toStdString();
    }
    // The text "<missing>" stands for an export that was not written. The file stays on disk
    // between loads, so a test has to remove it before a load whose export it wants to judge.
    std::string Export() { return Read(Path("RdCfg.raw")); }
    void OpenByHand(const std::string& path) {
        dialogs.fileNames = {path};
        W().SpdBtnOpen->click();
    }
    void LoadProject(const std::string& path) {
        // The project path goes in front of names already queued, so those stay available for
        // dialogs that open later in the same load.
        dialogs.fileNames.insert(dialogs.fileNames.begin(), path);
        W().LoadFromProjectFile1->trigger();
    }
    // A project of the window's set-up naming target as its file.
    std::string ProjectFor(const std::string& target) {
        TProjectRecord r = program->ProjectCommands().CurrentProject();
        r.TargetPath = target;
        return Write("touch.prj", WriteProjectFile(r));
    }
    // The log from the line that names the target file on, without the time
    // stamps of the stamped lines.
    QStringList LogOfLoad(const std::string& target) {
        const QStringList lines = W().InfoLines();
        const QString named = QString::fromStdString(FormatText(Ctx().Msg("cstLoadObjectFile"), {target}));
        // Keeps the last line that ends with the wanted text, so an earlier load of the same file
        // in this log is left out. Without a match it stays -1 and the result is an empty list,
        // which the caller has to rule out before comparing two logs.
        qsizetype from = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].endsWith(named)) from = i;
        QStringList out;
        for (qsizetype i = from; from >= 0 && i < lines.size(); ++i) {
            QString l = lines[i];
            // A stamped line such as "> 12:34:56 Done" has its colons at indexes 4 and 7 and its
            // text from index 11, and becomes "> Done". The size test comes first so that the two
            // index reads stay inside short lines.
            if (l.startsWith("> ") && l.size() >= 11 && l[4] == ':' && l[7] == ':') l = "> " + l.mid(11);
            out.push_back(l);
        }
        return out;
    }
};

TEST_F(TouchProject, ASavedTouchProjectReloadsItsConfigurationAsTheFileCommandDoes) {
    W().ChkBoxParse->setChecked(true);
    W().ChkBoxTIndx->setChecked(true);
    touch_kit::XcfgFixture fx;
    const std::string xcfg = Write("panel.xcfg", fx.text);
    OpenByHand(xcfg);
    ASSERT_EQ(Ctx().TargetFileLoaded, 1);
    // A copy, because the second half of the test compares against it after this program has been
    // destroyed.
    const std::vector<std::uint8_t> image(Ctx().FlashImage.begin(), Ctx().FlashImage.end());
    const std::string exported = Export();
    ASSERT_NE(exported, "<missing>");
    const QStringList log = LogOfLoad(xcfg);
    ASSERT_FALSE(log.isEmpty());

    dialogs.fileNames = {Path("touch.prj")};
    W().SavetoProjectFile1->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Project file " + Path("touch.prj") + " saved.");

    program.reset();
    // With the first export gone, an equal export further down can only come from the project
    // load.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(Path("RdCfg.raw"))));
    Start(Edition::English, false);
    // Deliberately another chip than the saved one: the load must bring the touch chip back, which
    // the FamilyCode check below proves.
    Choose("ATmega328P");
    // Both boxes are set as in the first run, since the two logs are compared line by line.
    W().ChkBoxParse->setChecked(true);
    W().ChkBoxTIndx->setChecked(true);
    LoadProject(Path("touch.prj"));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    EXPECT_EQ(Ctx().TargetFileLoaded, 1);
    EXPECT_EQ(S().FamilyCode, 0xFA);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), Ctx().FlashImage.begin()));
    EXPECT_EQ(Export(), exported);
    EXPECT_EQ(LogOfLoad(xcfg), log);
    EXPECT_EQ(LogCount("Load File MD5 Check is:"), 0);
}

TEST_F(TouchProject, DamagedTouchFilesAreRefusedByTheFileCommandAndByAProjectLoad) {
    for (const touch_kit::DamagedTouchFile& f : touch_kit::DamagedTouchFiles()) {
        SCOPED_TRACE(f.name);
        const std::string path = Write(std::string(f.name) + "." + f.extension, f.text);
        const std::string named = touch_kit::RefusalLineStart(f, Ctx().Msg(f.reasonKey ? f.reasonKey : ""));
        for (const bool viaProject : {false, true}) {
            SCOPED_TRACE(viaProject ? "project load" : "file command");
            // Log, boxes and export are reset for each route, as the checks below count lines and
            // boxes of a single load and would otherwise also see the previous one.
            W().InfoMemo->clear();
            dialogs.shown.clear();
            QFile::remove(QString::fromStdString(Path("RdCfg.raw")));
            if (viaProject)
                LoadProject(ProjectFor(path));
            else
                OpenByHand(path);
            EXPECT_EQ(Ctx().TargetFileLoaded, 0);
            EXPECT_EQ(Export(), "<missing>");
            EXPECT_EQ(LogCount("> File Format Error,Eixt."), 1);
            EXPECT_EQ(LogCount(QString::fromStdString(named)), 1);
            EXPECT_EQ(LogCount("Load File MD5 Check is:"), 0);
            for (const QString& l : W().InfoLines())
                EXPECT_FALSE(touch_kit::HoldsControlCharacter(l.toStdString())) << l.toStdString();
            // Only files marked notANumber bring up a box; the others are refused in the log
            // alone.
            ASSERT_EQ(dialogs.shown.size(), f.notANumber ? 1u : 0u);
        }
    }
}

TEST_F(TouchProject, AMissingTouchTargetIsPickedInTheTouchDialog) {
    touch_kit::XcfgFixture fx;
    const std::string xcfg = Write("panel.xcfg", fx.text);
    const std::string prj = ProjectFor(Path("gone.xcfg"));
    dialogs.answers = {MsgResult::Yes};
    // The names are used in order: the first answers the project dialog, the second the dialog
    // that opens for the target that does not exist.
    dialogs.fileNames = {prj, xcfg};
    W().LoadFromProjectFile1->trigger();
    ASSERT_EQ(dialogs.fileTitles.size(), 2u);
    EXPECT_EQ(dialogs.fileTitles[1], OpenDialogPrj.title);
    EXPECT_EQ(Ctx().TargetFileLoaded, 1);
    EXPECT_EQ(LogCount("> Total 2 Object has been parsed."), 1);
    EXPECT_NE(Export(), "<missing>");
}

// The parser's list bounds are the window's lists.
TEST_F(TouchProject, ListIndexBoundsAreTheWindowsLists) {
    // The project parser checks indexes against constants, not against the widgets. An item added
    // to a list without changing its constant fails here.
    EXPECT_EQ(W().RadioGrpRST->itemCount(), kResetModeItems);
    EXPECT_EQ(W().ComBoxPDISpd->count(), kSpeedLevelItems);
}

TEST_F(TouchProject, AnIndexOutsideItsListIsRefusedAndChangesNothing) {
    Choose("ATmega328P");
    // A well-formed file with the bytes 01 02 03 04 at address 0, so that TargetFileLoaded staying
    // 0 is due to the refused project and not to its target.
    const std::string target = Write("t.hex", ":0400000001020304F2\r\n:00000001FF\r\n");
    for (const auto& [line, text] : {std::pair{38, "7"}, std::pair{39, "8"}, std::pair{38, "-1"}}) {
        SCOPED_TRACE(line);
        // Starting from the window's current settings leaves the replaced line as the only thing
        // wrong with the project.
        TProjectRecord r = program->ProjectCommands().CurrentProject();
        r.TargetPath = target;
        std::string file = WriteProjectFile(r);
        // Replace the line'th line.
        std::size_t at = 0;
        for (int i = 1; i < line; ++i) at = file.find("\r\n", at) + 2;
        file.replace(at, file.find("\r\n", at) - at, text);
        const int resetBefore = W().RadioGrpRST->itemIndex();
        const int speedBefore = W().ComBoxPDISpd->currentIndex();
        dialogs.shown.clear();
        LoadProject(Write("bad.prj", file));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].text, Ctx().Msg("cstNotValidDravikT36ProjectFile") + "\n" +
                                             FormatText("Line %d: '%s' is no item of its list", {line, text}));
        EXPECT_EQ(W().RadioGrpRST->itemIndex(), resetBefore);
        EXPECT_EQ(W().ComBoxPDISpd->currentIndex(), speedBefore);
        EXPECT_EQ(Ctx().TargetFileLoaded, 0);
    }
}

}  // namespace
}  // namespace dvt
