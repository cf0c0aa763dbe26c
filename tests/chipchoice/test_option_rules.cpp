// The option collection's rules on plain control values: the settings record
// after a chip choice with the form's defaults, one control varied per row,
// the clock rules of every family, the fuse edits and the step mask.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <memory>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "NumberText.h"
#include "OptionRules.h"

namespace dvt {
namespace {

// The option values the window holds after choosing a classic AVR chip: the
// form's defaults, with the ISP set-up's clock of 200 kHz.
ProgOptionValues IspDefaults() {
    ProgOptionValues v;
    // For a classic AVR this gives the clock code 10000 / 200 - 2 = 48, which the tests below
    // expect as their base.
    v.SpinEditSclkTim = 200;
    return v;
}

// Every number of the settings record by name, and the names whose values
// differ between two records.
std::map<std::string, std::int64_t> Fields(const TChipSettings& s) {
    // The widening to 64 bits lets signed and unsigned 32-bit fields share one map without loss. A
    // field of the record that is not listed here could change without ChangesOnlyItsField
    // noticing, so a new field needs its line.
    return {
        {"FamilyCode", std::int64_t(s.FamilyCode)},
        {"ChipIndex", std::int64_t(s.ChipIndex)},
        {"OptionFlags", std::int64_t(s.OptionFlags)},
        {"ChipFlags", std::int64_t(s.ChipFlags)},
        {"ControlFlags", std::int64_t(s.ControlFlags)},
        {"FuseHigh", std::int64_t(s.FuseHigh)},
        {"FuseLow", std::int64_t(s.FuseLow)},
        {"FuseExt", std::int64_t(s.FuseExt)},
        {"Fuse6", std::int64_t(s.Fuse6)},
        {"Fuse7", std::int64_t(s.Fuse7)},
        {"Fuse8", std::int64_t(s.Fuse8)},
        {"SamSubType", std::int64_t(s.SamSubType)},
        {"AddressMode", std::int64_t(s.AddressMode)},
        {"ProgStepSkipMask", std::int64_t(s.ProgStepSkipMask)},
        {"LockByte", std::int64_t(s.LockByte)},
        {"Fuse5", std::int64_t(s.Fuse5)},
        {"MegaDialogCode", std::int64_t(s.MegaDialogCode)},
        {"AppFlashSize", std::int64_t(s.AppFlashSize)},
        {"Lock16", std::int64_t(s.Lock16)},
        {"FlashPollTime", std::int64_t(s.FlashPollTime)},
        {"EepromPollTime", std::int64_t(s.EepromPollTime)},
        {"FlashSize", std::int64_t(s.FlashSize)},
        {"EepromSize", std::int64_t(s.EepromSize)},
        {"FlashPageSize", std::int64_t(s.FlashPageSize)},
        {"FlashPageCount", std::int64_t(s.FlashPageCount)},
        {"BootSizeKB", std::int64_t(s.BootSizeKB)},
        {"BootPages", std::int64_t(s.BootPages)},
        {"FlashSum", std::int64_t(s.FlashSum)},
        {"FlashCheckValue", std::int64_t(s.FlashCheckValue)},
        {"EepromSum", std::int64_t(s.EepromSum)},
        {"EepromCheckValue", std::int64_t(s.EepromCheckValue)},
        {"I2cMemSize", std::int64_t(s.I2cMemSize)},
        {"EepromPageSize", std::int64_t(s.EepromPageSize)},
        {"AutoProgMode", std::int64_t(s.AutoProgMode)},
        {"InsertTime", std::int64_t(s.InsertTime)},
        {"RemoveTime", std::int64_t(s.RemoveTime)},
        {"VddTime", std::int64_t(s.VddTime)},
        {"ClockCode", std::int64_t(s.ClockCode)},
        {"TouchFamilyId", std::int64_t(s.TouchFamilyId)},
        {"TouchVariantId", std::int64_t(s.TouchVariantId)},
        {"TouchVersion", std::int64_t(s.TouchVersion)},
        {"TouchBuild", std::int64_t(s.TouchBuild)},
        {"TouchVendorId", std::int64_t(s.TouchVendorId)},
        {"TouchMatrixX", std::int64_t(s.TouchMatrixX)},
        {"TouchMatrixY", std::int64_t(s.TouchMatrixY)},
        {"TouchObjectCount", std::int64_t(s.TouchObjectCount)},
        {"TouchEntryCount", std::int64_t(s.TouchEntryCount)},
        {"TouchConfigStart", std::int64_t(s.TouchConfigStart)},
        {"TouchConfigEnd", std::int64_t(s.TouchConfigEnd)},
        {"TouchConfigSize", std::int64_t(s.TouchConfigSize)},
        {"TouchConfigCrc", std::int64_t(s.TouchConfigCrc)},
        {"TouchInfoCrc", std::int64_t(s.TouchInfoCrc)},
        {"TouchDataCrc", std::int64_t(s.TouchDataCrc)},
        {"CountLimitOn", std::int64_t(s.CountLimitOn)},
        {"CountLimit", std::int64_t(s.CountLimit)},
        {"SnEnabled", std::int64_t(s.SnEnabled)},
        {"SnLength", std::int64_t(s.SnLength)},
        {"SnStep", std::int64_t(s.SnStep)},
        {"SnStepEntered", std::int64_t(s.SnStepEntered)},
        {"SnStart", std::int64_t(s.SnStart)},
        {"SnAddress", std::int64_t(s.SnAddress)},
        {"WriteEeprom", std::int64_t(s.WriteEeprom)},
        {"FlashBase", std::int64_t(s.FlashBase)},
        {"FlashEnd", std::int64_t(s.FlashEnd)},
        {"EepromBase", std::int64_t(s.EepromBase)},
        {"EepromEnd", std::int64_t(s.EepromEnd)},
    };
}
std::set<std::string> Changed(const TChipSettings& a, const TChipSettings& b) {
    std::set<std::string> out;
    const auto fa = Fields(a), fb = Fields(b);
    // Both maps are built from the same list, so at() finds each name.
    for (const auto& [name, value] : fa)
        if (fb.at(name) != value) out.insert(name);
    // The name is text and has no place in the number map, so it is compared on its own.
    if (a.ChipName != b.ChipName) out.insert("ChipName");
    return out;
}

// Gives each test its own context with an ATmega328P chosen. Tests for other families overwrite
// FamilyCode in the record and keep the remaining values of that chip unless they set them too.
class OptionRules : public ::testing::Test {
protected:
    // Must stay above the reference s, because members are initialised in order of declaration and
    // s is bound through this pointer.
    std::unique_ptr<DvtContext> ctx = MakeContext();
    TChipSettings& s = ctx->ChipSettings;
    int unticks = 0;

