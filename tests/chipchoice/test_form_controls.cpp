// The window's controls by name, as the family handlers reach them.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "FormControlsUi.h"
#include "Gauge.h"
#include "ProgramFixture.h"
#include "RadioGroup.h"

namespace dvt {
namespace {

TEST_F(ProgramFixture, FamilyHandlersReachEveryKindOfControlByName) {
    Start(Edition::English, false);
    TDravikATProg& w = W();
    TFormControls& c = program->Controls();

    // Widgets, menu items and tab pages.
    c.SetVisible("PanelUPDI", true);
    EXPECT_FALSE(w.PanelUPDI->isHidden());
    c.SetVisible("PanelUPDI", false);
    EXPECT_TRUE(w.PanelUPDI->isHidden());
    c.SetVisible("LoadUserSigFile1", true);
    EXPECT_TRUE(w.LoadUserSigFile1->isVisible());
    c.SetVisible("TabSheetUsrSig", false);
    EXPECT_FALSE(w.ViewPageCtrl->isTabVisible(w.ViewPageCtrl->indexOf(w.TabSheetUsrSig)));
    c.SetVisible("TabSheetUsrSig", true);
    EXPECT_TRUE(w.ViewPageCtrl->isTabVisible(w.ViewPageCtrl->indexOf(w.TabSheetUsrSig)));
    c.SetEnabled("RadioGpVolt", false);
    EXPECT_FALSE(w.RadioGpVolt->isEnabledTo(&w));

    // Captions and texts.
    c.SetCaption("LabelClkSpd", "SCLK Speed(KHZ): ");
    EXPECT_EQ(w.LabelClkSpd->text(), "SCLK Speed(KHZ): ");
    c.SetCaption("TabSheetTim", "Times");
    EXPECT_EQ(w.PageControlPrg->tabText(w.PageControlPrg->indexOf(w.TabSheetTim)), "Times");
    c.SetCaption("LoadUserSigFile1", "Load User Row");
    EXPECT_EQ(w.LoadUserSigFile1->text(), "Load User Row");
    c.SetText("EditDevAdr", "0xA0");
    EXPECT_EQ(w.EditDevAdr->text(), "0xA0");
    EXPECT_EQ(c.Text("EditDevAdr"), "0xA0");

    // Check boxes, lists, radio groups, spin boxes, pages.
    c.SetChecked("ChkBoxPull", true);
    EXPECT_TRUE(c.Checked("ChkBoxPull"));
    c.SetItemIndex("RadioGpVolt", 1);
    EXPECT_EQ(w.RadioGpVolt->itemIndex(), 1);
    EXPECT_EQ(c.ItemIndex("RadioGpVolt"), 1);
    c.SetItems("ComBoxPDISpd", {"a", "b", "c"});
    c.SetItemIndex("ComBoxPDISpd", 2);
    EXPECT_EQ(w.ComBoxPDISpd->currentText(), "c");
    c.SetRange("SpinEditSclkTim", 50, 4000, 50);
    c.SetValue("SpinEditSclkTim", 800);
    EXPECT_EQ(w.SpinEditSclkTim->value(), 800);
    EXPECT_EQ(w.SpinEditSclkTim->singleStep(), 50);
    EXPECT_EQ(c.Value("SpinEditSclkTim"), 800);
    c.ShowPage("TabSheetSN");
    EXPECT_EQ(w.PageControlPrg->currentWidget(), w.TabSheetSN);
    c.SetItemIndex("PageControlPrg", 0);
    EXPECT_EQ(w.PageControlPrg->currentIndex(), 0);

    EXPECT_EQ(c.Find("NoSuchControl"), nullptr);
}

}  // namespace
}  // namespace dvt
