// The main window's controls as the window builds them.
#include <QAbstractButton>
#include <QDialog>
#include <QLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Gauge.h"
#include "RadioGroup.h"
#include "StatusBarPanels.h"
#include "UiFixture.h"

namespace dvt {
namespace {

// Compares the window's controls with tables of expected texts, hints, states, ranges and
// shortcuts, then sends keys through the window and checks its geometry. TextOf, HiddenOf and
// EnabledOf read one property from objects of different kinds, so that a single table can list
// widgets and menu actions together. Tests of start values and typing limits call Make only,
// because showing the window runs the start-up work, which changes some of the texts. Tests of
// shortcuts, key preview and geometry call Shown, as they need the window on the screen.
QString TextOf(QObject* o) {
    // One branch serves tool buttons, push buttons and check boxes, which share this base class.
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
    // A "-" caption is a separator line, drawn without text.
    if (auto* a = qobject_cast<QAction*>(o)) return a->isSeparator() && a->text().isEmpty() ? "-" : a->text();
    // The answer for kinds without a caption, such as the panels; the table expects it for
    // PanelXTouch, SAMLockPanel and PanelUPDI.
    return "<no text>";
}

// Asks for the widget's own hidden flag and not isVisible(), which is false for every widget until
// the window is shown. A control inside a hidden panel therefore does not count as hidden itself.
// Whatever is not an action has to be a widget, as the cast is not checked.
bool HiddenOf(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return !a->isVisible();
    return static_cast<QWidget*>(o)->isHidden();
}

bool EnabledOf(QObject* o) {
    // Qt disables a hidden action; only a shown one tells its own state.
    if (auto* a = qobject_cast<QAction*>(o)) return !a->isVisible() || a->isEnabled();
    auto* w = static_cast<QWidget*>(o);
    // A control counts as disabled when it or a parent below the window is disabled, so one in a
    // disabled box gives false even if its own flag is on. The window's own state is left out.
    return w->isEnabledTo(w->window());
}

class Controls : public WindowTest {};

TEST_F(Controls, WindowIsFixedSizeNotMaximisableWithItsCaption) {
    Make();
    EXPECT_EQ(w->objectName(), "DravikATProg");
    EXPECT_EQ(w->windowTitle(), "DravikT36 Programmer Wizard");
    EXPECT_EQ(w->size(), QSize(852, 627));
    // Equal minimum and maximum are what keep the user from resizing the window.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_EQ(w->menuBar(), w->MainMenu);
}

// One expected start state. The name is the object name that Find looks up, and both texts are
// UTF-8, so they are converted before they are compared.
struct ControlRow {
    const char* name;
    const char* text;
    const char* hint;  // nullptr: not checked
    // The control's own flag; a hidden parent does not show here.
    bool hidden;
    // For a hidden action this has to be true, because EnabledOf gives true for every action that
    // is not visible.
    bool enabled;
};

// The form's own texts and start states (before the start-up sequence runs).
const ControlRow kControls[] = {
    {"SpdBtnOpen", "&加载数据", "Load Object File", false, true},
    {"SpdBtnLdPrj", "打开工程", "加载工程文件", true, true},
    {"SpdBtnDownLoad", "下载", "下载目标程序到编程器的FLASH中", false, true},
    {"SpdBtnVerify", "校验", "编程数据的校验", false, true},
    {"SpdBtnExit", "退出", "Exit Application", false, true},
    {"AutoSpdBtnX", "自动", "编程、校验并写入Option Bytes", false, true},
    {"SpdBtnBlankChk", "查空", "目标MCU Flash查空", false, true},
    {"SpdBtnErase", "擦除", "在线擦除目标MCU Flash", false, true},
    {"SpdBtnProg", "编程", "将目标代码写入到MCU的Flash中", false, true},
    {"SpdBtnWrtConfig", "写配置", "将目标代码写入到MCU的Flash中", false, true},
    {"SpeedButtonRD", "Read Chip Memory", "读取芯片内容", true, true},
    {"SpdBtnDev1", "设备1", nullptr, false, false},
    {"SpdBtnDev4", "设备4", nullptr, false, false},
    {"InfoPanel", "Device = ??????", nullptr, false, true},
    {"ProductEdit", "?????????", nullptr, true, true},
    {"GroupBoxCom", "通讯配置", nullptr, false, true},
    {"Label9", "选择设备：", nullptr, false, true},
    {"BitBtnFindDev", "查找并连接设备", nullptr, false, true},
    {"ComboBoxCOM", "请选择通讯口......", nullptr, false, true},
    {"GroupBoxChip", "芯片设置", nullptr, false, true},
    {"LabelMcu", "MCU 型号：", nullptr, false, true},
    {"MCUNameEdit", "请选择目标MCU的型号...", nullptr, false, true},
    {"lbFlashSize", "xxxxKB", nullptr, false, true},
    {"LabelEep", "Data  EEP：", nullptr, false, true},
    {"EditLockB", "0xFF", nullptr, false, true},
    {"EditFuseHi", "0xDF", nullptr, false, true},
    {"LabelExtLock", "ExtLock:  ", nullptr, true, true},
    {"EditExtFuse", "0xFF", nullptr, true, true},
    {"LabelFS5", "Fuse B5:  ", nullptr, true, true},
    {"LabelDevAddr", "Device Addrss: ", nullptr, true, true},
    {"EditDevAdr", "0x00", nullptr, true, true},
    {"BitBtnCFG", "Configuration Setting", nullptr, false, false},
    {"EnWrtEep", "允许写EEP数据", nullptr, false, true},
    {"ChkBoxEnVPP", "使用12V高电压烧写模式     ", nullptr, true, true},
    {"ChkBoxUpdiOPulUP", "Disable UPDI Pull-UP ", nullptr, true, true},
    {"ChkBoxPull", "Disable Internal Pull-Up", nullptr, true, true},
    {"PanelXTouch", "<no text>", nullptr, true, true},
    {"ChkBoxTIndx", "显示目标数据所有Target数据索引", nullptr, false, true},
    {"SAMLockPanel", "<no text>", nullptr, true, true},
    {"ChkBoxNVM1", "Set Boot on Flash(Default on ROM)", nullptr, false, true},
    {"PanelUPDI", "<no text>", nullptr, false, true},
    {"ChkBoxPrgUrSg", "Prog User Signature", nullptr, false, true},
    {"GrpBoxPrgCtrl", "烧写控制", nullptr, false, true},
    {"CheckBoxPoll", "编程时间使用Busy检查（缺省为等待固定时间）", nullptr, false, true},
    {"SNEdit", "0x00000000", nullptr, false, false},
    {"GainEdit", "0x01", nullptr, false, false},
    {"AddrEdit", "0x0003F0", nullptr, false, false},
    {"SNOrderChk", "大端存储模式", nullptr, false, false},
    {"CheckBoxSNFE", "保存到EEP区域", nullptr, false, false},
    {"ChkBoxPCSN", "允许联机序列号", nullptr, false, false},
    {"ChkBoxSNDP", "序列号十进制显示", nullptr, false, true},
    {"LabelTimOut", "芯片拿开确定时间(ms)：  ", nullptr, false, true},
    {"ChkBoxNtBlkEr", "启用非空报错", nullptr, false, true},
    {"Label3", "上电稳定时间(ms)：     ", nullptr, false, true},
    {"ComBoxPDISpd", "Speed Level 1(Fast)", nullptr, true, true},
    {"ChkBoxDpFS", "文件校验和显示MD5后4位", nullptr, false, true},
    {"Execute1", "&Load Main Flash From File", nullptr, false, true},
    {"LoadUserSigFile1", "Load User Signature Data From File", nullptr, true, true},
    {"N3", "-", nullptr, true, true},
    {"SavetoProjectFile1", "Save to Project File", nullptr, true, true},
    {"ReadUserSignature1", "Read User Signature", nullptr, true, true},
    {"ProgramConfig1", "Programming Config", nullptr, false, true},
    {"SavetoFile1", "Save Memo to File", nullptr, false, true},
    {"MenuSaveUser", "Save User Signature Data to File", nullptr, false, true},
};

TEST_F(Controls, EveryListedControlHasItsTextHintAndState) {
    Make();
    for (const ControlRow& r : kControls) {
        SCOPED_TRACE(r.name);
        QObject* o = Find(r.name);
        // Find has already reported the name; stopping here keeps the helpers below from a null
        // object. The rows after it are then not checked.
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(TextOf(o), QString::fromUtf8(r.text));
        // The cast needs a widget, so a row for a menu action has to leave its hint at nullptr.
        if (r.hint) EXPECT_EQ(static_cast<QWidget*>(o)->toolTip(), QString::fromUtf8(r.hint));
        EXPECT_EQ(HiddenOf(o), r.hidden);
        EXPECT_EQ(EnabledOf(o), r.enabled);
    }
}

TEST_F(Controls, CheckBoxesRadioGroupsAndCombosStartAsTheFormHoldsThem) {
    Make();
    EXPECT_TRUE(w->EnAutoProg->isChecked());
    EXPECT_TRUE(w->ChkBoxVDD->isChecked());
    EXPECT_TRUE(w->ChkBoxDpFS->isChecked());
    EXPECT_FALSE(w->CheckBoxSN->isChecked());
    EXPECT_TRUE(w->MCUNameEdit->isReadOnly());
    EXPECT_TRUE(w->InfoMemo->isReadOnly());

    // The expected items stand in their order, since the index of the selected one depends on it.
    struct Radio {
        TRadioGroup* group;
        QString caption;
        QStringList items;
        int index;
    } radios[] = {
        {w->RadioGpVolt, " 接口电平 ", {"3.3V", "5.0V"}, 0},
        {w->RadioGrpAdS, "I2C Address Select", {"0x4A", "0x4B"}, 1},
        {w->RadioGrpRST, "复位信号（RESET）", {"关闭输出(高阻)", "输出常低电平", "输出复位后关闭"}, 1},
    };
    for (const Radio& r : radios) {
        SCOPED_TRACE(r.group->objectName().toStdString());
        EXPECT_EQ(r.group->title(), r.caption);
        // The counts have to agree before the loop uses the same index on both lists.
        ASSERT_EQ(r.group->itemCount(), r.items.size());
        for (int i = 0; i < r.group->itemCount(); ++i) EXPECT_EQ(r.group->itemText(i), r.items[i]);
        EXPECT_EQ(r.group->itemIndex(), r.index);
    }
    EXPECT_EQ(w->RadioGrpAdS->columns(), 2);
    EXPECT_EQ(w->ComBoxPDISpd->count(), 8);
    EXPECT_EQ(w->ComBoxPDISpd->itemText(7), "Speed Level 8(Low)");
    EXPECT_EQ(w->ComBoxPDISpd->currentIndex(), 0);
}

TEST_F(Controls, SpinEditsHaveTheirRangesStepsAndValues) {
    Make();
    // The limits are compared along with the value, because a QSpinBox pulls a value outside its
    // range to the nearest end: with a range of 30 to 2000 a start value of 10 would show as 30.
    struct Spin {
        const char* name;
        int min, max, step, value;
        bool enabled;
    } spins[] = {
        {"SpinEditPollF", 3000, 100000, 100, 4500, true}, {"SpinEditPollE", 3000, 15000, 100, 5000, true},
        {"SpinEditNum", 0, 262000, 10, 0, false},         {"SpEditInTim", 300, 1500, 10, 500, true},
        {"SpEditOfTim", 300, 2000, 10, 500, true},        {"SpinEditVddTim", 30, 2000, 10, 100, true},
        {"SpinEditSclkTim", 50, 4000, 50, 300, true},
    };
    for (const Spin& s : spins) {
        SCOPED_TRACE(s.name);
        // Searches by type as well as by name, so a control of another kind with this name is
        // reported as missing.
        auto* sp = Find<QSpinBox>(s.name);
        ASSERT_NE(sp, nullptr);
        EXPECT_EQ(sp->minimum(), s.min);
        EXPECT_EQ(sp->maximum(), s.max);
        EXPECT_EQ(sp->singleStep(), s.step);
        EXPECT_EQ(sp->value(), s.value);
        // The same rule as in EnabledOf, with a disabled parent counting too.
        EXPECT_EQ(sp->isEnabledTo(w.get()), s.enabled);
    }
}

TEST_F(Controls, EditMaximumLengthLimitsTypingButNotTextSetByTheProgram) {
    Make();
    // A plain QLineEdit cuts the text given to setText at its maximum length, so the limit here
    // has to act on typed keys alone. All eight characters stay.
    w->EditFuseLo->setText("0x123456");
    EXPECT_EQ(w->EditFuseLo->text(), "0x123456");
    w->EditFuseLo->clear();
    // Six keys are sent and the field takes four, which leaves "0x12"; the last two are refused.
    QTest::keyClicks(w->EditFuseLo, "0x1234");
    EXPECT_EQ(w->EditFuseLo->text(), "0x12");
    w->MCUNameEdit->setText("ATSAMD21G18A-AU-LONG");
    EXPECT_EQ(w->MCUNameEdit->text(), "ATSAMD21G18A-AU-LONG");
}

TEST_F(Controls, PagesAndStatusPanelsAreInTheirOrder) {
    Make();
    const char* pages[] = {"ChipSett", "TabSheetFlash", "TabSheetUsrSig", "TabSheetEEP"};
    const char* captions[] = {"Chip Setting", "Main Flash", "User Signature", "EEP Data"};
    // Checked first, because widget(i) gives null for an index past the last page.
    ASSERT_EQ(w->ViewPageCtrl->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w->ViewPageCtrl->widget(i)->objectName(), pages[i]);
        EXPECT_EQ(w->ViewPageCtrl->tabText(i), captions[i]);
    }
    // The order matters beyond looks: the language tests address these pages by number, such as
    // tab 1 for TabSheetSN and tab 4 for TabShtDpSum.
    const char* prgPages[] = {"TabSheetTim", "TabSheetSN", "TabSheetPgNm", "TabSheetVS", "TabShtDpSum"};
    ASSERT_EQ(w->PageControlPrg->count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->PageControlPrg->widget(i)->objectName(), prgPages[i]);
    // The two blanks at the end are part of the caption.
    EXPECT_EQ(w->PageControlPrg->tabText(2), "数量控制和芯片检测  ");

