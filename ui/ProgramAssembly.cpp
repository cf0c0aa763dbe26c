#include "ProgramAssembly.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QCheckBox>

#include "About.h"
#include "CHipSelectForm.h"
#include "ChipInitSetts.h"
#include "Dialogs.h"
#include "FileCommandsUi.h"
#include "Gauge.h"
#include "MessageTexts.h"
#include "TComm.h"

namespace dvt {

void TMainWindowHosts::SetGaugeEnabled(int channel, bool enabled) { w_.GaugeOf(channel)->setEnabled(enabled); }

void TMainWindowHosts::SetDeviceButtonEnabled(int channel, bool enabled) {
    w_.DevButtonOf(channel)->setEnabled(enabled);
}

void TMainWindowHosts::ShowDeviceName(const std::string& name) {
    w_.InfoPanel->setText(QString::fromStdString(name));
}

void TMainWindowHosts::ShowPortList(const std::vector<std::string>& ports, const std::string& shown) {
    QComboBox* box = w_.ComboBoxCOM;
    box->clear();
    for (const std::string& p : ports) box->addItem(QString::fromStdString(p));
    box->setCurrentText(QString::fromStdString(shown));
    if (box->isEditable()) box->setEditText(QString::fromStdString(shown));
}

void TMainWindowHosts::ShowChipSettingsPage() { w_.ViewPageCtrl->setCurrentWidget(w_.ChipSett); }

void TMainWindowHosts::Beep() { dialogs_.Beep(); }

void TMainWindowHosts::ShowCommError(const std::string& text) {
    dialogs_.MessageBox(MsgKind::Error, "", text, MsgButtons::Ok);
}

IComm* TMainWindowHosts::Comm(int n) { return comms_.at(std::size_t(n - 1)); }

IGauge* TMainWindowHosts::Gauge(int n) { return w_.GaugeOf(n); }

void TMainWindowHosts::SetEepromPageVisible(bool visible) {
    w_.ViewPageCtrl->setTabVisible(w_.ViewPageCtrl->indexOf(w_.TabSheetEEP), visible);
}

void TMainWindowHosts::SetEnWrtEepEnabled(bool enabled) { w_.EnWrtEep->setEnabled(enabled); }
void TMainWindowHosts::SetEnWrtEepChecked(bool checked) { w_.EnWrtEep->setChecked(checked); }
void TMainWindowHosts::SetCheckBoxSNFEEnabled(bool enabled) { w_.CheckBoxSNFE->setEnabled(enabled); }
void TMainWindowHosts::SetCheckBoxSNFEChecked(bool checked) { w_.CheckBoxSNFE->setChecked(checked); }

TProgram::TProgram(Edition edition, IDialogs& dialogs, IPortLister& ports) : ctx_(MakeContext()) {
    SetMessageTextLoader(&LoadMessageTexts);

    // The forms in their creation order; all live until the program ends.
    main_ = std::make_unique<TDravikATProg>(*ctx_, dialogs, edition);  // 1
    about_ = new TAboutForm(main_.get());                               // 2
    main_->SetAboutForm(about_);
    chipSelect_ = new TCHipSelectForm(*ctx_, main_.get());  // 3

    hosts_ = std::make_unique<TMainWindowHosts>(*main_, dialogs);
    engine_ = std::make_unique<ChannelEngine>(*ctx_, *main_, *hosts_, ports);
    std::array<IComm*, kChannelCount> comms{};
    for (int n = 1; n <= kChannelCount; ++n) {
        comms_[std::size_t(n - 1)] = std::make_unique<TComm>(n, engine_.get());
        comms[std::size_t(n - 1)] = comms_[std::size_t(n - 1)].get();
    }
    hosts_->BindComms(comms);

    TDravikATProg& w = *main_;
    w.Hooks().InitChipSettings = [this] { InitChipSettings(*ctx_, hosts_.get()); };
    w.Hooks().EnumerateSerialPorts = [this] { engine_->EnumerateSerialPorts(); };
    QObject::connect(w.BitBtnFindDev, &QToolButton::clicked, [this] { engine_->BitBtnFindDevClick(); });
    QObject::connect(w.Timer1, &QTimer::timeout, [this] { engine_->Timer1Timer(); });
    files_ = std::make_unique<TFileCommandsUi>(w, hosts_.get());
}

TProgram::~TProgram() {
    // Ports close before the engine and the window go.
    for (auto& c : comms_)
        if (c) c->Close();
}

void TProgram::SetDelay(std::function<void(int ms)> d) { engine_->SetDelay(std::move(d)); }

}  // namespace dvt
