// Pages that a chip or a family set-up hides. Qt hides only the tab: the
// page stays reachable by Ctrl+Tab, and a hidden page can still be made the
// current one, which shows its live controls under no selected tab. Here a
// hidden page is out of reach of every key and click, and never stays the
// current page once its page control is settled.
#pragma once

class QTabWidget;
class QWidget;

namespace dvt {

// The page control that holds `page` as one of its pages, or null.
QTabWidget* PageControlOf(const QWidget* page);

// Shows or hides the page at index; hiding the current page moves to
// another visible one.
void SetPageVisible(QTabWidget* tabs, int index, bool visible);
bool PageVisible(const QTabWidget* tabs, int index);

// When the current page is hidden, the next visible page (or else the
// nearest one before it) becomes current.
void KeepVisiblePageCurrent(QTabWidget* tabs);

// Whether the window shows the control: it and every panel and group up to
// its window are visible, a page counting by its tab (a page control shows
// one page at a time; the others are a click away).
bool ShownOnWindow(const QWidget* control);

}  // namespace dvt