    ASSERT_EQ(w->StatusBarX->PanelCount(), 3);
    EXPECT_EQ(w->StatusBarX->PanelText(0), "文件校验和：");
    EXPECT_EQ(w->StatusBarX->PanelText(1), "芯片校验和：");
    EXPECT_EQ(w->StatusBarX->PanelText(2), "");
    EXPECT_EQ(w->StatusBarX->Panel(0)->width(), 150);
    EXPECT_EQ(w->StatusBarX->Panel(2)->width(), 400);
}

TEST_F(Controls, MenuItemsCarryTheirShortcuts) {
    Make();
    struct Item {
        const char* name;
        QKeySequence key;
    } items[] = {
        {"Execute1", Qt::Key_F3},
        {"SaveFile1", Qt::Key_F2},
        {"LoadEEPDataFile1", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"SaveEEPDatatoFile2", QKeySequence(Qt::SHIFT | Qt::Key_F2)},
        {"Exit1", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"Download1", Qt::Key_F4},
        {"AutoProgram1", Qt::Key_F5},
        {"BlankCheck1", Qt::Key_F7},
        {"EraseChip1", Qt::Key_F8},
        {"Programming1", Qt::Key_F9},
        {"VeriufyDownload1", Qt::Key_F10},
        {"ReadChipMemory1", Qt::Key_F12},
        {"ReadSTM32xChipID1", QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"About1", Qt::Key_F1},
    };
    for (const Item& i : items) {
        SCOPED_TRACE(i.name);
        auto* a = Find<QAction>(i.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->shortcut(), i.key);
    }
    // These items must stay without a key. When two enabled actions in a window share a shortcut,
    // Qt treats it as ambiguous and triggers neither.
    for (const char* popupItem : {"ClearInformation1", "SelectAll1", "LoadMainDatafromFile1", "LoadEEPData1"})
        EXPECT_TRUE(Find<QAction>(popupItem)->shortcut().isEmpty()) << popupItem;
}

TEST_F(Controls, HiddenProjectItemsStillAnswerTheirShortcuts) {
    Shown();
    w->activateWindow();
    // Shortcuts are matched against the active window, so keys sent before this point could be
    // lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QSignalSpy save(w->SavetoProjectFile1, &QAction::triggered);
    QSignalSpy load(w->LoadFromProjectFile1, &QAction::triggered);
    // Qt does not fire the shortcut of an action that is not visible, so the window itself has to
    // see to it that Ctrl+F2 and Ctrl+F3 still trigger these two.
    QTest::keyClick(w.get(), Qt::Key_F2, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(load.count(), 1);
    // F2 without Ctrl belongs to another action. It has to reach SaveFile1 once and leave the
    // count for the project item at 1.
    QSignalSpy saveFlash(w->SaveFile1, &QAction::triggered);
    QTest::keyClick(w.get(), Qt::Key_F2);
    EXPECT_EQ(saveFlash.count(), 1);
    EXPECT_EQ(save.count(), 1);
}

TEST_F(Controls, KeyPreviewSeesEachKeyOnceAndAUsedKeyGoesNoFurther) {
    Shown();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    std::vector<int> keys;
    // The answer the hook gives: false lets the key go on to the focused control, true ends its
    // way there. It is captured by reference, so the test can switch it between key presses.
    bool use = false;
    w->FormKeyPress = [&](QKeyEvent& e) {
        keys.push_back(e.key());
        return use;
    };
    w->EditFuseLo->clear();
    w->EditFuseLo->setFocus();
    QTest::keyClick(w->EditFuseLo, Qt::Key_Space);
    QTest::keyClick(w->EditFuseLo, Qt::Key_Return);
    // A line edit passes Return on to its parents, so a preview that listened at each level would
    // note that key more than once.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Space, Qt::Key_Return}));
    // The blank was typed after the preview had seen it, and Return adds no text.
    EXPECT_EQ(w->EditFuseLo->text(), " ");
    use = true;
    QTest::keyClick(w->EditFuseLo, Qt::Key_A);
    // The third key still reaches the hook, but as the hook now claims it, no letter is added to
    // the field.
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(w->EditFuseLo->text(), " ");
}

TEST_F(Controls, KeyPreviewIsQuietWhileAModalDialogIsOpen) {
    Shown();
    int calls = 0;
    w->FormKeyPress = [&](QKeyEvent&) {
        ++calls;
        // Claiming the key makes a wrong call visible twice: in the count, and in the edit, which
        // would then stay empty.
        return true;
    };
    QDialog modal(w.get());
    auto* edit = new QLineEdit(&modal);
    // exec() does not return until the dialog closes, so the key press is queued beforehand and
    // runs inside the dialog's own event loop. accept() then ends that loop; without it the test
    // would hang.
    QTimer::singleShot(0, &modal, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Space);
        modal.accept();
    });
    modal.exec();
    EXPECT_EQ(calls, 0);
    // The blank arrived in the dialog's edit, so the key was really delivered and the zero count
    // does not come from a lost key.
    EXPECT_EQ(edit->text(), " ");
}

