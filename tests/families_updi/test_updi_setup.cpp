// The UPDI set-ups: the defaults each writes and the window layout it leaves;
// the setting reports that stand in for the fuse-edit refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChipSelectATx.h"
#include "HdlChipSetXTiny.h"

namespace dvt {
namespace {

using Steps = std::vector<std::string>;

// The UPDI layout, step by step, with the clock caption of the edition.
Steps UpdiLayoutSteps(const std::string& clockCaption) {
    // The recorded steps are compared with this list as a whole, so a missing, extra or reordered
    // control call fails. A step added to a set-up has to be added here at the same place.
    return {
        "Hide EditFuseLo",
        "Hide EditFuseHi",
        "Hide EditLockB",
        "Hide EditExtFuse",
        "Hide EditExtLock",
        "Hide EditFS5",
        "Hide LabelFuseLo",
        "Hide LabelFuseHI",
        "Hide LabelLock",
        "Hide LabelExtFuse",
        "Hide LabelExtLock",
        "Hide LabelFS5",
        "Hide EnWrtEep",
        "Show ChkBoxUpdiOPulUP",
        "Show PanelUPDI",
        "Show WriteUserSignature1",
        "Show ReadUserSignature1",
        "Hide TabSheetTim",
        "Show TabSheetUsrSig",
        "Index PageControlPrg=1",
        "ShowUserSignature",
        "Value SpinEditSclkTim=50",
        "Range SpinEditSclkTim=10..255/5",
        "Show SpinEditSclkTim",
        "Hide ComBoxPDISpd",
        "Index ComBoxPDISpd=0",
        "Caption LabelClkSpd=" + clockCaption,
        "Caption MenuLoadUser=Load User Data from File",
        "Caption MenuSaveUser=Save User Data to File",
        "Show N3",
        "Show LoadUserSigFile1",
        "Show SaveUserSigFile1",
        "Caption LoadUserSigFile1=Load User Data from File",
        "Caption SaveUserSigFile1=Save User Data to File",
    };
}

// The case table fills these nine values by position, with Lock16 last. In {0x00, 0x00, 0x02,
// 0x00, 0xF6, 0x07, 0, 0, 0xFFC5} the third value goes to LockByte and the fifth to Fuse5, so
// moving a field here changes what the rows mean without a compile error.
struct Defaults {
    std::uint8_t FuseLow, FuseHigh, LockByte, FuseExt, Fuse5, Fuse6, Fuse7, Fuse8;
    std::uint16_t Lock16;
};

// setup and row name the same routine in two ways, as a direct function pointer and as its slot in
// the family table. Both ways must leave the same defaults and steps.
struct SetupCase {
    const char* chip;
    std::uint8_t family;
    void (*setup)(DvtContext&, IFormControls&);
    FamilySetup row;
    Defaults expected;
};

// The set-up routine alone does not decide the values: ATtiny1624x shares SetupUpdiTiny with the
// two rows above it but expects 0x7E in LockByte and 0xFF in Fuse6 instead of 0x02 and 0x07.
const SetupCase kSetupCases[] = {
    {"ATtiny1614x", 0x70, SetupUpdiTiny, FamilySetup::UpdiTiny, {0x00, 0x00, 0x02, 0x00, 0xF6, 0x07, 0, 0, 0xFFC5}},
    {"ATtiny3216x", 0x70, SetupUpdiTiny, FamilySetup::UpdiTiny, {0x00, 0x00, 0x02, 0x00, 0xF6, 0x07, 0, 0, 0xFFC5}},
    {"ATtiny1624x", 0x70, SetupUpdiTiny, FamilySetup::UpdiTiny, {0x00, 0x00, 0x7E, 0x00, 0xF6, 0xFF, 0, 0, 0xFFC5}},
    {"ATmega4809", 0x78, SetupUpdiMega, FamilySetup::UpdiMega, {0x00, 0x01, 0x02, 0xFF, 0xFE, 0x07, 0, 0, 0xFFC5}},
    {"ATmega808", 0x78, SetupUpdiMega, FamilySetup::UpdiMega, {0x00, 0x01, 0x02, 0xFF, 0xFE, 0x07, 0, 0, 0xFFC5}},
    {"AVR128DA48", 0x74, SetupUpdiDx, FamilySetup::UpdiDx, {0x00, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0, 0, 0xC55C}},
    {"AVR32DA28", 0x74, SetupUpdiDx, FamilySetup::UpdiDx, {0x00, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0, 0, 0xC55C}},
};

// EXPECT rather than ASSERT lets one run report each field that differs, and the text passed in
// names the chip and language of the failing round.
void ExpectDefaults(const TChipSettings& s, const Defaults& d, const std::string& what) {
    EXPECT_EQ(s.FuseLow, d.FuseLow) << what;
    EXPECT_EQ(s.FuseHigh, d.FuseHigh) << what;
    EXPECT_EQ(s.LockByte, d.LockByte) << what;
    EXPECT_EQ(s.FuseExt, d.FuseExt) << what;
    EXPECT_EQ(s.Fuse5, d.Fuse5) << what;
    EXPECT_EQ(s.Fuse6, d.Fuse6) << what;
    EXPECT_EQ(s.Fuse7, d.Fuse7) << what;
    EXPECT_EQ(s.Fuse8, d.Fuse8) << what;
    EXPECT_EQ(s.Lock16, d.Lock16) << what;
}

// Configuration bytes as a dialog or a file may have left them.
void Scribble(TChipSettings& s) {
    // None of 0x5A, 0xA5 and 0x1234 is an expected default in the case table, so a field the
    // set-up forgets to write is noticed. This matters most for defaults of 0, which a fresh
    // context could otherwise seem to satisfy.
    s.FuseLow = s.FuseHigh = s.LockByte = s.FuseExt = 0x5A;
    s.Fuse5 = s.Fuse6 = s.Fuse7 = s.Fuse8 = 0xA5;
    s.Lock16 = 0x1234;
}

TEST(UpdiSetup, EveryFamilyAndEditionWritesItsDefaultsAndTheUpdiLayout) {
    // The lambda is called on the spot, so the table can be const while RegisterUpdiHandlers still
    // fills it through a reference. The rounds below share it.
    const FamilyHandlerSet table = [] {
        FamilyHandlerSet t;
        RegisterUpdiHandlers(t);
        return t;
    }();
    for (const SetupCase& c : kSetupCases) {
        // The language may change nothing but the clock caption: the expected defaults and the
        // other steps are the same in both rounds.
        for (std::uint8_t chinese : {1, 0}) {
            const std::string what = std::string(c.chip) + (chinese ? " (Chinese)" : " (English)");
            // Directly and through the family table.
            for (bool viaTable : {false, true}) {
                // A new context for each round keeps the values written by the direct call from
                // making the call through the table pass.
                auto ctx = MakeContext();
                ctx->LanguageChinese = chinese;
                ASSERT_TRUE(SelectChipByName(*ctx, c.chip)) << what;
                ASSERT_EQ(ctx->ChipSettings.FamilyCode, c.family) << what;
                // This has to follow the selection, because whatever the selection put into these
                // bytes must be gone before the set-up runs.
                Scribble(ctx->ChipSettings);

                RecordingFormControls controls;
                if (viaTable) {
                    // An empty slot ends the test here, before the next line would call it.
                    ASSERT_TRUE(table.Setup[std::size_t(c.row)]) << what;
                    table.Setup[std::size_t(c.row)](*ctx, controls);
                } else {
                    c.setup(*ctx, controls);
                }

                ExpectDefaults(ctx->ChipSettings, c.expected, what);
                EXPECT_EQ(controls.steps,
                          UpdiLayoutSteps(chinese ? "UPDI速度选择：       " : "UPDI BaudRate Select:"))
                    << what;
                // The step list already holds one ShowUserSignature entry; the counter confirms
                // that the view was really asked for once.
                EXPECT_EQ(controls.userSignatureViews, 1) << what;
            }
        }
    }
}

TEST(UpdiSetup, TinyAvr2NamePrefixesPickTheirOscillatorDefaults) {
    struct NameCase {
        const char* name;
        bool tiny2;
    };
    // The names cover both outcomes and near misses. ATtiny1624x gets the 0x7E and 0xFF pair,
    // ATtiny1614x the 0x02 and 0x07 pair, and ATtiny16, which stops before the deciding digits,
    // falls to the second pair as well.
    const NameCase cases[] = {
        {"ATtiny3224x", true},  {"ATtiny3226x", true},  {"ATtiny3227x", true},  {"ATtiny824x", true},
        {"ATtiny826x", true},   {"ATtiny424x", true},   {"ATtiny427x", true},   {"ATtiny1624x", true},
        {"ATtiny1627x", true},  {"ATtiny1614x", false}, {"ATtiny3216x", false}, {"ATtiny3217x", false},
        {"ATtiny202xx", false}, {"ATtiny412xx", false}, {"ATtiny804xx", false}, {"ATtiny1604x", false},
        // The comparison is case-sensitive and needs the whole prefix.
        {"attiny1624x", false}, {"ATTINY3224X", false}, {"ATtiny32", false},    {"ATtiny16", false},
        {"", false},
    };
    for (const NameCase& c : cases) {
        auto ctx = MakeContext();
        // The name is written straight into the settings instead of being selected, so that
        // spellings such as an empty name or all capitals can reach the set-up. The family code
        // then has to be set by hand too.
        ctx->ChipSettings.ChipName = c.name;
        ctx->ChipSettings.FamilyCode = 0x70;
        RecordingFormControls controls;
        SetupUpdiTiny(*ctx, controls);
        EXPECT_EQ(ctx->ChipSettings.LockByte, c.tiny2 ? 0x7E : 0x02) << c.name;
        EXPECT_EQ(ctx->ChipSettings.Fuse6, c.tiny2 ? 0xFF : 0x07) << c.name;
        // Fuse5 does not depend on the name, so it is checked against one constant for both
        // groups.
        EXPECT_EQ(ctx->ChipSettings.Fuse5, 0xF6) << c.name;
    }
}

TEST(UpdiSetup, TheClockValueGoesInBeforeTheNarrowRange) {
    auto ctx = MakeContext();
    ASSERT_TRUE(SelectChipByName(*ctx, "ATmega4809"));
    RecordingFormControls controls;
    SetupUpdiMega(*ctx, controls);
    EXPECT_EQ(controls.values["SpinEditSclkTim"], 50);
    EXPECT_FALSE(controls.visible["ComBoxPDISpd"]);
    EXPECT_EQ(controls.indexes["ComBoxPDISpd"], 0);
    const auto& s = controls.steps;
    // The two searches give positions in the recorded sequence, which is the only trace of the
    // order in which the control was changed; the final value alone could not show it.
    const auto value = std::find(s.begin(), s.end(), "Value SpinEditSclkTim=50");
    const auto range = std::find(s.begin(), s.end(), "Range SpinEditSclkTim=10..255/5");
    // Both steps must exist before their positions are compared. If the range step were missing,
    // its iterator would be the end and the comparison below would pass.
    ASSERT_NE(value, s.end());
    ASSERT_NE(range, s.end());
    EXPECT_LT(value, range);
}

// --- setting reports -------------------------------------------------------

const std::string kShortRule = ">----------------------------------------";

TEST(UpdiSettingReport, FamilyDefaultsPrintAsTheFamilyShowsThem) {
    struct ReportCase {
        const char* chip;
        std::vector<std::string> lines;
    };
    // The lines are compared exactly, including the comma or full stop at the end. LOCKBIT shows
    // the low byte of Lock16 in the first three cases, so 0xFFC5 prints as 0xC5, while the last
    // case prints all of 0xC55C behind a fixed 0x5CC5.
    const ReportCase cases[] = {
        {"ATtiny1614x",
         {kShortRule, "> Current Chip Setting :", "   WDTCFG  = 0x00,", "   BODCFG  = 0x00,", "   OSCCFG  = 0x02,",
          "   TCD0CFG = 0x00,", "   SYSCFG0 = 0xF6.", "   SYSCFG1 = 0x07.", "   APPEND  = 0x00.", "   BOOTEND = 0x00.",
          "   LOCKBIT = 0xC5.", kShortRule}},
        {"ATtiny1624x",
         {kShortRule, "> Current Chip Setting :", "   WDTCFG  = 0x00,", "   BODCFG  = 0x00,", "   OSCCFG  = 0x7E,",
          "   TCD0CFG = 0x00,", "   SYSCFG0 = 0xF6.", "   SYSCFG1 = 0xFF.", "   APPEND  = 0x00.", "   BOOTEND = 0x00.",
          "   LOCKBIT = 0xC5.", kShortRule}},
        // megaAVR 0 has no TCD0CFG.
        {"ATmega4809",
         {kShortRule, "> Current Chip Setting :", "   WDTCFG  = 0x00,", "   BODCFG  = 0x01,", "   OSCCFG  = 0x02,",
          "   SYSCFG0 = 0xFE.", "   SYSCFG1 = 0x07.", "   APPEND  = 0x00.", "   BOOTEND = 0x00.", "   LOCKBIT = 0xC5.",
          kShortRule}},
        // AVR DA: the key's fixed high half, and no closing rule.
        {"AVR64DA32",
         {kShortRule, "> Current Chip Setting :", "   WDTCFG  = 0x00,", "   BODCFG  = 0x00,", "   OSCCFG  = 0x00,",
          "   SYSCFG0 = 0xC0.", "   SYSCFG1 = 0x00.", "   CODESIZE = 0x00.", "   BOOTSIZE = 0x00.",
          "   LOCKBIT = 0x5CC5C55C."}},
    };
    FamilyHandlerSet table;
    RegisterUpdiHandlers(table);
    for (const ReportCase& c : cases) {
        auto ctx = MakeContext();
        ASSERT_TRUE(SelectChipByName(*ctx, c.chip)) << c.chip;
        RecordingFormControls controls;
        // The row comes from the family code of the selected chip, so a wrong mapping from family
        // to set-up also shows up as a wrong report.
        FamilySetup row = FamilySetupFor(ctx->ChipSettings.FamilyCode);
        // The set-up runs first because the report prints what it finds in the settings. The
        // expected lines are therefore the defaults as written by this call.
        table.Setup[std::size_t(row)](*ctx, controls);

        const bool dx = ctx->ChipSettings.FamilyCode == 0x74;
        EXPECT_EQ(dx ? ShowUpdiDxSetting(*ctx) : ShowUpdiSetting(*ctx), c.lines) << c.chip;

        // The fuse-edit refresh and "Show Configuration Setting" print the
        // same report and touch no control.
        RecordingFormControls untouched;
        // The refresh and the setting report are indexed by separate enums, so each needs its own
        // constant even though both slots have to give the same lines.
        const auto fuse = dx ? FuseEditRefresh::UpdiDx : FuseEditRefresh::Updi;
        const auto setting = dx ? SettingReport::UpdiDx : SettingReport::Updi;
        ASSERT_TRUE(table.FuseEdits[std::size_t(fuse)]);
        ASSERT_TRUE(table.Settings[std::size_t(setting)]);
        EXPECT_EQ(table.FuseEdits[std::size_t(fuse)](*ctx, untouched), c.lines) << c.chip;
        EXPECT_EQ(table.Settings[std::size_t(setting)](*ctx, untouched), c.lines) << c.chip;
        EXPECT_TRUE(untouched.steps.empty()) << c.chip;
    }
}

TEST(UpdiSettingReport, ValuesPrintInUpperCaseHexAndOnlyTinyAvrHasTcd0) {
    auto ctx = MakeContext();
    TChipSettings& s = ctx->ChipSettings;
    // The nine values all differ, so two swapped fields cannot cancel out. 0x0C and 0x0D need a
    // leading zero in the output, and the letters show whether the hex digits are upper case.
    s.FuseLow = 0xAB;
    s.FuseHigh = 0x0c;
    s.LockByte = 0xDE;
    s.FuseExt = 0xF1;
    s.Fuse5 = 0x9a;
    s.Fuse6 = 0xBC;
    s.Fuse7 = 0x0D;
    s.Fuse8 = 0xE0;
    s.Lock16 = 0x3F4e;
    const std::vector<std::string> withTcd0 = {
        kShortRule,          "> Current Chip Setting :", "   WDTCFG  = 0xAB,", "   BODCFG  = 0x0C,",
        "   OSCCFG  = 0xDE,", "   TCD0CFG = 0xF1,",       "   SYSCFG0 = 0x9A.", "   SYSCFG1 = 0xBC.",
        "   APPEND  = 0x0D.", "   BOOTEND = 0xE0.",       "   LOCKBIT = 0x4E.", kShortRule,
    };
    std::vector<std::string> withoutTcd0 = withTcd0;
    // Index 5 is the TCD0CFG line: the rule is 0, the title 1, WDTCFG 2, BODCFG 3 and OSCCFG 4.
    withoutTcd0.erase(withoutTcd0.begin() + 5);

    for (int code = 0x70; code <= 0x7F; ++code) {
        // 0x74 has a report of its own, checked after the loop. Of the remaining codes only 0x70
        // prints TCD0CFG.
        if (code == 0x74) continue;
        s.FamilyCode = std::uint8_t(code);
        EXPECT_EQ(ShowUpdiSetting(*ctx), code == 0x70 ? withTcd0 : withoutTcd0) << std::hex << code;
    }

    s.FamilyCode = 0x74;
    const std::vector<std::string> dx = {
        kShortRule,           "> Current Chip Setting :", "   WDTCFG  = 0xAB,",    "   BODCFG  = 0x0C,",
        "   OSCCFG  = 0xDE,", "   SYSCFG0 = 0x9A.",       "   SYSCFG1 = 0xBC.",    "   CODESIZE = 0x0D.",
        "   BOOTSIZE = 0xE0.", "   LOCKBIT = 0x5CC53F4E.",
    };
    EXPECT_EQ(ShowUpdiDxSetting(*ctx), dx);
    // A small value shows that the low half keeps four digits: 0x0007 must print as 0007 behind
    // 5CC5, not as a single 7.
    s.Lock16 = 0x0007;
    EXPECT_EQ(ShowUpdiDxSetting(*ctx).back(), "   LOCKBIT = 0x5CC50007.");
}

}  // namespace
}  // namespace dvt
