// The set-ups of the TPI, ISP, serial-EEPROM and XMEGA families: the exact
// steps in both editions, what the window shows after a change of family,
// that ChipSettings is left alone, and the rows the modules fill.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AvrTestKit.h"
#include "ChipSelectATx.h"
#include "FamilyHandlers.h"
#include "HdlChipSettAvr.h"
#include "HdlChipSettXMega.h"

namespace dvt {
namespace {

using SetupFn = void (*)(DvtContext&, IFormControls&);
using Steps = std::vector<std::string>;

// One set-up in one edition. The chinese value is copied into LanguageChinese, and steps is the
// complete list of window calls in the order they are expected.
struct SetupCase {
    const char* name;
    SetupFn setup;
    int chinese;
    Steps steps;
};

// These steps hide the user-signature commands in the file menu. The TPI, ISP and serial-EEPROM
// set-ups share them; XMEGA shows the same three controls instead.
const Steps kHideUserSigMenu = {"Hide N3", "Hide LoadUserSigFile1", "Hide SaveUserSigFile1"};

// Joins the lists in the order given. That order is part of the test, since the result is compared
// step by step with what the recorder saw.
Steps Concat(std::initializer_list<Steps> parts) {
    Steps all;
    for (const Steps& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Only the caption of the clock label depends on the edition. The spin box is set to 2000 and then
// hidden, because TPI offers its speeds in the combo box; the value still has to be set.
Steps TpiSteps(const std::string& caption) {
    return Concat({{"Hide PanelUPDI", "Show ChkBoxEnVPP", "Index RadioGpVolt=1", "Disable RadioGpVolt",
                    "Show TabSheetTim", "Index PageControlPrg=0", "Hide TabSheetUsrSig", "Value SpinEditSclkTim=2000",
                    "Show ComBoxPDISpd", "Hide SpinEditSclkTim", "Index ComBoxPDISpd=3", "Caption LabelClkSpd=" + caption},
                   kHideUserSigMenu});
}

// The reverse of TPI for the clock: the combo box is hidden and the spin box is shown, with 200 in
// it.
Steps IspSteps(const std::string& caption) {
    return Concat({{"Hide PanelUPDI", "Show TabSheetTim", "Index PageControlPrg=0", "Hide TabSheetUsrSig",
                    "Value SpinEditSclkTim=200", "Hide ComBoxPDISpd", "Show SpinEditSclkTim",
                    "Caption LabelClkSpd=" + caption},
                   kHideUserSigMenu});
}

// The same in both editions: the serial-EEPROM caption is not translated.
Steps I2cSteps() {
    // The device address text is fixed at 0xA0 here, so a caller has to put 0xA0 into LockByte
    // before the set-up runs. The last part hides the lock and fuse edits with their labels, along
    // with the erase, blank-check and configuration buttons.
    return Concat({{"Show ChkBoxPull", "Uncheck ChkBoxPull", "Show LabelDevAddr", "Show EditDevAdr",
                    "Index RadioGpVolt=1", "Value SpinEditSclkTim=800", "Caption LabelClkSpd=SCL Clock Select(KHZ):",
                    "Hide ComBoxPDISpd", "Show SpinEditSclkTim", "Text EditDevAdr=0xA0", "Hide TabSheetEEP",
                    "Hide TabSheetUsrSig"},
                   kHideUserSigMenu,
                   {"Hide PanelUPDI", "Hide BitBtnCFG", "Hide AutoSpdBtnX", "Hide SpdBtnErase", "Hide SpdBtnBlankChk",
                    "Hide SpdBtnWrtConfig", "Hide EditFuseHi", "Hide EditFuseLo", "Hide EditLockB", "Hide EditExtFuse",
                    "Hide LabelFuseHI", "Hide LabelFuseLo", "Hide LabelLock", "Hide LabelExtFuse"}});
}

Steps XmegaSteps(const std::string& caption) {
    // The user-signature page is shown before page index 1 is selected, and its contents are
    // displayed after that. The menu captions are English in both editions; only the clock label
    // changes. As with TPI, the spin box gets 2000 although the combo box is the control left
    // visible.
    return {"Hide PanelUPDI",
            "Hide TabSheetTim",
            "Show TabSheetUsrSig",
            "Index PageControlPrg=1",
            "ShowUserSignature",
            "Value SpinEditSclkTim=2000",
            "Hide SpinEditSclkTim",
            "Show ComBoxPDISpd",
            "Index ComBoxPDISpd=4",
            "Caption LabelClkSpd=" + caption,
            "Caption MenuLoadUser=Load User Signature Data from File",
            "Caption MenuSaveUser=Save User Signature Data to File",
            "Show N3",
            "Show LoadUserSigFile1",
            "Show SaveUserSigFile1",
            "Caption LoadUserSigFile1=Load User Signature Data from File",
            "Caption SaveUserSigFile1=Save User Signature Data to File"};
}

TEST(FamilySetups, ExactStepsInBothEditions) {
    const SetupCase cases[] = {
        {"TPI", SetupAvrTpi, 1, TpiSteps("TPI速度选择(KHZ)：     ")},
        {"TPI", SetupAvrTpi, 0, TpiSteps("TPI Speed Select(KHZ):  ")},
        {"ISP", SetupAvrIsp, 1, IspSteps("SCLK速度选择(KHZ)：     ")},
        {"ISP", SetupAvrIsp, 0, IspSteps("SCLK Speed(KHZ): ")},
        {"I2C", SetupI2cTarget, 1, I2cSteps()},
        {"I2C", SetupI2cTarget, 0, I2cSteps()},
        {"XMEGA", SetupXmega, 1, XmegaSteps("PDI速度选择(KHZ)：     ")},
        {"XMEGA", SetupXmega, 0, XmegaSteps("PDI Speed Select(KHZ):  ")},
    };
    // Each case gets a new context and a new recorder, so no step or setting carries over from the
    // case before.
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.chinese ? " Chinese" : " English"));
        auto ctx = MakeContext();
        ctx->LanguageChinese = std::uint8_t(c.chinese);
        ctx->ChipSettings.LockByte = 0xA0;  // the serial-EEPROM device address
        RecordingFormControls rec;
        c.setup(*ctx, rec);
        EXPECT_EQ(rec.steps, c.steps);
    }
}

TEST(FamilySetups, DeviceAddressIsTwoUpperCaseHexDigits) {
    // 0x0A and 0x00 need a leading zero, and 0xFF is the largest address a byte can hold.
    const std::pair<std::uint8_t, const char*> cases[] = {{0xA0, "0xA0"}, {0x0A, "0x0A"}, {0x00, "0x00"}, {0xFF, "0xFF"}};
    for (const auto& [address, text] : cases) {
        auto ctx = MakeContext();
        ctx->ChipSettings.LockByte = address;
        RecordingFormControls rec;
        SetupI2cTarget(*ctx, rec);
        EXPECT_EQ(rec.Text("EditDevAdr"), text);
    }
}

// What a chip choice writes into the record stays as it is: the set-ups only
// lay out the window.
TEST(FamilySetups, LeaveChipSettingsAlone) {
    // One chip for each of three families, chosen by name so that the record holds real values for
    // the set-up to disturb. The serial EEPROM is checked separately below.
    const std::pair<const char*, SetupFn> chips[] = {
        {"ATtiny10", SetupAvrTpi}, {"ATmega328P", SetupAvrIsp}, {"ATxmega128A1", SetupXmega}};
    for (const auto& [chip, setup] : chips) {
        SCOPED_TRACE(chip);
        auto ctx = MakeContext();
        // If the choice failed, the comparison below would only look at an untouched record, so
        // the test stops here.
        ASSERT_TRUE(SelectChipByName(*ctx, chip));
        // This has to be a copy. The name after refers to the live record, and if both were
        // references the comparisons could not fail.
        const TChipSettings before = ctx->ChipSettings;
        RecordingFormControls rec;
        setup(*ctx, rec);
        const TChipSettings& after = ctx->ChipSettings;
        // The fields are compared one by one, so a field added to the record is covered only once
        // it gets a line here.
        EXPECT_EQ(after.ChipName, before.ChipName);
        EXPECT_EQ(after.FamilyCode, before.FamilyCode);
        EXPECT_EQ(after.ChipIndex, before.ChipIndex);
        EXPECT_EQ(after.FuseLow, before.FuseLow);
        EXPECT_EQ(after.FuseHigh, before.FuseHigh);
        EXPECT_EQ(after.FuseExt, before.FuseExt);
        EXPECT_EQ(after.LockByte, before.LockByte);
        EXPECT_EQ(after.Fuse5, before.Fuse5);
        EXPECT_EQ(after.Fuse6, before.Fuse6);
        EXPECT_EQ(after.Fuse7, before.Fuse7);
        EXPECT_EQ(after.Fuse8, before.Fuse8);
        EXPECT_EQ(after.ChipFlags, before.ChipFlags);
        EXPECT_EQ(after.ClockCode, before.ClockCode);
        EXPECT_EQ(after.FlashPageSize, before.FlashPageSize);
        EXPECT_EQ(after.EepromSize, before.EepromSize);
    }
    // The serial EEPROM reads its address; it does not write it.
    auto ctx = MakeContext();
    // 0xA6 differs from the 0xA0 used in the step lists, so a set-up that wrote a fixed address
    // into the record would be noticed.
    ctx->ChipSettings.LockByte = 0xA6;
    RecordingFormControls rec;
    SetupI2cTarget(*ctx, rec);
    EXPECT_EQ(ctx->ChipSettings.LockByte, 0xA6);
}

// Whichever family was chosen before, each set-up leaves one clock control
// visible, the one its clock rule reads, and shows the user-signature page
// and its file commands only for XMEGA.
TEST(FamilySetups, ClockControlAndUserSignatureFollowTheNewFamily) {
    // What must be true of the window after a set-up, whatever came before it. The clock value is
    // that of the spin box and is checked even where the spin box is hidden.
    struct Layout {
        const char* name;
        SetupFn setup;
        bool spinBox;  // SpinEditSclkTim shown, else ComBoxPDISpd
        bool userSig;
        int clockValue;
    };
    const Layout layouts[] = {
        {"TPI", SetupAvrTpi, false, false, 2000},
        {"ISP", SetupAvrIsp, true, false, 200},
        {"I2C", SetupI2cTarget, true, false, 800},
        {"XMEGA", SetupXmega, false, true, 2000},
    };
    // Runs all 16 ordered pairs, including a family that follows itself.
    for (const Layout& before : layouts) {
        for (const Layout& now : layouts) {
            SCOPED_TRACE(std::string(before.name) + " then " + now.name);
            auto ctx = MakeContext();
            RecordingFormControls rec;
            // Both set-ups act on the same recorder, so a control that the second one forgets to
            // set keeps the state left by the first. ISP after XMEGA, for example, must hide the
            // user-signature page itself.
            before.setup(*ctx, rec);
            now.setup(*ctx, rec);
            EXPECT_EQ(rec.visible["SpinEditSclkTim"], now.spinBox);
            // Exactly one of the two clock controls may be visible, so the combo box is always the
            // opposite of the spin box.
            EXPECT_EQ(rec.visible["ComBoxPDISpd"], !now.spinBox);
            EXPECT_EQ(rec.values["SpinEditSclkTim"], now.clockValue);
            EXPECT_EQ(rec.visible["TabSheetUsrSig"], now.userSig);
            EXPECT_EQ(rec.visible["N3"], now.userSig);
            EXPECT_EQ(rec.visible["LoadUserSigFile1"], now.userSig);
            EXPECT_EQ(rec.visible["SaveUserSigFile1"], now.userSig);
            EXPECT_FALSE(rec.visible["PanelUPDI"]);
        }
    }
}

// --- the rows the modules fill ---------------------------------------------

TEST(FamilyRows, EachModuleFillsItsRowsAndNoOther) {
    // Each module registers into a set of its own, so a row filled by the wrong module cannot be
    // hidden by the other one.
    FamilyHandlerSet avr, xmega;
    RegisterAvrHandlers(avr);
    RegisterXmegaHandlers(xmega);

    // Returns the indexes of the rows that hold a handler, in ascending order. The expected lists
    // below must therefore name their enumerators in ascending order as well.
    auto filled = [](const auto& rows) {
        std::vector<std::size_t> idx;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]) idx.push_back(i);
        return idx;
    };
    using V = std::vector<std::size_t>;
    EXPECT_EQ(filled(avr.Setup), (V{std::size_t(FamilySetup::AvrTpi), std::size_t(FamilySetup::AvrIsp),
                                    std::size_t(FamilySetup::I2cTarget)}));
    // The serial EEPROM has a set-up row but none for fuse edits, settings or reads, so these
    // three lists hold only TPI and ISP.
    EXPECT_EQ(filled(avr.FuseEdits), (V{std::size_t(FuseEditRefresh::AvrTpi), std::size_t(FuseEditRefresh::AvrIsp)}));
    EXPECT_EQ(filled(avr.Settings), (V{std::size_t(SettingReport::AvrTpi), std::size_t(SettingReport::AvrIsp)}));
    EXPECT_EQ(filled(avr.Reads), (V{std::size_t(ReadReport::AvrTpiInfo), std::size_t(ReadReport::AvrIspInfo)}));

    EXPECT_EQ(filled(xmega.Setup), (V{std::size_t(FamilySetup::Xmega)}));
    EXPECT_EQ(filled(xmega.FuseEdits), (V{std::size_t(FuseEditRefresh::Xmega)}));
    EXPECT_EQ(filled(xmega.Settings), (V{std::size_t(SettingReport::Xmega)}));
    EXPECT_EQ(filled(xmega.Reads), (V{std::size_t(ReadReport::XmegaInfo)}));
}

