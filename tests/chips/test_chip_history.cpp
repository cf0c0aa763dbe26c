// A chip choice gives the same settings, labels and packet header whatever was
// chosen before: every chip of the table, chosen after start-up, after itself
// and after a spread of other chips, as the window chooses it (the chip, its
// memory layout, its family's set-up and the fuse-edit refresh), without
// widgets; and the same header after a target file is loaded for it. A touch
// controller is chosen with no configuration loaded: the commands that send
// the block refuse until a file is loaded for it, and the frames that do go
// out carry nothing of an earlier configuration.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <unistd.h>
#include <string>
#include <vector>

#include "ChipInitSetts.h"
#include "ChipRecordFields.h"
#include "SentFrames.h"
#include "ChipSelectATx.h"
#include "CommATM1.h"
#include "FamilyHandlers.h"
#include "FileCommands.h"
#include "XmtParseRaw.h"
#include "XmtParseXCfg.h"
#include "XmtTouchSett.h"
#include "UnitDecode.h"
#include "commands/CommandRig.h"
#include "readers/ReaderFixtures.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

constexpr std::string_view kPageFormat = "%dKB, page %d bytes";

// Everything a choice leaves behind that the operator or a unit gets to see.
struct Outcome {
    std::vector<std::pair<std::string, std::string>> fields;  // the record, field by field
    std::array<std::uint8_t, kSettingsHeaderSize> header{};
    std::string flashLabel, eepromLabel;
    std::vector<std::string> steps;  // what the set-up and the refresh did to the controls
};

// A flash-only target file: 1 KiB of a pattern, loaded as a raw binary.
const std::string& FlashOnlyFile() {
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() /
                       ("dvt_chip_history_" + std::to_string(::getpid()) + ".bin");
        std::ofstream f(p, std::ios::binary);
        for (int i = 0; i < 1024; ++i) f.put(char(i * 7 + 3));
        return p.string();
    }();
    return path;
}

