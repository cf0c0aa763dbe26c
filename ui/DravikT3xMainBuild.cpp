// The main window's controls: names, captions, hints, initial states and
// places. Handlers are bound by the modules that own them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DravikT3xMain.h"
#include "HexViewModel.h"
#include "Gauge.h"
#include "RadioGroup.h"
#include "StatusBarPanels.h"

namespace dvt {

namespace {

// An edit's maximum length for typing only: QLineEdit::setMaxLength would
// also cut texts the program sets.
class MaxLengthValidator : public QValidator {
public:
    // Edit passes the line edit itself as parent, so the validator is deleted together with it.
    MaxLengthValidator(int max, QObject* parent) : QValidator(parent), max_(max) {}
    // Overlong input is Invalid rather than Intermediate, so the edit refuses the keystroke at
    // once. With a maximum of 4, "0xFF" is accepted and a fifth character is not. Shorter and
    // empty texts are accepted too: the content is not checked here.
    State validate(QString& input, int&) const override { return input.size() <= max_ ? Acceptable : Invalid; }

private:
    int max_;
};

}  // namespace

// Creates the controls for the Build methods, each of which makes its own short-lived builder. It
// must stay outside the unnamed namespace, because the window's friend declaration names this
// class in dvt, and that friendship is what lets it call the private Register. The helpers append
// to the component list as they create, so the order of calls becomes the order of Components().
class MainWindowBuilder {
public:
    explicit MainWindowBuilder(TDravikATProg& w) : w_(w) {}

    template <class W>
    W* Place(W* widget, const char* name, QRect geometry) {
        // Takes a widget that already has its parent and returns it with its own type, so the call
        // can sit inside an assignment. The rectangle is relative to the parent, not to the
        // window.
        widget->setObjectName(name);
        widget->setGeometry(geometry);
        return widget;
    }
    QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect g) {
        auto* l = Place(new QLabel(text, parent), name, g);
        w_.Register(l, ComponentKind::Label);
        return l;
    }
    QCheckBox* Check(QWidget* parent, const char* name, const QString& text, QRect g, bool checked = false) {
        auto* c = Place(new QCheckBox(text, parent), name, g);
        // Set before the control is handed out, so no handler is connected yet and none runs for
        // the initial state.
        c->setChecked(checked);
        w_.Register(c, ComponentKind::CheckBox);
        return c;
    }
    QLineEdit* Edit(QWidget* parent, const char* name, const QString& text, QRect g, int maxLength = 0) {
        auto* e = Place(new QLineEdit(text, parent), name, g);
        // A maxLength of 0 means no limit and installs no validator, as for EditDevAdr.
        if (maxLength > 0) e->setValidator(new MaxLengthValidator(maxLength, e));
        // Registered as Untranslated since the text is a value rather than a caption, yet the edit
        // still appears in the component list.
        w_.Register(e, ComponentKind::Untranslated);
        return e;
    }
    QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int step, int value, QRect g) {
        auto* s = Place(new QSpinBox(parent), name, g);
        // The range has to come before the value: a new spin box allows 0 to 99, so setting 4500
        // first would leave 99, which the later range of 3000 to 100000 would then lift to 3000.
        s->setRange(min, max);
        s->setSingleStep(step);
        s->setValue(value);
        w_.Register(s, ComponentKind::Untranslated);
        return s;
    }
    QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                             QRect g) {
        auto* b = Place(new QToolButton(parent), name, g);
        b->setText(caption);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        // Text only is the default look. Callers that want an icon change the style afterwards, as
        // the tool bar and DevButton do.
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        w_.Register(b, ComponentKind::Button);
        return b;
    }
    QGroupBox* Group(QWidget* parent, const char* name, const QString& caption, QRect g) {
        auto* gb = Place(new QGroupBox(caption, parent), name, g);
        w_.Register(gb, ComponentKind::GroupBox);
        return gb;
    }
    QFrame* Panel(QWidget* parent, const char* name, QRect g) {
        auto* p = Place(new QFrame(parent), name, g);
        p->setFrameShape(QFrame::NoFrame);
        w_.Register(p, ComponentKind::Untranslated);
        return p;
    }
    TRadioGroup* Radio(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                       int columns, int index, QRect g) {
        auto* r = Place(new TRadioGroup(caption, items, columns, parent), name, g);
        // Items count from 0, so index 1 of {"0x4A", "0x4B"} selects "0x4B".
        r->setItemIndex(index);
        w_.Register(r, ComponentKind::RadioGroup);
        return r;
    }
    QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption) {
        auto* p = new QWidget;
        p->setObjectName(name);
        // The tab widget takes ownership of the parentless page. The page itself is not
        // registered; its caption belongs to the tab widget, which is registered as a PageControl.
        tabs->addTab(p, caption);
        return p;
    }
    // The menu comes in as a plain widget because ProgramConfig1 sits directly on the menu bar,
    // while the other items go into a QMenu.
    QAction* Item(QWidget* menu, const char* name, const QString& caption, const QKeySequence& shortcut = {},
                  bool hidden = false) {
        // A "-" caption is a separator line; its text would be drawn as a
        // section title beside the line.
        const bool separator = caption == "-";
        // Owned by the window and not by the menu, which only refers to it.
        auto* a = new QAction(separator ? QString() : caption, &w_);
        a->setObjectName(name);
        if (separator) a->setSeparator(true);
        // Neighbouring separators merge into one line when the items between them are hidden. In
        // the File menu N5 and N2 are both visible with five hidden entries between them, and show
        // as a single line. The cast gives null for the menu bar, which is then left alone.
        if (auto* m = qobject_cast<QMenu*>(menu)) m->setSeparatorsCollapsible(true);
        QShortcut* sc = nullptr;
        if (!shortcut.isEmpty()) {
            a->setShortcut(shortcut);
            a->setShortcutContext(Qt::WindowShortcut);
            // A hidden action is disabled with its shortcut, but a hidden menu
            // item still answers its key here: the window answers it while the
            // item is hidden, at start or by a family set-up later. Never both
            // at once, or Qt would see an ambiguous key and run neither.
            sc = new QShortcut(shortcut, &w_);
            sc->setObjectName(QString(name) + "Shortcut");
            sc->setContext(Qt::WindowShortcut);
            // Goes through the action's own triggered signal, so whoever binds the action needs no
            // second connection for the extra shortcut.
            QObject::connect(sc, &QShortcut::activated, a, [a] { a->trigger(); });
            // Follows later changes too: when another module shows the item, the action takes the
            // key back and this shortcut goes quiet.
            QObject::connect(a, &QAction::visibleChanged, sc, [a, sc] { sc->setEnabled(!a->isVisible()); });
        }
        menu->addAction(a);
        a->setVisible(!hidden);
        // Needed although visibleChanged is connected: an action starts visible, so
        // setVisible(true) changes nothing and sends no signal, and a new QShortcut starts
        // enabled. Without this line a visible item such as Execute1 would have F3 bound twice.
        if (sc) sc->setEnabled(!a->isVisible());
        w_.Register(a, ComponentKind::MenuItem);
        return a;
    }

