#include "ProjectCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <filesystem>

#include "ChipChoice.h"
#include "ChipSelectATx.h"
#include "DVxParsFileAT.h"
#include "DravikT3xMain.h"
#include "FileCommands.h"
#include "FormatText.h"
#include "ParseELF.h"
#include "ProgOptions.h"
#include "RadioGroup.h"
#include "RunGuard.h"
#include "StatusBarPanels.h"

namespace dvt {

namespace {
constexpr int kTargetPathPanel = 2;

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// Sets a box and runs its handler exactly once: through the state change, or
// directly when the state stays.
void SetAndClick(QCheckBox* box, bool on, const std::function<void()>& click) {
    if (box->isChecked() != on)
        box->setChecked(on);
    else
        click();
}
}  // namespace

TProjectCommands::TProjectCommands(TDravikATProg& w, TProgOptions& options, TChipChoice& choice,
                                   TFileCommands& files)
    : w_(w), options_(options), choice_(choice), files_(files) {}

void TProjectCommands::Bind() {
    QObject::connect(w_.SavetoProjectFile1, &QAction::triggered, &w_, [this] { SavetoProjectFile1Click(); });
    QObject::connect(w_.LoadFromProjectFile1, &QAction::triggered, &w_, [this] { SpdBtnLdPrjClick(); });
    QObject::connect(w_.SpdBtnLdPrj, &QToolButton::clicked, &w_, [this] { SpdBtnLdPrjClick(); });
}

TProjectRecord TProjectCommands::CurrentProject() { return CurrentProject(w_.Context().ChipSettings); }

TProjectRecord TProjectCommands::CurrentProject(const TChipSettings& settings) {
    const DvtContext& ctx = w_.Context();
    TProjectRecord r;
    r.ChipName = Text(w_.MCUNameEdit);
    TakeProjectSettings(settings, r);
    r.EnAutoProg = w_.EnAutoProg->isChecked();
    r.SpEditInTim = w_.SpEditInTim->value();
    r.SpEditOfTim = w_.SpEditOfTim->value();
    r.ChkBoxVDD = w_.ChkBoxVDD->isChecked();
    r.SpinEditVddTim = w_.SpinEditVddTim->value();
    r.SpinEditSclkTim = w_.SpinEditSclkTim->value();
    r.RadioGrpRST = w_.RadioGrpRST->itemIndex();
    r.ComBoxPDISpd = w_.ComBoxPDISpd->currentIndex();
    r.EnWrtEep = w_.EnWrtEep->isChecked();
    r.CheckBoxSN = w_.CheckBoxSN->isChecked();
    if (r.CheckBoxSN) {
        r.SNOrderChk = w_.SNOrderChk->isChecked();
        r.SNEdit = Text(w_.SNEdit);
        r.GainEdit = Text(w_.GainEdit);
        r.AddrEdit = Text(w_.AddrEdit);
    }
    r.CheckBoxCtrl = w_.CheckBoxCtrl->isChecked();
    if (r.CheckBoxCtrl) r.SpinEditNum = w_.SpinEditNum->value();
    r.TargetPath = TargetPathShown();
    r.EndLine = ctx.Msg("cstEndOfFile");
    return r;
}

void TProjectCommands::SavetoProjectFile1Click() {
    files_.Guarded([this] {
        DvtContext& ctx = w_.Context();
        IDialogs& dialogs = w_.Dialogs();
        const std::string caption(kAppCaption);
        if (!ctx.ChipSelected) {
            dialogs.MessageBox(MsgKind::Information, caption, ctx.Msg("cstNoSelConfChipMod"), MsgButtons::Ok);
            return;
        }
        if (!ctx.TargetFileLoaded) {
            dialogs.MessageBox(MsgKind::Information, caption, ctx.Msg("cstTargetFileNotloaded"), MsgButtons::Ok);
            return;
        }
        if (ctx.ReadBackSinceLoad && !ReadBackSaveConfirmed()) return;
        // The flag bytes hold the options of the last collection: collect
        // now, so the file holds the options the window shows. Running units
        // keep the record they started with; the file then takes a copy.
        TChipSettings copy = ctx.ChipSettings;
        TChipSettings& settings = AnyChannelBusy(ctx) ? copy : ctx.ChipSettings;
        if (!options_.CollectProgOptionsInto(settings)) return;
        const std::string path =
            dialogs.SaveFileName(SaveDialogPrj.title, SaveDialogPrj.filter, SaveDialogPrj.defaultSuffix);
        if (path.empty()) return;
        const TProjectRecord record = CurrentProject(settings);
        if (const std::string field = UnsavableProjectField(record); !field.empty()) {
            dialogs.MessageBox(MsgKind::Error, caption, ctx.Msg(field), MsgButtons::Ok);
            return;
        }
        const std::string text = WriteProjectFile(record);
        SaveBinaryFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, 0,
                       std::int64_t(text.size()) - 1);
        dialogs.MessageBox(MsgKind::Information, caption, FormatText(ctx.Msg("cstProjectFileSaved"), {path}),
                           MsgButtons::Ok);
    });
}

