// The wizard's flow without widgets: the main window's identification,
// buttons and result box (FwUpWizard), and one upgrade or verify run of the
// progress dialog (FwUpOperation). The windows bind timers and controls to
// these through the two view interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CommFwUpAT.h"
#include "Dialogs.h"

namespace dvt::fwup {

extern const char* const kAppTitle;           // "DravikT36 Firmware Upgrade"
extern const char* const kMainCaption;        // the main window's caption after start
extern const char* const kNoUsbDevice;        // the empty device list's text
extern const char* const kStandInRefusal;     // why a stand-in build refuses a real unit

// The text of a result code.
std::string ResultText(std::uint8_t code);

enum class FwTimer { Tx, Rx };

class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void SetMaximum(int max) = 0;
    virtual void SetPosition(int pos) = 0;  // already clamped into 0..maximum
    virtual void StartTimer(FwTimer t, int ms) = 0;
    virtual void StopTimer(FwTimer t) = 0;
    virtual void CloseDialog() = 0;
};

class FwUpOperation {
public:
    FwUpOperation(FwUpLink& link, const FirmwareData& fw, std::uint8_t opMode, IProgressView& view);

    void FormShow();
    void TimerTxTimer();
    void TimerRxTimer();

    bool Finished() const { return finished_; }
    std::uint8_t OpResult() const { return opResult_; }

private:
    static constexpr int kPollLimit = 100;
    void PollBlockAck();
    void PollVerifyAnswer();
    void StopAndClose(std::uint8_t code);
    void SetPosition(int pos);

    FwUpLink& link_;
    const FirmwareData& fw_;
    std::uint8_t opMode_;
    IProgressView& view_;
    int blocks_ = 0;
    std::uint16_t wordAddr_ = kUpdateStart;
    int pollCount_ = 0;
    int max_ = 0;
    int position_ = 0;
    std::uint8_t opResult_ = frCommError;
    bool finished_ = false;
};

class IWizardView {
public:
    virtual ~IWizardView() = default;
    virtual void AddLog(const std::string& line) = 0;
    virtual void ClearLog() = 0;
    virtual void SetCaption(const std::string& text) = 0;
    // The sorted serial numbers, and the text the list shows.
    virtual void SetDeviceList(const std::vector<std::string>& serials, const std::string& text) = 0;
    virtual void SetDevLabel(const std::string& text) = 0;
    virtual void SetOpButtonsEnabled(bool on) = 0;
    virtual void SetIdTimer(bool running) = 0;
    // Runs one operation in the modal progress dialog; returns its result.
    virtual std::uint8_t RunProgress(std::uint8_t opMode) = 0;
    virtual void CloseWindow() = 0;
};

class FwUpWizard {
public:
    FwUpWizard(FwUpLink& link, const FirmwareData& fw, IWizardView& view, IDialogs& dialogs);

    void FormShow();
    void FormClose();
    void Timer1Timer();
    // selected: the chosen entry, or the list's text when none is chosen
    void BitBtnFindClick(const std::string& selected);
    void BitBtnFreshClick();
    void ComboBoxCOMChange(const std::string& serial);
    void SpdBtnDownLoadClick() { RunOperation(opProgram); }
    void SpdBtnVerifyClick() { RunOperation(opVerify); }
    void SpdBtnExitClick();

    void ReportResult(std::uint8_t code);

    bool DeviceFound() const { return deviceFound_; }
    const std::string& DeviceName() const { return deviceName_; }
    std::uint8_t OpResult() const { return opResult_; }

private:
    void RunOperation(std::uint8_t mode);
    void RefreshAndOpen();

    FwUpLink& link_;
    const FirmwareData& fw_;
    IWizardView& view_;
    IDialogs& dialogs_;
    bool deviceFound_ = false;
    std::string deviceName_;
    int tag_ = 0;
    bool timerOn_ = false;
    std::uint8_t opResult_ = frCommError;
};

}  // namespace dvt::fwup
