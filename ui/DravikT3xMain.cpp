/*
 * Runs the programmer's main window from construction to close, and the program block around it.
 * The constructor builds pages and controls first and connects its own commands afterwards,
 * because those connections need the pointers the builders fill. The first show then runs FormShow
 * once: language, captions, remembered start-up texts, hooks, and last a click on the find button
 * that starts the device search. Messages pass through AddInfo and AddInfoLine into InfoMemo, and
 * InfoLines turns that view back into lines for the log savers. Closing goes through FormClose,
 * which closes the ports and writes a log if enough was logged.
 */
#include "DravikT3xMain.h"

#include "FtdiPortLister.h"
#include "ProgramAssembly.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "About.h"
#include "AppPaths.h"
#include "ChannelIo.h"
#include "FormatText.h"
#include "Gauge.h"
#include "HexViewModel.h"
#include "MessageTexts.h"
#include "PageControl.h"
#include "ProfileFile.h"
#include "QtDialogs.h"
#include "RadioGroup.h"
#include "SaveFile.h"
#include "StatusBarPanels.h"

namespace dvt {

const char* LanguageSet(Edition edition) { return edition == Edition::Chinese ? "DravikT3x_CH" : "DravikT3x_EN"; }

const FileDialogSpec OpenDialog1 = {
    "Open",
    "All Hex/Binary Files (*.hex *.HEX *.elf* *.ELF* *.bin *.BIN);;All Files (*);;All ELF Files (*.elf *.ELF);;"
    "All Binary Files (*.bin *.BIN);;All Intel Hex Files (*.hex *.HEX);;"
    "All Motorola Hex Files (*.s19 *.S19 *.s28 *.S28 *.s37 *.S37)",
    "BIN"};
const FileDialogSpec SaveDialog1 = {"Save As", "All Binary Files (*.bin *.BIN);;All RAW Files (*.raw *.RAW)", "bin"};
const FileDialogSpec OpenDialogPrj = {"Open DravikT3xx Project File", "Ridorizo Project Files (*.prj *.PRJ)", "prj"};
const FileDialogSpec SaveDialogPrj = {"Save to DravikT3xx Project File", "Ridorizo Project File (*.prj *.PRJ)", "PRJ"};

// The build order matters: the pages must exist before BuildChipPage and BuildHexPages put
// controls on them, and BuildMenus must precede BuildHexPages, which copies the popup pointers.
// The context and the dialogs are held by reference, so both must outlive the window.
TDravikATProg::TDravikATProg(DvtContext& ctx, IDialogs& dialogs, Edition edition, QWidget* parent)
    : QMainWindow(parent), ctx_(ctx), dialogs_(dialogs), edition_(edition), languageDir_(ProgramDir()) {
    setObjectName("DravikATProg");
    setWindowTitle(kMainWindowCaption);
    // System menu and minimise only: the window cannot be maximised.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The chip page places its controls by fixed pixel rectangles that do not follow a resize, so
    // the window keeps one size.
    setFixedSize(852, 627);

    auto* central = new QWidget(this);
    central->setObjectName("ClientArea");
    setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BuildMenus();
    BuildToolBar();
    layout->addWidget(PanelBtns);

    ViewPageCtrl = new QTabWidget(central);
    ViewPageCtrl->setObjectName("ViewPageCtrl");
    Register(ViewPageCtrl, ComponentKind::PageControl);
    layout->addWidget(ViewPageCtrl, 1);
    // Pointers to members let one loop create each page and fill its field. The row order is the
    // tab order.
    const std::pair<QWidget* TDravikATProg::*, std::pair<const char*, const char*>> pages[] = {
        {&TDravikATProg::ChipSett, {"ChipSett", "Chip Setting"}},
        {&TDravikATProg::TabSheetFlash, {"TabSheetFlash", "Main Flash"}},
        {&TDravikATProg::TabSheetUsrSig, {"TabSheetUsrSig", "User Signature"}},
        {&TDravikATProg::TabSheetEEP, {"TabSheetEEP", "EEP Data"}},
    };
    for (const auto& [member, texts] : pages) {
        auto* page = new QWidget;
        page->setObjectName(texts.first);
        ViewPageCtrl->addTab(page, texts.second);
        this->*member = page;
    }
    ViewPageCtrl->setCurrentWidget(ChipSett);

    BuildChipPage();
    BuildHexPages();
    BuildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10);
    Timer1->start();

