/*
 * Translates the option values of the window into the bytes of ChipSettings, and the
 * programming-step mask into check boxes and back. ApplyProgOptions does the main work in a fixed
 * order; FamilyCode must be set beforehand, because it decides which fields and bits are written.
 * The functions hold no state of their own, and the window is reached only through the
 * untickCountLimit callback.
 */
#include "OptionRules.h"

#include <algorithm>

#include "ChipSelectATx.h"
#include "FamilyDispatch.h"
#include "NumberText.h"

namespace dvt {
namespace {

void TakeFuse(const std::string& text, std::initializer_list<std::uint8_t*> fields) {
    // Text without a leading lower-case "0x", such as an empty edit or "FF", leaves the fields as
    // they were.
    if (text.rfind("0x", 0) != 0) return;
    const std::uint8_t v = std::uint8_t(StrToInt(text) & 0xFF);
    for (std::uint8_t* f : fields) *f = v;
}

void SetBit(std::uint8_t& byte, int bit, bool on) {
    byte = std::uint8_t(on ? byte | (1u << bit) : byte & ~(1u << bit));
}

}  // namespace

void ParseFuseEdits(TChipSettings& s, const FuseEditTexts& e) {
    TakeFuse(e.EditLockB, {&s.LockByte});
    TakeFuse(e.EditFuseLo, {&s.FuseLow});
    TakeFuse(e.EditFuseHi, {&s.FuseHigh});
    TakeFuse(e.EditExtFuse, {&s.FuseExt});
    TakeFuse(e.EditExtLock, {&s.Fuse5, &s.Fuse6});
    TakeFuse(e.EditFS5, {&s.Fuse7});
}

std::uint8_t ClockCodeFor(std::uint8_t family, int sclk, int speedIndex) {
    // Keeps the divisions below from dividing by zero or a negative number.
    const int divisor = std::max(sclk, 1);
    if (IsUpdiFamily(family)) return std::uint8_t(sclk & 0xFF);
    // For example, an sclk of 100 gives 10000 / 100 + 5 = 105. This test must precede the range
    // test, which would also catch the EEPROM's code 0xFD.
    if (family == famI2cEeprom) return std::uint8_t((10000 / divisor + 5) & 0xFF);
    if (family < 0x10 || family > 0x70) {
        if (speedIndex < 0 || speedIndex > 7) return 255;
        // Sets as many low bits as the index says: 0 gives 0, 4 gives 15 and 7 gives 127. An index
        // outside the list gives 255.
        return std::uint8_t((1u << speedIndex) - 1);
    }
    const int q = (10000 / divisor) & 0xFF;
    // An sclk of 100 gives 98; quotients of 0 to 2 all give 1, so the code never reaches 0.
    return std::uint8_t(q > 2 ? q - 2 : 1);
}

void ApplyProgOptions(TChipSettings& s, const ProgOptionValues& v, const std::function<void()>& untickCountLimit) {
    const std::uint8_t fam = s.FamilyCode;

    // 1. Fuse edits, or the serial EEPROM's device address and clock.
    if (UsesFuseEdits(fam)) ParseFuseEdits(s, v.Fuses);
    if (fam == famI2cEeprom) {
        s.LockByte = std::uint8_t(StrToInt(v.EditDevAdr) & 0xFF);
        s.ClockCode = ClockCodeFor(fam, v.SpinEditSclkTim, v.ComBoxPDISpd);
    }

    // 2. Count limit; a limit of 0 switches the limit off.
    bool countLimit = v.CheckBoxCtrl;
    // -1 stands for no limit. A limit of 0 stays stored as 0, but CountLimitOn then becomes 0 as
    // well.
    s.CountLimit = countLimit ? v.SpinEditNum : -1;
    if (countLimit && s.CountLimit == 0) {
        if (untickCountLimit) untickCountLimit();
        countLimit = false;
    }
    s.CountLimitOn = countLimit ? 15 : 0;

    // 3. Not-blank-is-an-error bit; bits 0-6 belong to the programming-control dialog.
    SetBit(s.ProgStepSkipMask, 7, v.ChkBoxNtBlkEr);

    // 4. Control flags.
    std::uint8_t cf = std::uint8_t(std::clamp(v.RadioGrpRST, 0, 3) & 0x03);
    SetBit(cf, 7, v.ChkBoxVDD);
    SetBit(cf, 5, v.ChkBoxKeyLED);
    // The two boxes have opposite senses: the EEPROM's box sets the bit when ticked, the other one
    // clears it.
    SetBit(cf, 6, fam == famI2cEeprom ? v.ChkBoxPull : !v.ChkBoxUpdiOPulUP);
    // Replaces the whole byte, so bits 2, 3 and 4 become 0, including the bit 3 that
    // HideSamFuseEditors writes.
    s.ControlFlags = cf;

    // 5. Option flags bits 0-6.
    std::uint8_t of = std::uint8_t(s.OptionFlags & 0x80);
    SetBit(of, 2, v.ChkBoxEnVPP);
    SetBit(of, 3, v.RadioGpVolt != 0);
    SetBit(of, 4, v.SNOrderChk);
    SetBit(of, 5, v.CheckBoxSNFE);
    SetBit(of, 6, v.EnWrtEep);
    s.OptionFlags = of;
    s.WriteEeprom = v.EnWrtEep ? 1 : 0;

    // 6.
    s.VddTime = std::uint8_t(v.SpinEditVddTim / 10);

    // 7.
    s.ClockCode = ClockCodeFor(fam, v.SpinEditSclkTim, v.ComBoxPDISpd);

    // 8.
    s.AutoProgMode = v.EnAutoProg ? 15 : 0;
    if (fam == famTouch) s.Lock16 = v.RadioGrpAdS == 0 ? 0x94 : 0x96;

    // 9.
    s.InsertTime = std::uint8_t(v.SpEditInTim / 30);
    // Whole steps of 30, remainder dropped: 100 is stored as 3.
    s.RemoveTime = std::uint8_t(v.SpEditOfTim / 30);
    s.FlashPollTime = std::uint16_t(v.SpinEditPollF / 100);
    s.EepromPollTime = std::uint16_t(v.SpinEditPollE / 100);

    // 10. Chip flags.
    if (IsUpdiFamily(fam)) {
        // Built from zero, so the other ChipFlags bits are cleared for UPDI chips; the other
        // branches change only the bits they name.
        std::uint8_t f = 0;
        SetBit(f, 2, v.ChkBoxErUrSig);
        SetBit(f, 3, v.ChkBoxErsEP);
        SetBit(f, 4, v.ChkBoxPrgEep);
        SetBit(f, 5, v.ChkBoxPrgUrSg);
        s.ChipFlags = f;
    } else if (fam >= 0xA0) {
        SetBit(s.ChipFlags, 0, v.ChkBoxSAMSecu);
        SetBit(s.ChipFlags, 2, v.ChkBoxErsUsr);
        // Runs after ParseFuseEdits, so the check box has the last word on Fuse7.
        if (fam == famSam4S || fam == famSamG5) s.Fuse7 = v.ChkBoxNVM1 ? 1 : 0;
    } else {
        SetBit(s.ChipFlags, 4, v.CheckBoxPoll);
    }

    // 11. Serial number.
    s.SnEnabled = v.CheckBoxSN ? 15 : 0;
    s.SnLength = 4;
    s.SnStepEntered = StrToInt(v.GainEdit);
    // Keeps the low 16 bits as a signed step: 65535 becomes -1, while SnStepEntered holds the
    // number as typed.
    s.SnStep = std::int16_t(std::uint16_t(s.SnStepEntered & 0xFFFF));
    if (v.CheckBoxSN) {
        s.SnStart = StrToUInt(v.SNEdit);
        s.SnAddress = StrToInt(v.AddrEdit);
    } else {
        s.SnStart = 0;
        s.SnAddress = -1;
    }

    // 12. Stand-alone runs only verify.
    SetBit(s.OptionFlags, 7, v.ChkBoxVfyOnly);
}

}  // namespace dvt

