#include "LockRegionDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <QVBoxLayout>

namespace dvt {

TLockRegionDialog::TLockRegionDialog(const QString& formName, DvtContext& ctx, std::function<std::string()> chipName,
                                     QWidget* owner)
    : QDialog(owner), ctx_(ctx), chipName_(std::move(chipName)) {
    setObjectName(formName);
    setModal(true);
    auto* all = new QVBoxLayout(this);
    auto* box = new QGroupBox("Fuse Lock Bit", this);
    box->setObjectName("GroupBoxLock");
    auto* inBox = new QVBoxLayout(box);
    grid_ = new QTableWidget(box);
    grid_->setObjectName("LockBitsSet");
    grid_->setColumnCount(LockRegionGrid::kColumns);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setDefaultSectionSize(62);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    inBox->addWidget(grid_);
    all->addWidget(box);

    auto* lock = new QPushButton("Lock ALL", this);
    lock->setObjectName("BtnLock");
    auto* unlock = new QPushButton("Unlock ALL", this);
    unlock->setObjectName("BtnUnLock");
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("BitBtnOK");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("BitBtnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lock);
    buttons->addWidget(unlock);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    all->addLayout(buttons);

    connect(lock, &QPushButton::clicked, this, &TLockRegionDialog::BtnLockClick);
    connect(unlock, &QPushButton::clicked, this, &TLockRegionDialog::BtnUnLockClick);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &TLockRegionDialog::LockBitsSetDblClick);
    connect(ok_, &QPushButton::clicked, this, [this] {
        BitBtnOKClick();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TLockRegionDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TLockRegionDialog::FormShow() {
    setWindowTitle(QString::fromStdString((chipName_ ? chipName_() : std::string()) + " Configure Setting"));
    grid_->setColumnWidth(0, 60);
    model_.Load(ctx_.LockRegionBits, ctx_.ChipSettings.FlashSize);
    grid_->setRowCount(model_.Rows());
    ShowLockBits();
    // Whole row names, and every column without scrolling sideways.
    grid_->resizeColumnToContents(0);
    grid_->setColumnWidth(0, std::max(60, grid_->columnWidth(0)));
    int width = 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < grid_->columnCount(); ++c) width += grid_->columnWidth(c);
    grid_->setMinimumWidth(width);
}

void TLockRegionDialog::ShowLockBits() {
    for (int r = 0; r < model_.Rows(); ++r)
        for (int c = 0; c < LockRegionGrid::kColumns; ++c) {
            auto* item = grid_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                grid_->setItem(r, c, item);
            }
            item->setText(QString::fromStdString(model_.Cell(c, r)));
        }
}

void TLockRegionDialog::LockBitsSetDblClick() {
    model_.Toggle(grid_->currentColumn(), grid_->currentRow());
    ShowLockBits();
}

void TLockRegionDialog::BtnLockClick() {
    model_.LockAll();
    ShowLockBits();
}

void TLockRegionDialog::BtnUnLockClick() {
    model_.UnlockAll();
    ShowLockBits();
}

void TLockRegionDialog::BitBtnOKClick() { ctx_.LockRegionBits = model_.Committed(); }

}  // namespace dvt
