// The main window of the programmer software. Its named controls are public:
// the channel engine, the chip families and the file commands read and write
// them by name.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "DefinDVT36.h"
#include "Dialogs.h"
#include "InfoLog.h"
#include "LanguageLoader.h"

class QTranslator;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class QToolButton;

namespace dvt {

class TAboutForm;
class TGauge;
class TRadioGroup;
class TStatusBarPanels;

inline constexpr const char* kApplicationTitle = "DravikT36 Flash MCU Programmer";
inline constexpr const char* kMainWindowCaption = "DravikT36 Programmer Wizard";

enum class Edition { Chinese, English };

// The language set of an edition: the language file's name without ".ini".
const char* LanguageSet(Edition edition);

// The file dialogs of the window, in the dialog seam's filter form.
struct FileDialogSpec {
    const char* title;
    const char* filter;
    const char* defaultSuffix;
};
extern const FileDialogSpec OpenDialog1, SaveDialog1, OpenDialogPrj, SaveDialogPrj;

class TDravikATProg : public QMainWindow, public IInfoLog {
    Q_OBJECT
public:
    TDravikATProg(DvtContext& ctx, IDialogs& dialogs, Edition edition = Edition::Chinese,
                  QWidget* parent = nullptr);
    ~TDravikATProg() override;

    // Steps of the start-up that belong to other modules. Each runs at its
    // place in FormShow when set; unset ones are skipped.
    struct StartupHooks {
        std::function<void()> InitChipSettings;      // step 6: settings, channels, Comm/Gauge binding
        std::function<void()> ShowUserSignature;     // step 12: user-signature view
        std::function<void()> EnumerateSerialPorts;  // step 14: fills ComboBoxCOM
        // Step 15 clicks BitBtnFindDev, so the device search binds to its clicked signal.
    };
    StartupHooks& Hooks() { return hooks_; }

    // The window's key preview: every key press in the window, once, before
    // the focused control gets it. True uses the key up: the control then
    // never gets it.
    std::function<bool(QKeyEvent&)> FormKeyPress;

    DvtContext& Context() { return ctx_; }
    IDialogs& Dialogs() { return dialogs_; }
    Edition GetEdition() const { return edition_; }

    // Clock for time stamps and file names; tests fix it.
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    QDateTime Now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

    // Folder of the language files (with trailing '/'); the program directory by default.
    void SetLanguageDir(const QString& dir);
    QString LanguageDir() const { return languageDir_; }

    void SetAboutForm(TAboutForm* about) { about_ = about; }

    // The information log.
    void AddInfo(const std::string& text) override;
    void AddInfoLine(const std::string& text) override;
    void AddInfo(const QString& text);
    void AddInfoLine(const QString& text);
    QStringList InfoLines() const;  // empty log: no lines

    // Life cycle and commands of this window.
    void FormShow();  // runs once, at the first show
    bool StartupDone() const { return startupDone_; }
    void LoadLanguage(const QString& languageSet);
    // No target file loaded: the status bar's file panels read as at start-up
    // and the flash view is empty, so nothing claims a file the commands
    // would refuse.
    void ShowNoTargetFile();
    void FormClose();
    void SpdBtnExitClick();
    void About1Click();
    void ClearInformation1Click();
    void SelectAll1Click();
    void CopytoClipboard1Click();
    void SavetoFile1Click();

    // The production log: the whole information log, saved in the program's
    // data folder under the close log's name for this moment.
    bool SaveProductionLog(std::string* error);
    static QString CloseLogName(const QDateTime& at);  // "VOd4_2025_03_28_14_05_09.log"
    static QString ZemInfoFileName() { return "ZemInfo.txt"; }

    // Components in creation order with their translation kind.
    const std::vector<Component>& Components() const { return components_; }
    TGauge* GaugeOf(int channel) const;         // 1..4
    QToolButton* DevButtonOf(int channel) const;  // 1..4

    // Tool bar
    QFrame* PanelBtns = nullptr;
    QToolButton *SpdBtnOpen = nullptr, *SpdBtnLdPrj = nullptr, *SpdBtnDownLoad = nullptr, *SpdBtnVerify = nullptr,
                *SpdBtnExit = nullptr, *AutoSpdBtnX = nullptr, *SpdBtnBlankChk = nullptr, *SpdBtnErase = nullptr,
                *SpdBtnProg = nullptr, *SpdBtnWrtConfig = nullptr, *SpeedButtonRD = nullptr;