    connect(SpdBtnExit, &QToolButton::clicked, this, &TDravikATProg::SpdBtnExitClick);
    connect(Exit1, &QAction::triggered, this, &TDravikATProg::SpdBtnExitClick);
    connect(About1, &QAction::triggered, this, &TDravikATProg::About1Click);
    connect(ClearInformation1, &QAction::triggered, this, &TDravikATProg::ClearInformation1Click);
    connect(SelectAll1, &QAction::triggered, this, &TDravikATProg::SelectAll1Click);
    connect(CopytoClipboard1, &QAction::triggered, this, &TDravikATProg::CopytoClipboard1Click);
    connect(SavetoFile1, &QAction::triggered, this, &TDravikATProg::SavetoFile1Click);

    PanelBtns->setFocus();
    // A filter on the application sees the events of all its objects, other windows' included, so
    // eventFilter has to sort out which ones belong here.
    qApp->installEventFilter(this);
}

TDravikATProg::~TDravikATProg() {
    // qApp is null if the application object was destroyed before this window.
    if (qApp) qApp->removeEventFilter(this);
}

void TDravikATProg::SetLanguageDir(const QString& dir) {
    // LoadLanguage joins folder and file name by plain concatenation, so the separator is added
    // here when missing.
    languageDir_ = dir.endsWith('/') ? dir : dir + '/';
}

TGauge* TDravikATProg::GaugeOf(int channel) const {
    // Channels count from 1 and the array from 0: channel 1 gives g[0], while channel 0 or
    // kChannelCount + 1 gives null. Callers must check for null.
    TGauge* const g[] = {Gauge1, Gauge2, Gauge3, Gauge4};
    return channel >= 1 && channel <= kChannelCount ? g[channel - 1] : nullptr;
}

QToolButton* TDravikATProg::DevButtonOf(int channel) const {
    QToolButton* const b[] = {SpdBtnDev1, SpdBtnDev2, SpdBtnDev3, SpdBtnDev4};
    return channel >= 1 && channel <= kChannelCount ? b[channel - 1] : nullptr;
}

// ---- information log ----

// Every line reaches the log view through these two, cut to its bound.
void TDravikATProg::AddInfo(const std::string& text) {
    InfoMemo->appendPlainText("> " + Now().toString("HH:mm:ss") + " " + QString::fromStdString(BoundInfoLine(text)));
}

void TDravikATProg::AddInfoLine(const std::string& text) {
    InfoMemo->appendPlainText(QString::fromStdString(BoundInfoLine(text)));
}

void TDravikATProg::AddInfo(const QString& text) { AddInfo(text.toStdString()); }

void TDravikATProg::AddInfoLine(const QString& text) { AddInfoLine(text.toStdString()); }

QStringList TDravikATProg::InfoLines() const {
    const QString text = InfoMemo->toPlainText();
    // Splitting an empty text would yield one empty string, so an empty log would count as one
    // line.
    if (text.isEmpty()) return {};
    return text.split('\n');
}

void FitTabRow(QTabWidget* tabs) {
    // The programming-control box is narrower than its five captions at the
    // desktop's font: a smaller tab font keeps every caption readable
    // without scroll arrows.
    QTabBar* bar = tabs->tabBar();
    // A lambda because the width must be measured again after each style or font change below.
    auto needed = [bar] { return bar->sizeHint().width(); };  // every tab at its full size
    const int room = tabs->width() - 4;
    if (needed() > room) bar->setStyleSheet("QTabBar::tab { padding: 3px 5px; }");
    QFont f = bar->font();
    // Steps down by half a point and stops once the row fits or the size reaches 6.5: from 9
    // points that is at most five steps. A font sized in pixels reports -1 points, so the loop
    // does not run for it.
    while (needed() > room && f.pointSizeF() > 6.5) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        bar->setFont(f);
    }
    bar->setUsesScrollButtons(needed() > room);
}

