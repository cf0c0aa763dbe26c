// The SAM4S and SAM G5x configuration dialog: the flash-region lock bits as
// a grid of "Lock" and "UnLock" cells. Edits a copy of LockRegionBits; OK
// stores it, Cancel leaves the bits as they were.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "Sam4Dialogs.h"

class QPushButton;
class QTableWidget;

namespace dvt {

class TLockRegionDialog : public QDialog {
    Q_OBJECT
public:
    TLockRegionDialog(const QString& formName, DvtContext& ctx, std::function<std::string()> chipName,
                      QWidget* owner = nullptr);

    void FormShow();
    void BitBtnOKClick();
    void BtnLockClick();
    void BtnUnLockClick();
    void LockBitsSetDblClick();

    QTableWidget* Grid() const { return grid_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowLockBits();

    DvtContext& ctx_;
    std::function<std::string()> chipName_;
    LockRegionGrid model_;
    QTableWidget* grid_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace dvt
