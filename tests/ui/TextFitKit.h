// Captions that a control cuts: measured with the control's own font and
// style, over every control under a window that shows now (the caller turns
// the pages). A caption's trailing blanks may be cut; its letters may not.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <string>
#include <vector>

namespace dvt {

struct CutText {
    std::string control, text;
    int need = 0, have = 0;
};

inline std::string Describe(const std::vector<CutText>& cuts) {
    std::string s;
    for (const CutText& c : cuts)
        s += "  " + c.control + " \"" + c.text + "\" needs " + std::to_string(c.need) + " px, has " +
             std::to_string(c.have) + "\n";
    return s;
}

namespace textfit {

inline QString Trailing(const QString& text) {
    int n = int(text.size());
    while (n > 0 && text[n - 1].isSpace()) --n;
    return text.mid(n);
}

// The width of w that its window shows: parents clip their children.
inline int ShownWidth(const QWidget* w, const QWidget* root) {
    QRect shown(w->mapTo(root, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
        shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
    return std::max(0, shown.width());
}

inline std::string Name(const QWidget* w) {
    std::string n = w->objectName().toStdString();
    if (n.empty() && w->parentWidget()) n = "(in " + w->parentWidget()->objectName().toStdString() + ")";
    return n;
}

}  // namespace textfit

inline std::vector<CutText> CutTexts(QWidget* root) {
    using namespace textfit;
    std::vector<CutText> cuts;
    auto check = [&](const QWidget* w, const QString& text, int need, int have) {
        if (need > have) cuts.push_back({Name(w), text.toStdString(), need, have});
    };
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        if (w != root && !w->isVisibleTo(root)) continue;
        const QFontMetrics fm(w->font());
        const int have = ShownWidth(w, root);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) continue;
            // The style's own size for the button, less the blanks it may cut.
            const QString tail = Trailing(b->text());
            check(w, b->text(), b->sizeHint().width() - fm.horizontalAdvance(tail), have);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull()) continue;
            const QString text = l->text().chopped(int(Trailing(l->text()).size()));
            const int frame = l->width() - l->contentsRect().width();
            check(w, l->text(), fm.horizontalAdvance(text) + frame + 2 * std::max(0, l->margin()), have);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QString text = g->title().chopped(int(Trailing(g->title()).size()));
            if (text.isEmpty()) continue;
            QStyleOptionGroupBox opt;
            opt.initFrom(g);
            opt.text = g->title();
            opt.lineWidth = 1;
            opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QSize need = g->style()->sizeFromContents(
                QStyle::CT_GroupBox, &opt, QSize(fm.horizontalAdvance(text), fm.height()), g);
            check(w, g->title(), need.width(), have);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c->isEditable() || c->count() == 0) continue;
            check(w, c->currentText(), c->sizeHint().width(), have);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            // Every shown tab whole: a row narrower than its tabs' own sizes
            // elides them or pushes some behind scroll arrows.
            const int barWidth = ShownWidth(bar, root);
            QString texts;
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i)) texts += (texts.isEmpty() ? "" : " | ") + bar->tabText(i);
            check(bar, texts, bar->sizeHint().width(), barWidth);
            for (int i = 0; i < bar->count(); ++i) {
                const QRect r = bar->tabRect(i);
                if (bar->isTabVisible(i) && (r.left() < 0 || r.right() >= barWidth))
                    cuts.push_back({Name(bar) + " tab " + std::to_string(i), bar->tabText(i).toStdString(),
                                    r.width(), std::max(0, std::min(r.right() + 1, barWidth) - std::max(r.left(), 0))});
            }
        }
    }
    return cuts;
}

// What decides the captions' room under root: which controls show, with
// which texts. Two moments with the same state need one check.
inline QString ShownState(QWidget* root) {
    QString state;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        state += w->isHidden() ? '-' : '+';
        if (auto* b = qobject_cast<QAbstractButton*>(w)) state += b->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) state += l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) state += g->title();
        else if (auto* c = qobject_cast<QComboBox*>(w)) state += c->currentText();
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) state += (t->isTabVisible(i) ? "+" : "-") + t->tabText(i);
        state += '|';
    }
    return state;
}

// Every shown page of every page control under root, each as it stands
// when it is the current page; the current pages stay as they were.
inline std::vector<CutText> CutTextsOnEveryPage(QWidget* root) {
    std::vector<CutText> cuts;
    const QList<QTabWidget*> tabs = root->findChildren<QTabWidget*>();
    if (tabs.isEmpty()) return CutTexts(root);
    for (QTabWidget* t : tabs) {
        if (!t->isVisibleTo(root)) continue;
        const int was = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            // A laid-out page takes its size only as the current page; a page
            // of placed controls holds its geometry all along.
            if (i != t->currentIndex() && !t->widget(i)->findChildren<QLayout*>().isEmpty()) {
                t->setCurrentIndex(i);
                QCoreApplication::processEvents();
            }
            for (const CutText& c : CutTexts(t->widget(i))) cuts.push_back(c);
        }
        if (t->currentIndex() != was) t->setCurrentIndex(was);
    }
    // What lies outside every page (the tab bars themselves included).
    for (const CutText& c : CutTexts(root)) {
        bool onPage = false;
        for (const CutText& seen : cuts) onPage = onPage || (seen.control == c.control && seen.text == c.text);
        if (!onPage) cuts.push_back(c);
    }
    return cuts;
}

}  // namespace dvt
