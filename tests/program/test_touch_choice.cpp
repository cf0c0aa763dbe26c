// A touch controller's configuration across chip choices, in the assembled
// program of either edition against four simulated units: chosen through the
// chip dialog or by a project file, every frame that sends the block carries
// the header that went with it after its load, or the command is refused
// before any frame goes out.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QAbstractItemModel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "CHipSelectForm.h"
#include "ChipChoice.h"
#include "ProgramKit.h"
#include "SentFrames.h"
#include "StatusBarPanels.h"
#include "QtWait.h"
#include "SimUnit.h"
#include "UnitDecode.h"
#include "XmtParseXCfg.h"
#include "XmtTouchSett.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

using namespace testing_wait;

constexpr int kUnits = 4;

class TouchChoice : public UnitsProgramTest {
protected:
    void SetUp() override {
        UnitsProgramTest::SetUp();
        StartUnits(std::vector<unsigned>(kUnits, 0));
        touch_kit::XcfgFixture fx;
        xcfg = Write("panel.xcfg", fx.text);
        auto ctx = MakeContext();
        ASSERT_TRUE(ReadXcfgText(*ctx, fx.text, false).Loaded());
        raw = Write("panel.raw", BuildRawConfigText(*ctx).Text);
        bin = Write("panel.bin", std::string(ctx->FlashImage.begin(), ctx->FlashImage.begin() + kTouchImageBytes));
        // A configuration above 4 KB, in its three forms.
        const touch_kit::TouchConfigForms large =
            touch_kit::MakeTouchConfig(0xA2, 0x10, {{7, 4, 1}, {71, 160, 32}}, 0x0F1E2D);
        largeEnd = large.end;
        largeFiles = {Write("large.xcfg", large.xcfg), Write("large.raw", large.raw),
                      Write("large.bin", std::string(large.bin.begin(), large.bin.end()))};
        hex = Write("code.hex", ":0400000001020304F2\n:00000001FF\n");
    }

    TDravikATProg& W() { return program->MainWindow(); }

    // The chip dialog with the chip's rows chosen and OK pressed; or, with
    // cancel, the chip tried by a double click and the dialog cancelled.
    void ChooseInDialog(const std::string& name, bool cancel = false) {
        const auto at = FindChip(name);
        ASSERT_TRUE(at.has_value()) << name;
        TCHipSelectForm& form = program->ChipSelectForm();
        QTimer::singleShot(0, &form, [&form, at, cancel] {
            form.ListBoxSeries->setCurrentRow(at->Series);
            form.ListBoxChips->setCurrentRow(at->Index);
            if (cancel) {
                emit form.ListBoxChips->itemDoubleClicked(form.ListBoxChips->currentItem());
                form.BitBtnCancel->click();
            } else {
                form.BitBtnOK->click();
            }
        });
        W().DevButton->click();
    }
    void LoadFile(const std::string& path) {
        dialogs.fileNames = {path};
        W().SpdBtnOpen->click();
        ASSERT_EQ(program->Context().TargetFileLoaded, 1) << path;
    }
    void SaveProject(const std::string& path) {
        dialogs.fileNames = {path};
        W().SavetoProjectFile1->trigger();
        ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
        dialogs.shown.clear();
    }
    void LoadProject(const std::string& path) {
        dialogs.fileNames = {path};
        W().LoadFromProjectFile1->trigger();
    }

    // F9, as the units receive it.
    SentFrames Program() { return Run(W().Programming1); }
    std::vector<std::string> Panels() {
        std::vector<std::string> p;
        for (int i = 0; i < W().StatusBarX->PanelCount(); ++i) p.push_back(W().StatusBarX->PanelText(i).toStdString());
        return p;
    }

    // The text of the export the program wrote last.
    std::string Exported() {
        QFile f(dir.filePath(QString::fromStdString(std::string(kRawConfigFileName))));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }
    // F12 on channel 1, as its unit reads the controller.
    void ReadBack() {
        W().ReadChipMemory1->trigger();
        EXPECT_TRUE(AllIdle());
    }
    SentFrames Refused() {
        SentFrames s;
        s.boxes = {program->Context().Msg("cstLoadTargetFile")};
        return s;
    }

    std::string xcfg, raw, bin, hex;
    std::vector<std::string> largeFiles;
    unsigned largeEnd = 0;
};

