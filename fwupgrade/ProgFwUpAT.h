// The modal progress dialog: binds its two timers and its controls to one
// FwUpOperation.
#pragma once

#include <QDialog>

#include "FwUpFlow.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace dvt::fwup {

class TProgressForm : public QDialog, public IProgressView {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    // Shows the dialog modally until the operation ends; returns its result.
    std::uint8_t Run(FwUpOperation& op);

    void SetCaption(const std::string& text) override;
    void SetText(const std::string& text) override;
    void SetMaximum(int max) override;
    void SetPosition(int pos) override;
    void StartTimer(FwTimer t, int ms) override;
    void StopTimer(FwTimer t) override;
    void CloseDialog() override;

    QTimer* TimerTx() const { return timerTx_; }
    QTimer* TimerRx() const { return timerRx_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override {}  // the operation decides when the dialog closes

private:
    QTimer* Timer(FwTimer t) const { return t == FwTimer::Tx ? timerTx_ : timerRx_; }
    QLabel* label1_;
    QProgressBar* progressBar_;
    QTimer* timerTx_;
    QTimer* timerRx_;
    FwUpOperation* op_ = nullptr;
    bool started_ = false;
};

}  // namespace dvt::fwup
