/*
 * Builds the main window and ties it to wizard_, which holds the flow. Clicks, menu actions and
 * timer ticks call into the wizard, and it answers through the view methods at the end, which only
 * touch widgets. The first show starts the identification, and from then on the wizard switches
 * the timer through SetIdTimer. For an upgrade or verify run the window creates a FwUpOperation,
 * lets the progress form run it and hands the result back. The link, the firmware data and both
 * forms are passed in by reference and have to outlive the window.
 */
#include "MainFwUpAT.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "AboutFwUpAT.h"
#include "ProgFwUpAT.h"

namespace dvt::fwup {

namespace {
// The parent owns the button and deletes it; the object name lets it be looked up with findChild.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}
}  // namespace

// wizard_ receives *this before the widgets exist. That works because its constructor only stores
// the reference; a view call made there would reach pointers not yet set.
TFirmWareUG::TFirmWareUG(FwUpLink& link, const FirmwareData& fw, IDialogs& dialogs, TProgressForm& progress,
                         TAboutForm& about, QWidget* parent)
    : QMainWindow(parent), link_(link), fw_(fw), progress_(progress), about_(about),
      wizard_(link, fw, *this, dialogs) {
    setObjectName("FirmWareUG");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* tools = new QHBoxLayout;
    spdBtnExit_ = ToolButton(central, "SpdBtnExit", "退出/Exit", "Exit Application");
    spdBtnDownLoad_ = ToolButton(central, "SpdBtnDownLoad", "更新/Upgrade", "下载目标程序到编程器的FLASH中");
    spdBtnVerify_ = ToolButton(central, "SpdBtnVerify", "校验/Verify", "目标MCU编程结果校验");
    devLabel_ = new QLabel("设备......", central);
    devLabel_->setObjectName("DevLabel");
    devLabel_->setStyleSheet("color: red; font-weight: bold;");
    tools->addWidget(spdBtnExit_);
    tools->addWidget(spdBtnDownLoad_);
    tools->addWidget(spdBtnVerify_);
    tools->addWidget(devLabel_, 1);
    layout->addLayout(tools);

    auto* group = new QGroupBox("选择通讯设备", central);
    group->setObjectName("GroupBoxDevice");
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel("选择通讯设备：", group));
    comboBoxCOM_ = new QComboBox(group);
    comboBoxCOM_->setObjectName("ComboBoxCOM");
    // Editable so that the box can show texts that aren't entries, such as the notice for an empty
    // list. NoInsert keeps typed text from becoming an entry when Enter is pressed.
    comboBoxCOM_->setEditable(true);
    comboBoxCOM_->setInsertPolicy(QComboBox::NoInsert);
    comboBoxCOM_->setMinimumContentsLength(20);
    comboBoxCOM_->setEditText("请选择通讯口......");
    bitBtnFind_ = new QPushButton("查找设备/Connect", group);
    bitBtnFind_->setObjectName("BitBtnFind");
    bitBtnFresh_ = new QPushButton("刷新列表/Fresh", group);
    bitBtnFresh_->setObjectName("BitBtnFresh");
    row->addWidget(comboBoxCOM_, 1);
    row->addWidget(bitBtnFind_);
    row->addWidget(bitBtnFresh_);
    layout->addWidget(group);

