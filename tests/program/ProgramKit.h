// The assembled program's tests: a port list the test fills and counts, and a
// fixture with its own write folder and scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "CHipSelectForm.h"
#include "ChipChoice.h"
#include "ChipSelectATx.h"
#include "ProgramAssembly.h"
#include "Dialogs.h"
#include "PortDiscovery.h"
#include "QtWait.h"
#include "SentFrames.h"
#include "SimUnit.h"
#include "StatusBarPanels.h"
#include "UnitDecode.h"

namespace dvt {

class ListedPorts : public IPortLister {
public:
    std::vector<std::string> ports;
    int listings = 0;
    std::vector<std::string> ListPorts() override {
        ++listings;
        return ports;
    }
};

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetWritableDirForTests(dir.path());
    }
    void TearDown() override { SetWritableDirForTests(QString()); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ListedPorts ports;
};

// The assembled program against simulated units on pseudo-terminals.
class UnitsProgramTest : public ProgramProcessTest {
protected:
    // `count` simulated units, each answering `delayMs` late (per unit).
    void StartUnits(std::vector<unsigned> delayMs) {
        for (unsigned d : delayMs) {
            units.push_back(std::make_unique<sim::SimUnit>());
            ASSERT_TRUE(units.back()->Start());
            if (d > 0) units.back()->AddFaultRule({.action = sim::FaultAction::Delay, .arg = d});
            ports.ports.push_back(units.back()->PortPath());
        }
    }

    // A program of the edition that has found every unit.
    TProgram& StartProgram(Edition edition = Edition::English) {
        program = std::make_unique<TProgram>(edition, dialogs, ports);
        program->SetDelay([](int) {});
        program->Answers().SetRandom([] { return std::uint8_t(0x5A); });  // packets of two runs compare
        program->MainWindow().show();
        EXPECT_TRUE(testing_wait::WaitFor([&] { return program->Context().DevicesFound == int(units.size()); },
                                          testing_wait::kPatienceMs));
        return *program;
    }

    sim::SimUnit& UnitOn(int channel) {
        for (auto& u : units)
            if (u->PortPath() == program->Context().Ch(channel).PortName) return *u;
        ADD_FAILURE() << "no unit on channel " << channel;
        return *units.front();
    }

    bool AllIdle() {
        return testing_wait::WaitFor(
            [&] {
                for (const TChannel& c : program->Context().Channels)
                    if (c.Busy) return false;
                return true;
            },
            testing_wait::kPatienceMs);
    }

    // A fresh program of the edition: nothing of the one before stays.
    void Fresh(Edition edition = Edition::English) {
        program.reset();  // the ports are opened exclusively
        StartProgram(edition);
        dialogs.shown.clear();
    }

    // The units forget what they received so far.
    void ClearUnitLogs() {
        for (auto& u : units) {
            u->SetKeepLog(false);
            u->SetKeepLog(true);
        }
    }

    // What a command sent, as the units receive it, with the boxes it showed.
    SentFrames SentBy(const std::function<void()>& command) {
        ClearUnitLogs();
        dialogs.shown.clear();
        command();
        EXPECT_TRUE(AllIdle());
        testing_wait::Settle(20);  // a frame of a refused command would have arrived by now
        SentFrames out;
        for (const auto& b : dialogs.shown) out.boxes.push_back(b.text);
        for (auto& u : units)
            for (const sim::Bytes& packet : u->Packets()) out.Add(unit::DecodePacket(packet));
        return out;
    }
    // A command's menu item (its key).
    SentFrames SentBy(QAction* item) {
        return SentBy([item] { item->trigger(); });
    }

    // A file of the test's own folder.
    std::string WriteFile(const QString& name, const std::string& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
        return dir.filePath(name).toStdString();
    }

    std::vector<std::unique_ptr<sim::SimUnit>> units;
    std::unique_ptr<TProgram> program;
};