namespace dvt {

// A set bit means that the step is skipped: 0x0C unticks Program and Verify. Without EEPROM the
// Eeprom box is unticked whatever bit 6 says.
ProgStepChecks StepChecksFromMask(std::uint8_t mask, std::uint16_t eepromSize) {
    ProgStepChecks c;
    c.Blank = !(mask & 0x01);
    c.Erase = !(mask & 0x02);
    c.Program = !(mask & 0x04);
    c.Verify = !(mask & 0x08);
    c.UserSig = !(mask & 0x10);
    c.Config = !(mask & 0x20);
    c.Eeprom = !(mask & 0x40) && eepromSize != 0;
    return c;
}

// Covers bits 0 to 6 and returns bit 7 as 0, so a caller must carry over the not-blank bit of
// ProgStepSkipMask itself. For a chip without EEPROM, mask 0x00 comes back as 0x40.
std::uint8_t MaskFromStepChecks(const ProgStepChecks& c) {
    std::uint8_t m = 0;
    if (!c.Blank) m |= 0x01;
    if (!c.Erase) m |= 0x02;
    if (!c.Program) m |= 0x04;
    if (!c.Verify) m |= 0x08;
    if (!c.UserSig) m |= 0x10;
    if (!c.Config) m |= 0x20;
    if (!c.Eeprom) m |= 0x40;
    return m;
}

}  // namespace dvt