void TDravikATProg::ClearInformation1Click() { InfoMemo->clear(); }

void TDravikATProg::SelectAll1Click() { InfoMemo->selectAll(); }

void TDravikATProg::CopytoClipboard1Click() { InfoMemo->copy(); }

namespace {
QByteArray LinesText(const QStringList& lines) {
    QByteArray text;
    for (const QString& l : lines) {
        text += l.toUtf8();
        text += '\n';
    }
    return text;
}
// The span only points into the byte array and owns nothing. The callers below use it within one
// expression, while the temporary array still lives; storing the span would leave it dangling.
std::span<const std::uint8_t> BytesOf(const QByteArray& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.constData()), std::size_t(text.size())};
}

// Writes the lines, one per line, replacing the file: 0, or the errno value
// of the failure.
int WriteLines(const QString& path, const QStringList& lines) {
    return SaveFileWhole(path.toStdString(), BytesOf(LinesText(lines)));
}

// A log never replaces a log: names to the second repeat (two editions
// closing at once, a clock set back), so a taken name gets a number.
int WriteNewLog(const QString& path, const QStringList& lines) {
    return SaveNewFile(path.toStdString(), BytesOf(LinesText(lines)));
}
}  // namespace

bool TDravikATProg::SaveProductionLog(std::string* error) {
    // Uses the data folder itself, whereas FormClose writes its log into the Log folder below it.
    // The caller may pass a null error pointer if it does not need the reason.
    const int e = WriteNewLog(WritableDir() + CloseLogName(Now()), InfoLines());
    if (e == 0) return true;
    if (error) *error = MsgText(ctx_, SystemErrorReason(e));
    return false;
}

void TDravikATProg::SavetoFile1Click() {
    // The name is fixed, so each save replaces the previous one, unlike the time-stamped logs.
    const QString path = WritableDir() + ZemInfoFileName();
    if (const int e = WriteLines(path, InfoLines())) {
        dialogs_.MessageBox(MsgKind::Error, kApplicationTitle,
                            FormatText(ctx_.Msg("cstCannotCreateFile"),
                                       {QDir::toNativeSeparators(path).toStdString(), MsgText(ctx_, SystemErrorReason(e))}));
        return;
    }
    dialogs_.MessageBox(MsgKind::Information, kApplicationTitle, ctx_.Msg("cstZemInfoFileSaved"));
}

// ---- language ----

void TDravikATProg::LoadLanguage(const QString& languageSet) {
    const QString path = languageDir_ + languageSet + ".ini";
    const ProfileFile file = ProfileFile::FromFile(path.toStdString());
    // Controls are translated first, then the message texts are loaded into ctx_. The chip prompt
    // set at the end is read from ctx_, so it must come after the loader.
    ApplyTranslations(components_, ProfileTranslationReader(file));
    if (MessageTextLoader load = GetMessageTextLoader()) load(ctx_, path.toStdString());
    // The prompt is no chip choice: the chip-choice follow-up must not see it.
    const QSignalBlocker quiet(MCUNameEdit);
    MCUNameEdit->setText(QString::fromStdString(ctx_.Msg("cstTitleTipMsg")));
}

void TDravikATProg::ApplyEnglishCaptions() {
    // Runs after LoadLanguage so that these texts have the last word. The panel numbers follow the
    // order of the AddPanel calls in BuildStatusBar.
    ChkBoxNtBlkEr->setText("Not Blank Error");
    StatusBarX->SetPanelText(0, "File ChkSum:");
    StatusBarX->SetPanelText(1, "Chip ChkSum:");
    PageControlPrg->setTabText(PageControlPrg->indexOf(TabShtDpSum), "CheckSum Display");
    ChkBoxDpFS->setText("File Check Sum Use MD5x (last 4-Digit)");
}

// ---- life cycle ----

void TDravikATProg::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Runs once: a restore from minimised shows the window again.
    if (!startupDone_) FormShow();
}

