// The window's project commands on the assembled program: a set-up saved and
// loaded back into a fresh window, files in the save layout from either
// platform, damaged files that change nothing, and a target file that is gone.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <map>

#include "../chipchoice/ProgramFixture.h"
#include "FileCommandsUi.h"
#include "ProjectCommands.h"
#include "QtDialogs.h"
#include "RadioGroup.h"
#include "StatusBarPanels.h"

namespace dvt {
namespace {

using Snapshot = std::map<std::string, std::string>;

// Text after the last eol becomes a final line of its own, but a closing eol adds no empty one:
// "a\r\nb\r\n" gives two lines, and so does "a\r\nb". Empty text gives no lines. The line-count
// checks below rest on this. The eol must not be empty, or pos would stop moving.
std::vector<std::string> SplitLines(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = text.find(eol, pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + eol.size();
    }
    return lines;
}

class ProjectCommands : public ProgramFixture {
protected:
    // The hex file holds the four bytes 01 02 03 04 at address 0, so after a load FlashImage[0] is
    // 1 and FlashImage[3] is 4, the two bytes that Take records. The path stays in target for the
    // whole test, across Fresh as well.
    void SetUp() override {
        ProgramFixture::SetUp();
        Start(Edition::English, false);
        target = Path("target.hex");
        WriteFile(target, ":0400000001020304F2\r\n:00000001FF\r\n");
    }

    std::string Path(const char* name) { return (dir.path() + "/" + name).toStdString(); }
    // Truncation matters where a test writes a shorter text over the same path. The assertion
    // leaves only this helper, so the calling test runs on after a failed open, marked as failed.
    static void WriteFile(const std::string& path, const std::string& bytes) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    // Opened without text translation, so the \r\n line ends reach the checks as they stand on
    // disk. EXPECT is used because a function that returns a value cannot contain ASSERT.
    static std::string ReadFile(const std::string& path) {
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }
    // The old program is gone before the next starts, so nothing of its window or settings can
    // help a load pass. References taken from W() or S() before this call dangle afterwards; the
    // files the test wrote remain.
    void Fresh() {
        program.reset();
        Start(Edition::English, false);
    }
    void LoadTarget(const std::string& path) { program->FileCommands().Commands().LoadObjectFile(path); }
    // Replaces the whole script of file names, so names queued before it are lost. Load below
    // keeps them.
    void Save(const std::string& path) {
        dialogs.fileNames = {path};
        W().SavetoProjectFile1->trigger();
    }
    // The project's path goes in front of names already queued, because the project dialog asks
    // first. A test that expects a second dialog, for the target file, queues that name before it
    // calls Load.
    void Load(const std::string& path) {
        dialogs.fileNames.insert(dialogs.fileNames.begin(), path);
        W().LoadFromProjectFile1->trigger();
    }