TEST_F(TouchChoice, EveryFrameCarriesTheHeaderOfItsLoadOrTheCommandIsRefused) {
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        program.reset();  // the ports are opened exclusively
        StartProgram(edition);
        dialogs.shown.clear();
        const DvtContext& ctx = program->Context();
        // The series' first controller has an interface code of its own.
        std::vector<std::string> files = {xcfg, raw, bin};
        files.insert(files.end(), largeFiles.begin(), largeFiles.end());
        for (const char* controller : {"mXT640T", "maXT1188Sxx"})
            for (const std::string& file : files) {
                SCOPED_TRACE(std::string(edition == Edition::English ? "English: " : "Chinese: ") + controller +
                             " with " + file);
                ChooseInDialog(controller);
                LoadFile(file);
                const SentFrames afterLoad = Program();
                ASSERT_TRUE(afterLoad.boxes.empty()) << afterLoad.boxes.front();
                ASSERT_EQ(afterLoad.headers.size(), afterLoad.frames);
                ASSERT_GE(afterLoad.frames, std::size_t(kUnits));
                for (const auto& h : afterLoad.headers) ASSERT_EQ(h, afterLoad.headers.front());
                for (int n = 1; n <= kUnits; ++n)
                    EXPECT_TRUE(std::equal(ctx.FlashImage.begin(), ctx.FlashImage.begin() + kTouchImageBytes,
                                           UnitOn(n).Chip().ReadAll(sim::Memory::Touch).begin()))
                        << "the block on channel " << n;
                const unit::Header header = unit::DecodeHeader(afterLoad.headers.front());
                const bool large = std::find(largeFiles.begin(), largeFiles.end(), file) != largeFiles.end();
                if (large) {
                    EXPECT_EQ(header.FlashPageSize, largeEnd) << "the last configuration address";
                    EXPECT_EQ(header.FlashSize, 6);
                }
                const std::string exported = Exported();

                // A read-back of what the units hold sends what the load sent.
                ReadBack();
                EXPECT_EQ(Exported(), exported);
                EXPECT_EQ(Program(), afterLoad) << "after a read-back";

                // A touch controller is not verified: with a byte past 4 KB
                // changed in every unit, F10 sends nothing and claims nothing.
                for (int n = 1; n <= kUnits; ++n) {
                    const std::uint8_t changed = std::uint8_t(~ctx.FlashImage[5000]);
                    UnitOn(n).Chip().Write(sim::Memory::Touch, 5000, std::span(&changed, 1));
                }
                ClearUnitLogs();
                const int linesBefore = int(W().InfoLines().size());
                W().VeriufyDownload1->trigger();
                Settle(20);
                for (int n = 1; n <= kUnits; ++n) EXPECT_TRUE(UnitOn(n).Packets().empty()) << "channel " << n;
                const QStringList lines = W().InfoLines().mid(linesBefore);
                ASSERT_EQ(lines.size(), 1);
                EXPECT_TRUE(lines[0].contains(edition == Edition::English ? "touch controller is not verified"
                                                                         : "触摸控制器不能校验"))
                    << lines[0].toStdString();
                EXPECT_EQ(Program(), afterLoad);  // the units hold the configuration again

                const std::string project = dir.filePath("touch.prj").toStdString();
                SaveProject(project);

                // A dialog that tried another chip and was cancelled chose nothing.
                ChooseInDialog("ATmega328P", true);
                EXPECT_EQ(Program(), afterLoad) << "after a cancelled dialog";

                // A touch controller is chosen with no configuration loaded.
                for (const std::vector<const char*>& choices :
                     {std::vector<const char*>{controller}, {"ATmega328P", controller}, {"mxT449Tx"}}) {
                    for (const char* chip : choices) ChooseInDialog(chip);
                    EXPECT_EQ(Program(), Refused()) << "chosen after " << choices.front();
                }

                // A project chooses its chip and loads its file: the header is the load's.
                ChooseInDialog("ATmega328P");
                LoadProject(project);
                EXPECT_EQ(Program(), afterLoad) << "a project loaded after another chip";
                LoadProject(project);
                EXPECT_EQ(Program(), afterLoad) << "the project loaded again";

                // A read-back after a code image: the image holds the
                // controller's block and nothing of the code, so a .bin's
                // frame and export come back whole.
                if (file.ends_with(".bin")) {
                    ChooseInDialog("ATmega328P");
                    LoadFile(hex);
                    ChooseInDialog(controller);
                    ReadBack();
                    EXPECT_EQ(Exported(), exported) << "a read-back after a code image";
                    EXPECT_EQ(Program(), afterLoad) << "a read-back after a code image";
                }

                // Its file gone and not picked anew: nothing is loaded.
                const QString moved = QString::fromStdString(file) + ".away";
                ASSERT_TRUE(QFile::rename(QString::fromStdString(file), moved));
                dialogs.answers = {MsgResult::No};
                LoadProject(project);
                ASSERT_TRUE(QFile::rename(moved, QString::fromStdString(file)));
                EXPECT_EQ(Program(), Refused()) << "a project whose file is gone";
                if (HasFailure()) return;  // one case tells the story
            }
    }
}

