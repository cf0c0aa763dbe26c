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
#include "ChipSelectATx.h"
#include "HdlChkCmdAT1.h"

namespace dvt {
namespace {

// Drives the window through TFormControls, which finds controls by name, and checks the effect on
// the real Qt widgets. The first test tries the setters on several kinds of control and ends with
// an unknown name, which must be recorded in Missing(). The second relies on that record: it runs
// the whole chip table through the chip button, the configuration display and a report, then
// expects no missing name and no box.
TEST_F(ProgramFixture, FamilyHandlersReachEveryKindOfControlByName) {
    Start(Edition::English, false);
    TDravikATProg& w = W();
    TFormControls& c = program->Controls();

    // Widgets, menu items and tab pages.
    c.SetVisible("PanelUPDI", true);
    // isHidden() reads the widget's own flag, so the result does not depend on whether its parents
    // are on screen.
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
    // Asked relative to the window, so a disabled window would not be mistaken for a disabled
    // group.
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
    // The range comes before the value because a spin box cuts a value to its limits; 800 needs
    // the maximum of 4000 in place.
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
    // Exactly one entry also proves that the names used above were all found.
    EXPECT_EQ(c.Missing(), std::vector<std::string>{"NoSuchControl"});
}

// Every chip of the table through the chip button, the configuration
// refresh, "Show Configuration Setting" and a read-information report: every
// control the family tables name exists, and each family's panel shows.
TEST_F(ProgramFixture, EveryChipSetsUpItsFamilyOnControlsThatExist) {
    Start(Edition::English, false);
    TDravikATProg& w = W();
    int chips = 0;
    const auto table = ChipSeriesTable();
    for (int si = 0; si < int(table.size()); ++si) {
        for (int ci = 0; ci < int(table[std::size_t(si)].Chips.size()); ++ci) {
            const std::string name(table[std::size_t(si)].Chips[std::size_t(ci)]);
            // Stands in for the chip dialog: it applies the choice, hands back the name and
            // reports acceptance. It refers to this pass's variables, so it is set again before
            // each click.
            Choice().ShowChipSelect = [&](std::string& chosen) {
                ApplyChipChoice(Ctx(), si, ci, name);
                chosen = name;
                return true;
            };
            w.DevButton->click();
            ++chips;
            const std::uint8_t f = S().FamilyCode;
            w.ShowConfigurationSetting1->trigger();
            const ReadReport r = ReadInfoReportFor(f);
            if (r != ReadReport::None) {
                TChannel& c = Ctx().Ch(1);
                // Filler bytes and a length give the report something to read without a unit. Its
                // result is dropped; what counts is which controls it looks up.
                c.RxPacket.fill(0x41);
                c.RxPacketLen = 2000;
                // A report slot may be empty, and calling an empty one would throw.
                if (auto& report = program->FamilyHandlers().Reads[std::size_t(r)])
                    (void)report(Ctx(), program->Controls(), 1);
            }
            const bool updi = f == 0x70 || f == 0x74 || f == 0x78;
            // Checked in both directions, so the panel must also disappear again when the next
            // chip is of another family.
            EXPECT_EQ(!w.PanelUPDI->isHidden(), updi) << name;
        }
    }
    EXPECT_EQ(chips, kChipNameCount);
    // The message is built on failure alone, so front() is not called on an empty list; the same
    // goes for the dialogs below.
    EXPECT_TRUE(program->Controls().Missing().empty()) << program->Controls().Missing().front();
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
}

}  // namespace
}  // namespace dvt
