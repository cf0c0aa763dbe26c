// The option boxes across chip choices, in the assembled program against a
// simulated unit: a box ticked for one chip that the chip chosen next hides
// sends nothing (F4, F9 and F5 send what a program that chose that chip first
// sends), and a box both chips show keeps its state.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QStackedWidget>
#include <QTabWidget>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ChipSelectATx.h"
#include "FamilyDispatch.h"
#include "ProgramKit.h"
#include "SentFrames.h"
#include "UnitDecode.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

// F4, F9 and F5, as the unit decodes what each sent.
using Commands = std::array<SentFrames, 3>;
constexpr const char* kCommandKeys[] = {"F4", "F9", "F5"};

// The families of the chip table, the classic tinyAVR and megaAVR groups
// counting as one family each.
std::uint8_t FamilyOf(std::uint8_t code) {
    if (code < 0x10) return 0x00;
    if (code < 0x20) return 0x10;
    if (code < 0x50) return 0x20;
    return code;
}

// One chip of every family, the one with the least flash, so that a download
// stays short; with its family code.
std::vector<std::pair<std::string, std::uint8_t>> OneChipPerFamily() {
    std::map<std::uint8_t, std::tuple<std::uint32_t, std::string, std::uint8_t>> least;
    const auto table = ChipSeriesTable();
    for (std::size_t series = 0; series < table.size(); ++series)
        for (std::size_t i = 0; i < table[series].Chips.size(); ++i) {
            const std::string name(table[series].Chips[i]);
            auto scratch = MakeContext();
            if (!ApplyChipChoice(*scratch, int(series), int(i), name)) continue;
            const TChipSettings& s = scratch->ChipSettings;
            const auto [at, added] = least.try_emplace(FamilyOf(s.FamilyCode), s.FlashBytes(), name, s.FamilyCode);
            if (!added && s.FlashBytes() < std::get<0>(at->second)) at->second = {s.FlashBytes(), name, s.FamilyCode};
        }
    std::vector<std::pair<std::string, std::uint8_t>> chips;
    for (const auto& [family, chip] : least) chips.emplace_back(std::get<1>(chip), std::get<2>(chip));
    return chips;
}

// Boxes that a choice sets itself from the chosen chip and the loaded data
// (the user row, the EEPROM image), whether it shows them or not.
bool SetByTheChoice(const std::string& box, const TChipSettings& s) {
    for (const char* set : {"ChkBoxErsUsr", "ChkBoxErUrSig", "ChkBoxPrgUrSg", "ChkBoxPrgEep", "ChkBoxErsEP", "EnWrtEep"})
        if (box == set) return true;
    return box == "CheckBoxSNFE" && s.EepromSize == 0;
}

class OptionBoxes : public OneUnitProgramTest {
protected:
    void SetUp() override {
        OneUnitProgramTest::SetUp();
        hex = WriteFile("code.hex", ":0400000001020304F2\n:00000001FF\n");
        xcfg = WriteFile("panel.xcfg", touch_kit::XcfgFixture().text);
    }

    void Restart(Edition edition) {
        program.reset();  // the port is opened exclusively
        StartProgram(edition);
        edition_ = edition;
    }

