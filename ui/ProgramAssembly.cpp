/*
 * Builds the whole running program in one constructor and ties its parts together with callbacks.
 * The context and the window come first, then the dialogs, the host adapter, the channel engine
 * and the serial components, and last the command, file and project layers. Control runs from a
 * button, menu item or timer through a bound lambda into the engine or a command, and results come
 * back through hook tables that refresh views or print lines to the window. Many of those lambdas
 * look their target up when they are called, because the tables they read are filled later in the
 * same constructor.
 */
#include "ProgramAssembly.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>

#include "About.h"
#include "AppPaths.h"
#include "CHipSelectForm.h"
#include "ChipChoice.h"
#include "ChipInitSetts.h"
#include "ClassicAvrDialogs.h"
#include "ConfigDialog.h"
#include "LockRegionDialog.h"
#include "Sam4Dialogs.h"
#include "SamUserRowDialogs.h"
#include "UpdiXmegaDialogs.h"
#include "XmtTouchSett.h"
#include "Dialogs.h"
#include "FileCommandsUi.h"
#include "FormControlsUi.h"
#include "NumberText.h"
#include "PageControl.h"
#include "Gauge.h"
#include "MessageTexts.h"
#include "ProgConfig.h"
#include "ProgOptions.h"
#include "ProjectCommands.h"
#include "TComm.h"

