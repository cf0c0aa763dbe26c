// The chip-selection dialog: the series list, the chips of the selected series
// and the name that OK applies. Created once and shown modally.
#pragma once

#include <QDialog>
#include <QString>

#include "ChipSelectATx.h"
#include "DefinDVT36.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace dvt {

class TCHipSelectForm : public QDialog {
    Q_OBJECT
public:
    explicit TCHipSelectForm(DvtContext& ctx, QWidget* parent = nullptr);

    // The chip name OK applied (the text of EditSelChip).
    QString SelectedChipName() const;

    void FormShow();
    void ListBoxSeriesClick();
    void ListBoxChipsClick();
    void BitBtnOKClick();

    QLabel* LabelSeries;
    QListWidget* ListBoxSeries;
    QLabel* LabelChips;
    QListWidget* ListBoxChips;
    QLabel* LabelSelected;
    QLineEdit* EditSelChip;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnCancel;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    DvtContext& ctx_;
    ChipChoiceSnapshot opened_;
    bool applied_ = false;  // a double click applied a choice since the dialog opened
};

}  // namespace dvt