    void SetUp() override {
        InitChipSettings(*ctx, nullptr);
        ASSERT_TRUE(SelectChipByName(*ctx, "ATmega328P"));
    }
    // Works on the record in place, so a second call starts from what the first one left. The
    // callback stands for the window unticking the count-limit box; here it just counts.
    void Apply(const ProgOptionValues& v) { ApplyProgOptions(ctx->ChipSettings, v, [this] { ++unticks; }); }
};

TEST_F(OptionRules, FormDefaultsAfterChoosingATmega328P) {
    // Kept from before the call, because the expected flags are the chip's own with bit 0x10
    // cleared, whatever they are.
    const std::uint8_t chipFlags = s.ChipFlags;
    Apply(IspDefaults());
    EXPECT_EQ(s.OptionFlags, 0x00);
    EXPECT_EQ(s.WriteEeprom, 0);
    EXPECT_EQ(s.ControlFlags, 0xC1);  // reset held low, pull-up bit, power off after programming
    EXPECT_EQ(s.ProgStepSkipMask, 0x00);
    // -1 is the value for an unticked limit, distinct from the 0 that a ticked limit of zero
    // leaves.
    EXPECT_EQ(s.CountLimit, -1);
    EXPECT_EQ(s.CountLimitOn, 0);
    EXPECT_EQ(s.AutoProgMode, 15);
    EXPECT_EQ(s.InsertTime, 16);
    EXPECT_EQ(s.RemoveTime, 16);
    EXPECT_EQ(s.VddTime, 10);
    EXPECT_EQ(s.FlashPollTime, 45);
    EXPECT_EQ(s.EepromPollTime, 50);
    // From the 200 kHz of IspDefaults: 10000 / 200 = 50, less 2.
    EXPECT_EQ(s.ClockCode, 48);
    EXPECT_EQ(s.ChipFlags, chipFlags & ~0x10);
    EXPECT_EQ(s.SnEnabled, 0);
    EXPECT_EQ(s.SnLength, 4);
    EXPECT_EQ(s.SnStep, 1);
    EXPECT_EQ(s.SnStart, 0u);
    // With the serial number off the address is -1, so it cannot be confused with address 0.
    EXPECT_EQ(s.SnAddress, -1);
    EXPECT_EQ(s.LockByte, 0xFF);
    EXPECT_EQ(s.FuseLow, 0xFF);
    EXPECT_EQ(s.FuseHigh, 0xDF);
    EXPECT_EQ(unticks, 0);
}

// One row: change alters the default values, check looks at the exact result, and fields names
// what may differ from the base record. An empty set states that the control has no effect for the
// chosen chip.
struct OneControl {
    const char* name;
    std::function<void(ProgOptionValues&)> change;
    std::function<void(const TChipSettings&)> check;
    std::set<std::string> fields = {};  // the fields the control moves
};

// The flag rows are read against the base values. ControlFlags starts at 0xC1: the key LED box
// adds 0x20 and gives 0xE1, unticking the VDD box removes 0x80 and gives 0x41, and ticking the
// UPDI pull-up box removes 0x40 and gives 0x81. The time rows show the scaling: 1500 and 2000
// become 50 and 66, a division by 30 that drops the rest, while the VDD time is divided by 10 and
// the poll times by 100.
const OneControl kOneControl[] = {
    {"ChkBoxEnVPP", [](auto& v) { v.ChkBoxEnVPP = true; }, [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x04); }, {"OptionFlags"}},
    {"RadioGpVolt", [](auto& v) { v.RadioGpVolt = 1; }, [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x08); }, {"OptionFlags"}},
    {"SNOrderChk", [](auto& v) { v.SNOrderChk = true; }, [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x10); }, {"OptionFlags"}},
    {"CheckBoxSNFE", [](auto& v) { v.CheckBoxSNFE = true; }, [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x20); }, {"OptionFlags"}},
    {"EnWrtEep", [](auto& v) { v.EnWrtEep = true; },
     [](auto& s) {
         // One box, two fields: the option bit and the separate write flag have to agree.
         EXPECT_EQ(s.OptionFlags, 0x40);
         EXPECT_EQ(s.WriteEeprom, 1);
     }, {"OptionFlags", "WriteEeprom"}},
    {"ChkBoxVfyOnly", [](auto& v) { v.ChkBoxVfyOnly = true; }, [](auto& s) { EXPECT_EQ(s.OptionFlags, 0x80); }, {"OptionFlags"}},
    {"RadioGrpRST0", [](auto& v) { v.RadioGrpRST = 0; }, [](auto& s) { EXPECT_EQ(s.ControlFlags, 0xC0); }, {"ControlFlags"}},
    {"RadioGrpRST2", [](auto& v) { v.RadioGrpRST = 2; }, [](auto& s) { EXPECT_EQ(s.ControlFlags, 0xC2); }, {"ControlFlags"}},
    {"ChkBoxKeyLED", [](auto& v) { v.ChkBoxKeyLED = true; }, [](auto& s) { EXPECT_EQ(s.ControlFlags, 0xE1); }, {"ControlFlags"}},
    {"ChkBoxVDD", [](auto& v) { v.ChkBoxVDD = false; }, [](auto& s) { EXPECT_EQ(s.ControlFlags, 0x41); }, {"ControlFlags"}},
    {"ChkBoxUpdiOPulUP", [](auto& v) { v.ChkBoxUpdiOPulUP = true; },
     [](auto& s) { EXPECT_EQ(s.ControlFlags, 0x81); }, {"ControlFlags"}},
    {"ChkBoxPullIgnored", [](auto& v) { v.ChkBoxPull = true; }, [](auto& s) { EXPECT_EQ(s.ControlFlags, 0xC1); }, {}},
    {"ChkBoxNtBlkEr", [](auto& v) { v.ChkBoxNtBlkEr = true; },
     [](auto& s) { EXPECT_EQ(s.ProgStepSkipMask, 0x80); }, {"ProgStepSkipMask"}},
    {"CheckBoxCtrl", [](auto& v) {
         // The box and a number other than 0 go together, since a ticked limit of 0 switches
         // itself off again.
         v.CheckBoxCtrl = true;
         v.SpinEditNum = 500;
     },
     [](auto& s) {
         EXPECT_EQ(s.CountLimit, 500);
         // On is stored as 15 and not as 1, as it is for SnEnabled and AutoProgMode.
         EXPECT_EQ(s.CountLimitOn, 15);
     }, {"CountLimit", "CountLimitOn"}},
    {"EnAutoProg", [](auto& v) { v.EnAutoProg = false; }, [](auto& s) { EXPECT_EQ(s.AutoProgMode, 0); }, {"AutoProgMode"}},
    {"SpEditInTim", [](auto& v) { v.SpEditInTim = 1500; }, [](auto& s) { EXPECT_EQ(s.InsertTime, 50); }, {"InsertTime"}},
    {"SpEditOfTim", [](auto& v) { v.SpEditOfTim = 2000; }, [](auto& s) { EXPECT_EQ(s.RemoveTime, 66); }, {"RemoveTime"}},
    {"SpinEditVddTim", [](auto& v) { v.SpinEditVddTim = 2000; }, [](auto& s) { EXPECT_EQ(s.VddTime, 200); }, {"VddTime"}},
    {"SpinEditPollF", [](auto& v) { v.SpinEditPollF = 100000; },
     [](auto& s) { EXPECT_EQ(s.FlashPollTime, 1000); }, {"FlashPollTime"}},
    {"SpinEditPollE", [](auto& v) { v.SpinEditPollE = 15000; },
     [](auto& s) { EXPECT_EQ(s.EepromPollTime, 150); }, {"EepromPollTime"}},
    {"CheckBoxPoll", [](auto& v) { v.CheckBoxPoll = true; }, [](auto& s) { EXPECT_TRUE(s.ChipFlags & 0x10); }, {"ChipFlags"}},
    {"SpinEditSclkTim", [](auto& v) { v.SpinEditSclkTim = 300; }, [](auto& s) { EXPECT_EQ(s.ClockCode, 31); }, {"ClockCode"}},
    {"ComBoxPDISpdIgnored", [](auto& v) { v.ComBoxPDISpd = 7; }, [](auto& s) { EXPECT_EQ(s.ClockCode, 48); }, {}},
    {"GainEdit", [](auto& v) { v.GainEdit = "0x12345"; },
     [](auto& s) {
         // SnStep keeps the low 16 bits, so 0x12345 becomes 0x2345.
         EXPECT_EQ(s.SnStep, 0x2345);
         EXPECT_EQ(s.SnStepEntered, 0x12345);  // kept whole for the download's check
     }, {"SnStep", "SnStepEntered"}},
    {"CheckBoxSN", [](auto& v) {
         // The box has to be ticked for the start and address texts to be read; with it off even a
         // start text that is no number does no harm, as a later row shows.
         v.CheckBoxSN = true;
         v.SNEdit = "0xFFFFFFFE";
         v.GainEdit = "-1";
         v.AddrEdit = "0x3F0";
     },
     [](auto& s) {
         EXPECT_EQ(s.SnEnabled, 15);
         // A start near the top of the unsigned range must arrive unchanged, which a signed
         // decimal reading could not hold.
         EXPECT_EQ(s.SnStart, 0xFFFFFFFEu);
         // The step is signed: cutting -1 to 16 bits still gives -1, so both step fields agree
         // here.
         EXPECT_EQ(s.SnStep, -1);
         EXPECT_EQ(s.SnStepEntered, -1);
         EXPECT_EQ(s.SnAddress, 0x3F0);
     }, {"SnAddress", "SnEnabled", "SnStart", "SnStep", "SnStepEntered"}},
    {"SNEditUnusedWhenOff", [](auto& v) { v.SNEdit = "junk"; }, [](auto& s) { EXPECT_EQ(s.SnStart, 0u); }, {}},
    {"EditFuseHi", [](auto& v) { v.Fuses.EditFuseHi = "0xD9"; }, [](auto& s) { EXPECT_EQ(s.FuseHigh, 0xD9); }, {"FuseHigh"}},
};

