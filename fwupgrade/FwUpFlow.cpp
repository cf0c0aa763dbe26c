/*
 * Drives the identification of a unit and the upgrade or verify run as small steps triggered by
 * the views' timers. FwUpWizard opens the port, alternates query and read ticks, and enables the
 * operation buttons once a matching unit answers. An operation goes from FormShow to a Tx step
 * that sends and Rx steps that poll, repeated per block when programming, and ends in
 * StopAndClose. Both work on the same link, whose packetBuf holds the latest decoded answer, so an
 * answer has to be evaluated before the next one is decoded.
 */
#include "FwUpFlow.h"

#include <algorithm>
#include <cstdio>

namespace dvt::fwup {

const char* const kAppTitle = "DravikT36 Firmware Upgrade";
const char* const kMainCaption = "DravikT36 Firmware_V1 Upgrade Wizard - VI39";
const char* const kNoUsbDevice = "无可用的USB设备";
const char* const kStandInRefusal =
    "本程序未带设备固件（替代数据），不能更新或校验设备！/This build carries stand-in firmware data, not the "
    "unit's firmware: Upgrade and Verify are refused. Build with DVT_FWUP_DATA_DIR naming the firmware data folder.";

namespace {
constexpr const char* kBannerRule = " *----------------------------------------------------*";
constexpr const char* kNotFound = "未发现设备!，请检查连接！";
constexpr const char* kOtherUnit = "设备不匹配，请检查并确认";
constexpr const char* kPortError = "串口错误(COM Port Error!)!";
constexpr std::size_t kDevLabelMax = 51;
constexpr int kIdTicks = 6;
constexpr int kIdReadMs = 50;
constexpr int kTxMs = 40;
constexpr int kRxMs = 20;
constexpr int kSettleMs = 200;
constexpr std::size_t kVerifyMinimum = 28;

std::string SumLine(std::uint16_t sum, int which) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " *            更新区 CheckSum %d = 0x%04X              *", which, unsigned(sum));
    return buf;
}
}  // namespace

std::string ResultText(std::uint8_t code) {
    // Plain numbers are used because several of these codes, such as 41 or 64, have no constant in
    // the enum. An unlisted code gets the general failure text.
    switch (code) {
    case 0: return "操作成功！/Operation Success!";
    case 5: return "串口同通讯错误！";
    case 15: return "串口接收超时！";
    case 35: return "数据包校验和不正确！";
    case 37: return "数据包长度与其指示不一致！";
    case 39: return "数据包格式不对！";
    case 41: return "命令错误或不认识！";
    case 43: return "数据包的数据与其长度值不一致！";
    case 64: return "擦除芯片失败！";
    case 67: return "芯片不为空";
    case 69: return "命令执行超时";
    case 71: return "命令不正确或不认识";
    case 73: return "编程过程出错，数据无法写入！";
    case 75: return "编程时内部校验不对！";
    case 77: return "总数据校验和不一致！";
    case 79: return "写Security Byte出错！";
    case 96: return "Flash损坏或出错!";
    default: return "操作失败/(Operation Failed!)";
    }
}

// --- one operation -----------------------------------------------------

FwUpOperation::FwUpOperation(FwUpLink& link, const FirmwareData& fw, std::uint8_t opMode, IProgressView& view)
    : link_(link), fw_(fw), opMode_(opMode), view_(view) {}

void FwUpOperation::SetPosition(int pos) {
    position_ = std::clamp(pos, 0, max_);
    view_.SetPosition(position_);
}

void FwUpOperation::FormShow() {
    SetPosition(1);
    pollCount_ = 0;
    // Rounds up to whole blocks: (0x5FFF - 0x2000 + 0x3FF) / 0x400 = 0x43FE / 0x400 = 16.
    blocks_ = (kUpdateEnd - kUpdateStart + kBlockWords - 1) / kBlockWords;
    wordAddr_ = kUpdateStart;
    SendIdQuery(link_);
    // The answer to this query isn't evaluated here; the run goes on after the pause whatever the
    // unit replied.
    link_.Wait(kSettleMs);
    if (opMode_ == opProgram) {
        view_.SetCaption("Firmware Program Dialog");
        view_.SetText("Programming the Block...");
        max_ = blocks_;
    } else {
        view_.SetCaption("Firmware Verification Dialog");
        view_.SetText("Verify the Program Block...");
        // When verifying, the bar counts polls rather than blocks, since there is a single answer
        // to wait for.
        max_ = kPollLimit;
    }
    view_.SetMaximum(max_);
    // Set again now that max_ is known: on a new operation the call at the top was clamped to 0,
    // because max_ was still 0.
    SetPosition(1);
    view_.StartTimer(FwTimer::Tx, kTxMs);
}

