// File commands on a fresh context with a recording window stand-in,
// scripted dialogs, a recording log and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "DVxParsFileAT.h"
#include "FileCommands.h"
#include "FormatText.h"
#include "ShippedTexts.h"
#include "chips/FakeChipHost.h"
#include "readers/ReaderFixtures.h"

namespace filecmds_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class FakeFileHost : public dvt::IFileCommandsHost {
public:
    struct View {
        dvt::HexLayout layout;
        // The span does not own its bytes. It shows the image as it is when the test looks at it,
        // and it must not be used after the image is gone.
        std::span<const std::uint8_t> image;
        int shows = 0;
    };
    std::map<dvt::HexViewId, View> views;
    // Empty means that the host was never told, so a test that expects false also proves that the
    // call was made.
    std::optional<bool> eepromPage, eepromBoxes, userSigBoxes, userRowErase;
    std::string product = "?????????";
    std::map<int, std::string> panels;
    // The two options answer the commands' questions. A test changes them before it starts a load.
    bool digestOption = true, touchIndex = false;
    int noTargetFileShown = 0;

    void ShowHexView(dvt::HexViewId v, std::span<const std::uint8_t> image, const dvt::HexLayout& layout) override {
        // The entry is created by the first show, so a test can use the map's count to ask whether
        // a view was shown at all.
        View& view = views[v];
        view.layout = layout;
        view.image = image;
        ++view.shows;
    }
    void SetEepromPageVisible(bool v) override { eepromPage = v; }
    void SetEepromBoxes(bool t) override { eepromBoxes = t; }
    void SetUserSignatureBoxes(bool t) override { userSigBoxes = t; }
    void SetUserRowEraseBox(bool t) override { userRowErase = t; }
    void SetProductName(const std::string& n) override { product = n; }
    void SetStatusPanel(int p, const std::string& t) override { panels[p] = t; }
    bool DigestChecksumOption() const override { return digestOption; }
    bool TouchIndexOption() const override { return touchIndex; }
    void ShowNoTargetFile() override { ++noTargetFileShown; }
};

// The message texts the commands use: the English language file's.
inline void SetTexts(dvt::DvtContext& ctx) { dvt::LoadShippedTexts(ctx); }

class FileCmdTest : public ::testing::Test {
protected:
    std::unique_ptr<dvt::DvtContext> ctx = dvt::MakeContext();
    dvt::ScriptedDialogs dlg;
    dvt::RecordingInfoLog log;
    FakeFileHost host;
    dvt::FakeChipHost chipHost;
    // Declared after the context, dialogs, log and hosts it is built on, so it is destroyed before
    // them.
    std::unique_ptr<dvt::TFileCommands> cmds;
    fs::path dir;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Names of parameterised tests contain slashes, which would turn into nested folders, so
        // they are replaced below.
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // The process number keeps test programs running side by side out of each other's folders.
        dir = fs::temp_directory_path() / ("dvt_filecmds_" + std::to_string(::getpid()) + "_" + name);
        // A run that was broken off may have left files behind; they are removed before the folder
        // is made again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetTexts(*ctx);
        cmds = std::make_unique<dvt::TFileCommands>(
            *ctx, dlg, log, host, &chipHost,
            dvt::TFileCommands::Dialogs{{"Open", "All Files (*)", "BIN"},
                                        {"Save As", "All Binary Files (*.bin *.BIN)", "bin"},
                                        {"Open DravikT3xx Project File", "", "prj"}});
    }
    void TearDown() override { fs::remove_all(dir); }

    void Chip(const readers_test::ChipMap& m) { readers_test::ApplyChip(*ctx, m); }
    // A chip of the table by name, with its memory layout, as a choice leaves it.
    void ChooseChip(std::string_view name) {
        ASSERT_TRUE(dvt::SelectChipByName(*ctx, name)) << name;
        ctx->ChipSelected = 1;
        // The layout is worked out from the selected chip's settings, so the selection has to come
        // first.
        dvt::ApplyChipMemoryLayout(*ctx, nullptr);
    }

    std::string Write(const std::string& name, std::string_view content) {
        const std::string p = (dir / name).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when the path is returned. Binary mode keeps line ends and zero bytes as given.
        std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        return p;
    }
    std::string Write(const std::string& name, const Bytes& content) {
        return Write(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    }
    static Bytes Read(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        // Stream-buffer iterators do not skip white space, so the bytes come back unchanged. A
        // file that cannot be opened gives an empty result.
        return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    bool Logged(const std::string& line) const {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
    // The texts come in the order the boxes appeared, so a test can compare the whole sequence at
    // once.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> t;
        for (const auto& s : dlg.shown) t.push_back(s.text);
        return t;
    }
};

}  // namespace filecmds_test
