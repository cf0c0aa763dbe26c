#include "LockRegionDialog.h"

#include "DialogPlacement.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dvt {

namespace {
// The grid's cell (row, column) is the region cell (column + 1, row + 1) of
// the lock-region grid: its fixed header row and column are the table's headers.
constexpr int kRegionColumns = LockRegionGrid::kColumns - 1;
}  // namespace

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
    grid_->setColumnCount(kRegionColumns);
    // The fixed row and column: headers that stay in view while the regions
    // scroll, and that a click does not select.
    for (QHeaderView* h : {grid_->horizontalHeader(), grid_->verticalHeader()}) {
        h->setSectionsClickable(false);
        h->setHighlightSections(false);
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setMinimumSectionSize(10);
    }
    grid_->setCornerButtonEnabled(false);
    grid_->horizontalHeader()->setDefaultSectionSize(62);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < kRegionColumns; ++c)
        grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(model_.Cell(c + 1, 0))));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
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
    // Enter confirms what is shown: OK is the default, and neither of the
    // buttons that rewrite every region becomes one by taking the focus.
    for (QPushButton* b : {lock, unlock}) b->setAutoDefault(false);
    ok_->setDefault(true);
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
    model_.Load(ctx_.LockRegionBits, ctx_.ChipSettings.FlashSize);
    const int rows = model_.Rows() - 1;
    grid_->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        auto* head = grid_->verticalHeaderItem(r);
        if (!head) grid_->setVerticalHeaderItem(r, head = new QTableWidgetItem);
        head->setText(QString::fromStdString(model_.Cell(0, r + 1)));
    }
    ShowLockBits();
    // Every showing starts on the regions, with OK the default: a focused
    // button of the last showing would otherwise still take Enter.
    ok_->setDefault(true);
    grid_->setFocus();
    // Whole row names, and every column without scrolling sideways.
    QHeaderView* rowHeads = grid_->verticalHeader();
    const int rowHeadWidth = std::max(60, rowHeads->sizeHint().width());
    rowHeads->setFixedWidth(rowHeadWidth);
    int width = 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width() + rowHeadWidth;
    for (int c = 0; c < grid_->columnCount(); ++c) width += grid_->columnWidth(c);
    grid_->setMinimumWidth(width);
    // As many rows as the screen has room for, every row when it fits.
    const int rowHeight = rowHeads->defaultSectionSize();
    const int chrome = 2 * grid_->frameWidth() + grid_->horizontalHeader()->sizeHint().height();
    int room = 16 * rowHeight;
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        room = std::max(room, s->availableGeometry().height() - 220);
    grid_->setMinimumHeight(chrome + std::min(std::max(rows, 1) * rowHeight, room - room % rowHeight));
    FitAndCentre(this);
}

void TLockRegionDialog::ShowLockBits() {
    for (int r = 0; r + 1 < model_.Rows(); ++r)
        for (int c = 0; c < kRegionColumns; ++c) {
            auto* item = grid_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                grid_->setItem(r, c, item);
            }
            item->setText(QString::fromStdString(model_.Cell(c + 1, r + 1)));
        }
}

void TLockRegionDialog::LockBitsSetDblClick() {
    if (grid_->currentRow() < 0 || grid_->currentColumn() < 0) return;
    model_.Toggle(grid_->currentColumn() + 1, grid_->currentRow() + 1);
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
