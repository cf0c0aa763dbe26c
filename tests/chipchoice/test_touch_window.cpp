// A touch controller in the assembled window: its layout and the controls it
// hides, and configuration files loaded through the open button with the
// readers, the reports and "RdCfg.raw" in the program's data folder.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "FormControlsUi.h"
#include "NumberText.h"

#include "ProgramFixture.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

// Chooses a touch controller in the assembled window and loads configuration files through the
// open button. Write() puts a file in the test's folder, its path becomes the answer of the file
// dialog, and the click runs the whole load. The outcome is then read from the loaded flag, the
// settings, the log, the recorded message boxes and the exported "RdCfg.raw". The answer has to be
// set before each click.
class TouchWindow : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        Start(Edition::English, false);
    }
    // The file object closes on return, which flushes the text to disk before a test opens the
    // path. The size is passed explicitly, so the text is written in full whatever bytes it holds.
    std::string Write(const char* name, const std::string& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
        return path.toStdString();
    }
    // The exported file stays once written, so a false result is only meaningful in a test with no
    // successful load before it.
    bool Exported() { return QFile::exists(dir.filePath("RdCfg.raw")); }
};

TEST_F(TouchWindow, ChoosingATouchChipHidesWhatItDoesNotUseAndAnotherChipShowsItAgain) {
    Choose("mXT640T");
    // isHidden() tells whether the control itself was hidden, whereas isVisible() would also be
    // false because of a hidden parent.
    EXPECT_TRUE(W().BitBtnCFG->isHidden());
    EXPECT_TRUE(W().SpdBtnErase->isHidden());
    EXPECT_TRUE(W().EditFuseLo->isHidden());
    EXPECT_FALSE(W().PanelXTouch->isHidden());
    EXPECT_FALSE(W().SpeedButtonRD->isHidden());
    EXPECT_EQ(W().LabelClkSpd->text(), "SCL Clock Select(KHZ):");
    EXPECT_EQ(S().Lock16, 0x94);
    Choose("ATmega328P");
    EXPECT_FALSE(W().BitBtnCFG->isHidden());
    EXPECT_FALSE(W().SpdBtnErase->isHidden());
    EXPECT_TRUE(W().PanelXTouch->isHidden());
    EXPECT_TRUE(W().SpeedButtonRD->isHidden());
    // The streamed front() is evaluated only when the check fails, that is when the list has an
    // entry, so an empty list is never read.
    EXPECT_TRUE(program->Controls().Missing().empty()) << program->Controls().Missing().front();
}

TEST_F(TouchWindow, AnXcfgFileLoadsReportsAndIsExported) {
    Choose("mXT640T");
    W().ChkBoxParse->setChecked(true);
    W().ChkBoxTIndx->setChecked(true);
    touch_kit::XcfgFixture fx;
    dialogs.fileNames = {Write("panel.xcfg", fx.text)};
    W().SpdBtnOpen->click();
    EXPECT_EQ(Ctx().TargetFileLoaded, 1);
    EXPECT_EQ(S().ChipIndex, 0xA6);
    EXPECT_EQ(S().FlashSize, 4);
    EXPECT_EQ(LogCount("> Total 2 Object has been parsed."), 1);
    EXPECT_EQ(LogCount("    T = 9, INS = 1."), 1);
    // The address appears twice in the line, as hex 0x001A and as decimal 026.
    EXPECT_EQ(LogCount(" T= 009, Addr= 0x001A(026), Size= 006, INST= 02, IDS= 16,"), 1);
    EXPECT_TRUE(Exported());
    EXPECT_TRUE(dialogs.shown.empty());
}

// A file's long lines reach the log cut at its bound with the mark, and the
// file loads as it would without them.
TEST_F(TouchWindow, LongLinesOfATouchFileAreCutInTheLog) {
    Choose("mXT640T");
    const std::string mark(kInfoLineCutMark);
    touch_kit::XcfgFixture fx;
    std::string text = fx.text;
    const std::string longComment(1u << 20, 'c');
    // Inserted after the first line, so the file still begins as its reader expects and the long
    // line is met in the middle of the load.
    text.insert(text.find("\n") + 1, longComment + "\n");
    dialogs.fileNames = {Write("long.xcfg", text)};
    W().SpdBtnOpen->click();
    EXPECT_EQ(Ctx().TargetFileLoaded, 1);
    EXPECT_EQ(LogCount("> Total 2 Object has been parsed."), 1);
    // The four leading blanks count towards the bound, so kMaxInfoLineBytes - 4 characters of the
    // comment remain, and the mark comes on top. The raw file's line below has three blanks and
    // keeps one character more.
    EXPECT_EQ(LogCount(QString::fromStdString("    " + longComment.substr(0, kMaxInfoLineBytes - 4) + mark)), 1);

    const std::string longFirst = "OBP_RAW" + std::string(200 * 1024, 'r');
    dialogs.fileNames = {Write("long.raw", longFirst + "\n")};
    W().SpdBtnOpen->click();
    EXPECT_EQ(LogCount(QString::fromStdString("   " + longFirst.substr(0, kMaxInfoLineBytes - 3) + mark)), 1);
    // Looks at the whole log, so no other line may escape the cut; 20 characters are allowed
    // beyond the bound and the mark.
    for (const QString& line : W().InfoLines())
        EXPECT_LE(std::size_t(line.size()), 20 + kMaxInfoLineBytes + mark.size());
}

TEST_F(TouchWindow, AValueThatIsNotANumberShowsItsBoxAndLoadsNothing) {
    Choose("mXT640T");
    // The section and address lines are well formed, so the value 12a is what stops the load,
    // after reading has begun. Nothing read up to then may count as loaded or be exported.
    dialogs.fileNames = {Write("bad.xcfg", "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\n0 1 A=12a\n")};
    W().SpdBtnOpen->click();
    EXPECT_EQ(Ctx().TargetFileLoaded, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "'12a' is not a valid integer value");
    EXPECT_FALSE(Exported());

    dialogs.fileNames = {Write("bad.raw", "OBJ_RAW V1\n")};
    W().SpdBtnOpen->click();
    EXPECT_EQ(Ctx().TargetFileLoaded, 0);
    // A wrong first line is reported as the last line of the log, unlike the bad value above,
    // which gets a message box.
    EXPECT_EQ(W().InfoLines().back(), "> File Format Error,Eixt.");
    EXPECT_FALSE(Exported());
}

}  // namespace
}  // namespace dvt
