// What the operator can reach after each family set-up: the current page of
// each page control is a shown one, hidden pages are out of reach of the
// keys, and every menu item answers its key, shown or hidden.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "ProgramFixture.h"

namespace dvt {
namespace {

// The first chip of every family set-up, in the set-ups' order.
std::vector<std::string> OneChipPerSetup() {
    std::vector<std::string> chips(kFamilySetupCount);
    ForEachChosenChip([&](const std::string& name, const TChipSettings& s) {
        std::string& slot = chips[std::size_t(FamilySetupFor(s.FamilyCode))];
        if (slot.empty()) slot = name;
        return true;
    });
    for (const std::string& c : chips) EXPECT_FALSE(c.empty());
    return chips;
}

// The shown page is a visible one and its tab is the selected one; every
// hidden page's tab is out of the keys' reach.
void ExpectSettled(QTabWidget* tabs) {
    SCOPED_TRACE(tabs->objectName().toStdString());
    const int current = tabs->currentIndex();
    ASSERT_GE(current, 0);
    EXPECT_TRUE(tabs->isTabVisible(current)) << tabs->tabText(current).toStdString();
    EXPECT_EQ(tabs->tabBar()->currentIndex(), current);
    for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->isTabVisible(i)) EXPECT_FALSE(tabs->tabBar()->isTabEnabled(i)) << tabs->tabText(i).toStdString();
}

// Ctrl+Tab and Ctrl+Shift+Tab from a control on the page, and the arrows on
// the tab bar, visit shown pages only.
void ExpectKeysSkipHiddenPages(QTabWidget* tabs, QWidget* start) {
    SCOPED_TRACE(tabs->objectName().toStdString());
    start->setFocus();
    for (int i = 0; i < 2 * tabs->count(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex())) << "Ctrl+Tab reached " << tabs->currentIndex();
    }
    for (int i = 0; i < 2 * tabs->count(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex())) << "Ctrl+Shift+Tab reached " << tabs->currentIndex();
    }
    tabs->tabBar()->setFocus();
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left,
                      Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, Qt::Key_End, Qt::Key_Home}) {
        QTest::keyClick(tabs->tabBar(), k);
        EXPECT_TRUE(tabs->isTabVisible(tabs->currentIndex())) << "the arrows reached " << tabs->currentIndex();
    }
}

class WindowReach : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        Start(Edition::English, false);
        W().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W()));
    }
};

// Every family set-up after every other: a touch or serial-EEPROM chip after
// a SAM, UPDI or XMEGA chip once left an empty page under no selected tab.
TEST_F(WindowReach, EverySetUpAfterEveryOtherShowsAVisiblePage) {
    const auto chips = OneChipPerSetup();
    for (const std::string& before : chips)
        for (const std::string& after : chips) {
            SCOPED_TRACE(before + " then " + after);
            Choose(before);
            Choose(after);
            ExpectSettled(W().PageControlPrg);
            ExpectSettled(W().ViewPageCtrl);
        }
}

TEST_F(WindowReach, HiddenProgrammingPagesAreOutOfReachOfTheKeys) {
    const auto chips = OneChipPerSetup();
    for (const std::string& chip : {chips[std::size_t(FamilySetup::Sam4S)], chips[std::size_t(FamilySetup::Touch)],
                                    chips[std::size_t(FamilySetup::I2cTarget)]}) {
        SCOPED_TRACE(chip);
        Choose(chip);
        ASSERT_FALSE(W().PageControlPrg->isTabVisible(W().PageControlPrg->indexOf(W().TabSheetTim)));
        W().PageControlPrg->setCurrentWidget(W().TabShtDpSum);
        ExpectKeysSkipHiddenPages(W().PageControlPrg, W().ChkBoxDpFS);
    }
}

// The window answers the key of every menu item exactly once, whether the
// start-up or a family set-up hid the item, and again once it shows.
TEST_F(WindowReach, EveryMenuItemAnswersItsKeyAfterEverySetUp) {
    std::vector<QAction*> items;
    std::map<QAction*, int> runs;
    for (QMenu* menu : {W().File1, W().Execute2, W().Help1})
        for (QAction* a : menu->actions()) {
            if (a->shortcut().isEmpty()) continue;
            items.push_back(a);
            // Only the routing is under test: the commands themselves stay out.
            QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
            QObject::connect(a, &QAction::triggered, &W(), [&runs, a] { ++runs[a]; });
        }
    ASSERT_GE(items.size(), 16u);

    auto pressAll = [&](const std::string& state) {
        for (QAction* a : items) {
            SCOPED_TRACE(state + ": " + a->objectName().toStdString() + (a->isVisible() ? " shown" : " hidden"));
            runs.clear();
            W().PanelBtns->setFocus();
            const QKeyCombination key = a->shortcut()[0];
            QTest::keyClick(&W(), key.key(), key.keyboardModifiers());
            EXPECT_EQ(runs[a], 1);
            EXPECT_EQ(runs.size(), 1u);
        }
    };
    pressAll("start-up");
    const auto chips = OneChipPerSetup();
    int hiddenSeen = 0;
    for (int round = 0; round < 2; ++round)
        for (const std::string& chip : chips) {
            Choose(chip);
            for (QAction* a : items) hiddenSeen += a->isVisible() ? 0 : 1;
            pressAll(chip);
        }
    EXPECT_GT(hiddenSeen, 0) << "some set-up hides an item with a key";
}

// A serial EEPROM hides "Read Chip Information"; Ctrl+I still reads it.
TEST_F(WindowReach, CtrlIReadsChipInformationForASerialEeprom) {
    Choose("24xx64");
    ASSERT_FALSE(W().ReadSTM32xChipID1->isVisible());
    QSignalSpy read(W().ReadSTM32xChipID1, &QAction::triggered);
    QTest::keyClick(&W(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(read.count(), 1);
}

}  // namespace
}  // namespace dvt