// OptionRules already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class OneControlVaried : public OptionRules, public ::testing::WithParamInterface<OneControl> {};

TEST_P(OneControlVaried, ChangesOnlyItsField) {
    // The defaults are applied once before the comparison, because that first run itself moves
    // fields away from what the chip choice set. The second run then differs by the one control.
    Apply(IspDefaults());
    // A copy is needed, since s refers to the live record that the next Apply overwrites.
    const TChipSettings base = s;
    ProgOptionValues v = IspDefaults();
    GetParam().change(v);
    Apply(v);
    GetParam().check(s);
    // Nothing else moved.
    EXPECT_EQ(Changed(base, s), GetParam().fields);
}

// The row's name becomes part of the test name, so names must be unique and made of letters and
// digits, as in RadioGrpRST0 and RadioGrpRST2.
INSTANTIATE_TEST_SUITE_P(Table, OneControlVaried, ::testing::ValuesIn(kOneControl),
                         [](const auto& info) { return std::string(info.param.name); });

// The input of one clock lookup and the byte expected from it. Both sources of speed are given in
// each row, so a family that reads the wrong one shows up.
struct ClockCase {
    std::uint8_t family;
    int sclk;
    int speedIndex;
    std::uint8_t code;
};

// Integer division throughout: 300 kHz gives 33 - 2 = 31, and 4000 gives 2 - 2 = 0, which is
// raised to 1. The EEPROM at 800 gives 12 + 5 = 17. A UPDI value of 300 keeps its low byte, 300 -
// 256 = 44. In the speed list, index n gives n one-bits, so 3 gives 7 and 7 gives 127, and an
// index outside 0 to 7 gives 255. For a clock of 0 or less the results match a quotient of 16: 14
// after subtracting 2, 21 after adding 5.
const ClockCase kClock[] = {
    // classic megaAVR and tinyAVR: 10000 / kHz - 2, at least 1; the speed list is ignored
    {famMega32, 300, 0, 31}, {famMega32, 4000, 0, 1}, {famMega32, 50, 0, 198}, {famMega32, 200, 0, 48},
    {famTinyX3, 300, 7, 31}, {famLowPowerAvr, 5000, 0, 1}, {0x6F, 100, 3, 98},
    // serial EEPROM: 10000 / kHz + 5
    {famI2cEeprom, 400, 0, 30}, {famI2cEeprom, 800, 5, 17}, {famI2cEeprom, 50, 0, 205},
    // UPDI: the spin value itself
    {famUpdiTiny, 50, 7, 50}, {famUpdiMega, 255, 0, 255}, {famAvrDa, 10, 0, 10}, {famUpdiTiny, 300, 0, 44},
    // PDI, TPI, SAM, touch: the speed list
    {famXmega, 300, 0, 0}, {famXmega, 300, 1, 1}, {famXmega, 300, 2, 3}, {famXmega, 300, 3, 7},
    {famXmega, 300, 4, 15}, {famXmega, 300, 5, 31}, {famXmega, 300, 6, 63}, {famXmega, 300, 7, 127},
    {famXmega, 300, -1, 255}, {famXmega, 300, 8, 255}, {famTpiTiny, 300, 3, 7}, {famSamDL, 300, 0, 0},
    {famSamG5, 300, 4, 15}, {famTouch, 300, 0, 0},
    // no clock value can divide by zero
    {famMega32, 0, 0, 14}, {famMega32, -50, 0, 14}, {famI2cEeprom, 0, 0, 21},
};