namespace dvt {

void TMainWindowHosts::SetGaugeEnabled(int channel, bool enabled) { w_.GaugeOf(channel)->setEnabled(enabled); }

void TMainWindowHosts::SetDeviceButtonEnabled(int channel, bool enabled) {
    w_.DevButtonOf(channel)->setEnabled(enabled);
}

void TMainWindowHosts::ShowDeviceName(const std::string& name) {
    w_.InfoPanel->setText(QString::fromStdString(name));
}

// In an editable box the shown name may be one that is not in the list. In a fixed box
// setCurrentText only selects a matching entry, so without a match the first port added stays
// selected.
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

// Channels count from 1 and the array from 0, so channel 1 is entry 0. With n = 0 the index wraps
// to a huge value and at() throws instead of reading outside the array. Until BindComms has run, a
// valid n gives nullptr.
IComm* TMainWindowHosts::Comm(int n) { return comms_.at(std::size_t(n - 1)); }

IGauge* TMainWindowHosts::Gauge(int n) { return w_.GaugeOf(n); }

void TMainWindowHosts::SetEepromPageVisible(bool visible) {
    SetPageVisible(w_.ViewPageCtrl, w_.ViewPageCtrl->indexOf(w_.TabSheetEEP), visible);
}

// Enabling and ticking are separate states in Qt: a box that is disabled keeps its tick. A caller
// that wants the option off as well as greyed out has to call both setters.
void TMainWindowHosts::SetEnWrtEepEnabled(bool enabled) { w_.EnWrtEep->setEnabled(enabled); }
void TMainWindowHosts::SetEnWrtEepChecked(bool checked) { w_.EnWrtEep->setChecked(checked); }
void TMainWindowHosts::SetCheckBoxSNFEEnabled(bool enabled) { w_.CheckBoxSNFE->setEnabled(enabled); }
void TMainWindowHosts::SetCheckBoxSNFEChecked(bool checked) { w_.CheckBoxSNFE->setChecked(checked); }

// The order of the steps matters, since most objects take references to earlier ones. The text
// loader is set before any form is built. The dialogs are created with plain new because the main
// window is their Qt parent and deletes them.
TProgram::TProgram(Edition edition, IDialogs& dialogs, IPortLister& ports) : ctx_(MakeContext()) {
    SetMessageTextLoader(&LoadMessageTexts);

    // The forms in their creation order; all live until the program ends.
    main_ = std::make_unique<TDravikATProg>(*ctx_, dialogs, edition);  // 1
    about_ = new TAboutForm(main_.get());                               // 2
    main_->SetAboutForm(about_);
    chipSelect_ = new TCHipSelectForm(*ctx_, main_.get());  // 3
    // The configuration dialogs (4 to 21 and 23 to 30).
    auto chipName = [this] { return main_->MCUNameEdit->text().toStdString(); };
    // Each dialog goes into the slot of its own enum value, so the creation order of these loops
    // does not affect the lookup. A slot that no loop fills stays nullptr. The chipName callback
    // reads the name edit when a dialog asks, so it follows later chip choices.
    for (ConfigDialog d : ClassicAvrDialogsInCreationOrder())  // 4 to 17, 19
        configForms_[std::size_t(d)] = new TConfigDialog(*ClassicAvrDialogTable(d), *ctx_, dialogs, chipName, main_.get());
    for (ConfigDialog d : UpdiXmegaDialogsInCreationOrder())
        configForms_[std::size_t(d)] = new TConfigDialog(*UpdiXmegaDialogTable(d), *ctx_, dialogs, chipName, main_.get());
    for (ConfigDialog d : SamUserRowDialogsInCreationOrder())
        configForms_[std::size_t(d)] = new TConfigDialog(*SamUserRowDialogTable(d), *ctx_, dialogs, chipName, main_.get());
    configForms_[std::size_t(ConfigDialog::SAM4LxCfg)] =
        new TConfigDialog(Sam4lDialogTable(), *ctx_, dialogs, chipName, main_.get());
    // These two are of another class than TConfigDialog, so they cannot sit in configForms_ and
    // have members of their own.
    sam4s_ = new TLockRegionDialog("SAM4SxCfgFrm", *ctx_, chipName, main_.get());
    samG5x_ = new TLockRegionDialog("SAMG5xCfgFrm", *ctx_, chipName, main_.get());
    progCfg_ = new TProgCfgForm(*ctx_, main_.get());  // 22

    // The adapter, the engine and the serial components depend on each other in a circle: the
    // engine takes the adapter, each component takes the engine, and the adapter hands out the
    // components. It is broken by building the adapter without components and giving it their
    // pointers last, in BindComms.
    hosts_ = std::make_unique<TMainWindowHosts>(*main_, dialogs);
    engine_ = std::make_unique<ChannelEngine>(*ctx_, *main_, *hosts_, ports);
    std::array<IComm*, kChannelCount> comms{};
    for (int n = 1; n <= kChannelCount; ++n) {
        comms_[std::size_t(n - 1)] = std::make_unique<TComm>(n, engine_.get());
        comms[std::size_t(n - 1)] = comms_[std::size_t(n - 1)].get();
    }
    // The adapter gets plain pointers; comms_ keeps the ownership.
    hosts_->BindComms(comms);

    TDravikATProg& w = *main_;
    w.Hooks().InitChipSettings = [this] { InitChipSettings(*ctx_, hosts_.get()); };
    // The start-up lists the ports and then runs the device search, which
    // lists them again at once: listing them once (in the search) gives the
    // same list and box, without taking the port list twice.
    w.Hooks().EnumerateSerialPorts = [] {};
    QObject::connect(w.BitBtnFindDev, &QToolButton::clicked, [this] { engine_->BitBtnFindDevClick(); });
    QObject::connect(w.Timer1, &QTimer::timeout, [this] { engine_->Timer1Timer(); });

    // The chip choice keeps working with these options, so they are built and their couplings
    // bound before it.
    options_ = std::make_unique<TProgOptions>(w);
    options_->Bind();
    chipChoice_ = std::make_unique<TChipChoice>(w, *options_, hosts_.get());
    TChipChoice& choice = *chipChoice_;
    // The name is written only when the dialog is accepted. A cancel returns false and leaves the
    // caller's text as it was.
    choice.ShowChipSelect = [this](std::string& name) {
        if (chipSelect_->exec() != QDialog::Accepted) return false;
        name = chipSelect_->SelectedChipName().toStdString();
        return true;
    };
    choice.ShowProgConfig = [this] { progCfg_->exec(); };
    // Only slots with a dialog get an opener. The form pointer is copied into the lambda, as the
    // loop variable is gone by the time it runs. The two lock region dialogs are added to the same
    // table below, so the chip choice opens either class by enum value.
    for (std::size_t d = 0; d < kConfigDialogCount; ++d)
        if (TConfigDialog* form = configForms_[d]) choice.ConfigDialogs()[d] = [form] { form->exec(); };
    choice.ConfigDialogs()[std::size_t(ConfigDialog::SAM4SxCfg)] = [this] { sam4s_->exec(); };
    choice.ConfigDialogs()[std::size_t(ConfigDialog::SAMG5xCfg)] = [this] { samG5x_->exec(); };
    // The key preview presses the buttons, whose handlers the commands bind.
    BindCommands(dialogs);
    // The key preview presses the buttons, whose clicks run the commands.
    choice.SpdBtnProgClick = [&w] { w.SpdBtnProg->click(); };
    // click() goes through the button's own signal and does nothing while the button is disabled,
    // so a key cannot start a command that the mouse could not.
    choice.AutoSpdBtnXClick = [&w] { w.AutoSpdBtnX->click(); };
    choice.Bind();
    files_ = std::make_unique<TFileCommandsUi>(w, hosts_.get());

    // The chip choice refreshes the views through the file commands' views.
    TImageViews& views = files_->Views();
    // The address range is read from the settings at each call, so the summary covers the flash of
    // the chip chosen at that time.
    choice.Views().ShowFileSummary = [this, &views] {
        views.ShowFileSummary(ctx_->ChipSettings.FlashBase, ctx_->ChipSettings.FlashEnd);
    };
    choice.Views().ShowFlashData = [&views](std::uint32_t from, std::uint32_t to) { views.ShowFlashData(from, to); };
    choice.Views().ShowUserSignature = [&views] { views.ShowUserSignature(); };
    choice.Views().ShowEepData = [&views] { views.ShowEepData(); };
    choice.Views().ShowEepSummary = [&views] { views.ShowEepSummary(); };
    // This slot is filled straight from the views. InstallFamilyHandlers runs later and replaces
    // it only if the handler set has an entry of its own for it.
    choice.Family().FuseEdits[std::size_t(FuseEditRefresh::UserSignature)] = [&views] { views.ShowUserSignature(); };

    // The family fuse-edit refreshes live in one table, the chip choice's;
    // the file commands reach them through it.
    auto fuseEdit = [&choice](FuseEditRefresh r) {
        // The slot is looked up at the call, not copied here: InstallFamilyHandlers, which fills
        // the table, has not run yet, and a copy taken now would miss what it installs. A slot
        // still empty at the call does nothing.
        return [&choice, r] {
            if (auto& f = choice.Family().FuseEdits[std::size_t(r)]) f();
        };
    };
    FamilyRoutines& routines = files_->Commands().Routines();
    routines.ShowAvrTpiFuseEdits = fuseEdit(FuseEditRefresh::AvrTpi);
    routines.ShowAvrIspFuseEdits = fuseEdit(FuseEditRefresh::AvrIsp);
    // For this routine and the next, the refresh is the fallback. InstallFamilyHandlers overwrites
    // it when a setting report exists for the family.
    routines.ShowUpdiSetting = fuseEdit(FuseEditRefresh::Updi);
    routines.ShowUpdiDxSetting = fuseEdit(FuseEditRefresh::UpdiDx);
    routines.ShowXmegaFuseEdits = fuseEdit(FuseEditRefresh::Xmega);
    routines.HideSamFuseEditors = fuseEdit(FuseEditRefresh::HideSam);

    // The read-back paths refresh the same views and run the touch routines
    // the file commands use.
    AnswerHooks& answers = answers_->Hooks();
    answers.ShowFlashData = [&views](std::int64_t from, std::int64_t to) { views.ShowFlashData(from, to); };
    // Here the caller gives the range, unlike the chip choice's summary, which takes it from the
    // settings.
    answers.ShowFileSummary = [&views](std::int64_t from, std::int64_t to) { views.ShowFileSummary(from, to); };
    answers.ShowEepData = [&views] { views.ShowEepData(); };
    answers.ShowEepSummary = [&views] { views.ShowEepSummary(); };
    answers.ShowUserSignature = [&views] { views.ShowUserSignature(); };
    // Takes a pointer to member so that the routine is read at the call. WriteRawConfigFile and
    // ShowTouchObjectTable are assigned in InstallTouchRoutines, which runs after this point.
    auto routine = [&routines](std::function<void()> FamilyRoutines::*member) {
        return [&routines, member] {
            if (const auto& f = routines.*member) f();
        };
    };
    answers.WriteRawConfigFile = routine(&FamilyRoutines::WriteRawConfigFile);
    answers.ShowTouchObjectTable = routine(&FamilyRoutines::ShowTouchObjectTable);

    // The family handlers reach the window through this object. Its first callback can raise
    // EConvertError, so code that parses the fuse edits through it has to run inside a command
    // that catches that.
    controls_ = std::make_unique<TFormControls>(
        w, [this] { options_->ParseFuseEdits(); }, [&views] { views.ShowUserSignature(); });
    // The handler set and controls_ must both be in place before the install step, which tests the
    // set's slots and binds lambdas that use both.
    handlers_ = MakeFamilyHandlers();
    InstallFamilyHandlers(dialogs);

    // Comes last because it takes the options, the chip choice and the file commands by reference.
    project_ = std::make_unique<TProjectCommands>(w, *options_, choice, files_->Commands());
    project_->Bind();
}

void TProgram::Print(const Lines& lines) {
    for (const std::string& line : lines) main_->AddInfoLine(line);
}

// Copies the filled slots of handlers_ into the hook tables of the chip choice, the file commands
// and the answers. The lambdas hold the index, not the handler, so replacing a handler that was
// present here takes effect at the next call. A slot that is empty now gets no lambda, and filling
// it later has no effect.
void TProgram::InstallFamilyHandlers(IDialogs& dialogs) {
    TChipChoice& choice = *chipChoice_;
    for (std::size_t i = 0; i < kFamilySetupCount; ++i)
        if (handlers_.Setup[i]) choice.Family().Setup[i] = [this, i] { handlers_.Setup[i](*ctx_, *controls_); };
    // A fuse edit handler returns its text as lines, and the wrapper prints them. The set-up
    // handlers above return nothing to print.
    for (std::size_t i = 0; i < kFuseEditRefreshCount; ++i)
        if (handlers_.FuseEdits[i])
            choice.Family().FuseEdits[i] = [this, i] { Print(handlers_.FuseEdits[i](*ctx_, *controls_)); };

    // A current-setting report reads the fuse edits first: a text that is not
    // a number shows its box and the report stops.
    auto setting = [this, &dialogs](SettingReport r) -> std::function<void()> {
        // Without a handler the result is an empty function, so the routine it is assigned to
        // counts as not set.
        if (!handlers_.Settings[std::size_t(r)]) return {};
        return [this, &dialogs, r] {
            RunNumberCommand(*ctx_, dialogs, [this, r] { Print(handlers_.Settings[std::size_t(r)](*ctx_, *controls_)); });
        };
    };
    FamilyRoutines& routines = files_->Commands().Routines();
    routines.ShowAvrTpiSetting = setting(SettingReport::AvrTpi);
    routines.ShowAvrIspSetting = setting(SettingReport::AvrIsp);
    routines.ShowXmegaSetting = setting(SettingReport::Xmega);
    routines.ShowSamSetting = setting(SettingReport::Sam);
    // The two UPDI routines already hold a fuse edit refresh from the constructor. Assigning an
    // empty function would wipe it, hence the test, which the four routines above do not need.
    if (handlers_.Settings[std::size_t(SettingReport::Updi)]) routines.ShowUpdiSetting = setting(SettingReport::Updi);
    if (handlers_.Settings[std::size_t(SettingReport::UpdiDx)])
        routines.ShowUpdiDxSetting = setting(SettingReport::UpdiDx);

    InstallTouchRoutines();

    // The channel comes from the read-back at each call, while the index of the report is fixed
    // when the hook is installed.
    for (std::size_t i = 0; i < kReadReportCount; ++i)
        if (handlers_.Reads[i])
            answers_->Hooks().Reports[i] = [this, i](int channel) {
                Print(handlers_.Reads[i](*ctx_, *controls_, channel));
            };
}

// The touch readers, reports and export, for the file commands and the
// read-back alike.
void TProgram::InstallTouchRoutines() {
    chipChoice_->Family().ShowNonTouchControls = [this](std::uint8_t familyCode) {
        ShowNonTouchControls(familyCode, *controls_);
    };
    FamilyRoutines& routines = files_->Commands().Routines();
    answers_->Hooks().TakeTouchImage = [this] { Print(TakeTouchImage(*ctx_, TouchImageSource::ReadBack)); };
    // The folder is asked for at each write, not once at start-up.
    routines.WriteRawConfigFile = [this] { Print(WriteRawConfigFile(*ctx_, WritableDir().toStdString())); };
    routines.ShowTouchObjectTable = [this] { Print(ShowTouchObjectTable(*ctx_)); };
    // The check box is read whenever the file commands ask, so a change of the tick counts from
    // the next load.
    files_->Commands().UseTouchReaders([this] { return main_->ChkBoxParse->isChecked(); });
    answers_->Hooks().ShowTouchVersionInfo = [this] { Print(ShowTouchVersionInfo(ctx_->ChipSettings)); };
}

// Runs in the constructor after the engine and options_ exist and before files_ does, so nothing
// here may use the file commands. The answer machine is built before the commands, which take a
// reference to it.
void TProgram::BindCommands(IDialogs& dialogs) {
    TDravikATProg& w = *main_;
    answers_ = std::make_unique<TAnswerMachine>(*engine_, dialogs);
    answers_->Bind();
    commands_ = std::make_unique<TCommands>(*engine_, *answers_, dialogs);
    progress_ = std::make_unique<TProgressHandler>(*engine_);
    progress_->Bind();
    progress_->SaveProductionLog = [&w](std::string* error) { return w.SaveProductionLog(error); };

    AnswerHooks& a = answers_->Hooks();
    a.TouchIndexTicked = [&w] { return w.ChkBoxTIndx->isChecked(); };
    a.ChipNameText = [&w] { return w.MCUNameEdit->text().toStdString(); };
    a.ProductText = [&w] { return w.ProductEdit->text().toStdString(); };

    CommandHooks& h = commands_->Hooks();
    // The options go into the record the command passes in, which need not be the shared settings.
    // False means a number text was wrong and the command must not send.
    h.CollectProgOptions = [this](TChipSettings& into) { return options_->CollectProgOptionsInto(into); };
    h.PrgUserRowTicked = [&w] { return w.ChkBoxPrgUrSg->isChecked(); };
    h.SerialStepText = [&w] { return w.GainEdit->text().toStdString(); };
    h.ActivateToolBar = [&w] { w.PanelBtns->setFocus(Qt::OtherFocusReason); };

    // A button and its menu item share one command.
    struct Binding {
        QToolButton* button;
        QAction* item;
        Command command;
    };
    // A nullptr marks a command with a single way in: WriteConfig has only a button, ReadEeprom
    // only a menu item. A new command needs just one more row.
    const Binding bindings[] = {
        {w.AutoSpdBtnX, w.AutoProgram1, Command::AutoRun},
        {w.SpdBtnDownLoad, w.Download1, Command::Download},
        {w.SpdBtnBlankChk, w.BlankCheck1, Command::BlankCheck},
        {w.SpdBtnErase, w.EraseChip1, Command::Erase},
        {w.SpdBtnProg, w.Programming1, Command::Program},
        {w.SpdBtnVerify, w.VeriufyDownload1, Command::Verify},
        {w.SpdBtnWrtConfig, nullptr, Command::WriteConfig},
        {nullptr, w.ReadUserSignature1, Command::ReadUserRow},
        {nullptr, w.WriteUserSignature1, Command::WriteUserRow},
        {nullptr, w.ReadSTM32xChipID1, Command::ReadInfo},
        {w.SpeedButtonRD, w.ReadChipMemory1, Command::ReadChipMemory},
        {nullptr, w.ReadEEPData1, Command::ReadEeprom},
    };
    // The lambdas outlive this function, so they copy the plain pointer and the command value and
    // never refer to the local table.
    TCommands* commands = commands_.get();
    for (const Binding& b : bindings) {
        const Command c = b.command;
        if (b.button) QObject::connect(b.button, &QToolButton::clicked, &w, [commands, c] { commands->Run(c); });
        if (b.item) QObject::connect(b.item, &QAction::triggered, &w, [commands, c] { commands->Run(c); });
    }
}

// The body runs before any member is destroyed, so the engine and the window are still whole while
// the ports close. The members then go in reverse order of declaration, which takes comms_ before
// engine_ and main_.
TProgram::~TProgram() {
    // Ports close before the engine and the window go.
    for (auto& c : comms_)
        if (c) c->Close();
}

void TProgram::SetDelay(std::function<void(int ms)> d) { engine_->SetDelay(std::move(d)); }

}  // namespace dvt