void FwUpOperation::TimerTxTimer() {
    if (finished_) return;
    // Makes the timer a one-shot. The next block is sent only after PollBlockAck has accepted this
    // one and started Tx again, and a block without an acknowledgement isn't repeated.
    view_.StopTimer(FwTimer::Tx);
    if (opMode_ == opProgram)
        SendProgramBlock(link_, fw_, cmdProgramBlock, wordAddr_, std::uint8_t(blocks_));
    else
        SendShortCommand(link_, cmdVerify, kUpdateEnd);
    view_.StartTimer(FwTimer::Rx, kRxMs);
}

void FwUpOperation::TimerRxTimer() {
    if (finished_) return;
    if (opMode_ == opProgram)
        PollBlockAck();
    else
        PollVerifyAnswer();
}

// An answer that was read and decoded ends the wait at once with its code;
// only "nothing complete yet" (15) keeps polling.
void FwUpOperation::PollBlockAck() {
    // The second argument announces the last poll: it is true at pollCount_ 99, when the bytes at
    // hand are the last that will be considered.
    const std::uint8_t code = ReadBlockAck(link_, pollCount_ + 1 >= kPollLimit);
    if (code != frOk) {
        // The count goes up only for frTimeout, as the other codes end the test early. At 20 ms a
        // tick, 100 polls give a block about two seconds.
        if (code != frTimeout || ++pollCount_ >= kPollLimit) StopAndClose(code);
        return;
    }
    view_.StopTimer(FwTimer::Rx);
    // Each block gets the full number of polls again.
    pollCount_ = 0;
    wordAddr_ = std::uint16_t(wordAddr_ + kBlockWords);
    SetPosition(position_ + 1);
    // The last block starts at 0x5C00; after its acknowledgement the address is 0x6000, which is
    // past 0x5FFF and ends the run. The second test catches a 16-bit address that wrapped round to
    // a low value.
    if (wordAddr_ >= kUpdateEnd || wordAddr_ < kUpdateStart)
        StopAndClose(frOk);
    else
        view_.StartTimer(FwTimer::Tx, kTxMs);
}

void FwUpOperation::PollVerifyAnswer() {
    std::size_t n = 0;
    std::uint8_t code = ReadVerifyAnswer(link_, kVerifyMinimum, pollCount_ + 1 >= kPollLimit, n);
    if (code != frOk) {
        if (code != frTimeout) {
            StopAndClose(code);
            return;
        }
        SetPosition(++pollCount_);
        if (pollCount_ >= kPollLimit) StopAndClose(code);
        return;
    }
    // The answer may come after a few polls, so the bar jumps to its end before the sums are
    // compared.
    SetPosition(max_);
    const std::span<const std::uint8_t> answer(link_.packetBuf.data(), n);
    code = VerifySumsMatch(answer, fw_.expectedSum1, fw_.expectedSum2) ? frOk : frSumMismatch;
    StopAndClose(code);
}

// The single exit of a run. The result and finished_ are set before the dialog is told to close,
// so whoever reads them then sees the final state, and a timer tick that still arrives returns
// without sending or polling.
void FwUpOperation::StopAndClose(std::uint8_t code) {
    view_.StopTimer(FwTimer::Tx);
    view_.StopTimer(FwTimer::Rx);
    opResult_ = code;
    finished_ = true;
    view_.CloseDialog();
}

// --- the main window ---------------------------------------------------

FwUpWizard::FwUpWizard(FwUpLink& link, const FirmwareData& fw, IWizardView& view, IDialogs& dialogs)
    : link_(link), fw_(fw), view_(view), dialogs_(dialogs) {}

void FwUpWizard::RefreshAndOpen() {
    std::vector<std::string> list;
    const std::uint8_t r = link_.RefreshAndOpenDevice(&list);
    view_.SetDeviceList(list, list.empty() ? std::string(kNoUsbDevice) : list.front());
    if (r == frOk) {
        tag_ = 0;
        timerOn_ = true;
        view_.SetIdTimer(true);
    }
}