    // Pages
    QTabWidget* ViewPageCtrl = nullptr;
    QWidget *ChipSett = nullptr, *TabSheetFlash = nullptr, *TabSheetUsrSig = nullptr, *TabSheetEEP = nullptr;

    // Page ChipSett, upper area
    TGauge *Gauge1 = nullptr, *Gauge2 = nullptr, *Gauge3 = nullptr, *Gauge4 = nullptr;
    QToolButton *SpdBtnDev1 = nullptr, *SpdBtnDev2 = nullptr, *SpdBtnDev3 = nullptr, *SpdBtnDev4 = nullptr;
    QLabel* InfoPanel = nullptr;
    QPlainTextEdit* InfoMemo = nullptr;
    QLineEdit* ProductEdit = nullptr;
    QGroupBox* GroupBoxCom = nullptr;
    QLabel* Label9 = nullptr;
    QToolButton* BitBtnFindDev = nullptr;
    QComboBox* ComboBoxCOM = nullptr;

    // Group box GroupBoxChip
    QGroupBox* GroupBoxChip = nullptr;
    QLabel* LabelMcu = nullptr;
    QLineEdit* MCUNameEdit = nullptr;
    QToolButton* DevButton = nullptr;
    QLabel *LabelFlash = nullptr, *lbFlashSize = nullptr, *LabelEep = nullptr, *lbEEPSize = nullptr;
    QLabel *LabelLock = nullptr, *LabelFuseLo = nullptr, *LabelFuseHI = nullptr, *LabelExtLock = nullptr,
           *LabelExtFuse = nullptr, *LabelFS5 = nullptr, *LabelDevAddr = nullptr;
    QLineEdit *EditLockB = nullptr, *EditFuseLo = nullptr, *EditFuseHi = nullptr, *EditExtLock = nullptr,
              *EditExtFuse = nullptr, *EditFS5 = nullptr, *EditDevAdr = nullptr;
    QPushButton* BitBtnCFG = nullptr;
    QCheckBox* EnWrtEep = nullptr;
    TRadioGroup* RadioGpVolt = nullptr;
    QCheckBox *ChkBoxEnVPP = nullptr, *ChkBoxUpdiOPulUP = nullptr, *ChkBoxPull = nullptr;
    QFrame* PanelXTouch = nullptr;
    QCheckBox *ChkBoxParse = nullptr, *ChkBoxTIndx = nullptr;
    TRadioGroup* RadioGrpAdS = nullptr;
    QFrame* SAMLockPanel = nullptr;
    QCheckBox *ChkBoxSAMSecu = nullptr, *ChkBoxErsUsr = nullptr, *ChkBoxNVM1 = nullptr;
    QFrame* PanelUPDI = nullptr;
    QCheckBox *ChkBoxPrgEep = nullptr, *ChkBoxErsEP = nullptr, *ChkBoxErUrSig = nullptr, *ChkBoxPrgUrSg = nullptr;

    // Group box GrpBoxPrgCtrl and its pages
    QGroupBox* GrpBoxPrgCtrl = nullptr;
    QTabWidget* PageControlPrg = nullptr;
    QWidget *TabSheetTim = nullptr, *TabSheetSN = nullptr, *TabSheetPgNm = nullptr, *TabSheetVS = nullptr,
            *TabShtDpSum = nullptr;
    QLabel *LabelPollF = nullptr, *LabelPollE = nullptr;
    QSpinBox *SpinEditPollF = nullptr, *SpinEditPollE = nullptr;
    QCheckBox* CheckBoxPoll = nullptr;
    QLabel *LabelSN = nullptr, *LabelGain = nullptr, *LabelSNAddr = nullptr;
    QLineEdit *SNEdit = nullptr, *GainEdit = nullptr, *AddrEdit = nullptr;
    QCheckBox *CheckBoxSN = nullptr, *SNOrderChk = nullptr, *CheckBoxSNFE = nullptr, *ChkBoxPCSN = nullptr,
              *ChkBoxSNDP = nullptr;
    QLabel* LabelNum = nullptr;
    QCheckBox* CheckBoxCtrl = nullptr;
    QSpinBox* SpinEditNum = nullptr;
    QCheckBox* EnAutoProg = nullptr;
    QLabel *LabelTimIn = nullptr, *LabelTimOut = nullptr;
    QSpinBox *SpEditInTim = nullptr, *SpEditOfTim = nullptr;
    QCheckBox *ChkBoxKeyLED = nullptr, *ChkBoxVfyOnly = nullptr, *ChkBoxNtBlkEr = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* SpinEditVddTim = nullptr;
    QCheckBox* ChkBoxVDD = nullptr;
    TRadioGroup* RadioGrpRST = nullptr;
    QLabel* LabelClkSpd = nullptr;
    QSpinBox* SpinEditSclkTim = nullptr;
    QComboBox* ComBoxPDISpd = nullptr;
    QCheckBox* ChkBoxDpFS = nullptr;