private:
    TDravikATProg& w_;
};

// Has to run before BuildHexPages, which copies three popup pointers, and before the constructor
// connects Exit1, About1 and the log commands, whose pointers are still null until then.
void TDravikATProg::BuildMenus() {
    MainWindowBuilder b(*this);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    setMenuBar(MainMenu);

    File1 = new QMenu("&File", MainMenu);
    File1->setObjectName("File1");
    MainMenu->addMenu(File1);
    // A menu's title is held by its menuAction, so that action is registered in place of the menu,
    // and it carries the menu's object name as well.
    Register(File1->menuAction(), ComponentKind::MenuItem);
    File1->menuAction()->setObjectName("File1");
    // F3 loads and F2 saves: plain for the main flash, with Shift for the EEP data and with Ctrl
    // for the project file. A key given to two live actions in this window would be ambiguous to
    // Qt and run neither, so a new item needs a key that is still free.
    Execute1 = b.Item(File1, "Execute1", "&Load Main Flash From File", Qt::Key_F3);
    SaveFile1 = b.Item(File1, "SaveFile1", "&Save Main Flash to File", Qt::Key_F2);
    N1 = b.Item(File1, "N1", "-");
    LoadEEPDataFile1 = b.Item(File1, "LoadEEPDataFile1", "Load EEP Data from File", Qt::SHIFT | Qt::Key_F3);
    SaveEEPDatatoFile2 = b.Item(File1, "SaveEEPDatatoFile2", "Save EEP Data to File", Qt::SHIFT | Qt::Key_F2);
    N5 = b.Item(File1, "N5", "-");
    LoadUserSigFile1 = b.Item(File1, "LoadUserSigFile1", "Load User Signature Data From File", {}, true);
    SaveUserSigFile1 = b.Item(File1, "SaveUserSigFile1", "Save User Signature to File", {}, true);
    N3 = b.Item(File1, "N3", "-", {}, true);
    // This item and the next start hidden, but Ctrl+F2 and Ctrl+F3 still trigger them through the
    // extra shortcut that Item creates.
    SavetoProjectFile1 = b.Item(File1, "SavetoProjectFile1", "Save to Project File", Qt::CTRL | Qt::Key_F2, true);
    LoadFromProjectFile1 =
        b.Item(File1, "LoadFromProjectFile1", "Load From Project File", Qt::CTRL | Qt::Key_F3, true);
    N2 = b.Item(File1, "N2", "-");
    ShowConfigurationSetting1 = b.Item(File1, "ShowConfigurationSetting1", "Show Configuration Setting");
    N14 = b.Item(File1, "N14", "-");
    Exit1 = b.Item(File1, "Exit1", "E&xit", Qt::CTRL | Qt::Key_X);

    Execute2 = new QMenu("&Command", MainMenu);
    Execute2->setObjectName("Execute2");
    MainMenu->addMenu(Execute2);
    Execute2->menuAction()->setObjectName("Execute2");
    Register(Execute2->menuAction(), ComponentKind::MenuItem);
    Download1 = b.Item(Execute2, "Download1", "&Download", Qt::Key_F4);
    N12 = b.Item(Execute2, "N12", "-");
    AutoProgram1 = b.Item(Execute2, "AutoProgram1", "&Auto Program", Qt::Key_F5);
    N15 = b.Item(Execute2, "N15", "-");
    BlankCheck1 = b.Item(Execute2, "BlankCheck1", "&Blank Check", Qt::Key_F7);
    EraseChip1 = b.Item(Execute2, "EraseChip1", "&Erase Chip", Qt::Key_F8);
    Programming1 = b.Item(Execute2, "Programming1", "&Programming", Qt::Key_F9);
    VeriufyDownload1 = b.Item(Execute2, "VeriufyDownload1", "&Verification", Qt::Key_F10);
    N26 = b.Item(Execute2, "N26", "-");
    ReadChipMemory1 = b.Item(Execute2, "ReadChipMemory1", "Read Chip memory", Qt::Key_F12);
    ReadEEPData1 = b.Item(Execute2, "ReadEEPData1", "Read EEP Data");
    N4 = b.Item(Execute2, "N4", "-");
    WriteUserSignature1 = b.Item(Execute2, "WriteUserSignature1", "Write User Signature");
    ReadUserSignature1 = b.Item(Execute2, "ReadUserSignature1", "Read User Signature", {}, true);
    ReadSTM32xChipID1 = b.Item(Execute2, "ReadSTM32xChipID1", "&Read Chip Information", Qt::CTRL | Qt::Key_I);

    // An action placed straight on the menu bar: a click triggers it at once, with no menu
    // dropping down.
    ProgramConfig1 = b.Item(MainMenu, "ProgramConfig1", "Programming Config");

    Help1 = new QMenu("&Help", MainMenu);
    Help1->setObjectName("Help1");
    MainMenu->addMenu(Help1);
    Help1->menuAction()->setObjectName("Help1");
    Register(Help1->menuAction(), ComponentKind::MenuItem);
    About1 = b.Item(Help1, "About1", "About", Qt::Key_F1);

    // This popup belongs to the information log and opens from InfoMemo's context-menu request.
    // Like the three below it is not on the menu bar, and only its items are registered.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName("PopupMenu2");
    ClearInformation1 = b.Item(PopupMenu2, "ClearInformation1", "Clear Information");
    N6 = b.Item(PopupMenu2, "N6", "-");
    SelectAll1 = b.Item(PopupMenu2, "SelectAll1", "Select All");
    CopytoClipboard1 = b.Item(PopupMenu2, "CopytoClipboard1", "Copy to Clipboard");
    SavetoFile1 = b.Item(PopupMenu2, "SavetoFile1", "Save Memo to File");

    PopupMenuMain = new QMenu(this);
    PopupMenuMain->setObjectName("PopupMenuMain");
    LoadMainDatafromFile1 = b.Item(PopupMenuMain, "LoadMainDatafromFile1", "Load Flash Data from File");
    SaveFlashDatatoFile1 = b.Item(PopupMenuMain, "SaveFlashDatatoFile1", "Save Flash Data to File");

    PopupMenuEEp = new QMenu(this);
    PopupMenuEEp->setObjectName("PopupMenuEEp");
    LoadEEPData1 = b.Item(PopupMenuEEp, "LoadEEPData1", "Load EEP Data from File");
    SaveEEPDatatoFile1 = b.Item(PopupMenuEEp, "SaveEEPDatatoFile1", "Save EEP Data to File");

    PopupMenuUsrSig = new QMenu(this);
    PopupMenuUsrSig->setObjectName("PopupMenuUsrSig");
    MenuLoadUser = b.Item(PopupMenuUsrSig, "MenuLoadUser", "Load User Signature Data from File");
    MenuSaveUser = b.Item(PopupMenuUsrSig, "MenuSaveUser", "Save User Signature Data to File");
}