    infoMemo_ = new QPlainTextEdit(central);
    infoMemo_->setObjectName("InfoMemo");
    infoMemo_->setReadOnly(true);
    infoMemo_->setStyleSheet("color: blue;");
    // Replaces the editor's built-in context menu with the popup below.
    infoMemo_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* popup = new QMenu(infoMemo_);
    QAction* clearInfo = popup->addAction("Clear Info");
    clearInfo->setObjectName("ClearInfo1");
    connect(infoMemo_, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& p) { popup->exec(infoMemo_->mapToGlobal(p)); });
    connect(clearInfo, &QAction::triggered, this, [this] { ClearLog(); });
    layout->addWidget(infoMemo_, 1);
    setCentralWidget(central);

    QMenu* file = menuBar()->addMenu("&File");
    QAction* exit1 = file->addAction("E&xit");
    exit1->setObjectName("Exit1");
    QMenu* execute = menuBar()->addMenu("&Execute");
    execute->setObjectName("Execute1");
    QAction* upgrade1 = execute->addAction("&Upgrade");
    upgrade1->setObjectName("Upgrade1");
    execute->addAction("&Verification")->setObjectName("Verification1");
    execute->setEnabled(false);
    execute->menuAction()->setEnabled(false);
    QMenu* help = menuBar()->addMenu("&Help");
    QAction* about1 = help->addAction("About");
    about1->setObjectName("About1");

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    // Only the interval is set here; SetIdTimer starts the timer. As ticks alternate between query
    // and read, 20 ms is also roughly the time a unit has before its answer is looked for.
    timer1_->setInterval(20);

    connect(spdBtnExit_, &QToolButton::clicked, this, [this] { wizard_.SpdBtnExitClick(); });
    connect(exit1, &QAction::triggered, this, [this] { wizard_.SpdBtnExitClick(); });
    // The tool buttons aren't disabled at construction, so a click can come before a unit is
    // identified. RunOperation deals with that case and reports an error without opening the
    // progress dialog.
    connect(spdBtnDownLoad_, &QToolButton::clicked, this, [this] { wizard_.SpdBtnDownLoadClick(); });
    connect(upgrade1, &QAction::triggered, this, [this] { wizard_.SpdBtnDownLoadClick(); });
    connect(spdBtnVerify_, &QToolButton::clicked, this, [this] { wizard_.SpdBtnVerifyClick(); });
    // Passes the visible text, not the index, so a serial typed by hand works too. A text that
    // matches no device fails to open and is logged as a port error.
    connect(bitBtnFind_, &QPushButton::clicked, this,
            [this] { wizard_.BitBtnFindClick(comboBoxCOM_->currentText().toStdString()); });
    connect(bitBtnFresh_, &QPushButton::clicked, this, [this] { wizard_.BitBtnFreshClick(); });
    // textActivated fires for a choice made by the user, not for changes from code, so refilling
    // the list in SetDeviceList doesn't overwrite the link's serial.
    connect(comboBoxCOM_, &QComboBox::textActivated, this,
            [this](const QString& t) { wizard_.ComboBoxCOMChange(t.toStdString()); });
    connect(about1, &QAction::triggered, this, [this] { about_.exec(); });
    connect(timer1_, &QTimer::timeout, this, [this] { wizard_.Timer1Timer(); });
    resize(640, 420);
}

void TFirmWareUG::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Qt can send a show event more than once, for instance after the window was hidden. Running
    // FormShow again would close the port and start the identification anew.
    if (shown_) return;
    shown_ = true;
    wizard_.FormShow();
}

void TFirmWareUG::closeEvent(QCloseEvent* e) {
    // Stopped before the port is closed, so that no identification tick follows on a closed port.
    timer1_->stop();
    wizard_.FormClose();
    QMainWindow::closeEvent(e);
}

void TFirmWareUG::AddLog(const std::string& line) { infoMemo_->appendPlainText(QString::fromStdString(line)); }
void TFirmWareUG::ClearLog() { infoMemo_->clear(); }
void TFirmWareUG::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void TFirmWareUG::SetDeviceList(const std::vector<std::string>& serials, const std::string& text) {
    comboBoxCOM_->clear();
    for (const auto& s : serials) comboBoxCOM_->addItem(QString::fromStdString(s));
    // A notice isn't an entry, so findText gives -1 and nothing is selected. Changing the index
    // also rewrites the edit field, so the text has to be set last.
    const int i = comboBoxCOM_->findText(QString::fromStdString(text));
    comboBoxCOM_->setCurrentIndex(i);
    comboBoxCOM_->setEditText(QString::fromStdString(text));
}

void TFirmWareUG::SetDevLabel(const std::string& text) { devLabel_->setText(QString::fromStdString(text)); }

void TFirmWareUG::SetOpButtonsEnabled(bool on) {
    spdBtnDownLoad_->setEnabled(on);
    spdBtnVerify_->setEnabled(on);
}

void TFirmWareUG::SetIdTimer(bool running) {
    // Starting a timer that is already running restarts its interval; it doesn't add a second
    // series of ticks.
    if (running) timer1_->start();
    else timer1_->stop();
}

std::uint8_t TFirmWareUG::RunProgress(std::uint8_t opMode) {
    // A new object for each run, so address, poll count and result start afresh. It lives on the
    // stack, so the form must not use it once Run has returned.
    FwUpOperation op(link_, fw_, opMode, progress_);
    return progress_.Run(op);
}

// close() leads to closeEvent, so FormClose runs after an Exit click as well; the port is closed
// by then and CloseUsbPort returns at once.
void TFirmWareUG::CloseWindow() { close(); }

}  // namespace dvt::fwup
