// A touch controller end to end: an .xcfg file into the image, programmed into
// a simulated controller, read back through channel 1 with the touch
// routines, "RdCfg.raw" and the log checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "QtWait.h"
#include "ShippedTexts.h"
#include "SimUnit.h"
#include "TComm.h"
#include "XmtParseRaw.h"
#include "XmtParseXCfg.h"
#include "CommandPtyRig.h"
#include "receive/PtyRig.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

using namespace testing_wait;
using namespace testing_fakes;
using sim::Memory;
using touch_kit::XcfgFixture;

// One simulated controller with the real touch routines hooked into the answer machine. Their
// output goes to the same log as the engine's, so tests can check the order of both.
struct TouchRig : CommandPtyRig {
    // The process id separates parallel runs. Tests within one process reuse the name, which works
    // because the destructor removes the directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("touch_e2e_" + std::to_string(::getpid()));
    std::string folder = dir.string();

    TouchRig() : CommandPtyRig(1) {
        std::filesystem::create_directories(dir);
        AnswerHooks& h = answers.Hooks();
        auto print = [this](const Lines& lines) {
            for (const std::string& l : lines) log.AddInfoLine(l);
        };
        // The hooks outlive the constructor, so they hold a copy of print, which is a local
        // variable, and reach the rig through this.
        h.TakeTouchImage = [this, print] { print(TakeTouchImage(ctx, TouchImageSource::ReadBack)); };
        // The folder is read when the hook runs, not when it is set, so a test can redirect the
        // export after the rig has been built.
        h.WriteRawConfigFile = [this, print] { print(WriteRawConfigFile(ctx, folder)); };
        h.ShowTouchVersionInfo = [this, print] { print(ShowTouchVersionInfo(ctx.ChipSettings)); };
        h.ShowTouchObjectTable = [this, print] { print(ShowTouchObjectTable(ctx)); };
        h.TouchIndexTicked = [] { return true; };
        TChipSettings& s = ctx.ChipSettings;
        // These settings are made after the base constructor has already found the unit.
        s.FamilyCode = 0xFA;
        s.FlashSize = 4;
        s.EepromSize = 0;
    }
    ~TouchRig() { std::filesystem::remove_all(dir); }

    bool Idle() {
        return WaitFor([&] { return !ctx.Ch(1).Busy; }, kPatienceMs);
    }
    // A file that was never written gives an empty string, so a missing export shows up as a
    // failed comparison.
    std::string Exported() {
        std::ifstream in(dir / "RdCfg.raw", std::ios::binary);
        std::stringstream got;
        got << in.rdbuf();
        return got.str();
    }
    bool Logged(const std::string& line) const {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
};

TEST(TouchEndToEnd, AnXcfgFileProgramsAndReadsBackUnchanged) {
    TouchRig r;
    XcfgFixture fx;
    ASSERT_TRUE(ReadXcfgText(touch_kit::ClearedForTouch(r.ctx), fx.text, false).Loaded());
    SetTouchSizesFromConfig(r.ctx.ChipSettings);
    r.ctx.TargetFileLoaded = 1;
    // Taken before programming, as the reference for both the chip's memory and the later
    // read-back.
    const Bytes image(r.ctx.FlashImage.begin(), r.ctx.FlashImage.begin() + kTouchBlockBytes);

    r.commands.SpdBtnProgClick();
    ASSERT_TRUE(r.Idle());
    // Compared in the simulator's memory first, so a programming fault is told apart from a
    // read-back fault.
    EXPECT_EQ(r.UnitOf(1)->Chip().ReadAll(Memory::Touch), image);
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);