TEST(ClockCode, ByFamily) {
    for (const ClockCase& c : kClock)
        EXPECT_EQ(ClockCodeFor(c.family, c.sclk, c.speedIndex), c.code)
            << "family 0x" << std::hex << int(c.family) << std::dec << " sclk " << c.sclk << " index "
            << c.speedIndex;
}

TEST_F(OptionRules, CountLimitZeroWhileTickedSwitchesTheLimitOff) {
    ProgOptionValues v = IspDefaults();
    v.CheckBoxCtrl = true;
    v.SpinEditNum = 0;
    Apply(v);
    // The rules see plain values and not the window, so the callback is how the box gets unticked;
    // it must come exactly once.
    EXPECT_EQ(unticks, 1);
    // The entered 0 is stored, not the -1 of a box that was never ticked.
    EXPECT_EQ(s.CountLimit, 0);
    EXPECT_EQ(s.CountLimitOn, 0);
}

TEST_F(OptionRules, StepBitsOfTheDialogSurviveAndBit7FollowsTheBox) {
    // Bit 3 stands for a step that was switched off in the dialog beforehand.
    s.ProgStepSkipMask = 0x08;
    ProgOptionValues v = IspDefaults();
    v.ChkBoxNtBlkEr = true;
    Apply(v);
    EXPECT_EQ(s.ProgStepSkipMask, 0x88);
    // The second run starts from 0x88, so it proves that bit 7 is also cleared, while 0x08 stays.
    v.ChkBoxNtBlkEr = false;
    Apply(v);
    EXPECT_EQ(s.ProgStepSkipMask, 0x08);
}

