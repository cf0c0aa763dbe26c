// Texts fit their controls, in both editions and with the language files'
// captions: measured with the controls' own fonts, offscreen.
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "FormatText.h"
#include "MessageTexts.h"
#include "ProgramAssembly.h"
#include "UiFixture.h"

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

}  // namespace
}  // namespace dvt