    // The image and the stored CRC are wiped so that the values checked below must come from the
    // read-back and not from the file loaded earlier.
    std::fill(r.ctx.FlashImage.begin(), r.ctx.FlashImage.end(), std::uint8_t(0xFF));
    r.ctx.ChipSettings.TouchInfoCrc = 0;
    r.log.lines.clear();
    r.commands.ReadChipMemory1Click();
    ASSERT_TRUE(r.Idle());
    EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), r.ctx.FlashImage.begin()));

    const TChipSettings& s = r.ctx.ChipSettings;
    // FlashSum keeps the low 16 bits of the plain byte sum over the chip's flash size, so the sum
    // is built in 32 bits and cut at the comparison.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < s.FlashBytes(); ++i) sum += r.ctx.FlashImage[i];
    EXPECT_EQ(s.FlashSum, std::uint16_t(sum));
    EXPECT_EQ(s.TouchInfoCrc, fx.infoCrc);
    EXPECT_EQ(s.TouchDataCrc, fx.dataCrc);
    EXPECT_EQ(s.ChipIndex, 0xA6);
    EXPECT_EQ(s.FuseLow, 0xA6);
    EXPECT_EQ(s.TouchConfigEnd, 37);

    // The read-back's computed CRCs are the file's.
    EXPECT_TRUE(r.Logged(FormatText("> Calculated CRC_24 Sum = 0x%0.8x.", {fx.infoCrc})));
    EXPECT_TRUE(r.Logged(FormatText("> Read Data CRC_24 Sum  = 0x%0.8x.", {fx.infoCrc})));
    EXPECT_TRUE(r.Logged(FormatText("> Calculate Object Data CRC_24 Sum = 0x%0.8x.", {fx.dataCrc})));
    // The address appears in hexadecimal and in decimal: 0x001A is 26.
    EXPECT_TRUE(r.Logged(" T= 009, Addr= 0x001A(026), Size= 006, INST= 02, IDS= 16,"));
    // Stops the test on a short log, because size() - 2 below would wrap around.
    ASSERT_GE(r.log.lines.size(), 2u);
    EXPECT_EQ(r.log.lines[r.log.lines.size() - 2], FormatText("cstAllDataCheckSum %x", {s.FlashSum}));
    EXPECT_EQ(r.log.lines.back(), "");

    // The export reads back into the same image.
    const std::string exported = r.Exported();
    // The file on disk must equal the text built from the image in memory, so nothing was lost or
    // translated while writing.
    EXPECT_EQ(exported, BuildRawConfigText(r.ctx).Text);
    // A second context starts without this run's image, so the comparison covers what the exported
    // text itself carries.
    auto other = touch_kit::TouchContext();
    ASSERT_TRUE(ReadRawConfigText(*other, exported).Loaded());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), other->FlashImage.begin()));
}

TEST(TouchEndToEnd, AFreshControllerAnswersWithAValidBlock) {
    TouchRig r;
    r.ctx.ChipSettings.TouchConfigCrc = 0;
    // Nothing is programmed first, so the block read here is the one the simulated controller
    // starts with.
    r.commands.ReadChipMemory1Click();
    ASSERT_TRUE(r.Idle());
    const auto calc = std::find_if(r.log.lines.begin(), r.log.lines.end(), [](const std::string& l) {
        return l.rfind("> Calculated CRC_24 Sum = 0x", 0) == 0;
    });
    ASSERT_NE(calc, r.log.lines.end());
    // The stored value is expected on the line after the computed one, so that line has to exist
    // before it is read.
    ASSERT_NE(calc + 1, r.log.lines.end());
    // Both texts have their number at offset 26: the shorter wording of the second line is made up
    // by an extra space before the equals sign.
    EXPECT_EQ(calc->substr(26), calc[1].substr(26));  // computed = stored
    EXPECT_EQ(r.ctx.ChipSettings.TouchObjectCount, 3);
    EXPECT_EQ(r.ctx.ChipSettings.TouchConfigStart, 28);
    const std::string exported = r.Exported();
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 4 + 4);  // head and four instances
}

TEST(TouchEndToEnd, AnExportThatCannotBeWrittenIsLoggedAndTheStepsAfterItRun) {
    TouchRig r;
    LoadShippedTexts(r.ctx);
    // A plain file stands where the export folder would need a directory, so "plain/sub" can be
    // neither created nor opened.
    std::ofstream(r.dir / "plain") << "x";
    r.folder = (r.dir / "plain" / "sub").string();
    // A value different from the controller's, so that 0xA6 at the end proves the settings were
    // refreshed despite the failed export.
    r.ctx.ChipSettings.FuseLow = 0x11;
    r.commands.ReadChipMemory1Click();
    ASSERT_TRUE(r.Idle());
    const auto failed = std::find_if(r.log.lines.begin(), r.log.lines.end(), [](const std::string& l) {
        return l.rfind("> Cannot write RdCfg.raw: ", 0) == 0;
    });
    ASSERT_NE(failed, r.log.lines.end());
    // The search starts at the error line, so the version header must come after it and not just
    // somewhere in the log.
    EXPECT_NE(std::find(failed, r.log.lines.end(), "> Version Information Header are : "), r.log.lines.end());
    EXPECT_EQ(r.ctx.ChipSettings.FuseLow, 0xA6);  // the read-back's values, not an earlier file's
    EXPECT_EQ(r.log.lines.back(), "");
}

}  // namespace
}  // namespace dvt