TEST_F(OptionRules, UpdiChipFlagsAreRebuiltFromTheFourBoxes) {
    s.FamilyCode = famUpdiTiny;
    // All bits start set, so the result 0x14, two bits for two ticked boxes, shows that old flags
    // are dropped and not merged.
    s.ChipFlags = 0xFF;
    ProgOptionValues v = IspDefaults();
    v.ChkBoxErUrSig = v.ChkBoxPrgEep = true;
    v.Fuses.EditFuseHi = "0x00";  // UPDI chips keep their fuses in the dialog, not the edits
    // Saved to show that the edit text 0x00 does not reach the record for this family.
    const std::uint8_t fuseHigh = s.FuseHigh;
    Apply(v);
    EXPECT_EQ(s.ChipFlags, 0x14);
    EXPECT_EQ(s.FuseHigh, fuseHigh);
    // UPDI takes the spin value itself, 200, where the classic formula would give 48.
    EXPECT_EQ(s.ClockCode, 200);
}

TEST_F(OptionRules, SamBoxesSetTheirBitsAndSam4sBootsFromFlash) {
    ProgOptionValues v = IspDefaults();
    v.ChkBoxSAMSecu = v.ChkBoxErsUsr = v.ChkBoxNVM1 = true;
    v.CheckBoxPoll = true;  // not a SAM option
    // The family, the flags and Fuse7 are set again in each pass, so no family inherits the result
    // of the one before.
    for (std::uint8_t fam : {famSamDL, famSam4S, famSamG5}) {
        s.FamilyCode = fam;
        s.ChipFlags = 0x02;
        // A marker value: the SamDL family must leave it alone, while the other two replace it
        // with 1 for the ticked ChkBoxNVM1.
        s.Fuse7 = 0x55;
        Apply(v);
        EXPECT_EQ(s.ChipFlags, 0x07) << int(fam);
        EXPECT_EQ(s.Fuse7, fam == famSamDL ? 0x55 : 0x01) << int(fam);
    }
    // Continues with the last family of the loop, famSamG5, and its flags of 0x07. Unticking must
    // take bit 0x01 away again and set Fuse7 to 0, while 0x06 stays.
    v.ChkBoxSAMSecu = v.ChkBoxNVM1 = false;
    Apply(v);
    EXPECT_EQ(s.ChipFlags, 0x06);
    EXPECT_EQ(s.Fuse7, 0);
}