// A file of this test (a touch configuration, an EEPROM or user-row file),
// written under `name`.
std::string TouchFile(const std::string& name, const std::string& text) {
    const auto p = std::filesystem::temp_directory_path() /
                   FormatText("dvt_chip_history_%d_%s", {int(::getpid()), name});
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// The touch fixture's configuration as an .xcfg file that gives its CRC as crc.
std::string TouchConfigFile(std::uint32_t crc) {
    std::string text = touch_kit::XcfgFixture().text;
    const std::size_t line = text.find("\nCHECKSUM=") + 1;
    text.replace(line, text.find('\n', line) - line, FormatText("CHECKSUM=0x%x", {crc}));
    return TouchFile(FormatText("%x.xcfg", {crc}), text);
}

// The same configuration in the OBP_RAW form, as the export writes it.
std::string RawTouchConfigFile() {
    auto ctx = MakeContext();
    EXPECT_TRUE(ReadXcfgText(*ctx, touch_kit::XcfgFixture().text, false).Loaded());
    return TouchFile("fixture.raw", BuildRawConfigText(*ctx).Text);
}

// A raw image of a touch configuration: the file a touch controller loads
// where another chip loads the flash-only file.
const std::string& TouchImageFile() {
    static const std::string path =
        TouchFile("image.bin", touch_kit::MakeTouchConfig(0xA6, 0x14, {{7, 4, 1}, {8, 30, 2}}, 0).BinFile());
    return path;
}

class Window {
public:
    Window() : handlers_(MakeFamilyHandlers()) {
        // The same start whatever the command rig set up.
        ctx_.ChipSettings = TChipSettings{};
        InitChipSettings(ctx_, nullptr);
        ctx_.Ch(1).Found = 1;
        files_.DigestLimit = 0;  // the digest is the file's, not the chip's
        // The readers log their lines, as the program's do.
        auto take = [this](const TouchFileResult& r) {
            for (const std::string& line : r.Log) log_.AddInfoLine(line);
            return r.Loaded();
        };
        files_.Routines().ReadXcfgFile = [this, take](const std::string& path) {
            return take(ReadXcfgFile(ctx_, path, false));
        };
        files_.Routines().ReadRawConfigFile = [this, take](const std::string& path) {
            return take(ReadRawConfigFile(ctx_, path));
        };
        rig_.answers.Hooks().TakeTouchImage = [this] { TakeTouchImage(ctx_, TouchImageSource::ReadBack); };
        // The touch step's own texts name their keys and numbers.
        for (const char* key : {"cstTouchFileShort", "cstTouchObjectPastLastAddress", "cstTouchConfigPastBlock"})
            ctx_.MessageTexts[key] = std::string(key) + " %d %d";
        ctx_.MessageTexts["cstTouchObjectInInfoBlock"] = "cstTouchObjectInInfoBlock %d %d %d";
    }

    // The file command's load for the chip chosen now; without a path, the
    // flash-only file, or a touch image for a touch controller.
    void Load(std::string path = {}) {
        if (path.empty()) path = ctx_.ChipSettings.FamilyCode == famTouch ? TouchImageFile() : FlashOnlyFile();
        log_.lines.clear();
        files_.LoadTargetFile(path);
        ASSERT_TRUE(ctx_.TargetFileLoaded) << path;
    }
    // The flash save (F2) into path.
    void Save(const std::string& path) {
        dialogs_.fileNames = {path};
        files_.FileSaveBtnClick();
    }
    // The lines the file commands logged, from the last Load or TryLoad on.
    const std::vector<std::string>& LoadLog() const { return log_.lines; }
    // A load that may be refused; true when the file loaded.
    bool TryLoad(const std::string& path) {
        log_.lines.clear();
        files_.LoadTargetFile(path);
        return ctx_.TargetFileLoaded == 1;
    }

    // Runs a command against the unit on channel 1, which answers every
    // packet with success (a read-back request with a failure, so the images
    // stay), and returns what went out.
    SentFrames Run(void (TCommands::*command)()) {
        testing_fakes::CommandRig& r = rig_;
        const std::size_t from = r.comms[0].writes.size();
        r.dialogs.shown.clear();
        (r.commands.*command)();
        for (int k = 0; ctx_.Ch(1).Busy && k < 1000; ++k) {
            const std::uint8_t asked = r.Last(1).Command;
            if (asked == 0x9D && !chipEeprom_.empty()) r.Reply(1, chipEeprom_);
            else if (asked != 0x9B) testing_fakes::ServeOne(r, 1);
            else if (chipBlock_.empty()) r.Status(1, 0x45);
            else r.Reply(1, chipBlock_);
        }
        EXPECT_EQ(ctx_.Ch(1).Busy, 0);
        SentFrames out;
        for (const auto& b : r.dialogs.shown) out.boxes.push_back(b.text);
        for (std::size_t i = from; i < r.comms[0].writes.size(); ++i)
            out.Add(unit::DecodeFrame(r.comms[0].writes[i]));
        return out;
    }
    SentFrames Program() { return Run(&TCommands::SpdBtnProgClick); }
    // F12 on a touch controller whose unit reads `block` from the chip.
    SentFrames ReadBack(const touch_kit::Bytes& block) {
        chipBlock_ = block;
        SentFrames sent = Run(&TCommands::ReadChipMemory1Click);
        chipBlock_.clear();
        return sent;
    }
    // "Read EEP Data" on channel 1, whose chip's EEPROM holds `eeprom`.
    SentFrames ReadEeprom(const touch_kit::Bytes& eeprom) {
        chipEeprom_ = eeprom;
        SentFrames sent = Run(&TCommands::ReadEEPData1Click);
        chipEeprom_.clear();
        return sent;
    }
    // The EEPROM and user-signature file commands, and "Save EEP Data" into
    // `path`, for the chip chosen now.
    void LoadEeprom(const std::string& path) {
        dialogs_.fileNames = {path};
        files_.LoadEEPDataFile1Click();
    }
    void LoadUserSignature(const std::string& path) {
        dialogs_.fileNames = {path};
        files_.LoadUserSigFile1Click();
    }
    void SaveEeprom(const std::string& path) {
        dialogs_.fileNames = {path};
        files_.SaveEEPDatatoFile1Click();
    }
    // "Enable Writing EEP Data": programming sends the EEPROM after the flash.
    void WriteEeprom() { ctx_.ChipSettings.WriteEeprom = 1; }
    const std::string& LastLogLine() const { return rig_.log.lines.back(); }

    const DvtContext& Context() const { return ctx_; }

    // The choice alone, as a chip chosen before.
    void Select(std::string_view name) {
        RecordingFormControls c;
        Apply(name, c);
    }

    Outcome Choose(std::string_view name, bool load = false) {
        RecordingFormControls c;
        Apply(name, c);
        if (load) Load();
        Outcome o = Now();
        o.steps = std::move(c.steps);
        return o;
    }

    // What the record and the header hold now.
    Outcome Now() const {
        const TChipSettings& s = ctx_.ChipSettings;
        Outcome o;
        o.flashLabel = FlashSizeCaption(s, kPageFormat);
        o.eepromLabel = EepromSizeCaption(s);
        o.fields = RecordFields(s, ctx_.ChipParse);
        o.header[0] = s.EepromPageSize;
        o.header[2] = s.FamilyCode;
        o.header[3] = s.ChipIndex;
        WriteSettingsHeaderFields(s, o.header);
        o.header[60 - kSettingsHeaderPos] = o.header[61 - kSettingsHeaderPos] = 0;  // the poll times
        return o;
    }

private:
    void Apply(std::string_view name, RecordingFormControls& c) {
        DvtContext& ctx = ctx_;
        const TChipSettings& s = ctx.ChipSettings;
        c.SetText("MCUNameEdit", std::string(name));
        c.steps.clear();
        EXPECT_TRUE(SelectChipByName(ctx, name));
        ctx.ChipSelected = 1;
        ShowNonTouchControls(s.FamilyCode, c);
        ApplyChipMemoryLayout(ctx, nullptr);
        if (const auto& setup = handlers_.Setup[std::size_t(FamilySetupFor(s.FamilyCode))]) setup(ctx, c);
        if (s.FamilyCode < 0xFD) {
            const FuseEditRefresh r = FuseEditRefreshAfterChoice(s.FamilyCode);
            if (r != FuseEditRefresh::UserSignature)
                if (const auto& refresh = handlers_.FuseEdits[std::size_t(r)]) refresh(ctx, c);
        }
    }

    touch_kit::Bytes chipBlock_;  // what a read-back request is answered with (empty: a failure)
    touch_kit::Bytes chipEeprom_;  // what an EEPROM read is answered with (empty: the EEPROM image)
    testing_fakes::CommandRig rig_{1};
    DvtContext& ctx_ = rig_.ctx;
    FamilyHandlerSet handlers_;
    ScriptedDialogs dialogs_;
    RecordingInfoLog log_;
    NoWindowFileHost host_;
    TFileCommands files_{ctx_, dialogs_, log_, host_, nullptr, {}};
};

std::vector<std::string> AllChipNames() {
    std::vector<std::string> names;
    for (const ChipSeries& series : ChipSeriesTable())
        for (std::string_view n : series.Chips) names.emplace_back(n);
    return names;
}

// One chip of every series, and the chips whose rules write what others leave:
// calibration bytes, extended fuses, the ATmega406 options, USB and HV parts,
// XMEGA boot sections, tinyAVR 2, AVR DA, SAM L, the serial-EEPROM address
// modes and both touch addresses.
const char* const kBefore[] = {
    "ATtiny10",     "ATtiny2313A",   "ATtiny84A",      "ATtiny85",         "ATtiny26",       "ATtiny167",
    "ATtiny828",    "ATtiny1624x",   "ATtiny3216x",    "ATmega4809",       "AVR128DA64",     "ATmega8515x",
    "ATmega88PB",   "ATmega16",      "ATmega16U4RC",   "ATmega16HVB",      "ATmega328PB",    "ATmega406",
    "ATmega640",    "ATmega128(L)",  "ATmega256RFR2",  "AT90PWM316",       "ATxmega128A1",   "ATxmega8E5",
    "ATSAMC21N18",  "ATSAMD21J18A",  "ATSAML22N18A",   "ATSAM4LS8CA-xxx",  "ATSAM4SD32CB-xxx",
    "ATSAMG55J19A-MU", "ATSAME54x20Axx", "mXT640T",    "mxT449Tx",         "24xx1024",       "STM24M01x",
    "AT24C01",      "24xx04",
};

void ExpectSame(const Outcome& fresh, const Outcome& after, const std::string& name, const char* before) {
    if (fresh.fields == after.fields && fresh.header == after.header && fresh.flashLabel == after.flashLabel &&
        fresh.eepromLabel == after.eepromLabel && fresh.steps == after.steps)
        return;
    SCOPED_TRACE(name + " after " + before + " (and the chips before it)");
    for (std::size_t i = 0; i < fresh.fields.size(); ++i)
        EXPECT_EQ(fresh.fields[i].second, after.fields[i].second) << fresh.fields[i].first;
    EXPECT_EQ(fresh.header, after.header);
    EXPECT_EQ(fresh.flashLabel, after.flashLabel);
    EXPECT_EQ(fresh.eepromLabel, after.eepromLabel);
    EXPECT_EQ(fresh.steps, after.steps);
}

TEST(ChipHistory, EveryChipGivesTheSameSettingsWhateverWasChosenBefore) {
    const std::vector<std::string> names = AllChipNames();
    ASSERT_EQ(names.size(), std::size_t(kChipNameCount));
    std::map<std::string, Outcome> fresh;
    for (const std::string& n : names) fresh[n] = Window().Choose(n);

    // The same chip again, after itself.
    {
        Window w;
        for (const std::string& n : names) {
            w.Select(n);
            ExpectSame(fresh[n], w.Choose(n), n, "itself");
            if (HasFailure()) return;
        }
    }
    for (const char* before : kBefore) {
        Window w;
        for (const std::string& n : names) {
            w.Select(before);
            ExpectSame(fresh[n], w.Choose(n), n, before);
            if (HasFailure()) return;  // one pair tells the story
        }
    }
}

// What a command sends after a target file is loaded for a chip: the same
// header whether the chip before had EEPROM or not (a chip without EEPROM
// sends the sums 0 and 0, never those of the chip before).
TEST(ChipHistory, AfterALoadEveryChipSendsTheSameHeaderWhateverWasChosenBefore) {
    const std::vector<std::string> names = AllChipNames();
    std::map<std::string, Outcome> fresh;
    for (const std::string& n : names) fresh[n] = Window().Choose(n, true);
    for (const char* before : {"ATxmega8E5", "ATmega88P", "ATmega64C1", "ATtiny13A", "AVR32DA28", "mXT640T"}) {
        Window w;
        for (const std::string& n : names) {
            w.Choose(before, true);
            const Outcome after = w.Choose(n, true);
            if (after.header == fresh[n].header) continue;
            for (std::size_t i = 0; i < after.header.size(); ++i)
                EXPECT_EQ(int(after.header[i]), int(fresh[n].header[i]))
                    << "header byte " << i + kSettingsHeaderPos << ": " << n << " after " << before << " and a load";
            return;  // one pair tells the story
        }
    }
    const Outcome samc = fresh["ATSAMC20J17"];
    EXPECT_EQ(samc.header[44 - kSettingsHeaderPos] | samc.header[45 - kSettingsHeaderPos], 0);
    EXPECT_EQ(samc.header[46 - kSettingsHeaderPos] | samc.header[47 - kSettingsHeaderPos], 0);
}

std::string HeaderDifferences(const Outcome& want, const Outcome& got) {
    std::string out;
    for (std::size_t i = 0; i < want.header.size(); ++i)
        if (want.header[i] != got.header[i])
            out += FormatText(" byte %d: %0.2x, not %0.2x;",
                              {unsigned(i + kSettingsHeaderPos), got.header[i], want.header[i]});
    return out;
}

// Header bytes 48-51.
// Header bytes `from` to `from` + 3 as one number, low byte first.
std::uint32_t HeaderWord32(const Outcome& o, std::size_t from) {
    const auto at = [&o](std::size_t headerByte) { return std::uint32_t(o.header[headerByte - kSettingsHeaderPos]); };
    return at(from) | at(from + 1) << 8 | at(from + 2) << 16 | at(from + 3) << 24;
}
std::uint32_t HeaderTouchConfigCrc(const Outcome& o) { return HeaderWord32(o, 48); }
std::uint32_t HeaderEepromSums(const Outcome& o) { return HeaderWord32(o, 44); }

// After a touch configuration was loaded (either form), whatever chips are
// chosen next: a touch frame that sends a block carries exactly the header
// that went with it after its load, or the command is refused before any
// frame goes out. A touch controller is chosen with no configuration loaded,
// so the block commands refuse; its read-back request carries what a fresh
// choice sends (nothing of the earlier file's identity, sizes or CRCs); a
// file loaded again sends what it sends after a fresh choice. A chip of any
// other family sends what a fresh start sends for it.
TEST(ChipHistory, ATouchFrameCarriesTheHeaderOfItsLoadOrIsRefused) {
    const std::string files[] = {TouchConfigFile(0x1A2B3C), RawTouchConfigFile()};
    struct FollowUp {
        const char* name;
        std::vector<const char*> chips;  // chosen in turn after the load; "" is the loaded controller
        bool loadOnTheWay;               // the first of them loads a flash file of its own
    };
    const FollowUp followUps[] = {
        {"the same controller", {""}, false},
        {"another touch controller", {"mxT449Tx"}, false},
        {"the series' first controller", {"maXT1188Sxx"}, false},
        {"a classic chip and back", {"ATmega328P", ""}, false},
        {"a classic chip with its file and back", {"ATmega328P", ""}, true},
        {"a serial EEPROM and back", {"24xx1024", ""}, false},
        {"a SAM chip and another controller", {"ATSAMD21J18A", "mXT641T-AT"}, false},
    };
    // The commands whose frames send the block.
    void (TCommands::*const blockCommands[])() = {&TCommands::SpdBtnProgClick, &TCommands::SpdBtnDownLoadClick,
                                                   &TCommands::AutoSpdBtnXClick};
    const char* const loaded[] = {"mXT640T", "mxT224x"};
    for (const std::string& file : files)
        for (const char* first : loaded)
            for (const FollowUp& f : followUps) {
                SCOPED_TRACE(std::string(first) + " with " + file + ", then " + f.name);
                Window w;
                w.Choose(first);
                w.Load(file);
                std::vector<SentFrames> afterLoad;
                for (auto command : blockCommands) {
                    afterLoad.push_back(w.Run(command));
                    ASSERT_TRUE(afterLoad.back().boxes.empty());
                    ASSERT_FALSE(afterLoad.back().headers.empty());
                }

                std::string now;
                for (std::size_t i = 0; i < f.chips.size(); ++i) {
                    now = *f.chips[i] ? f.chips[i] : first;
                    w.Choose(now);
                    if (i == 0 && f.loadOnTheWay) w.Load();
                }
                ASSERT_EQ(w.Context().ChipSettings.FamilyCode, famTouch);
                for (std::size_t c = 0; c < std::size(blockCommands); ++c) {
                    const SentFrames later = w.Run(blockCommands[c]);
                    if (later.frames == 0)
                        EXPECT_EQ(later.boxes, std::vector<std::string>{"cstLoadTargetFile"});
                    else
                        EXPECT_EQ(later, afterLoad[c]) << "frames with another header";
                }
                // What we chose: the choice unloaded the configuration.
                EXPECT_EQ(w.Context().TargetFileLoaded, 0);
                EXPECT_EQ(w.Program().frames, 0u);

                Window fresh;
                fresh.Choose(now);
                const SentFrames readBack = w.Run(&TCommands::ReadChipMemory1Click);
                ASSERT_EQ(readBack.headers.size(), 1u);
                EXPECT_EQ(readBack, fresh.Run(&TCommands::ReadChipMemory1Click)) << "the read-back request";

                w.Load(file);
                fresh.Load(file);
                EXPECT_EQ(w.Program(), fresh.Program()) << "the file loaded again";
                if (HasFailure()) return;  // one case tells the story
            }
}

// A chip of another family after a touch configuration sends what a fresh
// start sends after the same choice: no touch CRC, no configuration's EEPROM
// sums; with its own file, the whole header is a fresh start's.
TEST(ChipHistory, AfterATouchLoadAnotherFamilySendsWhatAFreshStartSends) {
    const std::string configuration = TouchConfigFile(0x1A2B3C);
    const char* const others[] = {"ATSAMG53G19B-UUT", "ATmega6450", "ATxmega8E5", "AVR32DA28",
                                  "ATSAM4SD32CB-xxx", "24xx04",     "24xx1024",   "AT24C01"};
    for (const char* before : {"mXT640T", "mxT449Tx", "mXT641T-AT"})
        for (const char* next : others) {
            SCOPED_TRACE(std::string(next) + " after " + before + " and its configuration");
            Window w;
            w.Choose(before);
            w.Load(configuration);
            // Before a file of its own, the file sums are still the configuration's;
            // the CRC and the EEPROM sums are this chip's.
            const Outcome chosen = w.Choose(next), freshChoice = Window().Choose(next);
            EXPECT_EQ(HeaderTouchConfigCrc(chosen), HeaderTouchConfigCrc(freshChoice));
            EXPECT_EQ(HeaderEepromSums(chosen), HeaderEepromSums(freshChoice));
            w.Load();
            Window fresh;
            fresh.Choose(next, true);
            EXPECT_EQ(HeaderDifferences(fresh.Now(), w.Now()), "") << "with its file loaded";
        }
}

// A touch file that is refused lends nothing to the next one: a file that
// does not give the identity or the CRCs takes them from the last file that
// loaded, never from one refused in between.
TEST(ChipHistory, ARefusedTouchFileLendsNothingToTheNextOne) {
    const std::string first = TouchConfigFile(0x1A2B3C);
    // Every identity value and both CRCs, then a fault.
    const std::string refused[] = {
        TouchFile("refused.xcfg",
                  "[VERSION_INFO_HEADER]\nFAMILY_ID=0x11\nVARIANT=0x22\nVERSION=0x33\nBUILD=0x44\n"
                  "VENDOR_ID=0x55\nCHECKSUM=0x666666\nINFO_BLOCK_CHECKSUM=0x777777\n"
                  "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\nOBJECT_SIZE=2\n0 1 A=12a\n"),
        TouchFile("refused.raw", "OBP_RAW V1\n11 22 33 44 55 66 01\n777777\n666666\n0007 0000 0002 01 0G\n"),
    };
    // And every raw image that contradicts itself: it would bring another identity and CRC.
    std::vector<std::string> refusedFiles(std::begin(refused), std::end(refused));
    for (const touch_kit::DamagedTouchFile& f : touch_kit::DamagedTouchFiles())
        if (std::string_view(f.extension) == "bin") refusedFiles.push_back(TouchFile(std::string(f.name) + ".bin", f.text));
    // Objects only: identity and CRCs come from the file before.
    const std::string next = TouchFile("objects.xcfg",
                                       "[GEN_POWERCONFIG_T7 INSTANCE 0]\nOBJECT_ADDRESS=40\nOBJECT_SIZE=2\n"
                                       "0 1 IDLEACQINT=32\n1 1 ACTVACQINT=16\n");
    Window straight;
    straight.Choose("mXT640T");
    straight.Load(first);
    straight.Load(next);
    const SentFrames want = straight.Program();
    ASSERT_FALSE(want.headers.empty());
    EXPECT_EQ(want.headers.front()[26 - kSettingsHeaderPos], 0xA6) << "the family of the file before";

    for (const std::string& bad : refusedFiles) {
        SCOPED_TRACE(bad);
        Window w;
        w.Choose("mXT640T");
        w.Load(first);
        EXPECT_FALSE(w.TryLoad(bad));
        EXPECT_NE(std::find(w.LoadLog().begin(), w.LoadLog().end(), std::string(kTouchFormatErrorLine)),
                  w.LoadLog().end());
        EXPECT_EQ(w.Program().frames, 0u);
        w.Load(next);
        EXPECT_EQ(w.Program(), want);
    }
}

// ---- a touch configuration whole on every path ----

using touch_kit::TouchConfigForms;
enum class TouchForm { Xcfg, Raw, Bin };
constexpr TouchForm kTouchForms[] = {TouchForm::Xcfg, TouchForm::Raw, TouchForm::Bin};

// Configurations ending at 66 (the small one an earlier file leaves), above
// 256 and above 4096, each of another controller; at 60, 5135 and 6143, the
// end of the block; and one with a gap between its objects (T7 at 22..25, T9
// at 300..309; here T8, whose entry carries no report IDs), which the
// OBP_RAW form cannot give (its reader packs them).
const TouchConfigForms kTouchConfigs[] = {
    touch_kit::MakeTouchConfig(0xA6, 0x14, {{7, 4, 1}, {8, 10, 2}, {38, 15, 1}}, 0x1A2B3C),
    touch_kit::MakeTouchConfig(0xA4, 0x2C, {{7, 4, 1}, {8, 64, 8}, {38, 224, 3}}, 0x5D6E7F),
    touch_kit::MakeTouchConfig(0xA2, 0x10, {{7, 4, 1}, {71, 160, 32}}, 0x0F1E2D),
    touch_kit::MakeTouchConfig(0xA6, 0x21, {{7, 4, 1}, {8, 35, 1}}, 0x3C4D5E),
    touch_kit::MakeTouchConfig(0xA4, 0x22, {{7, 4, 1}, {71, 70, 73}}, 0x6F7A8B),
    touch_kit::MakeTouchConfig(0xA2, 0x23, {{7, 4, 1}, {71, 133, 46}}, 0x9CADBE),
    touch_kit::MakeTouchConfig(0xA6, 0x24, {{7, 4, 1}, {8, 10, 1, 300}}, 0x2B3C4D),
};
const TouchConfigForms& TouchConfig(std::size_t which) { return kTouchConfigs[which]; }

// The forms a configuration's image can be loaded in.
std::vector<TouchForm> FormsOf(const TouchConfigForms& c) {
    if (c.packed) return {std::begin(kTouchForms), std::end(kTouchForms)};
    return {TouchForm::Xcfg, TouchForm::Bin};
}

std::string TouchConfigPath(std::size_t which, TouchForm form) {
    const TouchConfigForms& c = TouchConfig(which);
    switch (form) {
    case TouchForm::Xcfg: return TouchFile(FormatText("config%d.xcfg", {which}), c.xcfg);
    case TouchForm::Raw: return TouchFile(FormatText("config%d.raw", {which}), c.raw);
    case TouchForm::Bin: break;
    }
    return TouchFile(FormatText("config%d.bin", {which}), std::string(c.bin.begin(), c.bin.end()));
}

// A frame without its configuration CRC (header bytes 48-51).
SentFrames WithoutConfigCrc(SentFrames s) {
    for (auto& h : s.headers) std::fill(h.begin() + (48 - 8), h.begin() + (52 - 8), std::uint8_t(0));
    return s;
}

// Every touch load (.xcfg, OBP_RAW, .bin) sends the image it loaded under the
// header that image's information block gives: identity, information CRC,
// the last configuration address (the highest byte any object covers, gaps
// or not), the sizes and the chip index, and the sums of the image. Nothing
// loaded before shows through; the forms send one frame, their
// configuration CRC aside (a .bin has none: 0), which is also the one
// "RdCfg.raw" holds, each object's bytes from its own address; a read-back of
// the image sends the same.
TEST(ChipHistory, EveryTouchLoadSendsTheHeaderOfTheImageItLoaded) {
    struct Earlier {
        const char* what;
        int config;  // -1: none
        TouchForm form;
    };
    const Earlier earlier[] = {{"a fresh choice", -1, TouchForm::Xcfg},
                               {"an .xcfg of another controller", 0, TouchForm::Xcfg},
                               {"a .bin", 2, TouchForm::Bin},
                               {"an OBP_RAW file", 1, TouchForm::Raw}};
    for (std::size_t which = 0; which < std::size(kTouchConfigs); ++which) {
        const TouchConfigForms& c = TouchConfig(which);
        std::map<TouchForm, SentFrames> fresh;
        for (const TouchForm form : FormsOf(c))
            for (const Earlier& e : earlier) {
                SCOPED_TRACE(FormatText("configuration %d (end %d) as %s after %s",
                                        {which, c.end, TouchConfigPath(which, form), e.what}));
                Window w;
                w.Choose("mXT640T");
                if (e.config >= 0) {
                    w.Load(TouchConfigPath(std::size_t(e.config), e.form));
                    w.Program();
                }
                w.Load(TouchConfigPath(which, form));
                const SentFrames sent = w.Program();
                ASSERT_EQ(sent.headers.size(), 1u);
                ASSERT_EQ(sent.data.size(), 1u);
                EXPECT_TRUE(std::equal(c.bin.begin(), c.bin.end(), sent.data[0].begin(), sent.data[0].end()))
                    << "the block";

                const unit::Header h = unit::DecodeHeader(sent.headers[0]);
                EXPECT_EQ(h.FuseLow, c.family);
                EXPECT_EQ(h.FuseHigh, c.variant);
                EXPECT_EQ(h.LockByte, c.objects);
                EXPECT_EQ(h.ChipIndex, c.family);
                EXPECT_EQ(h.EepromSum | std::uint32_t(h.EepromCheckValue) << 16, c.infoCrc);
                EXPECT_EQ(h.FlashPageSize, c.end) << "the last configuration address";
                EXPECT_EQ(h.FlashSize, c.SizeKb());
                EXPECT_EQ(h.AppFlashSize, c.SizeKb());
                const std::uint32_t sum =
                    std::accumulate(c.image.begin(), c.image.begin() + c.SizeKb() * 1024, 0u);
                EXPECT_EQ(h.FlashSum, std::uint16_t(sum));
                const std::uint32_t crc = form == TouchForm::Bin ? 0 : c.configCrc;
                EXPECT_EQ(h.I2cMemSize | std::uint32_t(h.TouchConfigCrcHigh) << 16, crc);
                EXPECT_EQ(BuildRawConfigText(w.Context()).Text, c.RawText(crc)) << "RdCfg.raw";

                // A touch controller is not verified: nothing goes out.
                EXPECT_EQ(w.Run(&TCommands::SpdBtnVerifyClick).frames, 0u);

                if (e.config < 0) fresh[form] = sent;
                else EXPECT_EQ(sent, fresh[form]) << "what the load sends after a fresh choice";
                if (HasFailure()) return;  // one case tells the story
            }
        for (const TouchForm form : FormsOf(c))
            EXPECT_EQ(WithoutConfigCrc(fresh[form]), WithoutConfigCrc(fresh[TouchForm::Bin]));

        // A read-back after a choice sends what the image's .bin sends; after
        // a file, the configuration CRC stays that file's, so it sends what
        // the file sent.
        Window chosen;
        chosen.Choose("mXT640T");
        chosen.ReadBack(c.bin);
        EXPECT_EQ(chosen.Program(), fresh[TouchForm::Bin]) << "a read-back after a choice";
        for (const TouchForm form : FormsOf(c)) {
            Window w;
            w.Choose("mXT640T");
            w.Load(TouchConfigPath(which, form));
            w.ReadBack(c.bin);
            EXPECT_EQ(w.Program(), fresh[form]) << "a read-back after " << TouchConfigPath(which, form);
            EXPECT_EQ(BuildRawConfigText(w.Context()).Text, c.RawText(form == TouchForm::Bin ? 0 : c.configCrc));
        }
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A touch image saves whole (F2, and the flash view's popup, which runs the
// same command): the 6,144-byte block a unit receives, whatever the sizes
// say, so the saved file loads back and sends the block and header its load
// sent (a .bin carries no configuration CRC: the text forms' goes to 0). A
// read-back saves alike.
TEST(ChipHistory, ATouchImageSavesWholeAndLoadsBackToTheSameFrame) {
    const std::string saved = TouchFile("saved.bin", "");
    for (std::size_t which = 0; which < std::size(kTouchConfigs); ++which) {
        const TouchConfigForms& c = TouchConfig(which);
        for (const TouchForm form : FormsOf(c)) {
            SCOPED_TRACE(FormatText("configuration %d (end %d) as %s", {which, c.end, TouchConfigPath(which, form)}));
            Window w;
            w.Choose("mXT640T");
            w.Load(TouchConfigPath(which, form));
            const SentFrames loaded = w.Program();
            w.Save(saved);
            EXPECT_EQ(ReadFile(saved), c.BinFile()) << "the saved file";
            w.Load(saved);
            const SentFrames again = w.Program();
            if (form == TouchForm::Bin) EXPECT_EQ(again, loaded);
            else EXPECT_EQ(WithoutConfigCrc(again), WithoutConfigCrc(loaded));

            // What a read-back holds saves alike.
            w.ReadBack(c.bin);
            w.Save(saved);
            EXPECT_EQ(ReadFile(saved), c.BinFile()) << "the read-back saved";
            if (HasFailure()) return;  // one case tells the story
        }
    }
}

// A read-back replaces the whole image: an object table that reaches past
// the 6,144-byte block reads zeros there, as after the load of the same
// block, never an earlier file's bytes. A load of such a configuration, in
// every form, says that the bytes from 6144 on are not programmed and holds
// nothing there either, so it sends what its read-back sends.
TEST(ChipHistory, ATouchReadBackHoldsNothingOfAnEarlierFile) {
    const TouchConfigForms past = touch_kit::MakeTouchConfig(0xA4, 0x2C, {{7, 4, 1}, {8, 250, 24}, {38, 138, 1}}, 0);
    ASSERT_EQ(past.end, 6169);
    const std::string warning = "cstTouchConfigPastBlock 6169 6144";
    Window loaded;
    loaded.Choose("mXT640T");
    loaded.Load(TouchFile("past.bin", past.BinFile()));
    EXPECT_EQ(std::count(loaded.LoadLog().begin(), loaded.LoadLog().end(), warning), 1);
    const SentFrames want = loaded.Program();
    ASSERT_EQ(want.data.size(), 1u);
    EXPECT_EQ(want.data[0], past.bin);
    const std::string exported = BuildRawConfigText(loaded.Context()).Text;
    const std::uint32_t dataCrc = loaded.Context().ChipSettings.TouchDataCrc;

    // The configuration names no CRC of its own, so every form sends one frame.
    const std::pair<const char*, std::string> forms[] = {
        {"past.xcfg", past.xcfg}, {"past.raw", past.raw}, {"past8k.bin", past.BinFile(8192)}};
    for (const auto& [name, text] : forms) {
        SCOPED_TRACE(name);
        Window w;
        w.Choose("mXT640T");
        w.Load(TouchFile(name, text));
        EXPECT_EQ(std::count(w.LoadLog().begin(), w.LoadLog().end(), warning), 1);
        EXPECT_EQ(w.Program(), want);
        EXPECT_EQ(BuildRawConfigText(w.Context()).Text, exported);
        w.ReadBack(past.bin);
        EXPECT_EQ(w.Program(), want) << "its read-back";
    }

    struct Before {
        const char* chip;
        std::string file;  // empty: none
    };
    const Before befores[] = {{"ATmega328P", FlashOnlyFile()}, {"mXT640T", TouchConfigPath(2, TouchForm::Xcfg)},
                              {"mxT449Tx", ""}};
    for (const Before& b : befores) {
        SCOPED_TRACE(std::string(b.chip) + " with " + (b.file.empty() ? "nothing" : b.file));
        Window w;
        w.Choose(b.chip);
        if (!b.file.empty()) w.Load(b.file);
        w.Choose("mXT640T");
        w.ReadBack(past.bin);
        EXPECT_EQ(w.Context().ChipSettings.TouchDataCrc, dataCrc);
        EXPECT_EQ(BuildRawConfigText(w.Context()).Text, exported);
        EXPECT_EQ(w.Program(), want);
    }
}

// ---- the EEPROM image and the user row hold one source ----

using readers_test::FileForm;

touch_kit::Bytes ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return touch_kit::Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::string FormPath(const char* what, FileForm form, std::uint32_t address, const touch_kit::Bytes& data) {
    return TouchFile(FormatText("%s_%d.%s", {what, data.size(), readers_test::FormExtension(form)}),
                     readers_test::FormFile(form, address, data));
}

bool ErasedFrom(const std::vector<std::uint8_t>& bytes, std::size_t from) {
    return std::all_of(bytes.begin() + std::ptrdiff_t(std::min(from, bytes.size())), bytes.end(),
                       [](std::uint8_t b) { return b == 0xFF; });
}

// An EEPROM or user-signature file loaded after a larger one sends what it
// sends when loaded alone, whatever the forms of the two: the EEPROM frame of
// programming and the user row of its write carry the file's bytes and 0xFF
// past them, and the EEPROM save writes the same bytes, which load back to
// the same frames.
TEST(ChipHistory, AnEepromOrUserRowFileSendsWhatItSendsAlone) {
    struct Row {
        const char* chip;
        bool eeprom;  // else the user row
        std::uint32_t address;
        std::size_t earlier, later;
    };
    const Row rows[] = {{"ATmega328P", true, 0, 1024, 256},
                        {"ATmega2560", true, 0, 4096, 1024},
                        {"ATSAMD21J18A", false, 0x804000, 256, 32},
                        {"ATtiny1614x", false, 0x1300, 32, 8}};
    for (const Row& row : rows)
        for (const FileForm first : readers_test::kFileForms)
            for (const FileForm second : readers_test::kFileForms) {
                const std::string earlier = FormPath("earlier", first, row.address, readers_test::Pattern(row.earlier, 1));
                const touch_kit::Bytes bytes = readers_test::Pattern(row.later, 2);
                const std::string later = FormPath("later", second, row.address, bytes);
                SCOPED_TRACE(std::string(row.chip) + ": " + earlier + ", then " + later);
                const auto send = [&](Window& w) {
                    if (!row.eeprom) return w.Run(&TCommands::WriteUserSignature1Click);
                    w.WriteEeprom();
                    return w.Program();
                };
                const auto load = [&](Window& w, const std::string& path) {
                    if (row.eeprom) w.LoadEeprom(path);
                    else w.LoadUserSignature(path);
                };
                Window w, alone;
                w.Choose(row.chip, true);
                alone.Choose(row.chip, true);
                load(w, earlier);
                load(w, later);
                load(alone, later);
                const SentFrames sent = send(w);
                ASSERT_FALSE(sent.data.empty());
                const std::vector<std::uint8_t>& image = sent.data.back();
                ASSERT_GE(image.size(), row.eeprom ? kEepromImageSize : kUserRowPayload);
                EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.begin()));
                EXPECT_TRUE(ErasedFrom(std::vector<std::uint8_t>(image.begin(), image.begin() + std::ptrdiff_t(
                                           row.eeprom ? kEepromImageSize : kUserRowPayload)),
                                       row.later))
                    << "the earlier file's bytes went out";
                EXPECT_EQ(sent, send(alone));
                if (!row.eeprom) continue;

                const std::string saved = TouchFile("saved.bin", ""), savedAlone = TouchFile("saved_alone.bin", "");
                w.SaveEeprom(saved);
                alone.SaveEeprom(savedAlone);
                const touch_kit::Bytes file = ReadBytes(saved);
                EXPECT_EQ(file.size(), std::size_t(w.Context().ChipSettings.EepromSize));
                EXPECT_EQ(file, ReadBytes(savedAlone));
                EXPECT_TRUE(ErasedFrom(file, row.later));
                Window back;
                back.Choose(row.chip, true);
                back.LoadEeprom(saved);
                EXPECT_EQ(send(back), sent) << "the saved file loaded back";
                if (HasFailure()) return;  // one case tells the story
            }
}

// "Read EEP Data" makes the EEPROM image the chip's alone: after a file
// larger than the chip's EEPROM, a chip with a larger EEPROM sends and saves
// 0xFF past the range read, as after the same read-back without the file.
TEST(ChipHistory, AnEepromReadBackHoldsNothingOfAnEarlierFile) {
    const touch_kit::Bytes chips[] = {touch_kit::Bytes(1024, 0xFF), readers_test::Pattern(1024, 5)};
    for (const FileForm form : readers_test::kFileForms)
        for (const touch_kit::Bytes& chip : chips) {
            const std::string file = FormPath("eeprom", form, 0, readers_test::Pattern(4096, 3));
            SCOPED_TRACE(file + (chip[0] == 0xFF ? ", an erased chip" : ", a chip with data"));
            Window w, alone;
            for (Window* x : {&w, &alone}) x->Choose("ATmega328P", true);
            w.LoadEeprom(file);
            for (Window* x : {&w, &alone}) {
                ASSERT_EQ(x->ReadEeprom(chip).frames, 1u);
                x->Choose("ATmega2560");
                x->WriteEeprom();
            }
            const SentFrames sent = w.Program();
            ASSERT_FALSE(sent.data.empty());
            const std::vector<std::uint8_t>& image = sent.data.back();
            ASSERT_EQ(image.size(), kEepromImageSize);
            EXPECT_TRUE(std::equal(chip.begin(), chip.end(), image.begin()));
            EXPECT_TRUE(ErasedFrom(image, chip.size())) << "the file's bytes went out past the range read";
            EXPECT_EQ(sent, alone.Program());
            const std::string saved = TouchFile("read.bin", "");
            w.SaveEeprom(saved);
            EXPECT_EQ(ReadBytes(saved), image);
            if (HasFailure()) return;
        }
}

// The faults as they showed: calibration bytes, a dialog's calibration page
// and an EEPROM size carried over from the chip before.
TEST(ChipHistory, NothingOfThePreviousChipStays) {
    Window w;
    w.Choose("ATmega16");
    for (const char* chip : {"ATmega328P", "AT90PWM3B"}) {
        const Outcome o = w.Choose(chip);
        const auto fuse8 = std::find_if(o.fields.begin(), o.fields.end(), [](const auto& f) { return f.first == "Fuse8"; });
        ASSERT_NE(fuse8, o.fields.end());
        EXPECT_EQ(fuse8->second, "0") << chip;
        EXPECT_EQ(o.header[37 - kSettingsHeaderPos], 0) << chip << ": the calibration count sent to the units";
    }

    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega8515x"));
    ASSERT_EQ(ctx->ChipSettings.Fuse8, 4);
    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega162"));
    EXPECT_EQ(ctx->ChipSettings.Fuse8, 0);
    EXPECT_EQ(ConfigDialogFor(ctx->ChipSettings.FamilyCode, ctx->ChipSettings.MegaDialogCode, "ATmega162"),
              ConfigDialogFor(famMega16, 100, "ATmega162"));

    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega328P"));
    ASSERT_TRUE(SelectChipByName(*ctx, "24xx02"));
    EXPECT_EQ(EepromSizeCaption(ctx->ChipSettings), "NILL");
    EXPECT_EQ(ctx->ChipSettings.EepromPageSize, TChipSettings{}.EepromPageSize);
}

// The operator's own settings are no chip's: a choice leaves them.
TEST(ChipHistory, TheOperatorsOptionsAndPollTimesStay) {
    auto ctx = MakeContext();
    InitChipSettings(*ctx, nullptr);
    TChipSettings& s = ctx->ChipSettings;
    s.FlashPollTime = 30;
    s.EepromPollTime = 70;
    s.ProgStepSkipMask = 0x85;
    s.SnStart = 1234;
    s.SnAddress = 0x10;
    s.CountLimit = 500;
    s.ClockCode = 55;
    s.VddTime = 9;
    s.FlashSum = 0x1234;
    ASSERT_TRUE(SelectChipByName(*ctx, "ATtiny13"));
    EXPECT_EQ(s.FlashPollTime, 30);
    EXPECT_EQ(s.EepromPollTime, 70);
    EXPECT_EQ(s.ProgStepSkipMask, 0x85);
    EXPECT_EQ(s.SnStart, 1234u);
    EXPECT_EQ(s.SnAddress, 0x10);
    EXPECT_EQ(s.CountLimit, 500);
    EXPECT_EQ(s.ClockCode, 55);
    EXPECT_EQ(s.VddTime, 9);
    EXPECT_EQ(s.FlashSum, 0x1234);

    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega88"));  // its rule names its poll times
    EXPECT_EQ(s.FlashPollTime, 48);
    EXPECT_EQ(s.EepromPollTime, 38);
}

}  // namespace
}  // namespace dvt