void TDravikATProg::FormShow() {
    if (startupDone_) return;
    // Set before the steps run, so a further show event arriving during a hook cannot start a
    // second pass.
    startupDone_ = true;

    ctx_.LanguageChinese = edition_ == Edition::Chinese ? 1 : 0;
    LoadLanguage(LanguageSet(edition_));
    if (edition_ == Edition::English) ApplyEnglishCaptions();
    FitTabRow(PageControlPrg);
    // Taken after the language and the English captions are applied, because ShowNoTargetFile puts
    // these texts back later.
    for (int i = 0; i < StatusBarX->PanelCount(); ++i) startupPanels_.push_back(StatusBarX->PanelText(i));
    startupProduct_ = ProductEdit->text();

    ctx_.DevicesFound = 0;
    ctx_.ExeDir = ProgramDir().toStdString();
    QDir().mkpath(WritableDir() + "Log");  // a failure is not reported

    if (hooks_.InitChipSettings) hooks_.InitChipSettings();

    ChkBoxEnVPP->hide();
    ViewPageCtrl->setCurrentWidget(ChipSett);

    for (QTableView* v : {HexViewer, EEPDataView, UsrSignatView}) {
        // Wide enough for a whole address and a whole row of characters in
        // the view's own font, whatever the desktop's font is.
        const QFontMetrics fm(v->font());
        // Room for two spaces and 6 pixels on top of the measured text. The fixed widths below are
        // minimums: a large font widens the columns, a small one does not narrow them.
        const int pad = 2 * fm.horizontalAdvance(' ') + 6;
        v->setColumnWidth(0, std::max(v == HexViewer ? 70 : 73, fm.horizontalAdvance("0x00000000") + pad));
        v->setColumnWidth(17, std::max(130, fm.horizontalAdvance(QString(16, 'W')) + pad));
        if (QAbstractItemModel* m = v->model())
            for (int c = 1; c <= 16; ++c)
                m->setHeaderData(c, Qt::Horizontal, QString("  %1").arg(c - 1, 0, 16).toUpper());
    }

    PanelUPDI->hide();
    // Index 2 is TabSheetPgNm, the third page BuildProgControl adds. Reordering the pages there
    // changes which one opens here.
    PageControlPrg->setCurrentIndex(2);
    SetPageVisible(ViewPageCtrl, ViewPageCtrl->indexOf(TabSheetUsrSig), false);

    // The EEPROM image starts filled with 0xFF, before the user-signature hook and the device
    // search run.
    std::fill(ctx_.EepromImage.begin(), ctx_.EepromImage.end(), std::uint8_t(0xFF));
    if (hooks_.ShowUserSignature) hooks_.ShowUserSignature();

    const QDateTime now = Now();
    AddInfo("Hello DravikT36 User!------" + now.toString("yyyy-MM-dd") + "," + now.toString("HH:mm:ss"));

    if (hooks_.EnumerateSerialPorts) hooks_.EnumerateSerialPorts();
    BitBtnFindDev->click();  // the device search, as if the operator pressed the button
}

void TDravikATProg::ShowNoTargetFile() {
    // Relies on FormShow having stored the texts; before that the list is empty and no panel is
    // touched.
    for (std::size_t i = 0; i < startupPanels_.size(); ++i) StatusBarX->SetPanelText(int(i), startupPanels_[i]);
    // No download may name a file that is gone.
    ProductEdit->setText(startupProduct_);
    for (QTableView* v : {HexViewer, EEPDataView})
        if (THexViewModel* m = HexModelOf(v)) m->Show({}, HexLayout());
}

void TDravikATProg::CloseOpenPorts() {
    // A channel may have no Comm yet. Ports that are not open are skipped, so calling this twice,
    // as the exit command does through FormClose, does no harm.
    for (int n = 1; n <= kChannelCount; ++n)
        if (IComm* comm = ctx_.Ch(n).Comm; comm && comm->Opened()) comm->Close();
}

QString TDravikATProg::CloseLogName(const QDateTime& at) {
    QString stamp = at.toString("yyyy-MM-dd") + "_" + at.toString("HH:mm:ss");
    // A colon is not allowed in Windows file names, so the date and time separators all become
    // underscores.
    for (QChar c : {QChar('-'), QChar('/'), QChar(':')}) stamp.replace(c, '_');
    return "VOd4_" + stamp + ".log";
}