TEST_F(OptionRules, TouchAddressChoiceGivesLock16) {
    s.FamilyCode = famTouch;
    ProgOptionValues v = IspDefaults();
    v.RadioGrpAdS = 0;
    Apply(v);
    EXPECT_EQ(s.Lock16, 0x94);
    // Applied to the same record, so the second choice has to replace the first one's value.
    v.RadioGrpAdS = 1;
    Apply(v);
    EXPECT_EQ(s.Lock16, 0x96);
}

TEST_F(OptionRules, SerialEepromTakesDeviceAddressAndPullUpBox) {
    s.FamilyCode = famI2cEeprom;
    ProgOptionValues v = IspDefaults();
    // Wider than a byte on purpose: LockByte holds the device address for this family and keeps
    // the low eight bits, 0xA4.
    v.EditDevAdr = "0x1A4";
    v.SpinEditSclkTim = 400;
    v.Fuses.EditLockB = "0x12";  // the fuse edits are not this family's
    Apply(v);
    EXPECT_EQ(s.LockByte, 0xA4);
    // The EEPROM formula: 10000 / 400 + 5 = 30.
    EXPECT_EQ(s.ClockCode, 30);
    EXPECT_EQ(s.ControlFlags, 0x81);  // pull-up bit follows ChkBoxPull, here unticked
    v.ChkBoxPull = true;
    Apply(v);
    // 0x81 plus the pull-up bit 0x40. For the ATmega the same box has no effect, as its row in
    // kOneControl states.
    EXPECT_EQ(s.ControlFlags, 0xC1);
}

