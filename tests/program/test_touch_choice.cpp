// A touch controller's configuration across chip choices, in the assembled
// program of either edition against four simulated units: chosen through the
// chip dialog or by a project file, every frame that sends the block carries
// the header that went with it after its load, or the command is refused
// before any frame goes out.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "CHipSelectForm.h"
#include "ChipChoice.h"
#include "ProgramKit.h"
#include "SentFrames.h"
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
    }

    std::string Write(const char* name, const std::string& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
        return dir.filePath(name).toStdString();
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
    SentFrames Program() {
        ClearUnitLogs();
        dialogs.shown.clear();
        W().Programming1->trigger();
        EXPECT_TRUE(AllIdle());
        Settle(20);  // a frame of a refused command would have arrived by now
        SentFrames out;
        for (const auto& b : dialogs.shown) out.boxes.push_back(b.text);
        for (int n = 1; n <= kUnits; ++n)
            for (const sim::Bytes& packet : UnitOn(n).Packets()) out.Add(unit::DecodePacket(packet));
        return out;
    }
    SentFrames Refused() {
        SentFrames s;
        s.boxes = {program->Context().Msg("cstLoadTargetFile")};
        return s;
    }

    std::string xcfg, raw;
};

TEST_F(TouchChoice, EveryFrameCarriesTheHeaderOfItsLoadOrTheCommandIsRefused) {
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        program.reset();  // the ports are opened exclusively
        StartProgram(edition);
        dialogs.shown.clear();
        const DvtContext& ctx = program->Context();
        // The series' first controller has an interface code of its own.
        for (const char* controller : {"mXT640T", "maXT1188Sxx"})
            for (const std::string& file : {xcfg, raw}) {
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

}  // namespace
}  // namespace dvt