void TDravikATProg::FormClose() {
    // Reached from closeEvent, possibly more than once; the flag keeps a second close from writing
    // a second log.
    if (closed_) return;
    closed_ = true;
    CloseOpenPorts();
    const QString name = CloseLogName(Now());
    const QStringList lines = InfoLines();
    // A log of six lines or fewer is not worth a file; the seventh line makes it one. Lines
    // wrapped on screen still count once.
    if (lines.size() > 6) {
        const QString dir = WritableDir() + "Log";
        // Repeated from FormShow because the folder may have been removed while the program ran.
        QDir().mkpath(dir);
        WriteNewLog(dir + "/" + name, lines);  // the program closes whatever happens here
    }
}

void TDravikATProg::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TDravikATProg::SpdBtnExitClick() {
    CloseOpenPorts();
    close();
}

void TDravikATProg::About1Click() {
    if (about_) about_->exec();
}

bool TDravikATProg::eventFilter(QObject* watched, QEvent* event) {
    // Key preview: the focused control of this window receives the key first
    // (it travels up to the parents after that); handle it once, and not
    // while a modal dialog owns the keyboard.
    if (event->type() == QEvent::KeyPress && FormKeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // With no focused control the window itself counts as the receiver, so keys still reach
        // FormKeyPress. Testing for one receiver stops the same press from being handled again as
        // it travels up the parents.
        const bool receiver = focus ? w == focus : w == this;
        if (receiver && w->window() == this && !QApplication::activeModalWidget() &&
            FormKeyPress(*static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- program block ----

QTranslator* InstallQtTranslations(Edition edition) {
    if (edition != Edition::Chinese) return nullptr;
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Set before the translation is loaded, so the Chinese locale stays the default even when this
    // function returns null.
    QLocale::setDefault(chinese);
    auto* qt = new QTranslator(qApp);
    if (!qt->load(chinese, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return nullptr;
    }
    QCoreApplication::installTranslator(qt);
    return qt;
}

int RunProgram(int argc, char** argv, Edition edition) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(kApplicationTitle);
    InstallQtTranslations(edition);
    // Declared before the program, as the ports are, and therefore destroyed after it, since the
    // program uses both by reference.
    QtDialogs dialogs;
    // Units can be named from outside (simulated units on pseudo-terminals);
    // the FTDI ports are the default.
    const std::unique_ptr<IPortLister> ports = MakeProgramPortLister();
    TProgram program(edition, dialogs, *ports);
    TDravikATProg& main = program.MainWindow();
    dialogs.SetParent(&main);

    if (QScreen* s = QGuiApplication::primaryScreen())
        main.move(s->availableGeometry().center() - main.rect().center());
    main.show();
    // For timing a whole start-up and for trying the README's lines: quit as
    // soon as the first show has run and its device search has settled
    // (every opened port's unit identified, or the probe's time passed), and
    // say how many units were found.
    if (qEnvironmentVariableIsSet(kQuitAfterStartVariable)) {
        auto* poll = new QTimer(&app);
        QElapsedTimer waited;
        waited.start();
        // The timer is captured by value: the lambda runs after this block has ended, and the copy
        // keeps the same start time.
        QObject::connect(poll, &QTimer::timeout, &app, [&main, &app, &program, waited] {
            if (!main.StartupDone()) return;
            const DvtContext& ctx = program.Context();
            bool waiting = false;
            for (int n = 1; n <= kChannelCount; ++n) {
                const TChannel& c = ctx.Ch(n);
                // A channel holds the quit back while its port is open and its unit is not yet
                // found. Channels without an open port do not count.
                waiting = waiting || (c.Comm && c.Comm->Opened() && !c.Found);
            }
            if (waiting && waited.elapsed() < kSearchSettleMs) return;
            std::printf("DevicesFound=%d\n", int(ctx.DevicesFound));
            // Flushed so that the line gets out even when the output goes to a pipe or file.
            std::fflush(stdout);
            app.quit();
        });
        poll->start(1);
    }
    return app.exec();
}

}  // namespace dvt
