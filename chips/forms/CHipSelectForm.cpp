/*
 * Lets the operator pick a chip by series and type, and applies the choice to the shared context.
 * Choosing a series refills the chip list, choosing a chip fills the edit field, and the apply
 * step passes both rows and the field's text on. A choice can be applied while the dialog stays
 * open, so the state at opening is kept and put back if the dialog ends without being accepted.
 */
#include "CHipSelectForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace dvt {

TCHipSelectForm::TCHipSelectForm(DvtContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("CHipSelectForm");
    setWindowTitle("ATMEL Chip Selection Dialog");
    setModal(true);

    // Every widget has the dialog as its parent, so Qt deletes them with it and no destructor code
    // is needed.
    LabelSeries = new QLabel("Chip Series Select:   ", this);
    LabelSeries->setObjectName("LabelSeries");
    ListBoxSeries = new QListWidget(this);
    ListBoxSeries->setObjectName("ListBoxSeries");
    LabelChips = new QLabel("Chip Type Select:   ", this);
    LabelChips->setObjectName("LabelChips");
    ListBoxChips = new QListWidget(this);
    ListBoxChips->setObjectName("ListBoxChips");
    LabelSelected = new QLabel("Chip Selected: ", this);
    LabelSelected->setObjectName("LabelSelected");
    EditSelChip = new QLineEdit(this);
    EditSelChip->setObjectName("EditSelChip");
    BitBtnOK = new QPushButton("OK", this);
    BitBtnOK->setObjectName("BitBtnOK");
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton("Cancel", this);
    BitBtnCancel->setObjectName("BitBtnCancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(LabelSeries, 0, 0);
    grid->addWidget(LabelChips, 0, 1);
    grid->addWidget(ListBoxSeries, 1, 0);
    grid->addWidget(ListBoxChips, 1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelSelected);
    bottom->addWidget(EditSelChip, 1);
    bottom->addWidget(BitBtnOK);
    bottom->addWidget(BitBtnCancel);
    grid->addLayout(bottom, 2, 0, 1, 2);
    resize(460, 420);

    // A list box's click handler runs on every click and on keyboard moves.
    connect(ListBoxSeries, &QListWidget::currentRowChanged, this, [this](int) { ListBoxSeriesClick(); });
    connect(ListBoxSeries, &QListWidget::itemClicked, this, [this] { ListBoxSeriesClick(); });
    connect(ListBoxChips, &QListWidget::currentRowChanged, this, [this](int) { ListBoxChipsClick(); });
    connect(ListBoxChips, &QListWidget::itemClicked, this, [this] { ListBoxChipsClick(); });
    // A double click applies the choice without closing the dialog.
    connect(ListBoxChips, &QListWidget::itemDoubleClicked, this, [this] { BitBtnOKClick(); });
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        BitBtnOKClick();
        accept();
    });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TCHipSelectForm::SelectedChipName() const { return EditSelChip->text(); }

void TCHipSelectForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system (a restore), not from exec().
    if (!event->spontaneous()) FormShow();
}

void TCHipSelectForm::FormShow() {
    // Taken on each opening, before any choice can be applied, so that a cancel goes back to the
    // chip of this opening and not of an earlier one.
    opened_ = CaptureChipChoice(ctx_);
    applied_ = false;
    {
        // Without the blocker, clearing and filling the list would run ListBoxSeriesClick on a
        // half-built list. It is called once by hand below.
        const QSignalBlocker block(ListBoxSeries);
        ListBoxSeries->clear();
        for (const ChipSeries& s : ChipSeriesTable())
            ListBoxSeries->addItem(QString::fromLatin1(s.Name.data(), qsizetype(s.Name.size())));
        ListBoxSeries->setCurrentRow(0);
    }
    ListBoxSeriesClick();
}

void TCHipSelectForm::ListBoxSeriesClick() {
    const int series = ListBoxSeries->currentRow();
    // The current row is -1 when nothing is selected.
    if (series < 0 || series >= kChipSeriesCount) return;
    {
        const QSignalBlocker block(ListBoxChips);
        ListBoxChips->clear();
        for (std::string_view name : ChipSeriesTable()[std::size_t(series)].Chips)
            ListBoxChips->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
        ListBoxChips->setCurrentRow(0);
    }
    // The blocked signals did not run ListBoxChipsClick, so the edit field is set here. A series
    // without chips leaves the old text.
    if (ListBoxChips->count() > 0) EditSelChip->setText(ListBoxChips->item(0)->text());
}

void TCHipSelectForm::ListBoxChipsClick() {
    if (QListWidgetItem* item = ListBoxChips->currentItem())
        EditSelChip->setText(item->text());
}

void TCHipSelectForm::BitBtnOKClick() {
    const int series = ListBoxSeries->currentRow();
    const int index = ListBoxChips->currentRow();
    // The named array must live until the call ends, because the string_view points into it.
    const QByteArray name = EditSelChip->text().toLatin1();
    if (ApplyChipChoice(ctx_, series, index < 0 ? 0 : index, std::string_view(name.constData(), std::size_t(name.size()))))
        applied_ = true;
}

// accept() and reject() both end here, and so does Escape, so the one check covers each way of
// closing. The restore comes before QDialog::done, which reports the result, so listeners already
// find the old chip.
void TCHipSelectForm::done(int result) {
    // A double click may have applied a chip that the operator then declined:
    // put back the chip the units were set up for.
    if (result != QDialog::Accepted && applied_) RestoreChipChoice(ctx_, opened_);
    applied_ = false;
    QDialog::done(result);
}

}  // namespace dvt
