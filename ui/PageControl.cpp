#include "PageControl.h"

#include <QTabBar>
#include <QTabWidget>

namespace dvt {

bool PageVisible(const QTabWidget* tabs, int index) {
    return index >= 0 && index < tabs->count() && tabs->isTabVisible(index);
}

void SetPageVisible(QTabWidget* tabs, int index, bool visible) {
    if (index < 0 || index >= tabs->count()) return;
    // Ctrl+Tab and the tab bar's keys skip disabled tabs, not hidden ones.
    // The tab bar's own flag leaves the page's controls enabled.
    tabs->tabBar()->setTabEnabled(index, visible);
    tabs->setTabVisible(index, visible);
    if (!visible && index == tabs->currentIndex()) KeepVisiblePageCurrent(tabs);
}

void KeepVisiblePageCurrent(QTabWidget* tabs) {
    const int current = tabs->currentIndex();
    if (current < 0 || PageVisible(tabs, current)) return;
    for (int i = current + 1; i < tabs->count(); ++i)
        if (PageVisible(tabs, i)) return tabs->setCurrentIndex(i);
    for (int i = current - 1; i >= 0; --i)
        if (PageVisible(tabs, i)) return tabs->setCurrentIndex(i);
}

}  // namespace dvt