    // Everything a project stores or a load touches, by name.
    Snapshot Take() {
        // Settings and controls go into one map, so a single comparison shows when a load restored
        // one side and not the other. Controls are keyed by objectName, and two entries with the
        // same key would silently overwrite each other. The map holds copies, so it outlives the
        // program it was taken from.
        TDravikATProg& w = W();
        const TChipSettings& s = S();
        Snapshot m;
        auto num = [&m](const char* name, long long v) { m[name] = std::to_string(v); };
        auto box = [&m](QCheckBox* b) { m[b->objectName().toStdString()] = b->isChecked() ? "1" : "0"; };
        auto edit = [&m](QLineEdit* e) { m[e->objectName().toStdString()] = e->text().toStdString(); };
        auto spin = [&m](QSpinBox* b) { m[b->objectName().toStdString()] = std::to_string(b->value()); };
        m["ChipName"] = s.ChipName;
        num("FamilyCode", s.FamilyCode);
        num("ChipIndex", s.ChipIndex);
        num("FlashSize", s.FlashSize);
        num("EepromSize", s.EepromSize);
        num("FlashPageSize", s.FlashPageSize);
        num("FlashPageCount", s.FlashPageCount);
        num("AppFlashSize", s.AppFlashSize);
        num("BootSizeKB", s.BootSizeKB);
        num("BootPages", s.BootPages);
        num("OptionFlags", s.OptionFlags);
        num("ChipFlags", s.ChipFlags);
        num("LockByte", s.LockByte);
        num("FuseHigh", s.FuseHigh);
        num("FuseLow", s.FuseLow);
        num("FuseExt", s.FuseExt);
        num("Fuse5", s.Fuse5);
        num("Lock16", s.Lock16);
        num("ControlFlags", s.ControlFlags);
        num("Fuse6", s.Fuse6);
        num("Fuse7", s.Fuse7);
        num("Fuse8", s.Fuse8);
        num("FlashBase", s.FlashBase);
        num("FlashEnd", s.FlashEnd);
        num("EepromEnd", s.EepromEnd);
        num("ChipSelected", Ctx().ChipSelected);
        num("TargetFileLoaded", Ctx().TargetFileLoaded);
        // The first and last byte of the four-byte target file, as a sign that the image itself
        // was loaded and not merely its path.
        num("FlashImage0", Ctx().FlashImage[0]);
        num("FlashImage3", Ctx().FlashImage[3]);
        for (QCheckBox* b : {w.EnAutoProg, w.ChkBoxVDD, w.EnWrtEep, w.CheckBoxSN, w.SNOrderChk, w.CheckBoxCtrl,
                             w.ChkBoxVfyOnly, w.ChkBoxKeyLED, w.ChkBoxSAMSecu, w.ChkBoxErsUsr, w.CheckBoxPoll})
            box(b);
        for (QSpinBox* b : {w.SpEditInTim, w.SpEditOfTim, w.SpinEditVddTim, w.SpinEditSclkTim, w.SpinEditNum})
            spin(b);
        for (QLineEdit* e : {w.MCUNameEdit, w.SNEdit, w.GainEdit, w.AddrEdit, w.EditLockB, w.EditFuseLo,
                             w.EditFuseHi, w.EditExtFuse, w.EditExtLock, w.EditFS5})
            edit(e);
        num("RadioGrpRST", w.RadioGrpRST->itemIndex());
        num("RadioGpVolt", w.RadioGpVolt->itemIndex());
        num("ComBoxPDISpd", w.ComBoxPDISpd->currentIndex());
        m["TargetPath"] = w.StatusBarX->PanelText(2).toStdString();
        m["lbFlashSize"] = w.lbFlashSize->text().toStdString();
        m["lbEEPSize"] = w.lbEEPSize->text().toStdString();
        // Values alone would compare equal if a load filled in these controls but left them in the
        // wrong enabled state.
        m["SpinEditNum.enabled"] = w.SpinEditNum->isEnabled() ? "1" : "0";
        m["SNEdit.enabled"] = w.SNEdit->isEnabled() ? "1" : "0";
        return m;
    }

    // An ATmega328P set-up with every stored option away from its default.
    void SetUpAtmega(bool serialNumbers, bool countLimit) {
        // The chip and the target file come first: choosing a chip gives settings of its own, and
        // a target load sets some boxes, so either one coming later could undo the options set
        // below.
        Choose("ATmega328P");
        LoadTarget(target);
        TDravikATProg& w = W();
        w.EnAutoProg->setChecked(false);
        w.SpEditInTim->setValue(600);
        w.SpEditOfTim->setValue(900);
        w.ChkBoxVDD->setChecked(false);
        w.SpinEditVddTim->setValue(250);
        w.SpinEditSclkTim->setValue(1000);
        w.RadioGrpRST->setItemIndex(2);
        w.ComBoxPDISpd->setCurrentIndex(3);
        w.RadioGpVolt->setItemIndex(1);
        w.ChkBoxVfyOnly->setChecked(true);
        w.ChkBoxKeyLED->setChecked(true);
        w.CheckBoxPoll->setChecked(true);
        w.EnWrtEep->setChecked(true);
        w.SNOrderChk->setChecked(serialNumbers);
        // These texts are set even when serialNumbers is false. The file then has no lines for
        // them, so a test that saves unticked boxes must leave them out of its comparison.
        w.SNEdit->setText("0x00001234");
        w.GainEdit->setText("0x02");
        w.AddrEdit->setText("0x000100");
        w.CheckBoxSN->setChecked(serialNumbers);
        w.SpinEditNum->setValue(777);
        w.CheckBoxCtrl->setChecked(countLimit);
        w.EditFuseLo->setText("0xE2");
        w.EditFuseHi->setText("0xD9");
        w.EditExtFuse->setText("0xFD");
        w.EditLockB->setText("0x3C");
    }