// A family code reaches, through the dispatch and the table, the routine that
// belongs to it.
TEST(FamilyRows, FamilyCodesReachTheirRoutines) {
    // Both modules register into one set here, so the second registration must leave the rows of
    // the first in place.
    FamilyHandlerSet set;
    RegisterAvrHandlers(set);
    RegisterXmegaHandlers(set);

    struct SetupRoute {
        std::uint8_t code;
        SetupFn routine;
    };
    // Several codes share a routine: 0x10, 0x26, 0x50 and 0x60 all lead to the ISP set-up, for
    // example.
    const SetupRoute setups[] = {
        {0x00, SetupAvrTpi}, {0x0F, SetupAvrTpi}, {0x10, SetupAvrIsp}, {0x26, SetupAvrIsp}, {0x50, SetupAvrIsp},
        {0x60, SetupAvrIsp}, {0xFD, SetupI2cTarget}, {0x80, SetupXmega},
    };
    for (const SetupRoute& r : setups) {
        SCOPED_TRACE(int(r.code));
        auto ctx = MakeContext();
        ctx->ChipSettings.FamilyCode = r.code;
        // FamilySetupFor turns the code into an enumerator, and its value is the index into the
        // table.
        const auto& row = set.Setup[std::size_t(FamilySetupFor(r.code))];
        ASSERT_TRUE(row);
        RecordingFormControls viaRow, direct;
        // The row and the routine named in the table run on the same context with separate
        // recorders. Equal step lists show that the row leads to that routine, without comparing
        // the handlers themselves.
        row(*ctx, viaRow);
        r.routine(*ctx, direct);
        EXPECT_EQ(viaRow.steps, direct.steps);
    }

    // Fuse-edit refreshes after a chip choice, a configuration dialog, a file.
    for (auto pick : {FuseEditRefreshAfterChoice, FuseEditRefreshAfterConfig, FuseEditRefreshAfterLoad}) {
        EXPECT_EQ(pick(0x00), FuseEditRefresh::AvrTpi);
        EXPECT_EQ(pick(0x10), FuseEditRefresh::AvrIsp);
        EXPECT_EQ(pick(0x80), FuseEditRefresh::Xmega);
        for (std::uint8_t code : {0x00, 0x10, 0x80})
            EXPECT_TRUE(set.FuseEdits[std::size_t(pick(code))]) << int(code);
    }

    // Read-information reports.
    const std::pair<std::uint8_t, ReadReport> reads[] = {
        {0x00, ReadReport::AvrTpiInfo}, {0x0F, ReadReport::AvrTpiInfo}, {0x10, ReadReport::AvrIspInfo},
        {0x6F, ReadReport::AvrIspInfo}, {0x80, ReadReport::XmegaInfo},  {0x9F, ReadReport::XmegaInfo},
    };
    // Two codes are tried for each report, such as 0x10 and 0x6F for ISP. Besides the right
    // enumerator, the table must have a handler in that row.
    for (const auto& [code, report] : reads) {
        EXPECT_EQ(ReadInfoReportFor(code), report) << int(code);
        EXPECT_TRUE(set.Reads[std::size_t(report)]) << int(code);
    }
}

}  // namespace
}  // namespace dvt
