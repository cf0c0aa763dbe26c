/*
 * Keeps fixed-width labels in the order they were added, so a panel's index is its position; text
 * access outside that range reads empty or does nothing.
 */
#include "StatusBarPanels.h"

#include <QLabel>

namespace dvt {

TStatusBarPanels::TStatusBarPanels(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void TStatusBarPanels::AddPanel(const QString& text, int width) {
    auto* l = new QLabel(text, this);
    // Built from the bar's own name, so name the bar before adding panels.
    l->setObjectName(objectName() + QString::number(panels_.size()));
    l->setFixedWidth(width);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    addWidget(l);
    panels_.push_back(l);
}

QString TStatusBarPanels::PanelText(int i) const {
    return i >= 0 && i < PanelCount() ? panels_[std::size_t(i)]->text() : QString();
}

void TStatusBarPanels::SetPanelText(int i, const QString& text) {
    if (i >= 0 && i < PanelCount()) panels_[std::size_t(i)]->setText(text);
}

}  // namespace dvt
