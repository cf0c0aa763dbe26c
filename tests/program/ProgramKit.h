// The assembled program's tests: a port list the test fills and counts, and a
// fixture with its own write folder and scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "ChipChoice.h"
#include "ChipSelectATx.h"
#include "ProgramAssembly.h"
#include "Dialogs.h"
#include "PortDiscovery.h"
#include "QtWait.h"
#include "SentFrames.h"
#include "SimUnit.h"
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

    // A file of the test's folder, written whole; its path.
    std::string Write(const char* name, const std::string& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
        return dir.filePath(name).toStdString();
    }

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

    // A command's menu item (its key), as the units receive it, with the
    // boxes it showed.
    SentFrames Run(QAction* item) {
        ClearUnitLogs();
        dialogs.shown.clear();
        item->trigger();
        EXPECT_TRUE(AllIdle());
        testing_wait::Settle(20);  // a frame of a refused command would have arrived by now
        SentFrames out;
        for (const auto& b : dialogs.shown) out.boxes.push_back(b.text);
        for (int n = 1; n <= int(units.size()); ++n)
            for (const sim::Bytes& packet : UnitOn(n).Packets()) out.Add(unit::DecodePacket(packet));
        return out;
    }

    // The units forget what they received so far.
    void ClearUnitLogs() {
        for (auto& u : units) {
            u->SetKeepLog(false);
            u->SetKeepLog(true);
        }
    }

    std::vector<std::unique_ptr<sim::SimUnit>> units;
    std::unique_ptr<TProgram> program;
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