TEST_F(OptionRules, XmegaReadsTheFuseEdits) {
    s.FamilyCode = famXmega;
    ProgOptionValues v = IspDefaults();
    // This edit ends up in Fuse7, not in Fuse5, so the number in its name is no guide to the
    // field.
    v.Fuses.EditFS5 = "0x3C";
    Apply(v);
    EXPECT_EQ(s.Fuse7, 0x3C);
}

TEST_F(OptionRules, ABadNumberStopsTheCollectionWhereItStands) {
    // Start values that a completed run would change: the defaults give option flags of 0x00, and
    // the serial number text gives 0x10 in place of 7. What is left after the throw shows how far
    // the collection came.
    s.OptionFlags = 0x80;
    s.SnStart = 7;
    ProgOptionValues v = IspDefaults();
    v.CheckBoxCtrl = true;
    v.SpinEditNum = 0;
    v.CheckBoxSN = true;
    v.SNEdit = "0x10";
    v.AddrEdit = "12a";
    v.EnAutoProg = false;
    // The throw does not roll anything back, so a caller that catches it holds a record that is
    // partly new and partly old. The steps before the bad address text have taken effect and those
    // after it have not.
    EXPECT_THROW(Apply(v), EConvertError);
    EXPECT_EQ(unticks, 1);          // step 2 ran
    EXPECT_EQ(s.AutoProgMode, 0);   // step 8 ran
    EXPECT_EQ(s.SnStart, 0x10u);    // step 11 up to the bad text
    EXPECT_EQ(s.OptionFlags, 0x80);  // step 12 did not run

    v.GainEdit = "";
    EXPECT_THROW(Apply(v), EConvertError);
}

TEST_F(OptionRules, ABadFuseEditStopsBeforeAnythingElse) {
    ProgOptionValues v = IspDefaults();
    // Has the 0x prefix and so is taken for a number, but no hex digits follow.
    v.Fuses.EditFuseHi = "0xZZ";
    v.EnAutoProg = false;
    s.AutoProgMode = 15;
    EXPECT_THROW(Apply(v), EConvertError);
    // Unticked automatic programming would have stored 0. The old 15 shows that the fuse edits are
    // read before the other options.
    EXPECT_EQ(s.AutoProgMode, 15);
}

// One text for the high fuse edit and the value the fuse holds afterwards; 0x11 as the result
// means the text was passed over.
struct FuseCase {
    const char* text;
    std::uint8_t fuseHigh;  // starting from 0x11
};

