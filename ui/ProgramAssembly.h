// The running program: the context, the forms in their creation order, the
// four serial components and the channel engine, wired together. The main
// window's controls are reached through the host adapters below, so the
// engine and the chip code stay free of widgets.
#pragma once

#include <QObject>
#include <array>
#include <memory>

#include "ChannelEngine.h"
#include "ChipHost.h"
#include "CommandButtons.h"
#include "HdlChkCmdAT1.h"
#include "HdlRxInfoPkt.h"
#include "DefinDVT36.h"
#include "DravikT3xMain.h"
#include "EngineHost.h"
#include "FamilyHandlers.h"

namespace dvt {

class IDialogs;
class IPortLister;
class TAboutForm;
class TCHipSelectForm;
class TChipChoice;
class TComm;
class TConfigDialog;
class TLockRegionDialog;
class TProgCfgForm;
class TProgOptions;
class TProjectCommands;
class TFileCommandsUi;
class TFormControls;

// The main window as the channel engine and the chip code see it.
class TMainWindowHosts : public IEngineHost, public IChipHost {
public:
    TMainWindowHosts(TDravikATProg& w, IDialogs& dialogs) : w_(w), dialogs_(dialogs) {}
    void BindComms(const std::array<IComm*, kChannelCount>& comms) { comms_ = comms; }

    // IEngineHost
    void SetGaugeEnabled(int channel, bool enabled) override;
    void SetDeviceButtonEnabled(int channel, bool enabled) override;
    void ShowDeviceName(const std::string& name) override;
    void ShowPortList(const std::vector<std::string>& ports, const std::string& shown) override;
    void ShowChipSettingsPage() override;
    void Beep() override;
    void ShowCommError(const std::string& text) override;

    // IChipHost
    IComm* Comm(int n) override;
    IGauge* Gauge(int n) override;
    void SetEepromPageVisible(bool visible) override;
    void SetEnWrtEepEnabled(bool enabled) override;
    void SetEnWrtEepChecked(bool checked) override;
    void SetCheckBoxSNFEEnabled(bool enabled) override;
    void SetCheckBoxSNFEChecked(bool checked) override;

private:
    TDravikATProg& w_;
    IDialogs& dialogs_;
    std::array<IComm*, kChannelCount> comms_{};
};

class TProgram {
public:
    // dialogs and ports outlive the program; tests hand in scripted dialogs
    // and a port lister of pseudo-terminals.
    TProgram(Edition edition, IDialogs& dialogs, IPortLister& ports);
    ~TProgram();

    DvtContext& Context() { return *ctx_; }
    TDravikATProg& MainWindow() { return *main_; }
    TCHipSelectForm& ChipSelectForm() { return *chipSelect_; }
    TProgCfgForm& ProgCfgForm() { return *progCfg_; }
    // The configuration dialog of d; nullptr while its module is not there.
    TConfigDialog* ConfigForm(ConfigDialog d) const { return configForms_.at(std::size_t(d)); }
    TLockRegionDialog* LockRegionForm(ConfigDialog d) const {
        return d == ConfigDialog::SAM4SxCfg ? sam4s_ : d == ConfigDialog::SAMG5xCfg ? samG5x_ : nullptr;
    }
    TChipChoice& ChipChoice() { return *chipChoice_; }
    TProgOptions& Options() { return *options_; }
    ChannelEngine& Engine() { return *engine_; }
    TAnswerMachine& Answers() { return *answers_; }
    TCommands& Commands() { return *commands_; }
    TProgressHandler& Progress() { return *progress_; }
    TFileCommandsUi& FileCommands() { return *files_; }
    TProjectCommands& ProjectCommands() { return *project_; }
    TFormControls& Controls() { return *controls_; }
    FamilyHandlerSet& FamilyHandlers() { return handlers_; }
    TComm& CommOf(int n) { return *comms_.at(std::size_t(n - 1)); }
    // The pause after opening a port (tests make it a no-op).
    void SetDelay(std::function<void(int ms)> d);

private:
    void BindCommands(IDialogs& dialogs);
    void InstallFamilyHandlers(IDialogs& dialogs);
    void InstallTouchRoutines();
    void Print(const Lines& lines);

    std::unique_ptr<DvtContext> ctx_;
    std::unique_ptr<TDravikATProg> main_;
    std::unique_ptr<TMainWindowHosts> hosts_;
    std::unique_ptr<ChannelEngine> engine_;
    std::unique_ptr<TAnswerMachine> answers_;
    std::unique_ptr<TCommands> commands_;
    std::unique_ptr<TProgressHandler> progress_;
    std::array<std::unique_ptr<TComm>, kChannelCount> comms_;
    std::unique_ptr<TFileCommandsUi> files_;
    std::unique_ptr<TProjectCommands> project_;
    std::unique_ptr<TFormControls> controls_;
    FamilyHandlerSet handlers_;
    TAboutForm* about_ = nullptr;            // owned by the main window
    TCHipSelectForm* chipSelect_ = nullptr;  // owned by the main window
    TProgCfgForm* progCfg_ = nullptr;        // owned by the main window
    std::array<TConfigDialog*, kConfigDialogCount> configForms_{};  // owned by the main window
    TLockRegionDialog* sam4s_ = nullptr;                            // owned by the main window
    TLockRegionDialog* samG5x_ = nullptr;
    std::unique_ptr<TProgOptions> options_;
    std::unique_ptr<TChipChoice> chipChoice_;
};

}  // namespace dvt