TEST_F(Controls, EveryVisibleControlLiesInsideItsParent) {
    Shown();
    for (const Component& c : w->Components()) {
        auto* wd = qobject_cast<QWidget*>(c.object);
        // Menu actions fail the cast and are skipped, as are widgets without a parent. Only a
        // control's own hidden flag counts, so one on a tab page that is not selected is still
        // checked.
        if (!wd || !wd->parentWidget() || wd->isHidden()) continue;
        // A widget placed by its parent's layout is left to that layout; indexOf gives -1 for one
        // placed by hand.
        if (wd->parentWidget()->layout() && wd->parentWidget()->layout()->indexOf(wd) >= 0) continue;
        // A child's geometry is in its parent's coordinates, so the parent's area starts at 0,0
        // whatever its own position. A child at 10,5 that measures 100 by 20 needs a parent of at
        // least 110 by 25.
        const QRect parentRect(QPoint(0, 0), wd->parentWidget()->geometry().size());
        // Children placed directly on the window, or on a parent without an object name, are not
        // checked.
        if (wd->parentWidget()->isWindow() || wd->parentWidget()->objectName().isEmpty()) continue;
        EXPECT_TRUE(parentRect.contains(wd->geometry())) << wd->objectName().toStdString();
    }
}

}  // namespace
}  // namespace dvt
