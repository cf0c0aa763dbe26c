// The programming-control dialog: which steps the automatic run performs.
#pragma once

#include <QDialog>

#include "DefinDVT36.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace dvt {

class TProgCfgForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgCfgForm(DvtContext& ctx, QWidget* owner = nullptr);

    void FormShow();       // captions by edition, boxes from the current mask
    void BitBtnOKClick();  // the unticked steps into ProgStepSkipMask

    QLabel* Label1 = nullptr;
    QCheckBox *CheckBoxBlk = nullptr, *CheckBoxErs = nullptr, *CheckBoxPrg = nullptr, *CheckBoxVfy = nullptr,
              *ChkBoxEEP = nullptr, *CheckBoxUsr = nullptr, *CheckBoxCfg = nullptr;
    QPushButton *BitBtnOK = nullptr, *BitBtnNO = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    DvtContext& ctx_;
};

}  // namespace dvt