    // Every check box of the chip group and of the programming-control pages.
    std::vector<std::string> OptionBoxNames() {
        std::vector<std::string> names;
        for (QGroupBox* area : {W().GroupBoxChip, W().GrpBoxPrgCtrl})
            for (QCheckBox* b : area->findChildren<QCheckBox*>()) names.push_back(b->objectName().toStdString());
        return names;
    }
    QCheckBox* Box(const std::string& name) {
        auto* box = W().findChild<QCheckBox*>(QString::fromStdString(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    }

    // Whether the operator sees the box, turning to its page where the
    // page's tab shows.
    bool OperatorSees(const std::string& name) {
        QCheckBox* box = Box(name);
        for (QWidget* p = box; p && p != &W(); p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            if (!tabs) continue;
            const int page = tabs->indexOf(p);
            if (!tabs->isTabVisible(page)) return false;
            tabs->setCurrentIndex(page);
        }
        return box->isVisibleTo(&W());
    }

    // The chip's own file loaded (or `file`), then F4, F9 and F5, the unit's
    // chip erased before each.
    Commands LoadAndRun(const std::string& file = "") {
        const bool touch = program->Context().ChipSettings.FamilyCode == famTouch;
        dialogs.fileNames = {!file.empty() ? file : touch ? xcfg : hex};
        W().SpdBtnOpen->click();
        EXPECT_EQ(program->Context().TargetFileLoaded, 1);
        Commands sent;
        QAction* const keys[] = {W().Download1, W().Programming1, W().AutoProgram1};
        for (std::size_t k = 0; k < sent.size(); ++k) {
            UnitOn(1).Chip().Reset();
            sent[k] = SentBy(keys[k]);
        }
        return sent;
    }

    // What a program started afresh sends that chooses the chip, ticks the
    // box (none: "") and loads the chip's file (or `file`); the program
    // stays started.
    const Commands& Fresh(Edition edition, const std::string& chip, const std::string& box = "",
                          const std::string& file = "") {
        const auto key = std::make_tuple(edition, chip, box, file);
        if (const auto at = fresh_.find(key); at != fresh_.end()) return at->second;
        Restart(edition);
        ChooseChip(*program, chip);
        if (!box.empty()) Box(box)->setChecked(true);
        return fresh_[key] = LoadAndRun(file);
    }

    void ExpectSame(const Commands& sent, const Commands& fresh) {
        for (std::size_t k = 0; k < sent.size(); ++k) EXPECT_EQ(sent[k], fresh[k]) << kCommandKeys[k];
    }

    // The box ticked on `from`, then `to` chosen: a box `to` hides is
    // unticked and sends what a fresh program sends for `to`; a box it shows
    // stays ticked (unless the choice sets it from the data) and sends what a
    // fresh program that ticked it for `to` sends.
    void TickThenChoose(Edition edition, const std::string& box, const std::string& from, const std::string& to,
                        bool shown) {
        SCOPED_TRACE(std::string(edition == Edition::English ? "English: " : "Chinese: ") + box + " ticked on " +
                     from + ", then " + to);
        if (!program || edition_ != edition) Restart(edition);
        ChooseChip(*program, from);
        ASSERT_TRUE(OperatorSees(box)) << "the box is on " << from << "'s window";
        Box(box)->setChecked(true);
        ChooseChip(*program, to);
        ASSERT_EQ(OperatorSees(box), shown);
        const bool setByTheChoice = SetByTheChoice(box, program->Context().ChipSettings);
        if (!setByTheChoice) EXPECT_EQ(Box(box)->isChecked(), shown) << "right after the choice";
        if (!shown || !setByTheChoice) {
            const Commands sent = LoadAndRun();
            ExpectSame(sent, Fresh(edition, to, shown ? box : ""));
        }
        Box(box)->setChecked(false);  // the next case starts with no box ticked
    }

    std::string hex, xcfg;
    Edition edition_ = Edition::English;
    std::map<std::tuple<Edition, std::string, std::string, std::string>, Commands> fresh_;
};

// Every option box of every family's window, ticked on the first family's
// chip that shows it, then each other family's chip chosen.
TEST_F(OptionBoxes, EveryBoxOfEveryFamilyWindowTickedThenEachFamilyChosen) {
    const auto chips = OneChipPerFamily();
    ASSERT_EQ(chips.size(), 16u);
    const Edition edition = Edition::English;
    std::map<std::string, std::map<std::string, bool>> shows;
    std::vector<std::string> boxes;
    for (const auto& [chip, family] : chips) {
        Restart(edition);
        ChooseChip(*program, chip);
        if (boxes.empty()) boxes = OptionBoxNames();
        for (const std::string& b : boxes) shows[chip][b] = OperatorSees(b);
    }
    ASSERT_GE(boxes.size(), 20u);
    for (const std::string& box : boxes) {
        std::vector<std::string> showing;
        for (const auto& [chip, family] : chips)
            if (shows[chip][box]) showing.push_back(chip);
        ASSERT_FALSE(showing.empty()) << box << " is on no chip's window";
        if (showing.size() == chips.size()) continue;  // no chip hides it
        for (const auto& [chip, family] : chips) {
            if (chip == showing.front()) continue;
            TickThenChoose(edition, box, showing.front(), chip, shows[chip][box]);
            if (HasFailure()) return;  // one case tells the story
        }
    }
}

// The boxes as reported, in both editions: the UPDI pull-up box into every
// chip but a UPDI chip or a serial EEPROM, the busy flag into an XMEGA chip,
// the SAM security bit into a serial EEPROM and a touch controller; and the
// boxes the next chip shows too, which keep their state.
TEST_F(OptionBoxes, TheReportedBoxesInBothEditions) {
    const auto chips = OneChipPerFamily();
    std::vector<std::string> samChips, notUpdiNorEeprom;
    for (const auto& [chip, family] : chips) {
        if (IsSamFamily(family)) samChips.push_back(chip);
        if (!IsUpdiFamily(family) && family != famI2cEeprom) notUpdiNorEeprom.push_back(chip);
    }
    notUpdiNorEeprom.push_back("ATmega328P");
    struct Row {
        const char* box;
        std::vector<std::string> from, to;
        bool shown;
    };
    const std::vector<Row> rows = {
        {"ChkBoxUpdiOPulUP", {"ATtiny1614x", "AVR128DA48"}, notUpdiNorEeprom, false},
        {"CheckBoxPoll", {"ATmega328P", "ATtiny2313", "ATtiny10"}, {"ATxmega128A1"}, false},
        {"ChkBoxSAMSecu", samChips, {"24xx64", "mXT640T"}, false},
        {"ChkBoxSAMSecu", {"ATSAMD21J16A"}, samChips, true},
        {"ChkBoxNVM1", {"ATSAMD21J16A"}, {"ATSAM4S2AA-xxx", "ATSAMG51G18A-UUT"}, true},
        {"ChkBoxUpdiOPulUP", {"ATtiny1614x"}, {"AVR128DA48", "ATmega808"}, true},
        {"CheckBoxPoll", {"ATtiny10"}, {"ATmega328P", "ATtiny2313"}, true},
        {"ChkBoxParse", {"mXT640T"}, {"mxT449Tx"}, true},
        {"ChkBoxTIndx", {"mXT640T"}, {"maXT1188Sxx"}, true},
    };
    for (const Edition edition : {Edition::English, Edition::Chinese})
        for (const Row& row : rows)
            for (const std::string& from : row.from)
                for (const std::string& to : row.to) {
                    if (to == from) continue;
                    TickThenChoose(edition, row.box, from, to, row.shown);
                    if (HasFailure()) return;  // one case tells the story
                }
}

// The UPDI windows hide the EEPROM-write box and show "Prog. EEP", which
// ticks it: ticked on one UPDI chip and carried to the next, with no file
// loaded at the choice, it writes the EEPROM of a file loaded then, as when
// ticked for that chip.
TEST_F(OptionBoxes, ProgEepCarriedBetweenUpdiChipsWritesTheEeprom) {
    const std::pair<const char*, const char*> choices[] = {
        {"ATtiny1614x", "ATtiny202xx"}, {"AVR128DA48", "ATmega808"}, {"ATmega808", "AVR32DA28"}};
    for (const auto& [from, to] : choices) {
        SCOPED_TRACE(std::string("Prog. EEP ticked on ") + from + ", then " + to);
        // The chip's flash, then EEPROM bytes that are not blank.
        auto scratch = MakeContext();
        const auto at = FindChip(to);
        ASSERT_TRUE(at && ApplyChipChoice(*scratch, at->Series, at->Index, to));
        const TChipSettings& s = scratch->ChipSettings;
        ASSERT_GT(s.EepromSize, 0);
        const std::string file = WriteFile("flash_and_eeprom.dat", std::string(s.FlashBytes(), char(0x11)) +
                                                         std::string(s.EepromSize, char(0x5A)));
        const Commands& fresh = Fresh(Edition::English, to, "ChkBoxPrgEep", file);
        ASSERT_FALSE(fresh[1].headers.empty());
        ASSERT_TRUE(unit::DecodeHeader(fresh[1].headers.front()).OptionFlags & 0x40) << "F9 writes the EEPROM";

        Restart(Edition::English);
        ChooseChip(*program, from);
        Box("ChkBoxPrgEep")->setChecked(true);
        ChooseChip(*program, to);
        EXPECT_TRUE(Box("ChkBoxPrgEep")->isChecked());
        ExpectSame(LoadAndRun(file), fresh);
    }
}

}  // namespace
}  // namespace dvt