// Needs the central widget in place, since the bar is created as its child. The constructor then
// adds the bar to the layout above the pages.
void TDravikATProg::BuildToolBar() {
    MainWindowBuilder b(*this);
    PanelBtns = new QFrame(centralWidget());
    PanelBtns->setObjectName("PanelBtns");
    PanelBtns->setFrameShape(QFrame::StyledPanel);
    PanelBtns->setFixedHeight(44);
    // Lets the bar take the keyboard focus by click or Tab, which a plain frame does not. The
    // constructor gives it the focus at start.
    PanelBtns->setFocusPolicy(Qt::StrongFocus);
    Register(PanelBtns, ComponentKind::Untranslated);
    // One entry per button, in order from left to right. The member pointer names the field to
    // fill, not an object, which is why the table can be static and serve whichever window is
    // being built.
    struct Row {
        QToolButton* TDravikATProg::*member;
        const char* name;
        const char* caption;
        const char* hint;
        QStyle::StandardPixmap icon;
    };
    static const Row rows[] = {
        {&TDravikATProg::SpdBtnOpen, "SpdBtnOpen", "&加载数据", "Load Object File", QStyle::SP_DialogOpenButton},
        {&TDravikATProg::SpdBtnLdPrj, "SpdBtnLdPrj", "打开工程", "加载工程文件", QStyle::SP_DirOpenIcon},
        {&TDravikATProg::SpdBtnDownLoad, "SpdBtnDownLoad", "下载", "下载目标程序到编程器的FLASH中",
         QStyle::SP_ArrowDown},
        {&TDravikATProg::SpdBtnVerify, "SpdBtnVerify", "校验", "编程数据的校验", QStyle::SP_DialogApplyButton},
        {&TDravikATProg::SpdBtnExit, "SpdBtnExit", "退出", "Exit Application", QStyle::SP_DialogCloseButton},
        {&TDravikATProg::AutoSpdBtnX, "AutoSpdBtnX", "自动", "编程、校验并写入Option Bytes",
         QStyle::SP_MediaPlay},
        {&TDravikATProg::SpdBtnBlankChk, "SpdBtnBlankChk", "查空", "目标MCU Flash查空",
         QStyle::SP_FileDialogContentsView},
        {&TDravikATProg::SpdBtnErase, "SpdBtnErase", "擦除", "在线擦除目标MCU Flash", QStyle::SP_TrashIcon},
        {&TDravikATProg::SpdBtnProg, "SpdBtnProg", "编程", "将目标代码写入到MCU的Flash中",
         QStyle::SP_DialogSaveButton},
        {&TDravikATProg::SpdBtnWrtConfig, "SpdBtnWrtConfig", "写配置", "将目标代码写入到MCU的Flash中",
         QStyle::SP_FileDialogDetailedView},
        {&TDravikATProg::SpeedButtonRD, "SpeedButtonRD", "Read Chip Memory", "读取芯片内容",
         QStyle::SP_ArrowUp},
    };
    // A row layout, so a hidden button leaves no gap.
    auto* row = new QHBoxLayout(PanelBtns);
    // The margins of 1 above and below and the button height of 40 take 42 of the bar's 44 pixels;
    // a taller button would need a taller bar.
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    for (const Row& r : rows) {
        // The longer caption "Read Chip Memory" needs 110 pixels where the others manage with 66.
        const bool wide = r.member == &TDravikATProg::SpeedButtonRD;
        QToolButton* btn = b.SpeedButton(PanelBtns, r.name, r.caption, r.hint, QRect(0, 0, wide ? 110 : 66, 40));
        btn->setIcon(style()->standardIcon(r.icon));
        btn->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The layout overrides the rectangle passed above, so the width and height that must hold
        // are set again as limits.
        btn->setMinimumWidth(wide ? 110 : 66);
        btn->setFixedHeight(40);
        row->addWidget(btn);
        this->*r.member = btn;
    }
    // Takes up the spare width at the right end, so the buttons stay packed to the left.
    row->addStretch(1);
    // Hidden only after the loop has put them in the row, so showing either one later makes it
    // appear at its place between its neighbours.
    SpdBtnLdPrj->hide();
    SpeedButtonRD->hide();
}

