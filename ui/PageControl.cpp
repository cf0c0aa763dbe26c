/*
 * Keeps the tab flags and the current page in step. SetPageVisible() changes the flags and calls
 * KeepVisiblePageCurrent() when the page it hid is still current, while ShownOnWindow() reads the
 * same flags for a control's ancestors.
 */
#include "PageControl.h"

#include <QTabBar>
#include <QTabWidget>

namespace dvt {

namespace {
int IndexIn(const QTabWidget* tabs, const QWidget* page) { return tabs->indexOf(const_cast<QWidget*>(page)); }
}  // namespace

QTabWidget* PageControlOf(const QWidget* page) {
    // A page's direct parent is the tab widget's internal stack, hence the climb. The nearest tab
    // widget decides: a control deeper inside a page is not a page itself and gives null.
    for (QWidget* p = page ? page->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) return IndexIn(tabs, page) >= 0 ? tabs : nullptr;
    return nullptr;
}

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

bool ShownOnWindow(const QWidget* control) {
    // The window itself is not tested, so the answer is also valid before the window is first
    // shown.
    for (const QWidget* w = control; w && !w->isWindow(); w = w->parentWidget()) {
        if (QTabWidget* tabs = PageControlOf(w)) {
            if (!PageVisible(tabs, IndexIn(tabs, w))) return false;
        } else if (w->isHidden()) {
            return false;
        }
    }
    return true;
}

}  // namespace dvt
