// The option collection as plain rules: the values of the main window's
// option controls in, the settings record's fields out. The window reads its
// controls into ProgOptionValues; the rules never see a widget.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "DefinDVT36.h"

namespace dvt {

// The six fuse edits of the chip-settings page, hidden ones included.
struct FuseEditTexts {
    std::string EditLockB = "0xFF", EditFuseLo = "0xFF", EditFuseHi = "0xDF", EditExtFuse = "0xFF",
                EditExtLock = "0xFF", EditFS5 = "0xFF";
};

// A text that begins with "0x" (lower-case x) goes into its field(s), low 8
// bits; any other text leaves the field as it is. A "0x" text that is no
// number raises EConvertError; the edits before it have been taken.
void ParseFuseEdits(TChipSettings& s, const FuseEditTexts& edits);

// The option controls' values, as the form holds them at start.
struct ProgOptionValues {
    // Chip group
    bool ChkBoxEnVPP = false;
    int RadioGpVolt = 0;
    bool EnWrtEep = false;
    bool ChkBoxPull = false;
    bool ChkBoxUpdiOPulUP = false;
    int RadioGrpAdS = 1;
    bool ChkBoxSAMSecu = false, ChkBoxErsUsr = false, ChkBoxNVM1 = false;
    bool ChkBoxPrgEep = false, ChkBoxErsEP = false, ChkBoxErUrSig = false, ChkBoxPrgUrSg = false;
    std::string EditDevAdr = "0x00";
    FuseEditTexts Fuses;
    // Programming-time page
    int SpinEditPollF = 4500, SpinEditPollE = 5000;
    bool CheckBoxPoll = false;
    // Serial-number page
    std::string SNEdit = "0x00000000", GainEdit = "0x01", AddrEdit = "0x0003F0";
    bool CheckBoxSN = false, SNOrderChk = false, CheckBoxSNFE = false;
    // Count and chip-detection page
    bool CheckBoxCtrl = false;
    int SpinEditNum = 0;
    bool EnAutoProg = true;
    int SpEditInTim = 500, SpEditOfTim = 500;
    bool ChkBoxKeyLED = false, ChkBoxVfyOnly = false, ChkBoxNtBlkEr = false;
    // Signal page
    int SpinEditVddTim = 100;
    bool ChkBoxVDD = true;
    int RadioGrpRST = 1;
    int SpinEditSclkTim = 300;
    int ComBoxPDISpd = 0;  // -1: no item selected
};

// ClockCode of a family from the clock spin value (kHz) and the speed-list
// index. A clock value below 1 counts as 1, so no range that a family set-up
// gives the spin edit can divide by zero.
std::uint8_t ClockCodeFor(std::uint8_t familyCode, int sclk, int speedIndex);

// The twelve steps of the option collection, in their order. A count limit of
// 0 while CheckBoxCtrl is ticked calls untickCountLimit at step 2 (the window
// unticks the box, which disables SpinEditNum and logs). A number text that
// is no number raises EConvertError: the fields of the steps before it keep
// their new values.
void ApplyProgOptions(TChipSettings& s, const ProgOptionValues& v, const std::function<void()>& untickCountLimit);

}  // namespace dvt

namespace dvt {

// The steps of the automatic run as the programming-control dialog shows
// them: ticked = the step runs. The skip mask has one bit per step that does
// not run: 1 blank check, 2 erase, 4 program, 8 verify, 0x10 user signature,
// 0x20 fuses and lock bits, 0x40 EEPROM.
struct ProgStepChecks {
    bool Blank = true, Erase = true, Program = true, Verify = true, UserSig = true, Config = true, Eeprom = true;
};
// The boxes for the current mask; without EEPROM the EEPROM step is unticked.
ProgStepChecks StepChecksFromMask(std::uint8_t mask, std::uint16_t eepromSize);
// The mask for the boxes; bit 7 comes back with the next option collection.
std::uint8_t MaskFromStepChecks(const ProgStepChecks& c);

}  // namespace dvt