// Lays out the left half of the page (channels, device line, log) and the port box, then has the
// two large groups built at the right. Rectangles are in page pixels: the left column ends at x =
// 356 and the groups start at 362.
void TDravikATProg::BuildChipPage() {
    MainWindowBuilder b(*this);
    QWidget* page = ChipSett;
    // Pointers to the fields, so that the loop can assign them. Both arrays have four entries, so
    // kChannelCount must not exceed 4.
    TGauge** gauges[] = {&Gauge1, &Gauge2, &Gauge3, &Gauge4};
    QToolButton** devs[] = {&SpdBtnDev1, &SpdBtnDev2, &SpdBtnDev3, &SpdBtnDev4};
    for (int i = 0; i < kChannelCount; ++i) {
        // Rows are 26 pixels apart: channel 1 starts at y = 4 and channel 4 at 82. Its button ends
        // at 106, just above InfoPanel at 110, so there is no room for a fifth row.
        const int y = 4 + 26 * i;
        // A named variable keeps the characters alive while constData() is in use; Place copies
        // them into the object name.
        const QByteArray devName = "SpdBtnDev" + QByteArray::number(i + 1);
        *devs[i] = b.SpeedButton(page, devName.constData(), QString("设备%1").arg(i + 1), QString(),
                                 QRect(4, y, 76, 24));
        (*devs[i])->setEnabled(false);
        const QByteArray gaugeName = "Gauge" + QByteArray::number(i + 1);
        *gauges[i] = b.Place(new TGauge(page), gaugeName.constData(), QRect(84, y + 3, 272, 18));
        (*gauges[i])->setEnabled(false);
        // SpeedButton has already registered the button. A gauge has no helper of its own, so it
        // is registered here, after its button.
        Register(*gauges[i], ComponentKind::Untranslated);
    }

    // Built with Place and not with Label, because Label would register it for translation, and
    // this text is a device reading.
    InfoPanel = b.Place(new QLabel("Device = ??????", page), "InfoPanel", QRect(4, 110, 352, 24));
    InfoPanel->setFrameShape(QFrame::Panel);
    InfoPanel->setFrameShadow(QFrame::Sunken);
    InfoPanel->setAlignment(Qt::AlignCenter);
    {
        // The palette and the font are changed as copies and set back; altering the copy alone
        // would have no effect on the label.
        QPalette pal = InfoPanel->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        InfoPanel->setPalette(pal);
        QFont f = InfoPanel->font();
        f.setBold(true);
        InfoPanel->setFont(f);
    }
    Register(InfoPanel, ComponentKind::Untranslated);

    InfoMemo = b.Place(new QPlainTextEdit(page), "InfoMemo", QRect(4, 138, 352, 362));
    // Read-only stops typing, but the text can still be selected and copied, which the popup's
    // commands rely on.
    InfoMemo->setReadOnly(true);
    // The bar is shown at all times, so the wrap width does not jump when the log outgrows the
    // view. Long lines wrap at that width, which is why no horizontal bar is needed.
    InfoMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InfoMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    InfoMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Replaces the edit's built-in context menu with a signal, which opens PopupMenu2 instead.
    InfoMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(InfoMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(InfoMemo->mapToGlobal(p)); });
    Register(InfoMemo, ComponentKind::Untranslated);

    // Starts hidden, but its text still counts: FormShow remembers it and ShowNoTargetFile
    // restores it. The limit of 20 applies to typing and not to names the program sets.
    ProductEdit = b.Edit(page, "ProductEdit", "?????????", QRect(730, 4, 110, 22), 20);
    ProductEdit->hide();

    GroupBoxCom = b.Group(page, "GroupBoxCom", "通讯配置", QRect(362, 2, 484, 52));
    Label9 = b.Label(GroupBoxCom, "Label9", "选择设备：", QRect(8, 22, 72, 20));
    ComboBoxCOM = b.Place(new QComboBox(GroupBoxCom), "ComboBoxCOM", QRect(80, 20, 220, 24));
    // Must come before setEditText, which has no effect on a combo box that is not editable.
    ComboBoxCOM->setEditable(true);
    // Typed text stays in the edit line and is not added to the list of ports when Enter is
    // pressed.
    ComboBoxCOM->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxCOM->setEditText("请选择通讯口......");
    Register(ComboBoxCOM, ComponentKind::ComboBox);
    // FormShow clicks this button at the end of the start-up, so a handler bound to its clicked
    // signal also runs once without the operator. It has to stay enabled until then, because
    // click() does nothing on a disabled button.
    BitBtnFindDev = b.SpeedButton(GroupBoxCom, "BitBtnFindDev", "查找并连接设备", QString(),
                                  QRect(308, 18, 168, 28));
    BitBtnFindDev->setAutoRaise(false);

    BuildChipGroup(page);
    BuildProgControl(page);
}