    // Sends the window somewhere else entirely: another chip, other options.
    void ChangeEverything() {
        // The values differ from those of SetUpAtmega, so an option the load forgets shows up as a
        // difference. A control added to SetUpAtmega and Take should be moved here too, unless a
        // fresh window already differs in it.
        Choose("ATxmega128A4U");
        TDravikATProg& w = W();
        w.EnAutoProg->setChecked(true);
        w.SpEditInTim->setValue(1200);
        w.SpEditOfTim->setValue(1300);
        w.ChkBoxVDD->setChecked(true);
        w.SpinEditVddTim->setValue(1500);
        w.RadioGrpRST->setItemIndex(0);
        w.RadioGpVolt->setItemIndex(0);
        w.ChkBoxVfyOnly->setChecked(false);
        w.CheckBoxPoll->setChecked(false);
        w.EnWrtEep->setChecked(false);
        w.CheckBoxSN->setChecked(false);
        w.SNEdit->setText("0x0000FFFF");
        w.CheckBoxCtrl->setChecked(false);
        w.SpinEditNum->setValue(5);
        // Collecting carries the changed controls into the settings, so the load that follows has
        // to overwrite both.
        ASSERT_TRUE(program->Options().CollectProgOptions());
    }

    std::string target;
};

TEST_F(ProjectCommands, SavesFiftyLinesInTheSaveLayout) {
    SetUpAtmega(true, true);
    Save(Path("a.prj"));
    ASSERT_EQ(dialogs.fileTitles, (std::vector<std::string>{"Save to DravikT3xx Project File"}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Project file " + Path("a.prj") + " saved.");

    const std::string text = ReadFile(Path("a.prj"));
    ASSERT_TRUE(text.ends_with("\r\n"));
    const std::vector<std::string> lines = SplitLines(text, "\r\n");
    // The text ends with \r\n and SplitLines adds no empty line for that, so this is the exact
    // number of lines written.
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    const std::map<int, std::string> expected = {
        {1, ";DravikT36 Project File V2!"}, {2, "Avr Chips:"}, {3, "ATmega328P"}, {4, "0"}, {5, "34"},
        {7, "0"}, {8, "32"}, {9, "1024"}, {10, "128"}, {11, "256"},
        {15, std::to_string(0x08 | 0x40 | 0x10 | 0x80)},  // volt, EEPROM, SN order, verify only
        {17, "60"}, {18, "217"}, {19, "226"}, {20, "253"},
        {23, std::to_string(0x02 | 0x20 | 0x40)},  // reset mode 2, key LED, no VDD
        {26, "0"}, {31, "0"},
        {32, "0"}, {33, "600"}, {34, "900"}, {35, "0"}, {36, "250"}, {37, "1000"}, {38, "2"}, {39, "3"},
        {40, "0"}, {41, "1"}, {42, "1"}, {43, "1"}, {44, "0x00001234"}, {45, "0x02"}, {46, "0x000100"},
        {47, "1"}, {48, "777"}, {49, target}, {50, ";End Of File"}};
    for (const auto& [line, value] : expected) EXPECT_EQ(lines[std::size_t(line - 1)], value) << "line " << line;
}

TEST_F(ProjectCommands, UntickedSerialNumbersAndCountLimitSaveFiveLinesLess) {
    SetUpAtmega(false, false);
    Save(Path("a.prj"));
    const std::vector<std::string> lines = SplitLines(ReadFile(Path("a.prj")), "\r\n");
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[41], "0");
    EXPECT_EQ(lines[42], "0");
    EXPECT_EQ(lines[43], target);
}

TEST_F(ProjectCommands, LoadsBackIntoAFreshWindowEqualInEveryFieldAndControl) {
    // The two rounds cover both lengths of the file, 50 lines and 45, where the target path stands
    // on different lines.
    for (const bool ticked : {true, false}) {
        SetUpAtmega(ticked, ticked);
        Save(Path("a.prj"));
        ASSERT_TRUE(program->Options().CollectProgOptions());
        // Unticked boxes store no values behind them.
        auto stored = [ticked](Snapshot m) {
            // After ChangeEverything the window shows 0x0000FFFF and 5, and a 45-line file has
            // nothing to put in their place. The same keys are dropped from both snapshots, so the
            // rest can still be compared whole.
            if (!ticked)
                for (const char* unstored : {"SNEdit", "GainEdit", "AddrEdit", "SpinEditNum"}) m.erase(unstored);
            return m;
        };
        const Snapshot saved = stored(Take());

        Fresh();
        ChangeEverything();
        Load(Path("a.prj"));
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
        EXPECT_EQ(stored(Take()), saved) << "ticked " << ticked;

        // The next option collection keeps what the file restored.
        ASSERT_TRUE(program->Options().CollectProgOptions());
        EXPECT_EQ(stored(Take()), saved) << "ticked " << ticked;
        Fresh();
    }
}

// The size labels show the project's chip, whatever the window showed before.
TEST_F(ProjectCommands, TheSizeLabelsShowTheProjectsChip) {
    SetUpAtmega(false, false);
    Save(Path("a.prj"));
    // The save itself showed a box, which would fail the check for no boxes after the load.
    dialogs.shown.clear();
    for (const bool fresh : {false, true}) {
        SCOPED_TRACE(fresh ? "right after start-up" : "after 24xx64");
        if (fresh) Fresh();
        else Choose("24xx64");
        Load(Path("a.prj"));
        EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
        EXPECT_EQ(W().MCUNameEdit->text(), "ATmega328P");
        EXPECT_EQ(W().lbFlashSize->text(), "32KB, page 128 bytes");
        EXPECT_EQ(W().lbEEPSize->text(), "1024Byte");
    }
}

// Options the file holds only as flag bits come back to their boxes, so the
// next option collection gives the saved flag bytes again.
TEST_F(ProjectCommands, FlagBitOnlyOptionsComeBackToTheirBoxes) {
    struct Row {
        const char* chip;
        std::function<void(TDravikATProg&)> tick;
    };
    // Each tick runs on a window that already has its chip and target file. The last row flips its
    // box instead of setting it, so it makes a change whatever state the chip's choice left the
    // box in.
    const Row rows[] = {
        {"ATtiny10", [](TDravikATProg& w) { w.ChkBoxEnVPP->setChecked(true); }},
        {"ATmega328P", [](TDravikATProg& w) {
             w.SNOrderChk->setChecked(true);  // with serial numbers off
             w.CheckBoxSNFE->setChecked(true);
         }},
        {"ATtiny1614x", [](TDravikATProg& w) { w.ChkBoxUpdiOPulUP->setChecked(true); }},
        // (The UPDI EEPROM and user-row boxes follow the target file's
        // content, as every target load sets them.)
        {"24xx02", [](TDravikATProg& w) { w.ChkBoxPull->setChecked(true); }},
        {"ATSAM4S16CA-xxx", [](TDravikATProg& w) { w.ChkBoxNVM1->setChecked(!w.ChkBoxNVM1->isChecked()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chip);
        Choose(row.chip);
        LoadTarget(target);
        row.tick(W());
        ASSERT_TRUE(program->Options().CollectProgOptions());
        // A copy, not a reference, because Fresh destroys the program that S() belongs to.
        const TChipSettings before = S();
        Save(Path("f.prj"));

        Fresh();
        // Another chip is chosen first, so flag bytes left over from the window cannot pass for
        // loaded ones.
        Choose("ATmega16");
        Load(Path("f.prj"));
        ASSERT_TRUE(program->Options().CollectProgOptions());
        // The bytes are compared after a collection, which takes them from the boxes. A load that
        // restored the bytes but not the box would lose the bit there.
        EXPECT_EQ(S().OptionFlags, before.OptionFlags);
        EXPECT_EQ(S().ControlFlags, before.ControlFlags);
        EXPECT_EQ(S().ChipFlags, before.ChipFlags);
        EXPECT_EQ(S().Fuse7, before.Fuse7);
        Fresh();
    }
}

// A project whose flag bytes tick a box its chip's window hides (written by
// hand, or by a program that left such boxes ticked) ticks nothing hidden:
// the busy flag of a classic chip's page, which an XMEGA window hides.
TEST_F(ProjectCommands, AFlagForABoxTheChipHidesTicksNothing) {
    Choose("ATxmega128A1");
    LoadTarget(target);
    ASSERT_TRUE(program->Options().CollectProgOptions());
    const std::uint8_t chipFlags = S().ChipFlags;
    // The bit has to be clear at the start, otherwise adding it to the file below would change
    // nothing and the test would show nothing.
    ASSERT_EQ(chipFlags & 0x10, 0);
    Save(Path("x.prj"));
    std::vector<std::string> lines = SplitLines(ReadFile(Path("x.prj")), "\r\n");
    ASSERT_GT(lines.size(), 16u);
    lines[15] = std::to_string(chipFlags | 0x10);  // line 16: ChipFlags
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    WriteFile(Path("x.prj"), text);

    Fresh();
    Load(Path("x.prj"));
    // No chip is chosen after Fresh, so it is the project that brings in the XMEGA and hides the
    // box. The collection below must then give the flag byte without the added bit.
    EXPECT_FALSE(W().CheckBoxPoll->isChecked());
    ASSERT_TRUE(program->Options().CollectProgOptions());
    EXPECT_EQ(S().ChipFlags, chipFlags);
}

TEST_F(ProjectCommands, LoadingTheSameChipAgainRestoresTheChangedSetUp) {
    SetUpAtmega(true, true);
    Save(Path("a.prj"));
    ASSERT_TRUE(program->Options().CollectProgOptions());
    const Snapshot saved = Take();
    // A fuse text, a flag box, a time and the serial number tick are changed, then collected so
    // that the settings move too. The window is kept this time: the load must not skip anything
    // because the chip is already the chosen one.
    W().EditFuseLo->setText("0x11");
    W().CheckBoxPoll->setChecked(false);
    W().SpinEditSclkTim->setValue(50);
    W().CheckBoxSN->setChecked(false);
    ASSERT_TRUE(program->Options().CollectProgOptions());
    Load(Path("a.prj"));
    EXPECT_EQ(Take(), saved);
}

// A UPDI chip's configuration bytes, its boot byte (Fuse8, on line 26) among
// them, come back from its project; a project saved before line 26 held the
// boot byte (a "0" there) loads as it always did, with boot byte 0. Other
// chips write 0 on line 26 and keep the Fuse8 their choice gives.
TEST_F(ProjectCommands, UpdiChipKeepsTheStoredConfigurationBytes) {
    const auto line26 = [](const std::string& text) {
        std::size_t at = 0;
        for (int n = 1; n < 26; ++n) at = text.find("\r\n", at) + 2;
        return std::pair{at, text.find("\r\n", at) - at};
    };
    for (const char* chip : {"ATtiny1614x", "ATmega4809", "AVR128DA48"}) {
        SCOPED_TRACE(chip);
        Fresh();
        Choose(chip);
        LoadTarget(target);
        TChipSettings& s = S();
        // The eight values all differ, so two fields swapped between saving and loading would
        // show. Fuse8 is 0x40, which the file must hold as "64".
        s.LockByte = 0x5C;
        s.FuseHigh = 0x11;
        s.FuseLow = 0x22;
        s.FuseExt = 0x33;
        s.Fuse5 = 0x44;
        s.Fuse6 = 0x66;
        s.Fuse7 = 0x77;
        s.Fuse8 = 0x40;
        ASSERT_TRUE(program->Options().CollectProgOptions());
        Save(Path("u.prj"));
        const Snapshot saved = Take();
        std::string text = ReadFile(Path("u.prj"));
        const auto [at, size] = line26(text);
        EXPECT_EQ(text.substr(at, size), "64");

        Fresh();
        // A chip of another family is chosen before the load, so none of the compared bytes can be
        // left over from the first window.
        Choose("ATmega328P");
        Load(Path("u.prj"));
        const Snapshot loaded = Take();
        for (const char* field : {"LockByte", "FuseHigh", "FuseLow", "FuseExt", "Fuse5", "Fuse6", "Fuse7", "Fuse8",
                                  "ChipName", "FamilyCode", "TargetPath"})
            EXPECT_EQ(loaded.at(field), saved.at(field)) << field;
        ASSERT_TRUE(program->Options().CollectProgOptions());
        EXPECT_EQ(S().Fuse8, 0x40);

        // The same file as an older program saved it.
        text.replace(at, size, "0");
        WriteFile(Path("old.prj"), text);
        Fresh();
        Load(Path("old.prj"));
        EXPECT_EQ(S().Fuse8, 0);
        EXPECT_EQ(Take().at("Fuse7"), saved.at("Fuse7"));
    }

    // ATmega16 counts four calibration bytes in Fuse8.
    Fresh();
    Choose("ATmega16");
    ASSERT_EQ(S().Fuse8, 4);
    LoadTarget(target);
    Save(Path("m.prj"));
    const std::string text = ReadFile(Path("m.prj"));
    const auto [at, size] = line26(text);
    EXPECT_EQ(text.substr(at, size), "0");
    Fresh();
    Load(Path("m.prj"));
    EXPECT_EQ(S().Fuse8, 4);
}

std::string XmegaFile(const char* eol, const std::string& target) {
    const std::vector<std::string> lines = {
        ";DravikT36 Project File V2!", "Avr Chips:", "ATxmega128A4U", "0", "128", "9", "0", "136", "2048", "256",
        "544", "120", "16", "64", "0", "0", "255", "0", "255", "255", "255", "0", "128", "254", "255", "0", "0",
        "0", "0", "0", "0", "1", "500", "500", "1", "100", "300", "1", "2", "0", "0", "0", "0", target,
        ";End Of File"};
    std::string text;
    for (const std::string& l : lines) text += l + eol;
    return text;
}

TEST_F(ProjectCommands, AFileInTheSaveLayoutLoadsLines12To14IntoTheirFields) {
    for (const char* eol : {"\r\n", "\n"}) {
        WriteFile(Path("x.prj"), XmegaFile(eol, target));
        Load(Path("x.prj"));
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_EQ(S().FamilyCode, 0x80);
        EXPECT_EQ(S().ChipIndex, 9);
        EXPECT_EQ(S().AppFlashSize, 120);
        EXPECT_EQ(S().BootSizeKB, 16);
        EXPECT_EQ(S().BootPages, 64);
        EXPECT_EQ(S().ChipName, "ATxmega128A4U");
        EXPECT_EQ(W().MCUNameEdit->text(), "ATxmega128A4U");
        EXPECT_EQ(W().ComBoxPDISpd->currentIndex(), 2);
        EXPECT_EQ(W().StatusBarX->PanelText(2).toStdString(), target);
        EXPECT_EQ(Ctx().TargetFileLoaded, 1);
        Fresh();
    }
}

// One change to the lines of XmegaFile. A row uses either line with text, or cut, and leaves the
// other number 0.
struct Damage {
    const char* name;
    int line;  // 1-based; 0 cuts the file after `cut` lines
    const char* text;
    int cut;
    const char* detail;  // after the box's first line; "" for none
};

class DamagedProjects : public ProjectCommands, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedProjects, ChangeNothing) {
    const Damage& d = GetParam();
    std::vector<std::string> lines = SplitLines(XmegaFile("\r\n", target), "\r\n");
    if (d.line > 0) lines[std::size_t(d.line - 1)] = d.text;
    if (d.cut > 0) lines.resize(std::size_t(d.cut));
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    WriteFile(Path("bad.prj"), text);

    // The set-up is for an ATmega328P with most options changed, while the damaged file describes
    // an XMEGA. Any field taken from the file before the damage is found would therefore differ in
    // the snapshot.
    SetUpAtmega(true, true);
    ASSERT_TRUE(program->Options().CollectProgOptions());
    const Snapshot before = Take();
    Load(Path("bad.prj"));
    EXPECT_EQ(Take(), before);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    std::string expected = "This is not a valid DravikT36 project file!";
    if (*d.detail) expected += std::string("\n") + d.detail;
    EXPECT_EQ(dialogs.shown[0].text, expected);
    // A refused load is still logged, and exactly once.
    EXPECT_EQ(LogCount("-------- Load Project File of " + QString::fromStdString(Path("bad.prj"))), 1);
}

const Damage kDamages[] = {
    {"WrongLine1", 1, ";DravikT36 Project File V1!", 0, ""},
    {"WrongLine2", 2, "Avr Chips: ", 0, "Line 2: 'Avr Chips: ' is not \"Avr Chips:\""},
    {"NotANumber", 18, "0xZZ", 0, "Line 18: '0xZZ' is not a valid integer value"},
    {"CutAfterLine20", 0, "", 20, "Line 21: the file ends before this line"},
    {"FlashBeyondTheImage", 8, "4096", 0, "Line 8: flash size '4096' exceeds 2 MiB"},
    {"UnknownFamily", 5, "73", 0, "Line 5: '73' is no known chip family"},
};
// The name field becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedProjects, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectCommands, MissingTargetNoKeepsTheSetUpWithoutATarget) {
    WriteFile(Path("x.prj"), XmegaFile("\r\n", "C:\\Work\\target.hex"));
    dialogs.answers = {MsgResult::No};
    Load(Path("x.prj"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, Msg("cstTargetFileNotFound").toStdString());
    EXPECT_EQ(dialogs.shown[0].buttons, MsgButtons::YesNo);
    // One title means that the answer No opened no second dialog. The chip and its sizes from the
    // project stay in force without a target file.
    EXPECT_EQ(dialogs.fileTitles, (std::vector<std::string>{"Open DravikT3xx Project File"}));
    EXPECT_EQ(S().FamilyCode, 0x80);
    EXPECT_EQ(S().AppFlashSize, 120);
    EXPECT_EQ(Ctx().ChipSelected, 1);
    EXPECT_EQ(Ctx().TargetFileLoaded, 0);
}

TEST_F(ProjectCommands, MissingTargetYesOpensTheTargetDialog) {
    WriteFile(Path("x.prj"), XmegaFile("\r\n", Path("gone.hex")));
    dialogs.answers = {MsgResult::Yes};
    // Load puts the project's path in front of this one, so the first dialog gets the project and
    // the second the target.
    dialogs.fileNames = {target};
    Load(Path("x.prj"));
    EXPECT_EQ(dialogs.fileTitles.size(), 2u);
    EXPECT_EQ(dialogs.fileTitles.at(1), OpenDialog1.title);
    EXPECT_EQ(Ctx().TargetFileLoaded, 1);
    EXPECT_EQ(W().StatusBarX->PanelText(2).toStdString(), target);
    // Loading the picked file must leave the settings the project brought in as they are.
    EXPECT_EQ(S().BootPages, 64);
}

// The first save meets a window with no chip, the second a chip with no target file, and the boxes
// come in that order. The last check makes sure that neither refusal left a file behind.
TEST_F(ProjectCommands, SaveNeedsAChipAndATargetFile) {
    Save(Path("a.prj"));
    Choose("ATmega328P");
    Save(Path("a.prj"));
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, Msg("cstNoSelConfChipMod").toStdString());
    EXPECT_EQ(dialogs.shown[1].text, Msg("cstTargetFileNotloaded").toStdString());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("a.prj"))));
}

