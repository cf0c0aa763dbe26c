// Texts fit their controls, in both editions and with the language files'
// captions: measured with the controls' own fonts, offscreen.
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <QPushButton>
#include <QTimer>
#include <map>
#include <set>

#include "ConfigDialog.h"
#include "FormatText.h"
#include "LockRegionDialog.h"
#include "MessageTexts.h"
#include "ProgramAssembly.h"
#include "TextFitKit.h"
#include "UiFixture.h"
#include "chipchoice/ProgramFixture.h"

namespace dvt {
namespace {

class TextFit : public WindowTest, public ::testing::WithParamInterface<Edition> {};

TEST_P(TextFit, AddressesSizesTabsAndSeparators) {
    SetMessageTextLoader(&LoadMessageTexts);
    for (const char* f : {"DravikT3x_CH.ini", "DravikT3x_EN.ini"}) {
        QFile src(QString(DVT_LANG_DIR) + f);
        ASSERT_TRUE(src.open(QIODevice::ReadOnly));
        WriteLang(f, src.readAll());
    }
    TDravikATProg& win = Shown(GetParam());
    ASSERT_TRUE(win.StartupDone());

    // A whole eight-digit address and a row of sixteen characters.
    for (QTableView* v : {win.HexViewer, win.EEPDataView, win.UsrSignatView}) {
        const QFontMetrics fm(v->font());
        EXPECT_GT(v->columnWidth(0), fm.horizontalAdvance("0x00000010")) << v->objectName().toStdString();
        EXPECT_GT(v->columnWidth(17), fm.horizontalAdvance(QString(16, 'W')));
    }

    // The longest flash-size text of the chip table's range.
    ASSERT_FALSE(ctx->Msg("cstPageSta").empty());
    const QString size = QString::fromStdString(FormatText(ctx->Msg("cstPageSta"), {2048, 1024}));
    EXPECT_LE(QFontMetrics(win.lbFlashSize->font()).horizontalAdvance(size), win.lbFlashSize->width())
        << size.toStdString();
    EXPECT_LE(win.lbFlashSize->geometry().right(), win.LabelEep->geometry().left());

    // Every tab of the programming-control box whole, without scroll arrows.
    QTabBar* bar = win.PageControlPrg->tabBar();
    EXPECT_FALSE(bar->usesScrollButtons());
    EXPECT_LE(bar->sizeHint().width(), win.PageControlPrg->width());
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_LE(QFontMetrics(bar->font()).horizontalAdvance(bar->tabText(i)), bar->tabRect(i).width())
            << bar->tabText(i).toStdString();

    // Separator items are lines without text, and menus collapse them.
    for (QMenu* m : {win.File1, win.Execute2}) {
        EXPECT_TRUE(m->separatorsCollapsible());
        for (QAction* a : m->actions())
            if (a->isSeparator()) EXPECT_TRUE(a->text().isEmpty()) << a->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Editions, TextFit, ::testing::Values(Edition::Chinese, Edition::English),
                         [](const auto& info) { return info.param == Edition::Chinese ? "Chinese" : "English"; });

// The assembled program with the language files beside it.
class ProgramTextFit : public ProgramFixture, public ::testing::WithParamInterface<Edition> {
protected:
    struct Chip {
        std::string name;
        int series, index;
    };
    static std::vector<Chip> AllChips() {
        std::vector<Chip> chips;
        const auto series = ChipSeriesTable();
        for (std::size_t s = 0; s < series.size(); ++s)
            for (std::size_t i = 0; i < series[s].Chips.size(); ++i)
                chips.push_back({std::string(series[s].Chips[i]), int(s), int(i)});
        return chips;
    }
    // Each cut once, with the first chip that shows it.
    void Note(const std::vector<CutText>& cuts, const std::string& where) {
        for (const CutText& c : cuts)
            if (seen_.insert(c.control + "|" + c.text).second) report_ += where + ":\n" + Describe({c});
    }
    std::string report_;

private:
    std::set<std::string> seen_;
};

// Every caption of the window as every chip's family set-up leaves it, on
// every page of the programming-control box.
TEST_P(ProgramTextFit, EveryFamilyLayoutOfTheMainWindow) {
    Start(GetParam(), false);
    ASSERT_FALSE(Ctx().Msg("cstPageSta").empty()) << "the language file is beside the tests";
    Note(CutTextsOnEveryPage(&W()), "start-up");
    std::set<QString> checked;
    for (const Chip& c : AllChips()) {
        Choose(c.name);
        if (checked.insert(ShownState(&W())).second) Note(CutTextsOnEveryPage(&W()), c.name);
    }
    EXPECT_TRUE(report_.empty()) << report_;
}

// Every page, group and control caption of the 26 configuration dialogs,
// once for each set of controls that some chip shows.
TEST_P(ProgramTextFit, EveryConfigurationDialog) {
    Start(GetParam(), false);
    std::map<ConfigDialog, std::set<std::vector<bool>>> shapes;
    int opened = 0;
    for (const Chip& c : AllChips()) {
        auto scratch = MakeContext();
        scratch->LanguageChinese = Ctx().LanguageChinese;
        if (!ApplyChipChoice(*scratch, c.series, c.index, c.name)) continue;
        const TChipSettings& s = scratch->ChipSettings;
        const ConfigDialog d = ConfigDialogFor(s.FamilyCode, s.MegaDialogCode, c.name);
        if (d == ConfigDialog::None) continue;
        // Which controls, boxes and pages this chip shows; the grid's rows.
        std::vector<bool> shape;
        if (TConfigDialog* form = program->ConfigForm(d)) {
            ConfigDialogModel m(form->Model().Table());
            m.Load(ReadCfgRecord(*scratch), CfgFactsOf(*scratch, c.name));
            for (std::size_t i = 0; i < m.Table().fields.size(); ++i) shape.push_back(m.Active(i));
            for (std::size_t i = 0; i < m.Table().boxes.size(); ++i) shape.push_back(m.BoxVisible(i));
            for (std::size_t i = 0; i < m.Table().pages.size(); ++i) shape.push_back(m.PageVisible(i));
        } else {
            shape.assign(std::size_t(s.FlashSize >> 6), true);
        }
        if (!shapes[d].insert(shape).second) continue;

        Choose(c.name);
        bool ran = false;
        WhenDialogSettles([&] {
            auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            ran = true;
            Note(CutTextsOnEveryPage(form), c.name + " in " + std::string(ConfigDialogClassName(d)));
            form->reject();
        });
        W().BitBtnCFG->click();
        EXPECT_TRUE(ran) << c.name;
        ++opened;
    }
    EXPECT_EQ(shapes.size(), kConfigDialogCount - 1);
    EXPECT_GE(opened, int(kConfigDialogCount - 1));
    EXPECT_TRUE(report_.empty()) << report_;
}

INSTANTIATE_TEST_SUITE_P(Editions, ProgramTextFit, ::testing::Values(Edition::Chinese, Edition::English),
                         [](const auto& info) { return info.param == Edition::Chinese ? "Chinese" : "English"; });

}  // namespace
}  // namespace dvt