// Rectangles here are relative to the group box, which is 484 by 252 pixels. Several options share
// one place, and the hide calls decide which of them is seen at first.
void TDravikATProg::BuildChipGroup(QWidget* page) {
    MainWindowBuilder b(*this);
    QGroupBox* g = GroupBoxChip = b.Group(page, "GroupBoxChip", "芯片设置", QRect(362, 56, 484, 252));

    LabelMcu = b.Label(g, "LabelMcu", "MCU 型号：", QRect(8, 22, 72, 20));
    // Read-only: the operator cannot type here, and the name is set by the program. LoadLanguage
    // replaces this first text with the prompt of the loaded language.
    MCUNameEdit = b.Edit(g, "MCUNameEdit", "请选择目标MCU的型号...", QRect(80, 20, 272, 24), 16);
    MCUNameEdit->setReadOnly(true);
    {
        QFont f = MCUNameEdit->font();
        f.setBold(true);
        MCUNameEdit->setFont(f);
    }
    DevButton = b.SpeedButton(g, "DevButton", QString(), QString(), QRect(356, 18, 28, 28));
    DevButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    DevButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    DevButton->setAutoRaise(false);

    LabelFlash = b.Label(g, "LabelFlash", "Flash 容量：", QRect(8, 50, 72, 18));
    // Room for the longest size text ("2048KB, page 1024 bytes").
    lbFlashSize = b.Label(g, "lbFlashSize", "xxxxKB", QRect(80, 50, 206, 18));
    LabelEep = b.Label(g, "LabelEep", "Data  EEP：", QRect(292, 50, 72, 18));
    lbEEPSize = b.Label(g, "lbEEPSize", "xxxxx", QRect(364, 50, 110, 18));

    // Ties a label and its edit together, so the two are placed, filled and hidden as a pair.
    struct FuseRow {
        QLabel* TDravikATProg::*label;
        QLineEdit* TDravikATProg::*edit;
        const char* labelName;
        const char* editName;
        const char* caption;
        const char* text;
        bool hidden;
        int maxLength;
    };
    // The first three pairs form the visible upper row and the last three the lower one, hidden at
    // start. A limit of 4 fits values written like "0xFF".
    static const FuseRow fuses[] = {
        {&TDravikATProg::LabelLock, &TDravikATProg::EditLockB, "LabelLock", "EditLockB", "LockBits:  ", "0xFF",
         false, 4},
        {&TDravikATProg::LabelFuseLo, &TDravikATProg::EditFuseLo, "LabelFuseLo", "EditFuseLo", "FuseLo:  ", "0xFF",
         false, 4},
        {&TDravikATProg::LabelFuseHI, &TDravikATProg::EditFuseHi, "LabelFuseHI", "EditFuseHi", "FuseHI:  ", "0xDF",
         false, 4},
        {&TDravikATProg::LabelExtLock, &TDravikATProg::EditExtLock, "LabelExtLock", "EditExtLock", "ExtLock:  ",
         "0xFF", true, 4},
        {&TDravikATProg::LabelExtFuse, &TDravikATProg::EditExtFuse, "LabelExtFuse", "EditExtFuse", "ExtFuse:  ",
         "0xFF", true, 4},
        {&TDravikATProg::LabelFS5, &TDravikATProg::EditFS5, "LabelFS5", "EditFS5", "Fuse B5:  ", "0xFF", true, 4},
    };
    for (int i = 0; i < 6; ++i) {
        const FuseRow& r = fuses[i];
        // Three columns 156 pixels wide, two rows 26 apart. Entry 4 (ExtFuse) has column 4 % 3 = 1
        // and row 4 / 3 = 1, so it lands at x = 164, y = 100.
        const int x = 8 + 156 * (i % 3);
        const int y = 74 + 26 * (i / 3);
        this->*r.label = b.Label(g, r.labelName, r.caption, QRect(x, y + 2, 70, 20));
        this->*r.edit = b.Edit(g, r.editName, r.text, QRect(x + 72, y, 56, 22), r.maxLength);
        (this->*r.label)->setHidden(r.hidden);
        (this->*r.edit)->setHidden(r.hidden);
    }
    LabelDevAddr = b.Label(g, "LabelDevAddr", "Device Addrss: ", QRect(8, 128, 112, 20));
    // Has no maximum length, unlike the fuse edits. Label and edit start hidden and have to be
    // shown together.
    EditDevAdr = b.Edit(g, "EditDevAdr", "0x00", QRect(120, 126, 60, 22));
    LabelDevAddr->hide();
    EditDevAdr->hide();
    // Starts disabled, so a click does nothing until other code enables it.
    BitBtnCFG = b.Place(new QPushButton("Configuration Setting", g), "BitBtnCFG", QRect(264, 124, 212, 28));
    BitBtnCFG->setEnabled(false);
    Register(BitBtnCFG, ComponentKind::Button);

    EnWrtEep = b.Check(g, "EnWrtEep", "允许写EEP数据", QRect(8, 160, 250, 20));
    // Two columns place the choices side by side; index 0 selects 3.3V at start.
    RadioGpVolt = b.Radio(g, "RadioGpVolt", " 接口电平 ", {"3.3V", "5.0V"}, 2, 0, QRect(264, 152, 212, 42));
    // Up to the voltage group, for "Use 12V High-Voltage Programming".
    ChkBoxEnVPP = b.Check(g, "ChkBoxEnVPP", "使用12V高电压烧写模式     ", QRect(8, 182, 254, 20));
    // This box and the two after it all sit at (8, 182) and start hidden. Showing two at once
    // would draw one over the other, so hide the current one before showing another. FormShow
    // hides this one again after the chip settings hook has run.
    ChkBoxEnVPP->hide();
    ChkBoxUpdiOPulUP = b.Check(g, "ChkBoxUpdiOPulUP", "Disable UPDI Pull-UP ", QRect(8, 182, 210, 20));
    ChkBoxUpdiOPulUP->hide();
    ChkBoxPull = b.Check(g, "ChkBoxPull", "Disable Internal Pull-Up", QRect(8, 182, 210, 20));
    ChkBoxPull->hide();

    // The family panels share the bottom of the group; at most one is shown.
    const QRect panelArea(4, 196, 476, 52);
    // The boxes inside are children of the panel: their rectangles count from its corner, and
    // showing or hiding the panel takes them along. The area ends at y = 248, within the group's
    // 252.
    PanelXTouch = b.Panel(g, "PanelXTouch", panelArea);
    ChkBoxParse = b.Check(PanelXTouch, "ChkBoxParse", "显示文件解析数据", QRect(4, 2, 200, 20));
    ChkBoxTIndx = b.Check(PanelXTouch, "ChkBoxTIndx", "显示目标数据所有Target数据索引", QRect(4, 26, 210, 20));
    RadioGrpAdS = b.Radio(PanelXTouch, "RadioGrpAdS", "I2C Address Select", {"0x4A", "0x4B"}, 2, 1,
                          QRect(264, 0, 208, 48));
    PanelXTouch->hide();

    SAMLockPanel = b.Panel(g, "SAMLockPanel", panelArea);
    ChkBoxSAMSecu = b.Check(SAMLockPanel, "ChkBoxSAMSecu", "Set Security bit(Protection)", QRect(4, 2, 200, 20));
    ChkBoxErsUsr =
        b.Check(SAMLockPanel, "ChkBoxErsUsr", "Enable Erase/Programming User Row", QRect(4, 26, 250, 20));
    ChkBoxNVM1 = b.Check(SAMLockPanel, "ChkBoxNVM1", "Set Boot on Flash(Default on ROM)", QRect(222, 2, 252, 20));
    SAMLockPanel->hide();

    // Not hidden here as the other two panels are: FormShow hides it, after the InitChipSettings
    // hook has run.
    PanelUPDI = b.Panel(g, "PanelUPDI", panelArea);
    ChkBoxPrgEep = b.Check(PanelUPDI, "ChkBoxPrgEep", "Prog. EEP", QRect(4, 2, 130, 20));
    ChkBoxErsEP = b.Check(PanelUPDI, "ChkBoxErsEP", "Erase EEP", QRect(4, 26, 130, 20));
    ChkBoxErUrSig = b.Check(PanelUPDI, "ChkBoxErUrSig", "Erase User Signature", QRect(150, 2, 200, 20));
    ChkBoxPrgUrSg = b.Check(PanelUPDI, "ChkBoxPrgUrSg", "Prog User Signature", QRect(150, 26, 200, 20));
}

