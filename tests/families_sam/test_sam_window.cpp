// The SAM set-ups and fuse-edit refresh on the assembled window: the named
// controls they reach are the window's, and the user-signature grid shows
// the default row.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include "chipchoice/ProgramFixture.h"

namespace dvt {
namespace {

using SamWindow = ProgramFixture;

QString Cell(QTableView* v, int row, int col) { return v->model()->index(row, col).data().toString(); }

// A page that is not in the tab widget has index -1, which also counts as not shown.
bool TabShown(QTabWidget* tabs, QWidget* page) { return tabs->isTabVisible(tabs->indexOf(page)); }

// The chips are chosen one after another in the same window, so each row also checks that the
// settings left by the chip before it are replaced. Moving a row changes what it tests.
TEST_F(SamWindow, ChoosingEachSamFamilySwitchesTheWindowToTheSwdLayout) {
    struct Row {
        // The name as passed to Choose; the fields after it are what the window must then show.
        const char* chip;
        bool bootBox;
        const char* popupLoad;  // nullptr: the pop-up items keep their captions
        // Each grid row is 16 bytes, so 4 rows stand for 64 bytes and 32 for 512.
        int userSigRows;
        const char* firstRow;  // bytes 0-7 of the grid's first row
    };
    const Row rows[] = {
        {"ATSAMD51x19Axx", false, "Load User Page Data from File", 32, "39 92 9A FE 80 FF EC AE"},
        {"ATSAMC21J18", true, nullptr, 4, "FF 88 A0 B2 BB F8 FF FF"},
        {"ATSAML22J18A", true, nullptr, 16, "47 9A 00 A0 9B 02 FF FF"},
        // Nothing of the SAM L22's row before: a choice starts the user row afresh.
        {"ATSAM4S16CA-xxx", true, "Load User Page Data from File", 32, "FF FF FF FF FF FF FF FF"},
        {"ATSAMG55J19A-MU", true, "Load User Page Data from File", 32, "FF FF FF FF FF FF FF FF"},
    };
    for (Edition edition : {Edition::Chinese, Edition::English}) {
        Start(edition, false);
        TDravikATProg& w = W();
        for (const Row& r : rows) {
            // Read before the choice, because a row without a pop-up caption expects the text to
            // stay. For the SAM C21 that is the text the SAM D51 choice has just set.
            const QString before = w.MenuLoadUser->text();
            Choose(r.chip);
            SCOPED_TRACE(r.chip);
            EXPECT_TRUE(w.PanelUPDI->isHidden());
            EXPECT_FALSE(TabShown(w.PageControlPrg, w.TabSheetTim));
            EXPECT_TRUE(TabShown(w.ViewPageCtrl, w.TabSheetUsrSig));
            EXPECT_EQ(w.PageControlPrg->currentWidget(), w.TabSheetSN);
            EXPECT_FALSE(w.SAMLockPanel->isHidden());
            EXPECT_EQ(w.ChkBoxNVM1->isHidden(), !r.bootBox);
            // The spin box must hold 2000 even though it is hidden; the combo box is shown
            // instead, at its first entry.
            EXPECT_EQ(w.SpinEditSclkTim->value(), 2000);
            EXPECT_TRUE(w.SpinEditSclkTim->isHidden());
            EXPECT_FALSE(w.ComBoxPDISpd->isHidden());
            EXPECT_EQ(w.ComBoxPDISpd->currentIndex(), 0);
            // The clock label follows the edition, while the user-page captions checked below are
            // the same English text in both.
            EXPECT_EQ(w.LabelClkSpd->text(), edition == Edition::Chinese ? QStringLiteral("SWD速度选择(KHZ)：     ")
                                                                         : QStringLiteral("SWD SWCLK Select(KHZ):"));
            EXPECT_EQ(w.MenuLoadUser->text(), r.popupLoad ? QString(r.popupLoad) : before);
            EXPECT_TRUE(w.N3->isVisible());
            EXPECT_TRUE(w.LoadUserSigFile1->isVisible());
            EXPECT_TRUE(w.SaveUserSigFile1->isVisible());
            EXPECT_EQ(w.LoadUserSigFile1->text(), "Load User Page Data from File");
            EXPECT_EQ(w.SaveUserSigFile1->text(), "Save User Page Data to File");
            // The list type is spelled out because labels and edit fields are different pointer
            // types, from which no common type would be deduced.
            for (QWidget* hidden : std::initializer_list<QWidget*>{w.LabelFuseLo, w.LabelFuseHI, w.LabelExtFuse,
                                                                  w.LabelLock, w.LabelExtLock, w.LabelFS5,
                                                                  w.EditFuseLo, w.EditFuseHi, w.EditExtFuse,
                                                                  w.EditLockB, w.EditExtLock, w.EditFS5})
                EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();

            // Stops here on a wrong row count, before cells of the first row are read.
            ASSERT_EQ(w.UsrSignatView->model()->rowCount(), r.userSigRows);
            QStringList bytes;
            // Columns 1 to 8 hold bytes 0 to 7, as data columns count from 1.
            for (int col = 1; col <= 8; ++col) bytes << Cell(w.UsrSignatView, 0, col);
            EXPECT_EQ(bytes.join(' '), r.firstRow);
            // Bit 0x08 must be clear for family 0xC0 and set for the other chips listed; the mask
            // leaves the remaining flags unchecked.
            EXPECT_EQ(S().ControlFlags & 0x08, S().FamilyCode == 0xC0 ? 0 : 0x08);
        }
        // Ends this edition's program before the loop starts the next one. The reference w must
        // not be used after this.
        program.reset();
    }
}

}  // namespace
}  // namespace dvt
