// The fuse-edit refreshes and the "Show Configuration Setting" reports of the
// TPI, ISP and XMEGA families.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AvrTestKit.h"
#include "HdlChipSettAvr.h"
#include "HdlChipSettXMega.h"

namespace dvt {
namespace {

using Steps = std::vector<std::string>;

// Every field gets a different value, so a byte that lands in the wrong edit shows up in the step
// list. Fuse5 and Fuse6 matter most here: both can end up in EditExtLock, depending on the family.
void SetBytes(TChipSettings& s) {
    s.LockByte = 0x3C;
    s.FuseLow = 0x0A;
    s.FuseHigh = 0xD9;
    s.FuseExt = 0xF7;
    s.Fuse5 = 0xE1;
    s.Fuse6 = 0x5B;
    s.Fuse7 = 0x07;
}

// The five texts that the TPI and ISP refreshes both write, whether or not the edit is visible.
// EditFS5 gets none from them.
const Steps kClassicFill = {"Text EditLockB=0x3C", "Text EditFuseLo=0x0A", "Text EditFuseHi=0xD9",
                            "Text EditExtFuse=0xF7", "Text EditExtLock=0xE1"};

// The first list is taken by value and extended, so shared constants such as kClassicFill stay
// unchanged and calls can be nested.
Steps With(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FuseEditRefresh, TpiShowsLockBitsAndConfigurationByteOnly) {
    auto ctx = MakeContext();
    SetBytes(ctx->ChipSettings);
    RecordingFormControls rec;
    EXPECT_TRUE(ShowAvrTpiFuseEdits(*ctx, rec).empty());
    // The order counts, because the whole step list is compared. The closing pair comes after the
    // texts; it hides EditExtFuse a second time, but it is the only place where LabelExtFuse is
    // hidden.
    const Steps expected =
        With(With({"Caption LabelFuseLo=CFG Byte:", "Caption LabelFuseHI=FuseHI:", "Caption LabelExtFuse=ExtFuse:",
                   "Caption LabelExtLock=ExtLock:", "Hide LabelFS5", "Hide EditFS5", "Hide LabelExtLock",
                   "Hide EditExtLock", "Show LabelLock", "Show LabelFuseLo", "Hide LabelFuseHI", "Show EditLockB",
                   "Show EditFuseLo", "Hide EditFuseHi", "Hide EditExtFuse"},
                  kClassicFill),
             {"Hide EditExtFuse", "Hide LabelExtFuse"});
    EXPECT_EQ(rec.steps, expected);

    // Only the lock bits and the configuration byte remain visible; the
    // hidden edits still hold the record's bytes for ParseFuseEdits.
    for (const char* shown : {"LabelLock", "EditLockB", "LabelFuseLo", "EditFuseLo"}) EXPECT_TRUE(rec.visible[shown]) << shown;
    for (const char* hidden : {"LabelFuseHI", "EditFuseHi", "LabelExtFuse", "EditExtFuse", "LabelExtLock", "EditExtLock",
                               "LabelFS5", "EditFS5"})
        EXPECT_FALSE(rec.visible[hidden]) << hidden;
    // Hiding an edit must not skip its text: a later parse reads the hidden edits too, and an edit
    // left unfilled would not hold the record's byte.
    EXPECT_EQ(rec.Text("EditFuseHi"), "0xD9");
    EXPECT_EQ(rec.Text("EditExtFuse"), "0xF7");
}

TEST(FuseEditRefresh, IspShowsTheExtendedFuseOnlyWithFlagBit0) {
    // 0x10 and 0x15 set other bits beside or instead of bit 0, which shows that those bits do not
    // change the outcome.
    for (std::uint8_t flags : {std::uint8_t(0x00), std::uint8_t(0x01), std::uint8_t(0x10), std::uint8_t(0x15)}) {
        SCOPED_TRACE(int(flags));
        const bool ext = flags & 1;
        auto ctx = MakeContext();
        SetBytes(ctx->ChipSettings);
        ctx->ChipSettings.ChipFlags = flags;
        RecordingFormControls rec;
        EXPECT_TRUE(ShowAvrIspFuseEdits(*ctx, rec).empty());
        const std::string shown = ext ? "Show " : "Hide ";
        // EditExtFuse is first shown with the rest and then set again by the closing pair. With
        // bit 0 clear the steps are therefore Show and later Hide, and the later one decides what
        // the operator sees.
        const Steps expected =
            With(With({"Caption LabelFuseLo=FuseLo:", "Caption LabelFuseHI=FuseHI:", "Caption LabelExtFuse=ExtFuse:",
                       "Caption LabelExtLock=ExtLock:", "Hide LabelFS5", "Hide EditFS5", "Hide LabelExtLock",
                       "Hide EditExtLock", "Show LabelFuseLo", "Show LabelFuseHI", "Show LabelLock", "Show EditFuseLo",
                       "Show EditFuseHi", "Show EditExtFuse", "Show EditLockB"},
                      kClassicFill),
                 {shown + "EditExtFuse", shown + "LabelExtFuse"});
        EXPECT_EQ(rec.steps, expected);
    }
}

// After the XMEGA refresh, the classic refreshes hide Fuse B5 and give the
// labels their own captions again.
TEST(FuseEditRefresh, XmegaLabelsAndFillsAllSixAndClassicTakesThemBack) {
    auto ctx = MakeContext();
    SetBytes(ctx->ChipSettings);
    RecordingFormControls rec;
    EXPECT_TRUE(ShowXmegaFuseEdits(*ctx, rec).empty());
    // Here EditExtLock takes Fuse6 (0x5B) and EditFS5 takes Fuse7 (0x07), while Fuse5 (0xE1)
    // appears in no edit. The controls are shown first, then captioned, then filled.
    const Steps expected = {
        "Show LabelFS5", "Show EditFS5", "Show EditExtFuse", "Show LabelExtFuse", "Show LabelExtLock",
        "Show EditExtLock", "Show LabelFuseLo", "Show LabelFuseHI", "Show LabelLock", "Show EditFuseLo",
        "Show EditFuseHi", "Show EditLockB", "Caption LabelFuseLo=Fuse B0:", "Caption LabelFuseHI=Fuse B1:",
        "Caption LabelExtFuse=Fuse B2:", "Caption LabelExtLock=Fuse B4:", "Text EditLockB=0x3C",
        "Text EditFuseLo=0x0A", "Text EditFuseHi=0xD9", "Text EditExtFuse=0xF7", "Text EditExtLock=0x5B",
        "Text EditFS5=0x07"};
    EXPECT_EQ(rec.steps, expected);
    EXPECT_EQ(rec.captions.count("LabelLock"), 0u);  // keeps its form caption
    EXPECT_EQ(rec.captions.count("LabelFS5"), 0u);

    // The same recorder is used again, so what the XMEGA refresh left behind is still there. A
    // refresh that set only its own controls would leave Fuse B5 visible and the XMEGA captions in
    // place.
    ShowAvrIspFuseEdits(*ctx, rec);
    EXPECT_FALSE(rec.visible["LabelFS5"]);
    EXPECT_FALSE(rec.visible["EditFS5"]);
    EXPECT_EQ(rec.captions["LabelFuseLo"], "FuseLo:");
    EXPECT_EQ(rec.captions["LabelExtLock"], "ExtLock:");
    EXPECT_EQ(rec.Text("EditExtLock"), "0xE1");  // Fuse5 for the classic families
}

// --- current-setting reports ------------------------------------------------

// A window whose ParseFuseEdits writes what the operator typed.
class TypingControls : public RecordingFormControls {
public:
    // Keeps a reference to the context, so the context must outlive this object and be the same
    // one that is passed to the report.
    TypingControls(DvtContext& ctx, std::uint8_t lock, std::uint8_t low) : ctx_(ctx), lock_(lock), low_(low) {}
    void ParseFuseEdits() override {
        // The base call keeps the parse count that the tests check. The two bytes then go straight
        // into the record, without passing through the edit texts.
        RecordingFormControls::ParseFuseEdits();
        ctx_.ChipSettings.LockByte = lock_;
        ctx_.ChipSettings.FuseLow = low_;
    }

private:
    DvtContext& ctx_;
    std::uint8_t lock_, low_;
};

const std::string kShortRule = ">----------------------------------------";

// The record starts with the bytes from SetBytes, so typed values appear in the lines only if the
// report parses the edits before it reads the record. The high fuse byte is not typed and stays
// 0xD9.
TEST(SettingReports, TpiAndIspPrintWhatTheOperatorTyped) {
    auto ctx = MakeContext();
    SetBytes(ctx->ChipSettings);
    // Bit 0 is clear in 0x10, so the first ISP report has no extended fuse line.
    ctx->ChipSettings.ChipFlags = 0x10;
    {
        TypingControls typed(*ctx, 0xFC, 0x0E);
        EXPECT_EQ(ShowAvrTpiSetting(*ctx, typed),
                  (Lines{kShortRule, "> Current Chip Setting :", "> Chip Lock Bits   : 0xFC",
                         "> Configuration Byte : 0x0E", kShortRule}));
        EXPECT_EQ(typed.parses, 1);
    }
    {
        // The record still holds 0xFC and 0x0E from the TPI block, so 0x2F and 0xE2 prove that
        // this report did its own parse.
        TypingControls typed(*ctx, 0x2F, 0xE2);
        EXPECT_EQ(ShowAvrIspSetting(*ctx, typed),
                  (Lines{kShortRule, "> Current Chip Setting :", "> Chip Lock Bits   : 0x2F",
                         "> Fuse Low Byte    : 0xE2", "> Fuse High Byte   : 0xD9", kShortRule}));
        EXPECT_EQ(typed.parses, 1);
    }
    // 0x11 adds bit 0, and with it the extended fuse line after the high byte.
    ctx->ChipSettings.ChipFlags = 0x11;
    TypingControls typed(*ctx, 0x2F, 0xE2);
    EXPECT_EQ(ShowAvrIspSetting(*ctx, typed),
              (Lines{kShortRule, "> Current Chip Setting :", "> Chip Lock Bits   : 0x2F", "> Fuse Low Byte    : 0xE2",
                     "> Fuse High Byte   : 0xD9", "> Extend Fuse Byte : 0xF7", kShortRule}));
}

TEST(SettingReports, XmegaPrintsTheRecordWithoutParsing) {
    auto ctx = MakeContext();
    SetBytes(ctx->ChipSettings);
    // Had the report parsed the edits, these zeros would replace 0x3C and 0x0A in both the record
    // and the lines.
    TypingControls typed(*ctx, 0x00, 0x00);
    // The fuse line leaves out Fuse5: after 0xF7 comes 0x5B from Fuse6, not 0xE1.
    EXPECT_EQ(ShowXmegaSetting(*ctx, typed),
              (Lines{kShortRule, "> Current Chip Setting :", "> Chip Fuse Byte is : 0x0A,0xD9,0xF7,0x5B,0x07.",
                     "> Chip Lock Bits is : 0x3C", kShortRule}));
    EXPECT_EQ(typed.parses, 0);
    EXPECT_EQ(ctx->ChipSettings.LockByte, 0x3C);
}

}  // namespace
}  // namespace dvt
