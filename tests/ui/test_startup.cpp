// Start-up, the information log and its commands, the About box and shut-down.
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "About.h"
#include "ShippedTexts.h"
#include "UiFixture.h"

namespace dvt {
namespace {

// Drives the main window through start-up, logging, saving and closing, then checks what the
// window, the shared context and the disk hold. Tests prepare ctx first, because Make() builds the
// window without running start-up and the first show runs it; Shown() gives a window already
// started, with the greeting in its log. ReadLines makes a file comparable with InfoLines(): it
// drops the one empty piece after a final newline, and returns "<missing>" for a file that does
// not open, so that an absent file cannot pass for an empty one.
QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

class Startup : public WindowTest {};

TEST_F(Startup, FirstShowRunsTheSequenceOnce) {
    std::vector<std::string> order;
    Make();
    // The hooks go in between Make() and show(), since they need the window but must be in place
    // before the sequence runs. Each one also checks how far start-up has come at that moment.
    w->Hooks().InitChipSettings = [&] {
        order.push_back("InitChipSettings");
        // The language is applied and the program directory known before the settings reset.
        EXPECT_EQ(ctx->LanguageChinese, 1);
        EXPECT_FALSE(ctx->ExeDir.empty());
        EXPECT_TRUE(w->InfoLines().isEmpty());
    };
    w->Hooks().ShowUserSignature = [&] {
        order.push_back("ShowUserSignature");
        // By this step the EEPROM image must already be blank, not only once start-up has ended.
        EXPECT_EQ(ctx->EepromImage[4095], 0xFF);
    };
    w->Hooks().EnumerateSerialPorts = [&] {
        order.push_back("EnumerateSerialPorts");
        // The greeting is logged between InitChipSettings, which still sees an empty log, and the
        // port enumeration.
        EXPECT_EQ(w->InfoLines().size(), 1);
    };
    QObject::connect(w->BitBtnFindDev, &QToolButton::clicked, [&] { order.push_back("BitBtnFindDevClick"); });
    // Values start-up has to overwrite: 3 must become 0 and 0 must become 1, so the checks below
    // cannot pass on defaults.
    ctx->DevicesFound = 3;
    ctx->LanguageChinese = 0;

    w->show();
    EXPECT_TRUE(w->StartupDone());
    EXPECT_EQ(order, (std::vector<std::string>{"InitChipSettings", "ShowUserSignature", "EnumerateSerialPorts",
                                               "BitBtnFindDevClick"}));
    EXPECT_EQ(ctx->DevicesFound, 0);
    EXPECT_EQ(ctx->LanguageChinese, 1);
    EXPECT_EQ(QString::fromStdString(ctx->ExeDir), ProgramDir());
    EXPECT_TRUE(QDir(OutDir() + "Log").exists());

    // Minimise and restore: the start-up does not run again.
    w->hide();
    w->show();
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(w->InfoLines().size(), 1);
}

TEST_F(Startup, GreetingIsTheFirstStampedLine) {
    Shown();
    ASSERT_EQ(w->InfoLines().size(), 1);
    EXPECT_EQ(w->InfoLines()[0], "> 14:05:09 Hello DravikT36 User!------2025-03-28,14:05:09");
}

TEST_F(Startup, GridsPagesAndPanelsAreSetUp) {
    // A pattern other than 0xFF, so that the check below proves start-up itself blanks the image.
    ctx->EepromImage.fill(0x12);
    Shown();
    for (QTableView* v : {w->HexViewer, w->EEPDataView, w->UsrSignatView}) {
        SCOPED_TRACE(v->objectName().toStdString());
        ASSERT_EQ(v->model()->columnCount(), 18);
        // Columns 1 to 16 are headed by the hex digit of their offset, one less than the column
        // number: column 11 reads "  A". Column 0 has an empty heading and column 17 is the wide
        // one at the end.
        for (int c = 1; c <= 16; ++c)
            EXPECT_EQ(v->model()->headerData(c, Qt::Horizontal).toString(),
                      QString("  ") + QString("0123456789ABCDEF")[c - 1]);
        EXPECT_EQ(v->model()->headerData(0, Qt::Horizontal).toString(), "");
        // At least the form's widths; wider where the font needs it.
        EXPECT_GE(v->columnWidth(0), v == w->HexViewer ? 70 : 73);
        EXPECT_GE(v->columnWidth(17), 130);
        EXPECT_EQ(v->columnWidth(5), 25);
    }
    for (std::uint8_t b : ctx->EepromImage) ASSERT_EQ(b, 0xFF);
    EXPECT_EQ(w->ViewPageCtrl->currentWidget(), w->ChipSett);
    EXPECT_FALSE(w->ViewPageCtrl->isTabVisible(w->ViewPageCtrl->indexOf(w->TabSheetUsrSig)));
    EXPECT_TRUE(w->ViewPageCtrl->isTabVisible(w->ViewPageCtrl->indexOf(w->TabSheetEEP)));
    EXPECT_EQ(w->PageControlPrg->currentIndex(), 2);
    EXPECT_EQ(w->PageControlPrg->currentWidget(), w->TabSheetPgNm);
    // isHidden() asks whether the control itself was hidden; isVisible() would also be false
    // merely because its page is not the current one.
    EXPECT_TRUE(w->PanelUPDI->isHidden());
    EXPECT_TRUE(w->ChkBoxEnVPP->isHidden());
}

TEST_F(Startup, InfoLogStampsAddInfoAndNotAddInfoLine) {
    Make();
    EXPECT_TRUE(w->InfoLines().isEmpty());
    IInfoLog& log = *w;
    log.AddInfo("CH1: 编程成功");
    log.AddInfoLine("  0x000000: FF FF");
    // An empty text still makes a line of its own, the stamp with its trailing space.
    log.AddInfo("");
    EXPECT_EQ(w->InfoLines(), (QStringList{"> 14:05:09 CH1: 编程成功", "  0x000000: FF FF", "> 14:05:09 "}));
}

TEST_F(Startup, PopupCommandsClearSelectAndCopy) {
    Make();
    w->AddInfoLine(QString("first"));
    w->AddInfoLine(QString("second"));
    w->SelectAll1->trigger();
    w->CopytoClipboard1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "first\nsecond");
    w->ClearInformation1->trigger();
    EXPECT_TRUE(w->InfoLines().isEmpty());
}

TEST_F(Startup, SaveMemoWritesZemInfoAndOverwritesIt) {
    ctx->MessageTexts["cstZemInfoFileSaved"] = "信息已保存";
    Make();
    w->AddInfoLine(QString("one"));
    w->AddInfoLine(QString("two"));
    w->SavetoFile1->trigger();
    EXPECT_EQ(ReadLines(OutDir() + "ZemInfo.txt"), (QStringList{"one", "two"}));
    // The second text is shorter than the first, so a save that appended, or left the old tail in
    // place, would show up in the comparison.
    w->ClearInformation1->trigger();
    w->AddInfoLine(QString("three"));
    w->SavetoFile1->trigger();
    EXPECT_EQ(ReadLines(OutDir() + "ZemInfo.txt"), (QStringList{"three"}));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].kind, MsgKind::Information);
    EXPECT_EQ(dialogs.shown[1].text, "信息已保存");
}