// A choice that unloads the file, through the chip dialog or a project whose
// file is gone: a touch controller chosen after a code image or another
// configuration, and a classic chip chosen after a touch configuration in
// each form or a touch read-back. The window shows no file (the status panels
// as at start-up, an empty flash view), F5 and F9 are refused with no frame,
// and a file loaded afterwards shows and sends as usual.
TEST_F(TouchChoice, AChoiceThatUnloadsTheFileShowsNoFile) {
    struct Target {
        const char* chip;
        std::string file;
    };
    struct Row {
        Edition edition;
        Target before;    // chosen and loaded first; an empty file: F12 reads the controller back
        Target after;     // chosen then, and its file loaded at the end
        bool byProject;   // after is chosen by a project whose file is gone
    };
    const std::string readBack;
    const Target touch{"mXT640T", raw}, classic{"ATmega328P", hex};
    std::vector<Row> rows;
    for (const bool byProject : {false, true}) {
        rows.push_back({Edition::English, {"ATmega328P", hex}, touch, byProject});
        rows.push_back({Edition::English, {"mXT640T", xcfg}, touch, byProject});
        for (const std::string& form : {xcfg, raw, bin, readBack})
            rows.push_back({Edition::English, {"mXT640T", form}, classic, byProject});
    }
    rows.push_back({Edition::Chinese, {"mXT640T", bin}, classic, true});
    rows.push_back({Edition::Chinese, {"ATmega328P", hex}, touch, false});

    std::optional<Edition> started;
    std::vector<std::string> atStart;
    for (const Row& row : rows) {
        const bool english = row.edition == Edition::English;
        SCOPED_TRACE(std::string(english ? "English: " : "Chinese: ") + row.before.chip + " with " +
                     (row.before.file.empty() ? std::string("a read-back") : row.before.file) + ", then " +
                     row.after.chip + (row.byProject ? " by a project" : " by the chip dialog"));
        if (started != row.edition) {
            program.reset();  // the ports are opened exclusively
            StartProgram(row.edition);
            started = row.edition;
            atStart = Panels();
            ASSERT_EQ(atStart.size(), 3u);
        }
        // What the chip chosen after sends with its own file, and its project.
        ChooseInDialog(row.after.chip);
        LoadFile(row.after.file);
        const SentFrames afterLoad = Program();
        const std::vector<std::string> loaded = Panels();
        const std::string project = dir.filePath("unloaded.prj").toStdString();
        SaveProject(project);

        ChooseInDialog(row.before.chip);
        if (row.before.file.empty()) {
            // A read-back of a controller the units were programmed with.
            LoadFile(raw);
            ASSERT_GT(Program().frames, 0u);
            ChooseInDialog(row.before.chip);  // nothing loaded now
            ReadBack();  // the status bar keeps what it showed
            ASSERT_EQ(program->Context().TargetFileLoaded, 1);
        } else {
            LoadFile(row.before.file);
            ASSERT_NE(Panels(), atStart);
        }
        if (row.byProject) {
            const QString file = QString::fromStdString(row.after.file);
            ASSERT_TRUE(QFile::rename(file, file + ".away"));
            dialogs.answers = {MsgResult::No};
            LoadProject(project);
            ASSERT_TRUE(QFile::rename(file + ".away", file));
        } else {
            ChooseInDialog(row.after.chip);
        }
        EXPECT_EQ(program->Context().TargetFileLoaded, 0);
        EXPECT_EQ(Panels(), atStart);
        EXPECT_EQ(W().HexViewer->model()->rowCount(), 0) << "the flash view";
        EXPECT_EQ(Run(W().AutoProgram1), Refused()) << "F5";
        EXPECT_EQ(Program(), Refused()) << "F9";

        LoadFile(row.after.file);
        EXPECT_EQ(Panels(), loaded);
        EXPECT_GT(W().HexViewer->model()->rowCount(), 0);
        EXPECT_EQ(Program(), afterLoad);
        if (HasFailure()) return;  // one case tells the story
    }
}

}  // namespace
}  // namespace dvt
