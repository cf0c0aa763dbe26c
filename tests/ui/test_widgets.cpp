// The gauge, the radio group and what a page control shows.
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTabWidget>
#include <climits>
#include <QSignalSpy>

#include "Gauge.h"
#include "PageControl.h"
#include "RadioGroup.h"
#include "UiFixture.h"

namespace dvt {
namespace {

// Exercises three widget pieces without the main window: the gauge's clamping, painting and text
// contrast, the radio group's index with its click signal and layout, and the helpers that tell
// whether a control counts as shown. Each test builds its own widgets, so nothing carries over
// between tests. Within a test the order matters, as steps often start from the state the previous
// one left; here one gauge runs through all the rows.
TEST(Gauge, PositionIsClampedIntoTheRange) {
    TGauge g;
    struct Step {
        int max;  // 0: leave
        int pos;  // INT_MIN: leave
        int wantMax, wantPos;
    } steps[] = {
        {100, 150, 100, 100}, {0, -5, 100, 0}, {0, 60, 100, 60}, {40, INT_MIN, 40, 40},
        {200, INT_MIN, 200, 40}, {-3, INT_MIN, 0, 0}, {1000, 999, 1000, 999},
    };
    // The maximum is set before the position, so 999 is clamped against the new 1000 and not the
    // old 0. Lowering the maximum pulls the position along (60 becomes 40 at maximum 40), raising
    // it to 200 leaves 40 alone, and a negative maximum counts as 0.
    for (const Step& s : steps) {
        if (s.max) g.SetMaxValue(s.max);
        if (s.pos != INT_MIN) g.SetProgress(s.pos);
        EXPECT_EQ(g.MaxValue(), s.wantMax);
        EXPECT_EQ(g.Progress(), s.wantPos);
    }
}

TEST(Gauge, PaintsBlueOrRedUpToThePosition) {
    TGauge g;
    g.resize(200, 20);
    g.SetMaxValue(10);
    g.SetProgress(5);
    QImage img = g.grab().toImage();
    // At 5 of 10 the fill ends near x = 100 of 200. The samples at 20 and 180 lie well inside each
    // half and clear of the centred percentage.
    EXPECT_EQ(QColor(img.pixel(20, 4)), QColor(Qt::blue));
    EXPECT_EQ(QColor(img.pixel(180, 4)), QColor(Qt::white));
    g.SetForeColor(GaugeColor::Red);
    g.SetProgress(99);  // clamped: full
    img = g.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(20, 4)), QColor(Qt::red));
    EXPECT_EQ(QColor(img.pixel(190, 4)), QColor(Qt::red));
    EXPECT_EQ(g.PercentDone(), 100);
}

// The percentage reads at 4.5:1 or better on the filled and on the empty part,
// in blue and in red (grey text on red was 1.01:1).
TEST(Gauge, PercentageContrastsWithBothParts) {
    for (GaugeColor color : {GaugeColor::Blue, GaugeColor::Red}) {
        // Only the two ends are tried, because there the text lies on a single background colour.
        for (int progress : {0, 100}) {
            SCOPED_TRACE(std::string(color == GaugeColor::Red ? "red " : "blue ") + std::to_string(progress) + "%");
            TGauge g;
            g.resize(284, 18);
            g.SetMaxValue(100);
            g.SetForeColor(color);
            g.SetProgress(progress);
            const QColor background = progress ? TGauge::PaintColor(color) : TGauge::kEmptyColor;
            EXPECT_GE(TGauge::ContrastRatio(TGauge::TextColorOn(background), background), 4.5);
            const QImage img = g.grab().toImage();
            // The area where the centred text is drawn, kept 2 pixels inside the gauge so that its
            // edge is not measured as text.
            const QRect text = g.fontMetrics()
                                   .boundingRect(g.rect(), Qt::AlignCenter, QString::number(progress) + "%")
                                   .intersected(g.rect().adjusted(2, 2, -2, -2));
            // 1.0 is the ratio of a colour to itself, the lowest possible. The best pixel counts,
            // since smoothed glyph edges blend into the background and contrast less.
            double best = 1.0;
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x)
                    best = std::max(best, TGauge::ContrastRatio(QColor(img.pixel(x, y)), background));
            EXPECT_GE(best, 4.5);
        }
    }
    EXPECT_NEAR(TGauge::ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    // The grey's luminance is about 0.216 and red's 0.213, so (0.216 + 0.05) / (0.213 + 0.05) is
    // about 1.01.
    EXPECT_NEAR(TGauge::ContrastRatio(QColor(0x80, 0x80, 0x80), Qt::red), 1.0, 0.05);  // the old grey
}