std::string TProjectCommands::TargetPathShown() const {
    return w_.StatusBarX->PanelText(kTargetPathPanel).toStdString();
}

// The images hold what channel 1 read from a chip, while a project can only
// name a file to load: the operator learns which file before anything is
// written, and how to have the project program the chip's bytes instead.
bool TProjectCommands::ReadBackSaveConfirmed() {
    const DvtContext& ctx = w_.Context();
    const std::string path = TargetPathShown();
    const std::string text = path.empty() ? ctx.Msg("cstPrjReadBackNoFile")
                                          : FormatText(ctx.Msg("cstPrjReadBackNamesFile"), {path});
    return w_.Dialogs().MessageBox(MsgKind::Warning, std::string(kAppCaption), text, MsgButtons::YesNo) ==
           MsgResult::Yes;
}

void TProjectCommands::SpdBtnLdPrjClick() {
    files_.Guarded([this] {
        DvtContext& ctx = w_.Context();
        if (RefusedWhileRunning(ctx, w_, HeldAction::LoadProject)) return;
        IDialogs& dialogs = w_.Dialogs();
        const std::string path =
            dialogs.OpenFileName(OpenDialogPrj.title, OpenDialogPrj.filter);
        if (path.empty()) return;
        w_.AddInfo(FormatText("-------- Load Project File of %s --------- ", {path}));

        const FileBytes bytes = ReadWholeFile(path);
        const auto parsed = ParseProjectFile(bytes.Text());
        if (const auto* error = std::get_if<ProjectError>(&parsed)) {
            std::string text = ctx.Msg("cstNotValidDravikT36ProjectFile");
            if (error->Fault != ProjectFault::NotProjectFile) text += "\n" + ProjectErrorText(ctx, *error);
            dialogs.MessageBox(MsgKind::Warning, std::string(kAppCaption), text, MsgButtons::Ok);
            return;
        }
        const TProjectRecord& r = std::get<TProjectRecord>(parsed);
        ApplyProject(r);
        LoadTarget(r.TargetPath);
    });
}

void TProjectCommands::ApplyProject(const TProjectRecord& r) {
    DvtContext& ctx = w_.Context();
    TChipSettings& s = ctx.ChipSettings;

    // The chip first, as the chip dialog's OK would choose it; the file's
    // geometry then stands for the chip's.
    if (const auto at = FindChip(r.ChipName))
        ApplyChipChoice(ctx, at->Series, at->Index, r.ChipName);
    else
        s.ChipName = r.ChipName;
    StoreProjectIdentity(r, s);
    StoreProjectConfiguration(r, s);
    // The project's bytes are the configuration now, whatever file gave
    // them when it was saved: its file, loaded below, takes its own again.
    ForgetFileConfiguration(ctx);
    choice_.ShowChosenChip(r.ChipName);

    // The follow-up's family set-up writes its defaults over the bytes and
    // controls; the project's own come after it.
    StoreProjectConfiguration(r, s);
    SetControls(r);
    // The file's flag bytes may tick a box this chip's window hides (a file
    // written by hand, or before such boxes were unticked): it sends nothing.
    options_.UntickHiddenOptions();
    // The size labels show the project's chip, as after a chip choice.
    choice_.ShowSizeLabels();
    const FuseEditRefresh refresh = FuseEditRefreshAfterConfig(s.FamilyCode);
    if (refresh != FuseEditRefresh::TouchDefaults) choice_.RefreshFuseEdits(refresh);
}

