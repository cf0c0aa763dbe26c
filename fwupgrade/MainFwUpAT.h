// The wizard's main window: device choice, identification, Upgrade and
// Verify, information log. The logic is FwUpWizard; this class binds.
#pragma once

#include <QMainWindow>

#include "FwUpFlow.h"

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace dvt::fwup {

class TAboutForm;
class TProgressForm;

// The window both owns the wizard and is the IWizardView such a wizard works through, so the two
// share one lifetime.
class TFirmWareUG : public QMainWindow, public IWizardView {
    Q_OBJECT
public:
    // link, fw, progress and about are kept as references, so each must stay alive while the
    // window uses it. main creates the two forms without a parent, passes them in, and then
    // reparents them to this window, which deletes them as its children.
    TFirmWareUG(FwUpLink& link, const FirmwareData& fw, IDialogs& dialogs, TProgressForm& progress,
                TAboutForm& about, QWidget* parent = nullptr);

    FwUpWizard& Wizard() { return wizard_; }

    void AddLog(const std::string& line) override;
    void ClearLog() override;
    void SetCaption(const std::string& text) override;
    void SetDeviceList(const std::vector<std::string>& serials, const std::string& text) override;
    void SetDevLabel(const std::string& text) override;
    void SetOpButtonsEnabled(bool on) override;
    void SetIdTimer(bool running) override;
    std::uint8_t RunProgress(std::uint8_t opMode) override;
    void CloseWindow() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    FwUpLink& link_;
    const FirmwareData& fw_;
    TProgressForm& progress_;
    TAboutForm& about_;
    // Declared after the four references, so it is constructed after them whatever order an
    // initializer list has.
    FwUpWizard wizard_;
    // The widget and timer pointers have no initializers, so the constructor must set each before
    // it is read.
    QPlainTextEdit* infoMemo_;
    QToolButton* spdBtnExit_;
    QToolButton* spdBtnDownLoad_;
    QToolButton* spdBtnVerify_;
    QLabel* devLabel_;
    QComboBox* comboBoxCOM_;
    QPushButton* bitBtnFind_;
    QPushButton* bitBtnFresh_;
    QTimer* timer1_;
    bool shown_ = false;
};

}  // namespace dvt::fwup