TEST_F(Startup, SaveMemoKeepsTheModeAndTheLinkOfTheFileItReplaces) {
    Make();
    const QString kept = tmp.path() + "/kept.txt";
    QFile old(kept);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    // QFile::link does not replace an existing name, so the name is cleared first; the result is
    // ignored because normally nothing is there.
    QFile::remove(OutDir() + "ZemInfo.txt");
    ASSERT_TRUE(QFile::link(kept, OutDir() + "ZemInfo.txt"));
    w->AddInfoLine(QString("linked"));
    w->SavetoFile1->trigger();
    EXPECT_TRUE(QFileInfo(OutDir() + "ZemInfo.txt").isSymLink());
    EXPECT_EQ(ReadLines(kept), (QStringList{"linked"}));
    // Qt also reports the current user's rights, in the 0x0700 bits, and the mask drops them.
    // Owner read and write are 0x6000, so 0x6600 as read back becomes 0x6000, and any right for
    // group or others would break the equality.
    EXPECT_EQ(QFile::permissions(kept) & QFile::Permissions(0x7077), QFile::ReadOwner | QFile::WriteOwner);  // owner, group, others
}

TEST_F(Startup, SaveMemoThatCannotWriteReportsTheFileAndNoSuccess) {
    LoadShippedTexts(*ctx);
    // Set after the shipped texts are loaded so that this short word is the one in force; the last
    // check searches the error box for it.
    ctx->MessageTexts["cstZemInfoFileSaved"] = "saved";
    QFile blocker(tmp.path() + "/plain");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetWritableDirForTests(tmp.path() + "/plain/sub");  // below a regular file: even root cannot write
    Make();
    w->AddInfoLine(QString("x"));
    w->SavetoFile1->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, MsgKind::Error);
    EXPECT_NE(dialogs.shown[0].text.find("ZemInfo.txt"), std::string::npos);
    EXPECT_EQ(dialogs.shown[0].text.find("saved"), std::string::npos);
}

TEST_F(Startup, AboutBoxIsShownModally) {
    Make();
    TAboutForm about(w.get());
    w->SetAboutForm(&about);
    EXPECT_EQ(about.windowTitle(), "About");
    QStringList texts;
    for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("DravikT36 Flash MCU Programmer"));
    EXPECT_TRUE(texts.contains("Version V8.8"));
    bool wasModal = false;
    // Queued before the trigger, because the modal box keeps trigger() from returning until it is
    // closed. The timer fires inside the box's own event loop, notes the modal state and presses
    // OK; without it the test would hang.
    QTimer::singleShot(0, &about, [&] {
        wasModal = QApplication::activeModalWidget() == &about;
        about.OKButton->click();
    });
    w->About1->trigger();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(about.isVisible());
}

