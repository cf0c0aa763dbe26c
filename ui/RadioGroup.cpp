/*
 * Lays out one radio button per item in an exclusive button group and mirrors the chosen index in
 * index_. A user's click and setItemIndex both reach onToggled through the group's idToggled
 * signal, which stores the index and emits clicked. Clearing to -1 bypasses that path and emits
 * clicked itself.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QSignalBlocker>

namespace dvt {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), grid_(new QGridLayout(this)),
      columns_(columns < 1 ? 1 : columns) {
    grid_->setContentsMargins(6, 2, 6, 2);
    grid_->setSpacing(2);
    const int n = int(items.size());
    // Rounds up: 5 items in 2 columns give 3 rows, so items 0 to 2 fill the first column and 3 and
    // 4 the second.
    const int rows = (n + columns_ - 1) / columns_;
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(items[i], this);
        group_->addButton(b, i);
        // Items run down the first column, then the next, as the class library lays them out.
        grid_->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
        buttons_.push_back(b);
    }
    connect(group_, &QButtonGroup::idToggled, this, &TRadioGroup::onToggled);
}

void TRadioGroup::onToggled(int id, bool checked) {
    // Moving the choice toggles two buttons; skipping the unchecked one gives a single clicked per
    // change.
    if (!checked || id == index_) return;
    index_ = id;
    emit clicked();
}

void TRadioGroup::setItemIndex(int index) {
    if (index < -1 || index >= itemCount()) index = -1;
    if (index == index_) return;
    if (index < 0) {
        // An exclusive group cannot uncheck its last button.
        group_->setExclusive(false);
        if (index_ >= 0) {
            QSignalBlocker block(group_);
            buttons_[std::size_t(index_)]->setChecked(false);
        }
        group_->setExclusive(true);
        index_ = -1;
        emit clicked();
        return;
    }
    buttons_[std::size_t(index)]->setChecked(true);  // onToggled emits clicked
}

QString TRadioGroup::itemText(int i) const {
    return i >= 0 && i < itemCount() ? buttons_[std::size_t(i)]->text() : QString();
}

void TRadioGroup::setItemText(int i, const QString& text) {
    if (i >= 0 && i < itemCount()) buttons_[std::size_t(i)]->setText(text);
}

}  // namespace dvt