TEST(RadioGroup, EveryIndexChangeClicksWhetherByCodeOrByTheUser) {
    TRadioGroup r("Reset", {"a", "b", "c"}, 1);
    QSignalSpy clicks(&r, &TRadioGroup::clicked);
    // The first call moves from no choice to 1 and clicks; the repeat changes nothing and stays
    // silent.
    r.setItemIndex(1);
    EXPECT_EQ(clicks.count(), 1);
    r.setItemIndex(1);
    EXPECT_EQ(clicks.count(), 1);
    r.itemButton(2)->click();
    EXPECT_EQ(r.itemIndex(), 2);
    EXPECT_EQ(clicks.count(), 2);
    // Clearing the choice is a change too: it clicks, and the button that was checked must let go.
    r.setItemIndex(-1);
    EXPECT_EQ(r.itemIndex(), -1);
    EXPECT_FALSE(r.itemButton(2)->isChecked());
    EXPECT_EQ(clicks.count(), 3);
    r.setItemIndex(7);  // out of range: no choice, already none
    EXPECT_EQ(clicks.count(), 3);
    r.setItemIndex(0);
    EXPECT_TRUE(r.itemButton(0)->isChecked());
    EXPECT_EQ(clicks.count(), 4);
}

// Two items in two columns stand side by side, while three items in one column share their x and
// go downwards. The groups are shown first so that their layouts have placed the buttons.
TEST(RadioGroup, ItemsFillColumnsTopDown) {
    TRadioGroup r("Addr", {"0x4A", "0x4B"}, 2);
    r.resize(200, 50);
    r.show();
    EXPECT_LT(r.itemButton(0)->x(), r.itemButton(1)->x());
    TRadioGroup one("Reset", {"a", "b", "c"}, 1);
    one.resize(200, 100);
    one.show();
    EXPECT_EQ(one.itemButton(0)->x(), one.itemButton(2)->x());
    EXPECT_LT(one.itemButton(0)->y(), one.itemButton(2)->y());
}

// A box the window shows: one on any page whose tab shows, turned to or
// not, and inside no hidden panel; the window itself need not be on screen.
TEST(PageControl, AControlIsShownWhenItsPagesTabAndEveryPanelShow) {
    // The window is never shown, so QWidget::isVisible() would be false for every control here and
    // could not tell these cases apart.
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    QWidget* pages[3];
    QCheckBox* onPage[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget;
        tabs->addTab(pages[i], QString::number(i));
        onPage[i] = new QCheckBox(pages[i]);
    }
    auto* panel = new QGroupBox(pages[0]);
    auto* inPanel = new QCheckBox(panel);
    auto* outside = new QCheckBox(&window);
    tabs->setCurrentIndex(0);

    EXPECT_TRUE(ShownOnWindow(onPage[0]));
    EXPECT_TRUE(ShownOnWindow(onPage[1])) << "a page not turned to is a click away";
    EXPECT_TRUE(ShownOnWindow(inPanel));
    EXPECT_TRUE(ShownOnWindow(outside));

    SetPageVisible(tabs, 2, false);
    EXPECT_FALSE(ShownOnWindow(onPage[2]));
    SetPageVisible(tabs, 0, false);  // the current page: another becomes current
    EXPECT_FALSE(ShownOnWindow(onPage[0]));
    EXPECT_FALSE(ShownOnWindow(inPanel));
    EXPECT_TRUE(ShownOnWindow(onPage[1]));
    // The tab is brought back first, so that the hidden panel is the only reason left for inPanel
    // to be out.
    SetPageVisible(tabs, 0, true);
    panel->hide();
    EXPECT_FALSE(ShownOnWindow(inPanel));
    EXPECT_TRUE(ShownOnWindow(onPage[0]));
    outside->hide();
    EXPECT_FALSE(ShownOnWindow(outside));
    tabs->hide();
    EXPECT_FALSE(ShownOnWindow(onPage[1]));
    // Only the page itself leads to its page control; a control on the page gives null.
    EXPECT_EQ(PageControlOf(pages[1]), tabs);
    EXPECT_EQ(PageControlOf(onPage[1]), nullptr);
}

}  // namespace
}  // namespace dvt
