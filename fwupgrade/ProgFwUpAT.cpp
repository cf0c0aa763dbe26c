/*
 * Runs one firmware operation behind a modal dialog. Run keeps a pointer to the operation, and the
 * first show event queues the call that starts it. From then on two timers drive the operation,
 * the IProgressView methods update the controls, and CloseDialog ends the modal loop so that Run
 * can return the result. The callbacks check op_, which is set only while Run is active.
 */
#include "ProgFwUpAT.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace dvt::fwup {

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent) {
    setObjectName("ProgressForm");
    // With CustomizeWindowHint and only the title hint, the title bar carries no close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setCursor(Qt::WaitCursor);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName("ProgressBar");
    progressBar_->setMinimum(0);
    layout->addWidget(label1_);
    layout->addWidget(progressBar_);
    resize(420, 100);
    timerTx_ = new QTimer(this);
    timerTx_->setObjectName("TimerTx");
    timerRx_ = new QTimer(this);
    timerRx_->setObjectName("TimerRx");
    connect(timerTx_, &QTimer::timeout, this, [this] {
        if (op_) op_->TimerTxTimer();
    });
    connect(timerRx_, &QTimer::timeout, this, [this] {
        if (op_) op_->TimerRxTimer();
    });
}

std::uint8_t TProgressForm::Run(FwUpOperation& op) {
    op_ = &op;
    started_ = false;
    exec();
    // Both timers stop before op_ is cleared, so none keeps ticking for an operation the caller
    // may destroy after the return.
    timerTx_->stop();
    timerRx_->stop();
    op_ = nullptr;
    // A dialog that ended before the operation finished is reported as a communication error.
    return op.Finished() ? op.OpResult() : std::uint8_t(frCommError);
}

void TProgressForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A repeated show event must not start the operation twice; Run resets the flag for the next
    // operation.
    if (started_ || !op_) return;
    started_ = true;
    // after the dialog is on screen, as the form's own show handler ran
    QTimer::singleShot(0, this, [this] {
        if (op_) op_->FormShow();
    });
}

void TProgressForm::closeEvent(QCloseEvent* e) {
    if (op_ && !op_->Finished()) e->ignore();
    else QDialog::closeEvent(e);
}

void TProgressForm::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }
void TProgressForm::SetText(const std::string& text) { label1_->setText(QString::fromStdString(text)); }
void TProgressForm::SetMaximum(int max) {
    // Rewound first, so an old position is not carried over to the new maximum.
    progressBar_->setValue(0);
    progressBar_->setMaximum(max);
}
void TProgressForm::SetPosition(int pos) { progressBar_->setValue(pos); }
void TProgressForm::StartTimer(FwTimer t, int ms) { Timer(t)->start(ms); }
void TProgressForm::StopTimer(FwTimer t) { Timer(t)->stop(); }
void TProgressForm::CloseDialog() { done(QDialog::Accepted); }

}  // namespace dvt::fwup