TEST_F(ProjectCommands, AFailedSaveLeavesTheOldFile) {
    SetUpAtmega(true, true);
    Save(Path("a.prj"));
    const std::string old = ReadFile(Path("a.prj"));
    dialogs.shown.clear();
    // A folder below a regular file cannot be written, even as root.
    Save(Path("a.prj") + "/b.prj");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, MsgKind::Error);
    EXPECT_NE(dialogs.shown[0].text.find(Path("a.prj") + "/b.prj"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("a.prj")), old);
}

TEST_F(ProjectCommands, ASaveKeepsTheModeAndTheLinkOfTheFileItReplaces) {
    SetUpAtmega(true, true);
    WriteFile(Path("real.prj"), "old");
    ASSERT_TRUE(QFile::setPermissions(QString::fromStdString(Path("real.prj")), QFile::ReadOwner | QFile::WriteOwner));
    // The link's target is a relative name, which is resolved from the link's own folder.
    ASSERT_TRUE(QFile::link("real.prj", QString::fromStdString(Path("link.prj"))));
    Save(Path("link.prj"));
    // Writing a new file over the chosen path would turn the link into a regular file and leave
    // real.prj with its old text. The save has to follow the link and write to the file behind it.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("link.prj"))).isSymLink());
    EXPECT_TRUE(ReadFile(Path("real.prj")).starts_with(";DravikT36 Project File V2!\r\n"));
    // The mask leaves out 0x0700, Qt's bits for what the current user may do, which would
    // otherwise be set beside the owner's bits. What remains must be read and write for the owner
    // and nothing for group or others.
    EXPECT_EQ(QFile::permissions(QString::fromStdString(Path("real.prj"))) & QFile::Permissions(0x7077),
              QFile::ReadOwner | QFile::WriteOwner);  // owner, group, others
}

