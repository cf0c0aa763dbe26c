// The hex views as the window shows them, and the file commands reached
// through the window's buttons and menu items in the assembled program.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "AppPaths.h"
#include "Dialogs.h"
#include "FileCommandsUi.h"
#include "FormatText.h"
#include "HexViewModel.h"
#include "PortDiscovery.h"
#include "ProgramAssembly.h"
#include "StatusBarPanels.h"
#include "readers/ReaderFixtures.h"

namespace dvt {
namespace {

// Reports an empty port list whatever is plugged into the machine, so the device search at
// start-up finds no unit and the tests run the same everywhere.
class NoPorts : public IPortLister {
public:
    std::vector<std::string> ListPorts() override { return {}; }
};

// Reads a cell as the view would show it. The view must already have a model; an index outside the
// model gives an empty string.
QString Cell(QTableView* v, int row, int col) { return v->model()->index(row, col).data().toString(); }

TEST(HexViewModel, FormatsCellsOnDemandAndKeepsTheHeader) {
    THexViewModel m;
    // Column 0 holds the address and column 17 the text, so byte n of a row sits in column n + 1:
    // column 16 gets the title "  F".
    for (int c = 1; c <= 16; ++c)
        EXPECT_TRUE(m.setHeaderData(c, Qt::Horizontal, QString("  %1").arg(c - 1, 0, 16).toUpper()));
    // The 18 columns are numbered 0 to 17, so 18 is one past the last and is refused.
    EXPECT_FALSE(m.setHeaderData(18, Qt::Horizontal, "x"));
    std::vector<std::uint8_t> image(kFlashImageSize, 0xFF);
    // The values sit at the edges of what the text column prints: 0x00 and 0x80 turn into dots,
    // while 0x41 and 0x7F appear as themselves.
    const std::uint8_t bytes[] = {0x00, 0x41, 0x7F, 0x80};
    std::copy(std::begin(bytes), std::end(bytes), image.begin() + 0x8000);
    TChipSettings s;
    s.FamilyCode = 0x70;
    s.FlashBase = 0x8000;
    m.Show(image, FlashViewLayout(s, 0x8000, 0xBFFF));
    // 0x8000 to 0xBFFF is 0x4000 bytes, and 16 bytes a row make 1024 rows.
    EXPECT_EQ(m.rowCount(), 1024);
    EXPECT_EQ(m.columnCount(), 18);
    EXPECT_EQ(m.index(0, 0).data().toString(), "0x00008000");
    EXPECT_EQ(m.index(0, 1).data().toString(), "00");
    EXPECT_EQ(m.index(0, 2).data().toString(), "41");
    EXPECT_EQ(m.index(0, 3).data().toString(), "7F");
    EXPECT_EQ(m.index(0, 4).data().toString(), "80");
    // The twelve dots stand for the 0xFF fill that follows the four bytes set above.
    EXPECT_EQ(m.index(0, 17).data().toString(), QString::fromLatin1(".A\x7F.") + QString(12, '.'));
    // The titles were set before Show, so this also proves that a new layout does not reset them.
    EXPECT_EQ(m.headerData(16, Qt::Horizontal).toString(), "  F");
    // Bytes are read when shown: a later change of the image shows.
    image[0x8010] = 0x5A;
    // Address 0x8010 is the first byte of row 1. The model reads the caller's own vector, which
    // therefore has to outlive its use here.
    EXPECT_EQ(m.index(1, 1).data().toString(), "5A");

    // A 2 MiB range gives 0x200000 / 16 = 131072 rows, the last starting at 0x5FFFF0; row 131072
    // is already outside.
    s.FlashBase = 0x400000;
    m.Show(image, FlashViewLayout(s, 0x400000, 0x5FFFFF));
    EXPECT_EQ(m.rowCount(), 131072);
    EXPECT_EQ(m.index(131071, 0).data().toString(), "0x005FFFF0");
    EXPECT_FALSE(m.index(131072, 0).isValid());
}

// Runs the assembled program with scripted dialogs, no ports and a temporary writable folder, so a
// click travels the same way as in real use.
class ProgramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Set before the program is built and cleared after it is destroyed, so the program does
        // not run with another writable folder.
        SetWritableDirForTests(dir.path());
        program = std::make_unique<TProgram>(Edition::English, dialogs, ports);
        // Waits become no-ops, which keeps start-up and commands from slowing the tests.
        program->SetDelay([](int) {});
        program->MainWindow().show();  // start-up: language, defaults, device search
        // Drops the boxes of start-up, so a test sees just those its own commands cause.
        dialogs.shown.clear();
    }
    void TearDown() override {
        // The program goes first, while the dialogs, the ports and the writable folder it was
        // given still exist.
        program.reset();
        SetWritableDirForTests(QString());
    }
    std::string Write(const QString& name, const QByteArray& content) {
        QFile f(dir.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName().toStdString();
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    NoPorts ports;
    std::unique_ptr<TProgram> program;
};

TEST_F(ProgramFiles, StartUpShowsTheUserSignatureViewWithTheHeader) {
    TDravikATProg& w = program->MainWindow();
    for (QTableView* v : {w.HexViewer, w.EEPDataView, w.UsrSignatView}) {
        ASSERT_NE(HexModelOf(v), nullptr);
        // Column 10 shows byte 9 of a row, because the address takes column 0.
        EXPECT_EQ(v->model()->headerData(10, Qt::Horizontal).toString(), "  9");
    }
    // Default settings: FlashPageSize 64 gives four rows.
    EXPECT_EQ(w.UsrSignatView->model()->rowCount(), 4);
    EXPECT_EQ(Cell(w.UsrSignatView, 0, 0), "0x000000");
}

TEST_F(ProgramFiles, OpenButtonLoadsAHexFileIntoTheViewsPanelsAndLog) {
    TDravikATProg& w = program->MainWindow();
    DvtContext& ctx = program->Context();
    readers_test::ApplyChip(ctx, readers_test::kTiny1614);
    // Set after ApplyChip, so these EEPROM values stand whatever the chip entry put there.
    ctx.ChipSettings.EepromSize = 256;
    ctx.ChipSettings.EepromBase = 0x1400;
    ctx.ChipSettings.EepromPageSize = 32;
    // One data record puts 00 41 at file address 0, followed by the end record. The view shows
    // these bytes at 0x8000, where the chip maps its flash.
    const std::string path = Write("fw.hex", QByteArray::fromStdString(readers_test::HexRecord(0, 0, {0x00, 0x41}) +
                                                                        "\n:00000001FF\n"));
    // The scripted answer to the file dialog that the button opens.
    dialogs.fileNames = {path};
    w.SpdBtnOpen->click();

    EXPECT_EQ(w.HexViewer->model()->rowCount(), 1024);
    EXPECT_EQ(Cell(w.HexViewer, 0, 0), "0x00008000");
    EXPECT_EQ(Cell(w.HexViewer, 0, 2), "41");
    // 256 bytes of EEPROM at 16 a row make 16 rows.
    EXPECT_EQ(w.EEPDataView->model()->rowCount(), 16);
    EXPECT_EQ(Cell(w.EEPDataView, 0, 0), "0x001400");
    // The user row of this chip is as long as EepromPageSize: 32 bytes give two rows, the second
    // at 0x1310.
    EXPECT_EQ(w.UsrSignatView->model()->rowCount(), 2);
    EXPECT_EQ(Cell(w.UsrSignatView, 1, 0), "0x001310");
    // The file held flash data alone, so the box for programming the EEPROM stays clear.
    EXPECT_FALSE(w.ChkBoxPrgEep->isChecked());
    EXPECT_EQ(w.ProductEdit->text(), "fw.hex");
    EXPECT_EQ(w.StatusBarX->PanelText(2).toStdString(), path);
    // The panel shows the low 16 bits of the checksum, so the expected text masks the wider value
    // the same way.
    EXPECT_EQ(w.StatusBarX->PanelText(0), QString::fromStdString(FormatText(
                                              ctx.Msg("cstFileCheckSum4"), {unsigned(ctx.FileChecksum & 0xFFFF)})));
    EXPECT_TRUE(w.InfoLines().last().contains("Load File MD5 Check is: " + QString::fromStdString(ctx.FileDigestText)));
    EXPECT_EQ(ctx.FileDigestText.size(), 32u);

    // F2: the flash range goes back to a file.
    const std::string out = (dir.path() + "/out.bin").toStdString();
    dialogs.fileNames = {out};
    w.SaveFile1->trigger();
    QFile saved(QString::fromStdString(out));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray data = saved.readAll();
    // The saved file covers the whole 16 KiB flash range and not just the two bytes loaded; the
    // rest is 0xFF fill, as byte 2 shows.
    ASSERT_EQ(data.size(), 0x4000);
    EXPECT_EQ(std::uint8_t(data[1]), 0x41);
    EXPECT_EQ(std::uint8_t(data[2]), 0xFF);
}

TEST_F(ProgramFiles, EepromMenuLoadsAndTicksTheEepromBoxes) {
    TDravikATProg& w = program->MainWindow();
    DvtContext& ctx = program->Context();
    readers_test::ApplyChip(ctx, readers_test::kMega328P);
    ctx.ChipSettings.EepromSize = 1024;
    dialogs.fileNames = {Write("e.bin", QByteArray("\x01\x02", 2))};
    w.LoadEEPDataFile1->trigger();
    EXPECT_EQ(w.EEPDataView->model()->rowCount(), 64);
    EXPECT_EQ(Cell(w.EEPDataView, 0, 2), "02");
    // Loading an EEPROM file ticks both erase and program, unlike the flash file in the test
    // above.
    EXPECT_TRUE(w.ChkBoxErsEP->isChecked());
    EXPECT_TRUE(w.ChkBoxPrgEep->isChecked());
}

TEST_F(ProgramFiles, EveryNamedControlRunsItsCommand) {
    TDravikATProg& w = program->MainWindow();
    DvtContext& ctx = program->Context();
    // These flags let the commands reach their file dialog; the save commands ask for no name
    // until a target file has been loaded.
    ctx.ChipSelected = 1;
    ctx.TargetFileLoaded = 1;
    ctx.ChipSettings.EepromSize = 1024;  // a chip with EEPROM data to save
    struct {
        QAction* action;
        std::size_t dialogs;  // file dialogs asked (all cancelled)
    } const items[] = {{w.Execute1, 1},          {w.LoadMainDatafromFile1, 1}, {w.SaveFile1, 1},
                       {w.SaveFlashDatatoFile1, 1}, {w.LoadEEPDataFile1, 1},    {w.LoadEEPData1, 1},
                       {w.SaveEEPDatatoFile2, 1}, {w.SaveEEPDatatoFile1, 1},  {w.LoadUserSigFile1, 1},
                       {w.MenuLoadUser, 1},       {w.SaveUserSigFile1, 1},    {w.MenuSaveUser, 1}};
    for (const auto& item : items) {
        // Cleared for each item, so the count belongs to that action and a dialog asked twice is
        // noticed.
        dialogs.fileTitles.clear();
        item.action->trigger();
        EXPECT_EQ(dialogs.fileTitles.size(), item.dialogs) << item.action->objectName().toStdString();
    }
    // Cancelling a dialog ends the command quietly, without a box.
    EXPECT_TRUE(dialogs.shown.empty());
    int reports = 0;
    // A counter replaces the real routine, so the menu item is checked by the call it makes.
    // Family code 0x22 below leads the command to this routine.
    program->FileCommands().Commands().Routines().ShowAvrIspSetting = [&] { ++reports; };
    ctx.ChipSettings.FamilyCode = 0x22;
    w.ShowConfigurationSetting1->trigger();
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace dvt
