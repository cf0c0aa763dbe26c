// The assembled program's tests: a port list the test fills and counts, and a
// fixture with its own write folder and scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QToolButton>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "ChipChoice.h"
#include "ChipSelectATx.h"
#include "ProgramAssembly.h"
#include "Dialogs.h"
#include "PortDiscovery.h"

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