// The order of the Page calls is the tab order, and FormShow opens the page at index 2, which is
// TabSheetPgNm. A page inserted before it would shift that choice. Each page's controls are placed
// relative to the page itself.
void TDravikATProg::BuildProgControl(QWidget* page) {
    MainWindowBuilder b(*this);
    GrpBoxPrgCtrl = b.Group(page, "GrpBoxPrgCtrl", "烧写控制", QRect(362, 310, 484, 190));
    PageControlPrg = b.Place(new QTabWidget(GrpBoxPrgCtrl), "PageControlPrg", QRect(6, 18, 472, 166));
    Register(PageControlPrg, ComponentKind::PageControl);

    QWidget* p = TabSheetTim = b.Page(PageControlPrg, "TabSheetTim", "编程等待时间 ");
    LabelPollF = b.Label(p, "LabelPollF", "Flash Memeory 编程等待时间(uS)：   ", QRect(6, 8, 240, 20));
    // The caption gives the unit as microseconds: 3000 to 100000 in steps of 100, starting at
    // 4500. The EEP box below has the same minimum but ends at 15000.
    SpinEditPollF = b.Spin(p, "SpinEditPollF", 3000, 100000, 100, 4500, QRect(250, 6, 100, 22));
    LabelPollE = b.Label(p, "LabelPollE", "EEP Data 编程等待时间(uS)：   ", QRect(6, 36, 240, 20));
    SpinEditPollE = b.Spin(p, "SpinEditPollE", 3000, 15000, 100, 5000, QRect(250, 34, 100, 22));
    CheckBoxPoll = b.Check(p, "CheckBoxPoll", "编程时间使用Busy检查（缺省为等待固定时间）", QRect(6, 64, 450, 20));

    p = TabSheetSN = b.Page(PageControlPrg, "TabSheetSN", "序列号 ");
    LabelSN = b.Label(p, "LabelSN", "起始序列号：", QRect(6, 8, 90, 20));
    // The limits follow the widths of the values: 10 characters for "0x" and eight digits, 4 for
    // the step, 8 for "0x" and six digits of the address.
    SNEdit = b.Edit(p, "SNEdit", "0x00000000", QRect(96, 6, 100, 22), 10);
    LabelGain = b.Label(p, "LabelGain", " 增 量 控 制：", QRect(6, 34, 90, 20));
    GainEdit = b.Edit(p, "GainEdit", "0x01", QRect(96, 32, 60, 22), 4);
    LabelSNAddr = b.Label(p, "LabelSNAddr", " 起 始 地 址：", QRect(6, 60, 90, 20));
    AddrEdit = b.Edit(p, "AddrEdit", "0x0003F0", QRect(96, 58, 90, 22), 8);
    // The three edits start disabled, matching CheckBoxSN, which starts unchecked.
    for (QLineEdit* e : {SNEdit, GainEdit, AddrEdit}) e->setEnabled(false);
    CheckBoxSN = b.Check(p, "CheckBoxSN", "添加序列号", QRect(240, 4, 220, 20));
    SNOrderChk = b.Check(p, "SNOrderChk", "大端存储模式", QRect(240, 26, 220, 20));
    CheckBoxSNFE = b.Check(p, "CheckBoxSNFE", "保存到EEP区域", QRect(240, 48, 220, 20));
    ChkBoxPCSN = b.Check(p, "ChkBoxPCSN", "允许联机序列号", QRect(240, 70, 220, 20));
    ChkBoxSNDP = b.Check(p, "ChkBoxSNDP", "序列号十进制显示", QRect(240, 92, 220, 20));
    // CheckBoxSN and ChkBoxSNDP are left out on purpose of this list and can be used from the
    // start.
    for (QCheckBox* c : {SNOrderChk, CheckBoxSNFE, ChkBoxPCSN}) c->setEnabled(false);

    p = TabSheetPgNm = b.Page(PageControlPrg, "TabSheetPgNm", "数量控制和芯片检测  ");
    CheckBoxCtrl = b.Check(p, "CheckBoxCtrl", "限制烧写总数量", QRect(6, 6, 180, 20));
    LabelNum = b.Label(p, "LabelNum", "数量：", QRect(200, 8, 50, 20));
    // Starts at 0 and disabled, in line with the unchecked CheckBoxCtrl beside it. One step of the
    // arrows is 10, but a typed number need not be a multiple of it.
    SpinEditNum = b.Spin(p, "SpinEditNum", 0, 262000, 10, 0, QRect(250, 6, 100, 22));
    SpinEditNum->setEnabled(false);
    // One of three boxes in this group that start checked, with ChkBoxVDD and ChkBoxDpFS.
    EnAutoProg = b.Check(p, "EnAutoProg", "自动检测芯片并编程", QRect(6, 30, 270, 20), true);
    ChkBoxNtBlkEr = b.Check(p, "ChkBoxNtBlkEr", "启用非空报错", QRect(280, 30, 180, 20));
    LabelTimIn = b.Label(p, "LabelTimIn", "芯片放入稳定时间(ms)： ", QRect(6, 56, 200, 20));
    // In milliseconds, as the caption says. A value outside 300 to 1500 is clamped, so setting 100
    // from the program leaves 300.
    SpEditInTim = b.Spin(p, "SpEditInTim", 300, 1500, 10, 500, QRect(206, 54, 70, 22));
    LabelTimOut = b.Label(p, "LabelTimOut", "芯片拿开确定时间(ms)：  ", QRect(6, 82, 200, 20));
    SpEditOfTim = b.Spin(p, "SpEditOfTim", 300, 2000, 10, 500, QRect(206, 80, 70, 22));
    ChkBoxKeyLED = b.Check(p, "ChkBoxKeyLED", "按键释放时关闭LED", QRect(280, 56, 180, 20));
    ChkBoxVfyOnly = b.Check(p, "ChkBoxVfyOnly", "脱机只执行校验功能", QRect(280, 82, 180, 20));

    p = TabSheetVS = b.Page(PageControlPrg, "TabSheetVS", "信号输出控制 ");
    Label3 = b.Label(p, "Label3", "上电稳定时间(ms)：     ", QRect(6, 8, 160, 20));
    SpinEditVddTim = b.Spin(p, "SpinEditVddTim", 30, 2000, 10, 100, QRect(166, 6, 76, 22));
    ChkBoxVDD = b.Check(p, "ChkBoxVDD", "编程完成后关闭电源输出", QRect(6, 34, 240, 20), true);
    // One column with three choices; index 1 selects the middle one, the constant low level.
    RadioGrpRST = b.Radio(p, "RadioGrpRST", "复位信号（RESET）", {"关闭输出(高阻)", "输出常低电平", "输出复位后关闭"},
                          1, 1, QRect(246, 2, 218, 104));
    LabelClkSpd = b.Label(p, "LabelClkSpd", "SCLK速度选择(KHZ)：     ", QRect(6, 60, 160, 20));
    SpinEditSclkTim = b.Spin(p, "SpinEditSclkTim", 50, 4000, 50, 300, QRect(166, 58, 76, 22));
    // Gets a row of its own below the SCLK box and starts hidden. It is filled and given its
    // choice before any handler is connected, so index 0, the fast end of the list, raises no
    // action.
    ComBoxPDISpd = b.Place(new QComboBox(p), "ComBoxPDISpd", QRect(6, 86, 236, 22));
    ComBoxPDISpd->addItems({"Speed Level 1(Fast)", "Speed Level 2", "Speed Level 3", "Speed Level 4",
                            "Speed Level 5", "Speed Level 6", "Speed Level 7", "Speed Level 8(Low)"});
    ComBoxPDISpd->setCurrentIndex(0);
    ComBoxPDISpd->hide();
    Register(ComBoxPDISpd, ComponentKind::ComboBox);

    p = TabShtDpSum = b.Page(PageControlPrg, "TabShtDpSum", "显示校验和设置");
    // The English edition replaces this caption and the tab's in ApplyEnglishCaptions, which finds
    // the tab by its page and not by a number.
    ChkBoxDpFS = b.Check(p, "ChkBoxDpFS", "文件校验和显示MD5后4位", QRect(6, 8, 450, 20), true);
}

