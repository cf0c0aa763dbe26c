/*
 * Connects the main window to the file commands in both directions. Going in, a click or menu
 * trigger runs a lambda that calls a method of commands_. Coming back, commands_ holds this object
 * as its host and calls the overrides below, which write to the window's widgets or read option
 * boxes. The overrides keep no state of their own, so the widgets hold what is shown.
 */
#include "FileCommandsUi.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include "DravikT3xMain.h"
#include "HexViewModel.h"
#include "PageControl.h"
#include "StatusBarPanels.h"

namespace dvt {

namespace {
FileDialogTexts TextsOf(const FileDialogSpec& d) { return {d.title, d.filter, d.defaultSuffix}; }
}  // namespace

// w_ is declared before commands_ and so is set first; the overrides need it as soon as commands_
// has received *this.
TFileCommandsUi::TFileCommandsUi(TDravikATProg& w, IChipHost* chipHost)
    : w_(w),
      commands_(w.Context(), w.Dialogs(), w, *this, chipHost,
                {TextsOf(OpenDialog1), TextsOf(SaveDialog1), TextsOf(OpenDialogPrj)}) {
    // The lambdas below keep a reference to this member. Destroying the window ends the
    // connections, but destroying this object does not, so it must outlive any click, trigger or
    // hook call.
    TFileCommands& c = commands_;
    auto bind = [&w](QAction* a, auto f) { QObject::connect(a, &QAction::triggered, &w, f); };
    QObject::connect(w.SpdBtnOpen, &QToolButton::clicked, &w, [&c] { c.FileOpenBtnClick(); });
    for (QAction* a : {w.Execute1, w.LoadMainDatafromFile1}) bind(a, [&c] { c.FileOpenBtnClick(); });
    for (QAction* a : {w.SaveFile1, w.SaveFlashDatatoFile1}) bind(a, [&c] { c.FileSaveBtnClick(); });
    for (QAction* a : {w.LoadEEPDataFile1, w.LoadEEPData1}) bind(a, [&c] { c.LoadEEPDataFile1Click(); });
    for (QAction* a : {w.SaveEEPDatatoFile2, w.SaveEEPDatatoFile1}) bind(a, [&c] { c.SaveEEPDatatoFile1Click(); });
    for (QAction* a : {w.LoadUserSigFile1, w.MenuLoadUser}) bind(a, [&c] { c.LoadUserSigFile1Click(); });
    for (QAction* a : {w.SaveUserSigFile1, w.MenuSaveUser}) bind(a, [&c] { c.SaveUserSigFile1Click(); });
    bind(w.ShowConfigurationSetting1, [&c] { c.ShowConfigurationSetting1Click(); });
    w.Hooks().ShowUserSignature = [&c] { c.Views().ShowUserSignature(); };
}

void TFileCommandsUi::ShowHexView(HexViewId view, std::span<const std::uint8_t> image, const HexLayout& layout) {
    // Any view other than Flash and Eeprom lands on the user-signature table.
    QTableView* v = view == HexViewId::Flash ? w_.HexViewer : view == HexViewId::Eeprom ? w_.EEPDataView
                                                                                          : w_.UsrSignatView;
    // A table without a hex model is skipped, and the image is not shown.
    if (THexViewModel* m = HexModelOf(v)) m->Show(image, layout);
}

void TFileCommandsUi::SetEepromPageVisible(bool visible) {
    SetPageVisible(w_.ViewPageCtrl, w_.ViewPageCtrl->indexOf(w_.TabSheetEEP), visible);
}

void TFileCommandsUi::SetEepromBoxes(bool ticked) {
    w_.ChkBoxErsEP->setChecked(ticked);
    w_.ChkBoxPrgEep->setChecked(ticked);
}

void TFileCommandsUi::SetUserSignatureBoxes(bool ticked) {
    w_.ChkBoxErUrSig->setChecked(ticked);
    w_.ChkBoxPrgUrSg->setChecked(ticked);
}

void TFileCommandsUi::SetUserRowEraseBox(bool ticked) { w_.ChkBoxErsUsr->setChecked(ticked); }

void TFileCommandsUi::SetProductName(const std::string& name) { w_.ProductEdit->setText(QString::fromStdString(name)); }

void TFileCommandsUi::SetStatusPanel(int panel, const std::string& text) {
    w_.StatusBarX->SetPanelText(panel, QString::fromStdString(text));
}

void TFileCommandsUi::ShowNoTargetFile() { w_.ShowNoTargetFile(); }

bool TFileCommandsUi::DigestChecksumOption() const { return w_.ChkBoxDpFS->isChecked(); }

bool TFileCommandsUi::TouchIndexOption() const { return w_.ChkBoxTIndx->isChecked(); }

}  // namespace dvt
