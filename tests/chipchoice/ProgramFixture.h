// The assembled program, started offscreen without units, with hooks that
// record which family routine, view refresher and dialog would run.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppPaths.h"
#include "ChipChoice.h"
#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "Dialogs.h"
#include "DravikT3xMain.h"
#include "PortDiscovery.h"
#include "ProgOptions.h"
#include "ProgramAssembly.h"

namespace dvt {

// Chooses every chip of the table in turn, in table order, on a context of
// its own, and hands each chosen chip's name and settings to `visit`; stops
// when `visit` returns false.
inline void ForEachChosenChip(const std::function<bool(const std::string&, const TChipSettings&)>& visit) {
    auto ctx = MakeContext();
    const auto series = ChipSeriesTable();
    for (std::size_t s = 0; s < series.size(); ++s)
        for (std::size_t i = 0; i < series[s].Chips.size(); ++i) {
            const std::string name(series[s].Chips[i]);
            if (!ApplyChipChoice(*ctx, int(s), int(i), name)) continue;
            if (!visit(name, ctx->ChipSettings)) return;
        }
}

class NoPorts : public IPortLister {
public:
    std::vector<std::string> ListPorts() override { return {}; }
};

class ProgramFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    NoPorts ports;
    std::unique_ptr<TProgram> program;
    std::vector<std::string> calls;  // family routines, view refreshers and dialogs, by name

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetWritableDirForTests(dir.path());
    }
    void TearDown() override {
        program.reset();
        SetWritableDirForTests(QString());
    }

    // Starts the program; with record, every hook records its name.
    void Start(Edition edition = Edition::English, bool record = true) {
        program = std::make_unique<TProgram>(edition, dialogs, ports);
        program->SetDelay([](int) {});
        if (record) RecordHooks();
        W().show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(W().StartupDone());
        dialogs.shown.clear();
    }
    void RecordHooks() {
        TChipChoice& c = Choice();
        for (std::size_t i = 0; i < kFamilySetupCount; ++i)
            c.Family().Setup[i] = [this, i] { calls.emplace_back(FamilySetupName(FamilySetup(i))); };
        for (std::size_t i = 0; i < kFuseEditRefreshCount; ++i)
            c.Family().FuseEdits[i] = [this, i] { calls.emplace_back(FuseEditRefreshName(FuseEditRefresh(i))); };
        for (std::size_t i = 1; i < kConfigDialogCount; ++i)
            c.ConfigDialogs()[i] = [this, i] { calls.emplace_back(ConfigDialogClassName(ConfigDialog(i))); };
        c.Views().ShowFileSummary = [this] { calls.emplace_back("ShowFileSummary"); };
        c.Views().ShowFlashData = [this](std::uint32_t from, std::uint32_t to) {
            calls.push_back("ShowFlashData " + std::to_string(from) + ".." + std::to_string(to));
        };
        c.Views().ShowUserSignature = [this] { calls.emplace_back("ShowUserSignature"); };
        c.Views().ShowEepData = [this] { calls.emplace_back("ShowEepData"); };
        c.Views().ShowEepSummary = [this] { calls.emplace_back("ShowEepSummary"); };
    }

    TDravikATProg& W() { return program->MainWindow(); }
    DvtContext& Ctx() { return program->Context(); }
    TChipChoice& Choice() { return program->ChipChoice(); }
    TChipSettings& S() { return Ctx().ChipSettings; }

    // Chooses a chip as the selection dialog's OK does, through the chip button.
    void Choose(const std::string& name) {
        Choice().ShowChipSelect = [this, name](std::string& chosen) {
            const auto at = FindChip(name);
            EXPECT_TRUE(at.has_value()) << name;
            if (!at) return false;
            ApplyChipChoice(Ctx(), at->Series, at->Index, name);
            chosen = name;
            return true;
        };
        W().DevButton->click();
    }
    // Runs fn inside the event loop of the modal dialog about to open, once
    // the dialog has settled: what its showing posted has run by then.
    void WhenDialogSettles(std::function<void()> fn) {
        QMetaObject::invokeMethod(
            &W(), [this, fn] { QMetaObject::invokeMethod(&W(), fn, Qt::QueuedConnection); }, Qt::QueuedConnection);
    }
    int Count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    int LogCount(const QString& part) {
        int n = 0;
        for (const QString& l : W().InfoLines())
            if (l.contains(part)) ++n;
        return n;
    }
    QString Msg(const char* key) { return QString::fromStdString(Ctx().Msg(key)); }
};

}  // namespace dvt