void TDravikATProg::BuildHexPages() {
    MainWindowBuilder b(*this);
    // Holds this window's own pages and popups, so the table below cannot be static like the one
    // in BuildToolBar. Both sets of pointers must already be filled when this method runs.
    struct Grid {
        QTableView* TDravikATProg::*view;
        QWidget* page;
        const char* name;
        QMenu* popup;
    };
    const Grid grids[] = {
        {&TDravikATProg::HexViewer, TabSheetFlash, "HexViewer", PopupMenuMain},
        {&TDravikATProg::UsrSignatView, TabSheetUsrSig, "UsrSignatView", PopupMenuUsrSig},
        {&TDravikATProg::EEPDataView, TabSheetEEP, "EEPDataView", PopupMenuEEp},
    };
    for (const Grid& g : grids) {
        auto* view = new QTableView(g.page);
        view->setObjectName(g.name);
        auto* layout = new QVBoxLayout(g.page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        // 18 columns (address, 16 bytes, characters); the header row is the
        // grid's fixed row, no data rows until the views are filled.
        auto* model = new THexViewModel(view);
        // Blanks all 18 headings. FormShow later writes 0 to F over columns 1 to 16, while the
        // address and character columns stay blank.
        for (int c = 0; c < 18; ++c) model->setHeaderData(c, Qt::Horizontal, QString());
        // A view does not take ownership of its model, which is why the model was created with the
        // view as its parent.
        view->setModel(model);
        // The style's minimum section size is above the grid's 25 pixels.
        view->horizontalHeader()->setMinimumSectionSize(10);
        // Sixteen byte columns of 25 pixels take 400. FormShow widens columns 0 and 17, whose
        // texts are longer.
        view->horizontalHeader()->setDefaultSectionSize(25);
        view->verticalHeader()->setMinimumSectionSize(10);
        view->verticalHeader()->setDefaultSectionSize(20);
        view->verticalHeader()->hide();
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Keeps the built-in editor from opening on a cell.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Cells hold at most 16 characters: no wrapping or eliding to work out per cell.
        view->setWordWrap(false);
        view->setTextElideMode(Qt::ElideNone);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Copied to a local so that the lambda holds the menu pointer itself; the table is gone
        // once this method returns.
        QMenu* popup = g.popup;
        // The position arrives in the viewport's coordinates, so it is mapped from the viewport.
        // Mapping it from the view would put the menu too high by the height of the header row.
        connect(view, &QWidget::customContextMenuRequested, this,
                [view, popup](const QPoint& p) { popup->popup(view->viewport()->mapToGlobal(p)); });
        this->*g.view = view;
        Register(view, ComponentKind::Untranslated);
    }
}

// The panels are addressed by number in the order added here: 0 for the file checksum, 1 for the
// chip checksum, 2 for free text. ApplyEnglishCaptions writes to 0 and 1, so a new panel belongs
// at the end.
void TDravikATProg::BuildStatusBar() {
    StatusBarX = new TStatusBarPanels(this);
    StatusBarX->setObjectName("StatusBarX");
    StatusBarX->AddPanel("文件校验和：", 150);
    StatusBarX->AddPanel("芯片校验和：", 150);
    // The three widths add up to 700 of the window's 852 pixels.
    StatusBarX->AddPanel(QString(), 400);
    setStatusBar(StatusBarX);
    Register(StatusBarX, ComponentKind::StatusBar);
}

}  // namespace dvt