    // Hex views and their popups
    QTableView *HexViewer = nullptr, *UsrSignatView = nullptr, *EEPDataView = nullptr;
    QMenu *PopupMenuMain = nullptr, *PopupMenuUsrSig = nullptr, *PopupMenuEEp = nullptr, *PopupMenu2 = nullptr;

    TStatusBarPanels* StatusBarX = nullptr;
    QTimer* Timer1 = nullptr;  // 10 ms, running from creation

    // Main menu
    QMenuBar* MainMenu = nullptr;
    QMenu *File1 = nullptr, *Execute2 = nullptr, *Help1 = nullptr;
    QAction *Execute1 = nullptr, *SaveFile1 = nullptr, *N1 = nullptr, *LoadEEPDataFile1 = nullptr,
            *SaveEEPDatatoFile2 = nullptr, *N5 = nullptr, *LoadUserSigFile1 = nullptr, *SaveUserSigFile1 = nullptr,
            *N3 = nullptr, *SavetoProjectFile1 = nullptr, *LoadFromProjectFile1 = nullptr, *N2 = nullptr,
            *ShowConfigurationSetting1 = nullptr, *N14 = nullptr, *Exit1 = nullptr;
    QAction *Download1 = nullptr, *N12 = nullptr, *AutoProgram1 = nullptr, *N15 = nullptr, *BlankCheck1 = nullptr,
            *EraseChip1 = nullptr, *Programming1 = nullptr, *VeriufyDownload1 = nullptr, *N26 = nullptr,
            *ReadChipMemory1 = nullptr, *ReadEEPData1 = nullptr, *N4 = nullptr, *WriteUserSignature1 = nullptr,
            *ReadUserSignature1 = nullptr, *ReadSTM32xChipID1 = nullptr;
    QAction* ProgramConfig1 = nullptr;
    QAction* About1 = nullptr;
    QAction *ClearInformation1 = nullptr, *N6 = nullptr, *SelectAll1 = nullptr, *CopytoClipboard1 = nullptr,
            *SavetoFile1 = nullptr;
    QAction *LoadMainDatafromFile1 = nullptr, *SaveFlashDatatoFile1 = nullptr;
    QAction *LoadEEPData1 = nullptr, *SaveEEPDatatoFile1 = nullptr;
    QAction *MenuLoadUser = nullptr, *MenuSaveUser = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class MainWindowBuilder;
    void BuildMenus();
    void BuildToolBar();
    void BuildChipPage();
    void BuildChipGroup(QWidget* page);
    void BuildProgControl(QWidget* page);
    void BuildHexPages();
    void BuildStatusBar();
    void Register(QObject* o, ComponentKind kind) { components_.push_back({o, kind}); }
    void CloseOpenPorts();
    void ApplyEnglishCaptions();

    DvtContext& ctx_;
    IDialogs& dialogs_;
    Edition edition_;
    StartupHooks hooks_;
    std::function<QDateTime()> clock_;
    QString languageDir_;
    TAboutForm* about_ = nullptr;
    bool startupDone_ = false;
    std::vector<QString> startupPanels_;  // the status bar's texts once the captions are applied
    QString startupProduct_;              // ProductEdit's text then
    bool closed_ = false;
    std::vector<Component> components_;
};

// Shrinks the tab font of a page control until all its captions fit.
void FitTabRow(QTabWidget* tabs);

// Set in the environment, the program quits right after its start-up and
// its device search, printing "DevicesFound=N" (for the start-up benchmark
// and the README's test); its value is not read.
inline constexpr const char* kQuitAfterStartVariable = "DVT_QUIT_AFTER_START";
// How long that quit waits at most for the units of the opened ports.
inline constexpr int kSearchSettleMs = 20000;

// The program block of both editions: application title, the forms in their
// creation order, the message loop.
int RunProgram(int argc, char** argv, Edition edition);
// The Chinese edition shows Qt's own texts (message-box buttons, file
// dialogs) in Chinese, as a Chinese desktop does. Returns the installed
// translator (owned by the application); null for the English edition or
// when Qt's translations are not installed.
QTranslator* InstallQtTranslations(Edition edition);

}  // namespace dvt
