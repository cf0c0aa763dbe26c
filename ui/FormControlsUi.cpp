/*
 * Lets callers drive the window's controls by object name instead of by pointer. Each method looks
 * the name up through Find, then tries casts to the Qt types it supports and acts on the first
 * that fits. An unknown name or an unsupported type is no error: setters do nothing and getters
 * return a neutral value. Names that were not found collect in missing_.
 */
#include "FormControlsUi.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>

#include "DravikT3xMain.h"
#include "PageControl.h"
#include "RadioGroup.h"

namespace dvt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// The window itself is tried first, then its descendants at any depth. The match is exact and
// case-sensitive.
QObject* TFormControls::Find(const std::string& name) const {
    const QString n = Q(name);
    if (w_.objectName() == n) return &w_;
    // Widgets first: a menu's own action carries the menu's name too.
    if (auto* widget = w_.findChild<QWidget*>(n)) return widget;
    if (auto* action = w_.findChild<QAction*>(n)) return action;
    // Find runs on every access, so the search keeps a repeatedly missing name from being listed
    // more than once.
    if (std::find(missing_.begin(), missing_.end(), name) == missing_.end()) missing_.push_back(name);
    return nullptr;
}

void TFormControls::SetVisible(const std::string& name, bool visible) {
    QObject* o = Find(name);
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setVisible(visible);
    } else if (auto* widget = qobject_cast<QWidget*>(o)) {
        // A tab page is shown or hidden through its tab control, because the page widget's own
        // visibility also depends on which tab is current.
        if (QTabWidget* tabs = PageControlOf(widget)) SetPageVisible(tabs, tabs->indexOf(widget), visible);
        else widget->setVisible(visible);
    }
}

void TFormControls::SetEnabled(const std::string& name, bool enabled) {
    QObject* o = Find(name);
    if (auto* a = qobject_cast<QAction*>(o)) a->setEnabled(enabled);
    else if (auto* widget = qobject_cast<QWidget*>(o)) widget->setEnabled(enabled);
}

// The QWidget branch must stay last: labels, buttons, group boxes and line edits are widgets too
// and would be caught by it. A widget that reaches it and is no tab page keeps its state.
void TFormControls::SetCaption(const std::string& name, const std::string& text) {
    QObject* o = Find(name);
    if (auto* a = qobject_cast<QAction*>(o)) a->setText(Q(text));
    else if (auto* l = qobject_cast<QLabel*>(o)) l->setText(Q(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setText(Q(text));
    else if (auto* g = qobject_cast<QGroupBox*>(o)) g->setTitle(Q(text));
    else if (auto* e = qobject_cast<QLineEdit*>(o)) e->setText(Q(text));
    else if (auto* widget = qobject_cast<QWidget*>(o)) {
        if (QTabWidget* tabs = PageControlOf(widget)) tabs->setTabText(tabs->indexOf(widget), Q(text));
    }
}

// Edits and editable combo boxes take the text as content; other controls get it as their caption.
// A combo box that is not editable also goes that way and stays unchanged unless it is a tab page.
void TFormControls::SetText(const std::string& name, const std::string& text) {
    QObject* o = Find(name);
    if (auto* e = qobject_cast<QLineEdit*>(o)) e->setText(Q(text));
    else if (auto* c = qobject_cast<QComboBox*>(o); c && c->isEditable()) c->setEditText(Q(text));
    else SetCaption(name, text);
}

// Reads fewer types than SetCaption writes: actions, group boxes and tab pages give an empty
// string, the same as a missing name.
std::string TFormControls::Text(const std::string& name) const {
    QObject* o = Find(name);
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText().toStdString();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text().toStdString();
    return {};
}

// Qt ignores this for a button or action that is not checkable.
void TFormControls::SetChecked(const std::string& name, bool checked) {
    QObject* o = Find(name);
    if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setChecked(checked);
    else if (auto* a = qobject_cast<QAction*>(o)) a->setChecked(checked);
}

bool TFormControls::Checked(const std::string& name) const {
    QObject* o = Find(name);
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->isChecked();
    if (auto* a = qobject_cast<QAction*>(o)) return a->isChecked();
    return false;
}

void TFormControls::SetItemIndex(const std::string& name, int index) {
    QObject* o = Find(name);
    if (auto* r = qobject_cast<TRadioGroup*>(o)) r->setItemIndex(index);
    else if (auto* c = qobject_cast<QComboBox*>(o)) c->setCurrentIndex(index);
    else if (auto* t = qobject_cast<QTabWidget*>(o)) t->setCurrentIndex(index);
}

// -1 stands for a missing or unsupported control, but also for a combo box with no selection, so
// callers can't tell these apart.
int TFormControls::ItemIndex(const std::string& name) const {
    QObject* o = Find(name);
    if (auto* r = qobject_cast<TRadioGroup*>(o)) return r->itemIndex();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentIndex();
    if (auto* t = qobject_cast<QTabWidget*>(o)) return t->currentIndex();
    return -1;
}

void TFormControls::SetItems(const std::string& name, const std::vector<std::string>& items) {
    QObject* o = Find(name);
    if (auto* c = qobject_cast<QComboBox*>(o)) {
        // Clearing drops the current selection, so a caller that wants to keep it must read the
        // index first and set it again afterwards.
        c->clear();
        for (const std::string& i : items) c->addItem(Q(i));
    } else if (auto* r = qobject_cast<TRadioGroup*>(o)) {
        // Only existing buttons are renamed; none are added or removed. With 4 buttons and 2
        // items, the first two get new texts and the last two keep theirs.
        for (int i = 0; i < r->itemCount() && i < int(items.size()); ++i) r->setItemText(i, Q(items[std::size_t(i)]));
    }
}

// The spin box clamps the value to its current range, so call SetRange first when both change:
// with a range of 0 to 99, setting 200 gives 99.
void TFormControls::SetValue(const std::string& name, int value) {
    if (auto* s = qobject_cast<QSpinBox*>(Find(name))) s->setValue(value);
}

int TFormControls::Value(const std::string& name) const {
    if (auto* s = qobject_cast<QSpinBox*>(Find(name))) return s->value();
    return 0;
}

void TFormControls::SetRange(const std::string& name, int minimum, int maximum, int step) {
    if (auto* s = qobject_cast<QSpinBox*>(Find(name))) {
        // Narrowing the range can change the value: a box at 50 given the range 0 to 32 moves to
        // 32.
        s->setRange(minimum, maximum);
        s->setSingleStep(step);
    }
}

// A widget that is not a page of a tab control leaves the current tab as it is.
void TFormControls::ShowPage(const std::string& page) {
    auto* widget = qobject_cast<QWidget*>(Find(page));
    if (QTabWidget* tabs = PageControlOf(widget)) tabs->setCurrentWidget(widget);
}

}  // namespace dvt