void TProjectCommands::SetControls(const TProjectRecord& r) {
    const TChipSettings& s = w_.Context().ChipSettings;
    w_.EnAutoProg->setChecked(r.EnAutoProg);
    w_.SpEditInTim->setValue(r.SpEditInTim);
    w_.SpEditOfTim->setValue(r.SpEditOfTim);
    w_.ChkBoxVDD->setChecked(r.ChkBoxVDD);
    w_.SpinEditVddTim->setValue(r.SpinEditVddTim);
    w_.SpinEditSclkTim->setValue(r.SpinEditSclkTim);
    w_.RadioGrpRST->setItemIndex(r.RadioGrpRST);
    w_.ComBoxPDISpd->setCurrentIndex(r.ComBoxPDISpd);

    // Options the file holds only as bits of the flag bytes; the option
    // collection would otherwise clear them again.
    w_.RadioGpVolt->setItemIndex((s.OptionFlags & 0x08) ? 1 : 0);
    w_.ChkBoxVfyOnly->setChecked(s.OptionFlags & 0x80);
    w_.ChkBoxKeyLED->setChecked((s.ControlFlags & 0x20) && !r.EnAutoProg);
    if (!IsUpdiFamily(s.FamilyCode) && s.FamilyCode >= 0xA0) {
        w_.ChkBoxSAMSecu->setChecked(s.ChipFlags & 0x01);
        w_.ChkBoxErsUsr->setChecked(s.ChipFlags & 0x04);
    } else if (!IsUpdiFamily(s.FamilyCode)) {
        w_.CheckBoxPoll->setChecked(s.ChipFlags & 0x10);
    }
    if (IsUpdiFamily(s.FamilyCode)) {
        w_.ChkBoxErUrSig->setChecked(s.ChipFlags & 0x04);
        w_.ChkBoxErsEP->setChecked(s.ChipFlags & 0x08);
        w_.ChkBoxPrgEep->setChecked(s.ChipFlags & 0x10);
        w_.ChkBoxPrgUrSg->setChecked(s.ChipFlags & 0x20);
    }
    if (s.FamilyCode == 0xB8 || s.FamilyCode == 0xC0) w_.ChkBoxNVM1->setChecked(s.Fuse7 != 0);
    w_.ChkBoxEnVPP->setChecked(s.OptionFlags & 0x04);
    if (s.EepromSize != 0) w_.CheckBoxSNFE->setChecked(s.OptionFlags & 0x20);
    if (s.FamilyCode == 0xFD) w_.ChkBoxPull->setChecked(s.ControlFlags & 0x40);
    else w_.ChkBoxUpdiOPulUP->setChecked(!(s.ControlFlags & 0x40));

    w_.EnWrtEep->setChecked(r.EnWrtEep);
    if (!r.CheckBoxSN) w_.SNOrderChk->setChecked(s.OptionFlags & 0x10);  // kept only as a flag bit
    if (r.CheckBoxSN) {
        w_.SNOrderChk->setChecked(r.SNOrderChk);
        w_.SNEdit->setText(QString::fromStdString(r.SNEdit));
        w_.GainEdit->setText(QString::fromStdString(r.GainEdit));
        w_.AddrEdit->setText(QString::fromStdString(r.AddrEdit));
    }
    SetAndClick(w_.CheckBoxSN, r.CheckBoxSN, [this] { options_.CheckBoxSNClick(); });
    if (r.CheckBoxCtrl) w_.SpinEditNum->setValue(r.SpinEditNum);
    SetAndClick(w_.CheckBoxCtrl, r.CheckBoxCtrl, [this] { options_.CheckBoxCtrlClick(); });
}

// The target goes through the file command's own load, so a touch
// controller's configuration is read as a touch file, not as flash data.
void TProjectCommands::LoadTarget(const std::string& path) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        files_.LoadTargetFile(path);
        return;
    }
    IDialogs& dialogs = w_.Dialogs();
    const DvtContext& ctx = w_.Context();
    if (dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption), ctx.Msg("cstTargetFileNotFound"),
                           MsgButtons::YesNo) != MsgResult::Yes)
        return;
    if (ctx.ChipSettings.FamilyCode == 0xFA) {
        files_.LoadTouchConfigFile();
        return;
    }
    const std::string picked = dialogs.OpenFileName(OpenDialog1.title, OpenDialog1.filter);
    if (!picked.empty()) files_.LoadTargetFile(picked);
}

}  // namespace dvt