TEST_F(ProjectCommands, TheHiddenButtonLoadsToo) {
    WriteFile(Path("x.prj"), XmegaFile("\n", target));
    dialogs.fileNames = {Path("x.prj")};
    W().SpdBtnLdPrj->click();
    EXPECT_EQ(S().FamilyCode, 0x80);
    // isHidden tells that the button itself was hidden, whereas isVisible is also false for a
    // button whose window is not shown. A click() from code works on it all the same.
    EXPECT_TRUE(W().SpdBtnLdPrj->isHidden());
}

// Real message boxes; file names still come from the script.
class RealBoxes : public ScriptedDialogs {
public:
    QtDialogs real;
    // The call is recorded before the real box opens, because the box blocks until it is closed.
    // The answer is the one the real box gives.
    MsgResult MessageBox(MsgKind kind, const std::string& caption, const std::string& text,
                         MsgButtons buttons) override {
        shown.push_back({kind, caption, text, buttons});
        return real.MessageBox(kind, caption, text, buttons);
    }
};

// A project whose flash size is ten million digits and a touch configuration
// file with a 1 MiB value that is no number: each box quotes a short prefix
// and opens at a size that fits the screen.
TEST_F(ProjectCommands, BoxesAboutHugeValuesOpenAtANormalSize) {
    // The second program uses the fixture's ports, so the fixture's own program has to go first.
    // The boxes are declared before p because p refers to them and must be destroyed earlier.
    program.reset();
    RealBoxes boxes;
    TProgram p(Edition::English, boxes, ports);
    p.SetDelay([](int) {});
    TDravikATProg& w = p.MainWindow();
    boxes.real.SetParent(&w);
    w.show();
    QCoreApplication::processEvents();

    std::vector<QSize> sizes;
    QTimer closer;
    // Each trigger below blocks in the box's own event loop, so a timer has to find the box and
    // close it. It waits until the box is visible, as its size means little before that, and takes
    // the size with the window frame before it presses OK.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        sizes.push_back(box->frameGeometry().size());
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else box->reject();
    });
    closer.start(10);

    std::vector<std::string> lines = SplitLines(XmegaFile("\r\n", target), "\r\n");
    lines[7] = std::string(10'000'000, '7');
    std::string project;
    for (const std::string& l : lines) project += l + "\r\n";
    WriteFile(Path("huge.prj"), project);
    boxes.fileNames = {Path("huge.prj")};
    w.LoadFromProjectFile1->trigger();

    const auto chip = FindChip("mXT640T");
    ASSERT_TRUE(chip);
    // Stands in for the chip dialog: it applies the choice directly and returns true as if OK had
    // been pressed. No modal dialog opens, so the timer meets message boxes alone.
    p.ChipChoice().ShowChipSelect = [&](std::string& chosen) {
        ApplyChipChoice(p.Context(), chip->Series, chip->Index, "mXT640T");
        chosen = "mXT640T";
        return true;
    };
    w.DevButton->click();
    // One object of one byte whose value is 1,048,576 letters long, so the reader fails on the
    // number and has to quote it.
    WriteFile(Path("huge.xcfg"), "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=16\nOBJECT_SIZE=1\n0 1 A=" +
                                     std::string(1 << 20, 'Z') + "\n");
    boxes.fileNames = {Path("huge.xcfg")};
    w.SpdBtnOpen->click();

    ASSERT_EQ(boxes.shown.size(), 2u);
    // The quote is cut to 64 characters and marked with [...]. With the whole value in it, the box
    // would have to lay out ten million digits.
    EXPECT_EQ(boxes.shown[0].text, "This is not a valid DravikT36 project file!\nLine 8: '" + std::string(64, '7') +
                                       "[...]' is not a valid integer value");
    EXPECT_EQ(boxes.shown[1].text, "'" + std::string(64, 'Z') + "[...]' is not a valid integer value");
    // One size for each box, so both were really shown on screen and measured, not just recorded.
    ASSERT_EQ(sizes.size(), 2u);
    const QSize screen = w.screen()->availableGeometry().size();
    for (const QSize& size : sizes) {
        EXPECT_LE(size.width(), screen.width());
        EXPECT_LE(size.height(), screen.height());
    }
}

}  // namespace
}  // namespace dvt