TEST(FuseEdits, OnlyLowerCase0xTextsAreTaken) {
    // Stricter than StrToInt, which accepts $DF and an upper-case 0X: here such texts are skipped
    // without an error and the fuse keeps its value. A value too large for a byte keeps its low
    // eight bits, so 0x1FF gives 0xFF.
    const FuseCase cases[] = {
        {"0xDF", 0xDF}, {"DF", 0x11}, {"0XDF", 0x11}, {"", 0x11}, {"0x1FF", 0xFF}, {"0x0", 0x00}, {"$DF", 0x11},
    };
    for (const FuseCase& c : cases) {
        TChipSettings s;
        s.FuseHigh = 0x11;
        FuseEditTexts e;
        e.EditFuseHi = c.text;
        ParseFuseEdits(s, e);
        EXPECT_EQ(s.FuseHigh, c.fuseHigh) << '"' << c.text << '"';
    }
}

TEST(FuseEdits, EveryEditReachesItsFieldsAndExtLockFillsTwo) {
    TChipSettings s;
    // Filled by position, so this depends on the order in which FuseEditTexts declares its
    // members. The values differ from one another, which makes two swapped edits visible.
    const FuseEditTexts e{"0x01", "0x02", "0x03", "0x04", "0x3F", "0x06"};
    ParseFuseEdits(s, e);
    EXPECT_EQ(s.LockByte, 0x01);
    EXPECT_EQ(s.FuseLow, 0x02);
    EXPECT_EQ(s.FuseHigh, 0x03);
    EXPECT_EQ(s.FuseExt, 0x04);
    EXPECT_EQ(s.Fuse5, 0x3F);
    // The fifth edit fills Fuse5 and Fuse6 alike, so the sixth one lands in Fuse7.
    EXPECT_EQ(s.Fuse6, 0x3F);
    EXPECT_EQ(s.Fuse7, 0x06);
}

TEST(FuseEdits, ANonNumberAfter0xRaisesAfterTheEditsBeforeIt) {
    TChipSettings s;
    // The third text is the bad one. The two before it are stored, and the valid ones after it are
    // not reached.
    const FuseEditTexts e{"0x01", "0x02", "0xZZ", "0x04", "0x05", "0x06"};
    EXPECT_THROW(ParseFuseEdits(s, e), EConvertError);
    EXPECT_EQ(s.LockByte, 0x01);
    EXPECT_EQ(s.FuseLow, 0x02);
    // Still the value of a new record, although the fourth text was valid.
    EXPECT_EQ(s.FuseExt, 0xFF);
    FuseEditTexts bare;
    // The prefix alone counts as a number without digits and raises, while an empty text is merely
    // skipped.
    bare.EditLockB = "0x";
    EXPECT_THROW(ParseFuseEdits(s, bare), EConvertError);
}

// A ticked box means the step runs and a set bit means it is skipped, so the two conversions
// invert each other. The second argument is the EEPROM size; 512 keeps bit 6 under the control of
// the mask.
TEST(StepMask, BoxesShowTheMaskAndGiveItBack) {
    // One bit at a time, so two boxes exchanged in just one of the conversions would be noticed.
    for (int bit = 0; bit < 7; ++bit) {
        const std::uint8_t mask = std::uint8_t(1u << bit);
        EXPECT_EQ(MaskFromStepChecks(StepChecksFromMask(mask, 512)), mask) << bit;
    }
    EXPECT_EQ(MaskFromStepChecks(StepChecksFromMask(0x00, 512)), 0x00);
    EXPECT_EQ(MaskFromStepChecks(StepChecksFromMask(0x7F, 512)), 0x7F);
    // Bit 7 is lost on the way through the boxes, so a caller that needs it must keep it
    // separately; the option collection sets it from ChkBoxNtBlkEr.
    EXPECT_EQ(MaskFromStepChecks(StepChecksFromMask(0x88, 512)), 0x08);  // bit 7 is not the dialog's
    // Without EEPROM the EEPROM step is skipped.
    EXPECT_FALSE(StepChecksFromMask(0x00, 0).Eeprom);
    // With an EEPROM size of 0 the mask does not come back unchanged: 0x00 turns into 0x40, the
    // skip bit of the EEPROM step.
    EXPECT_EQ(MaskFromStepChecks(StepChecksFromMask(0x00, 0)), 0x40);
}

}  // namespace
}  // namespace dvt