void FwUpWizard::FormShow() {
    deviceFound_ = false;
    link_.CloseUsbPort();
    link_.deviceSerial.clear();
    RefreshAndOpen();
    view_.AddLog(kBannerRule);
    view_.AddLog(" *    DravikT36 Firmware_V1 Upgrade, 2025-03-28     *");
    view_.AddLog(" *                                                    *");
    view_.AddLog(SumLine(fw_.expectedSum1, 1));
    view_.AddLog(SumLine(fw_.expectedSum2, 2));
    view_.AddLog(kBannerRule);
    view_.AddLog("");
    view_.SetCaption(kMainCaption);
}

void FwUpWizard::FormClose() { link_.CloseUsbPort(); }

void FwUpWizard::Timer1Timer() {
    if (!timerOn_) return;
    // Even ticks send and odd ticks read, so each query has one timer interval to be answered.
    // Reads happen at tag_ 1, 3 and 5; when the count reaches 7 it exceeds kIdTicks and the search
    // ends as not found.
    if (tag_ % 2 == 0) {
        SendIdQuery(link_);
    } else {
        std::size_t n = 0;
        if (ReadIdAnswer(link_, kIdReadMs, n) == frOk) {
            std::string name;
            switch (CheckIdAnswer(std::span<const std::uint8_t>(link_.packetBuf.data(), n), name)) {
            case IdOutcome::NotAnAnswer:
                break;
            case IdOutcome::CountZero:
                // Pushes the count past kIdTicks, so the check below ends the search on this same
                // tick.
                tag_ = 20;
                break;
            case IdOutcome::Match:
                deviceName_ = name;
                timerOn_ = false;
                view_.SetIdTimer(false);
                // Only the label is cut to 51 bytes; deviceName_ keeps the full name.
                view_.SetDevLabel(name.substr(0, kDevLabelMax));
                view_.SetOpButtonsEnabled(true);
                deviceFound_ = true;
                return;
            // A unit that answers as another type ends the search at once, as further queries
            // would not change the outcome. The operation buttons aren't enabled.
            case IdOutcome::OtherUnit:
                deviceName_ = name;
                timerOn_ = false;
                view_.SetIdTimer(false);
                view_.SetDevLabel(kOtherUnit);
                return;
            }
        }
    }
    if (++tag_ > kIdTicks) {
        view_.AddLog(kNotFound);
        timerOn_ = false;
        view_.SetIdTimer(false);
        deviceFound_ = false;
    }
}

void FwUpWizard::BitBtnFindClick(const std::string& selected) {
    link_.deviceSerial = selected;
    if (link_.OpenUsbPort(selected) != frOk) {
        view_.AddLog(kPortError);
        return;
    }
    // Starting from 0 makes the first tick a query, not a read.
    tag_ = 0;
    timerOn_ = true;
    view_.SetIdTimer(true);
}

void FwUpWizard::BitBtnFreshClick() {
    view_.SetOpButtonsEnabled(false);
    deviceFound_ = false;
    view_.SetDeviceList({}, "");
    std::vector<std::string> list;
    // Unlike RefreshAndOpen, this doesn't start the identification timer; BitBtnFindClick does
    // that.
    link_.RefreshAndOpenDevice(&list);
    view_.SetDeviceList(list, list.empty() ? std::string(kNoUsbDevice) : list.front());
}

void FwUpWizard::ComboBoxCOMChange(const std::string& serial) { link_.deviceSerial = serial; }

void FwUpWizard::SpdBtnExitClick() {
    link_.CloseUsbPort();
    view_.CloseWindow();
}

void FwUpWizard::RunOperation(std::uint8_t mode) {
    if (fw_.standIn && link_.Device().IsHardware()) {
        view_.AddLog(kStandInRefusal);
        dialogs_.MessageBox(MsgKind::Error, kAppTitle, kStandInRefusal);
        return;
    }
    // Stays in force when no unit was identified: the dialog isn't opened and the user gets the
    // communication error text.
    opResult_ = frCommError;
    if (deviceFound_) opResult_ = view_.RunProgress(mode);
    ReportResult(opResult_);
}

void FwUpWizard::ReportResult(std::uint8_t code) {
    const std::string text = ResultText(code);
    view_.AddLog(text);
    if (code == frOk) {
        dialogs_.Beep();
        dialogs_.MessageBox(MsgKind::Information, kAppTitle, text);
    } else {
        dialogs_.MessageBox(MsgKind::Error, kAppTitle, text);
    }
}

}  // namespace dvt::fwup