TEST(CloseLogName, DateAndTimeSeparatorsBecomeUnderscores) {
    EXPECT_EQ(TDravikATProg::CloseLogName(kFixedNow), "VOd4_2025_03_28_14_05_09.log");
    EXPECT_EQ(TDravikATProg::CloseLogName(QDateTime(QDate(1999, 12, 31), QTime(0, 0, 0))),
              "VOd4_1999_12_31_00_00_00.log");
}

class CloseLog : public WindowTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(CloseLog, WrittenOnlyAboveSixLines) {
    const auto [lines, written] = GetParam();
    Shown();  // the greeting is line 1
    // Counting starts at 2 so that the total, greeting included, equals the parameter; for 1
    // nothing is added.
    for (int i = 2; i <= lines; ++i) w->AddInfoLine(QString("line %1").arg(i));
    ASSERT_EQ(w->InfoLines().size(), lines);
    const QStringList expected = w->InfoLines();
    EXPECT_TRUE(w->close());
    const QString path = OutDir() + "Log/VOd4_2025_03_28_14_05_09.log";
    EXPECT_EQ(QFile::exists(path), written);
    if (written) EXPECT_EQ(ReadLines(path), expected);
}

// 6 and 7 sit on either side of the limit; 1 is a log with the greeting alone.
INSTANTIATE_TEST_SUITE_P(Lines, CloseLog,
                         ::testing::Values(std::pair{6, false}, std::pair{7, true}, std::pair{1, false},
                                           std::pair{40, true}));

// Two editions closing in one second, or a clock set back onto a name that a
// log already has: that log stays as it was, and this one is written whole
// under the name with the first free number.
TEST_F(Startup, ACloseLogNeverReplacesALog) {
    const QString log = OutDir() + "Log/";
    // The earlier log is planted before any window has run, so the folder may not exist yet.
    QDir().mkpath(log);
    {
        QFile earlier(log + "VOd4_2025_03_28_14_05_09.log");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier log\n");
    }
    std::vector<QStringList> closed;
    // Each window logs 8 lines and the greeting, 9 in all, which is above the limit of six. The
    // reset destroys the closed window, so the next Shown() starts from a new one with the same
    // fixed clock and hence the same log name.
    for (int window = 0; window < 2; ++window) {
        Shown();
        for (int i = 0; i < 8; ++i) w->AddInfoLine(QString("window %1 line %2").arg(window).arg(i));
        closed.push_back(w->InfoLines());
        EXPECT_TRUE(w->close());
        w.reset();
    }
    EXPECT_EQ(ReadLines(log + "VOd4_2025_03_28_14_05_09.log"), QStringList{"an earlier log"});
    EXPECT_EQ(ReadLines(log + "VOd4_2025_03_28_14_05_09_1.log"), closed[0]);
    EXPECT_EQ(ReadLines(log + "VOd4_2025_03_28_14_05_09_2.log"), closed[1]);
    EXPECT_EQ(QDir(log).entryList(QDir::Files).size(), 3);
}

TEST_F(Startup, ClosingClosesOpenPortsBeforeTheLogIsWritten) {
    FakeComm open1, closed2;
    closed2.open = false;
    ctx->Ch(1).Comm = &open1;
    ctx->Ch(2).Comm = &closed2;
    int closes2 = 0;
    closed2.onClose = [&] { ++closes2; };
    // Starts as true so that the test also fails if the port's close callback never runs.
    bool logExistedAtPortClose = true;
    open1.onClose = [&] { logExistedAtPortClose = QDir(OutDir() + "Log").entryList(QDir::Files).size() > 0; };
    Shown();
    // Enough lines for a log to be due; otherwise its absence at port close would prove nothing.
    for (int i = 0; i < 8; ++i) w->AddInfoLine(QString("x"));
    w->close();
    EXPECT_FALSE(open1.Opened());
    EXPECT_FALSE(logExistedAtPortClose);
    EXPECT_EQ(closes2, 0);
    EXPECT_EQ(QDir(OutDir() + "Log").entryList(QDir::Files).size(), 1);
}

TEST_F(Startup, ExitClosesThePortsThenTheWindow) {
    FakeComm comm;
    ctx->Ch(3).Comm = &comm;
    int closes = 0;
    comm.onClose = [&] { ++closes; };
    Shown();
    w->SpdBtnExit->click();
    EXPECT_FALSE(comm.Opened());
    EXPECT_EQ(closes, 1);  // FormClose found it closed
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Startup, ACloseLogThatCannotBeWrittenDoesNotStopClosing) {
    QFile blocker(tmp.path() + "/plain");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Shown();
    // Redirected only after start-up, so that just the write at closing fails. With the greeting
    // there are 11 lines, so a log is really attempted, and its failure must neither open a box
    // nor keep the window open.
    SetWritableDirForTests(tmp.path() + "/plain/sub");
    for (int i = 0; i < 10; ++i) w->AddInfoLine(QString("x"));
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace dvt