// The assembled program's window against four simulated units, driven as
// the operator drives it: the chip dialog, the file dialogs, the menu items
// and buttons; what a command sent is read back from the units.
class UnitsWindowTest : public UnitsProgramTest {
protected:
    static constexpr int kUnits = 4;
    void SetUp() override {
        UnitsProgramTest::SetUp();
        StartUnits(std::vector<unsigned>(kUnits, 0));
    }

    std::string Write(const char* name, const std::string& bytes) { return WriteFile(name, bytes); }

    TDravikATProg& W() { return program->MainWindow(); }

    // The chip dialog with the chip's rows chosen and OK pressed; or, with
    // cancel, the chip tried by a double click and the dialog cancelled.
    void ChooseInDialog(const std::string& name, bool cancel = false) {
        const auto at = FindChip(name);
        ASSERT_TRUE(at.has_value()) << name;
        TCHipSelectForm& form = program->ChipSelectForm();
        QTimer::singleShot(0, &form, [&form, at, cancel] {
            form.ListBoxSeries->setCurrentRow(at->Series);
            form.ListBoxChips->setCurrentRow(at->Index);
            if (cancel) {
                emit form.ListBoxChips->itemDoubleClicked(form.ListBoxChips->currentItem());
                form.BitBtnCancel->click();
            } else {
                form.BitBtnOK->click();
            }
        });
        W().DevButton->click();
    }
    // The load button's dialog answered with `path`.
    void OpenFile(const std::string& path) {
        dialogs.fileNames = {path};
        W().SpdBtnOpen->click();
    }
    void LoadFile(const std::string& path) {
        OpenFile(path);
        ASSERT_EQ(program->Context().TargetFileLoaded, 1) << path;
    }
    void SaveProject(const std::string& path) {
        dialogs.fileNames = {path};
        W().SavetoProjectFile1->trigger();
        ASSERT_TRUE(QFile::exists(QString::fromStdString(path)));
        dialogs.shown.clear();
    }
    void LoadProject(const std::string& path) {
        dialogs.fileNames = {path};
        W().LoadFromProjectFile1->trigger();
    }

    // F9, as the units receive it.
    SentFrames Program() { return Run(W().Programming1); }
    // A command's menu item (its key) or button, as the units receive it.
    SentFrames Run(QAction* item) { return SentBy(item); }
    SentFrames Run(QAbstractButton* button) {
        return SentBy([button] { button->click(); });
    }
    std::vector<std::string> Panels() {
        std::vector<std::string> p;
        for (int i = 0; i < W().StatusBarX->PanelCount(); ++i) p.push_back(W().StatusBarX->PanelText(i).toStdString());
        return p;
    }
    // F12 on channel 1, as its unit reads the chip.
    void ReadBack() {
        W().ReadChipMemory1->trigger();
        EXPECT_TRUE(AllIdle());
    }
    // What a command that needs a file sends while none is loaded.
    SentFrames Refused() {
        SentFrames s;
        s.boxes = {program->Context().Msg("cstLoadTargetFile")};
        return s;
    }
};

// The assembled program against one simulated unit, started afresh at will.
class OneUnitProgramTest : public UnitsProgramTest {
protected:
    void SetUp() override {
        UnitsProgramTest::SetUp();
        StartUnits({0});
    }
    TDravikATProg& W() { return program->MainWindow(); }
    const DvtContext& Ctx() { return program->Context(); }
};

// Chooses a chip of the table by name through the chip button, as the chip
// dialog's OK does.
inline void ChooseChip(TProgram& program, const std::string& name) {
    const auto at = FindChip(name);
    ASSERT_TRUE(at.has_value()) << name;
    program.ChipChoice().ShowChipSelect = [&program, at, name](std::string& chosen) {
        ApplyChipChoice(program.Context(), at->Series, at->Index, name);
        chosen = name;
        return true;
    };
    program.MainWindow().DevButton->click();
}

}  // namespace dvt
