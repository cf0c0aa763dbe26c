#include "DialogPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace dvt {

namespace {

// A control's new minimum size reaches the dialog's own layout only through
// the layout requests posted to each widget in between, which run after the
// showing: the size hint would still be the last showing's. Activating every
// layout, innermost first, hands the new sizes up now.
void SettleLayouts(QWidget* dialog) {
    const QList<QWidget*> widgets = dialog->findChildren<QWidget*>();  // each before its own children
    for (auto w = widgets.rbegin(); w != widgets.rend(); ++w)
        if (QLayout* l = (*w)->layout()) l->activate();
    if (QLayout* l = dialog->layout()) l->activate();
}

}  // namespace

void FitAndCentre(QWidget* dialog) {
    SettleLayouts(dialog);
    dialog->adjustSize();
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // move() places the frame, so centre and clamp the frame, not the client area.
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(owner ? owner->geometry().center() : frame.center());
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(std::max(room.left(), std::min(frame.left(), room.right() - frame.width() + 1)));
        frame.moveTop(std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height() + 1)));
    }
    dialog->move(frame.topLeft());
}

}  // namespace dvt
