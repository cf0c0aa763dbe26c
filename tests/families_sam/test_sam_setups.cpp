// SAM set-ups, the SAM fuse-edit refresh and the empty setting report, run
// through the family table as the chip choice runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChipSelectATx.h"
#include "FamilyHandlers.h"
#include "HdlChipSettSAMx.h"

namespace {

using dvt::DvtContext;
using dvt::FamilySetup;
using Bytes = std::vector<std::uint8_t>;

// Records the steps and what the user-row image held when the view was
// refreshed, so a test sees whether the defaults were written first.
class Controls : public dvt::RecordingFormControls {
public:
    // Keeps a reference, so the context must outlive this object.
    explicit Controls(const DvtContext& ctx) : ctx_(ctx) {}
    Bytes rowAtView;
    // Calls the base first so the step still lands in the recorded list, then takes a copy,
    // because the image may change after the refresh. A later refresh replaces the copy. 32 bytes
    // cover the longest expected row, which has 21 with its closing sentinel.
    void ShowUserSignature() override {
        RecordingFormControls::ShowUserSignature();
        rowAtView.assign(ctx_.UserRowImage.begin(), ctx_.UserRowImage.begin() + 32);
    }

private:
    const DvtContext& ctx_;
};

// One chip and what its set-up must leave behind. The closing S in row checks that the byte after
// the defaults was left alone, and a leading S means that byte 0 is not written.
struct SetupCase {
    const char* chip;
    std::uint8_t family;
    FamilySetup setup;
    Bytes row;           // user row bytes 0.. after the set-up (sentinel 0x5A elsewhere)
    bool configBytes;    // FuseLow, FuseHigh, LockByte, FuseExt, Fuse5 set to 0xFF
    // An int, so that -1 can mean "unchanged" beside the real byte values.
    int fuse7;           // -1: unchanged
    std::uint8_t subType;
    bool bootOnFlashBox;
    bool userPageMenuItems;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.chip; }

// No expected default byte has this value, so a byte the set-up failed to write cannot pass for a
// written one.
constexpr std::uint8_t S = 0x5A;  // sentinel

// Several chips share family 0xA0 and the SamDL set-up because the default row there depends on
// the chip name: the L22, L21 and DA names each have their own row, while D21 and D09 share one.
// SAM4L, SAM4S and SAMG5 write bytes 1 to 7 only.
const SetupCase kSetups[] = {
    {"ATSAMC21J18", 0xA2, FamilySetup::SamC, {0xFF, 0x88, 0xA0, 0xB2, 0xBB, 0xF8, 0xFF, 0xFF, S}, false, -1, 0, true,
     false},
    {"ATSAMD21G18A", 0xA0, FamilySetup::SamDL, {0xFF, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF, S}, false, -1, 0,
     true, false},
    {"ATSAMDA1E14A", 0xA0, FamilySetup::SamDL, {0xFA, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF, S}, false, -1, 0,
     true, false},
    {"ATSAML22J18A", 0xA0, FamilySetup::SamDL, {0x47, 0x9A, 0x00, 0xA0, 0x9B, 0x02, 0xFF, 0xFF, S}, false, -1, 0,
     true, false},
    {"ATSAML21E15A", 0xA0, FamilySetup::SamDL, {0xFF, 0x86, 0x1E, 0xB1, 0xBB, 0xF8, 0xFF, 0xFF, S}, false, -1, 0,
     true, false},
    {"ATSAMD09C13A", 0xA0, FamilySetup::SamDL, {0xFF, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF, S}, false, -1, 0,
     true, false},
    {"ATSAMD51x19Axx", 0xA8, FamilySetup::SamD5E5,
     {0x39, 0x92, 0x9A, 0xFE, 0x80, 0xFF, 0xEC, 0xAE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x40,
      0x80, 0x00, S},
     true, 0, 8, false, true},
    {"ATSAM4LC4CA-xxx", 0xB0, FamilySetup::Sam4L, {S, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, S}, true, -1, 1, true,
     false},
    {"ATSAM4S16CA-xxx", 0xB8, FamilySetup::Sam4S, {S, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, S}, true, 0, 2, true,
     true},
    {"ATSAMG55J19A-MU", 0xC0, FamilySetup::SamG5, {S, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, S}, true, 0, 6, true,
     true},
};

// The list is compared as a whole, so order counts. Only the clock label depends on the language,
// and the two menu captions come between that label and the N3 step.
std::vector<std::string> ExpectedSteps(const SetupCase& c, bool chinese) {
    std::vector<std::string> s = {
        "Hide PanelUPDI",
        "Hide TabSheetTim",
        "Show SAMLockPanel",
        c.bootOnFlashBox ? "Show ChkBoxNVM1" : "Hide ChkBoxNVM1",
        "Show TabSheetUsrSig",
        "Page TabSheetSN",
        "ShowUserSignature",
        "Value SpinEditSclkTim=2000",
        "Hide SpinEditSclkTim",
        "Show ComBoxPDISpd",
        "Index ComBoxPDISpd=0",
        chinese ? "Caption LabelClkSpd=SWD速度选择(KHZ)：     " : "Caption LabelClkSpd=SWD SWCLK Select(KHZ):",
    };
    if (c.userPageMenuItems) {
        s.push_back("Caption MenuLoadUser=Load User Page Data from File");
        s.push_back("Caption MenuSaveUser=Save User Page Data to File");
    }
    for (const char* step : {"Show N3", "Show LoadUserSigFile1", "Show SaveUserSigFile1",
                             "Caption LoadUserSigFile1=Load User Page Data from File",
                             "Caption SaveUserSigFile1=Save User Page Data to File"})
        s.push_back(step);
    return s;
}

// The int is the language flag: 1 for Chinese, 0 for English.
class SamSetups : public ::testing::TestWithParam<std::tuple<SetupCase, int>> {};

TEST_P(SamSetups, WriteTheDefaultsThenSwitchTheWindowToTheSwdLayout) {
    const auto& [c, chinese] = GetParam();
    auto ctx = dvt::MakeContext();
    ctx->LanguageChinese = std::uint8_t(chinese);
    // The chip is selected before the marker values are written, because the selection fills in
    // the chip settings, FamilyCode among them.
    ASSERT_TRUE(dvt::SelectChipByName(*ctx, c.chip)) << c.chip;
    ASSERT_EQ(ctx->ChipSettings.FamilyCode, c.family);
    ASSERT_EQ(dvt::FamilySetupFor(c.family), c.setup);

    // A reference, so after the set-up it shows the new values, while the copy named before keeps
    // the old ones.
    dvt::TChipSettings& s = ctx->ChipSettings;
    // All these values differ from one another and from what a set-up should write, so a skipped
    // or swapped field shows. SamSubType 0x99, for example, is none of the expected 0, 1, 2, 6 and
    // 8.
    s.FuseLow = 0x11;
    s.FuseHigh = 0x22;
    s.LockByte = 0x33;
    s.FuseExt = 0x44;
    s.Fuse5 = 0x55;
    s.Fuse6 = 0x66;
    s.Fuse7 = 0x77;
    s.SamSubType = 0x99;
    s.AddressMode = 0x60;
    std::fill(ctx->UserRowImage.begin(), ctx->UserRowImage.end(), S);
    // Must be taken after the markers are in place; otherwise the "unchanged" checks below would
    // compare with the values from the chip selection.
    const dvt::TChipSettings before = s;

    Controls controls(*ctx);
    // The name goes in before the set-up runs, as the window would already hold it: the SamDL
    // default row is chosen by chip name, which the family code alone does not give.
    controls.texts["MCUNameEdit"] = c.chip;
    const dvt::FamilyHandlerSet set = dvt::MakeFamilyHandlers();
    const auto& setup = set.Setup[std::size_t(c.setup)];
    ASSERT_TRUE(setup);
    setup(*ctx, controls);

    // A missing, additional or moved step fails here, not just a wrong final state of a control.
    EXPECT_EQ(controls.steps, ExpectedSteps(c, chinese == 1));

    // The default row, and nothing past it.
    const Bytes row(ctx->UserRowImage.begin(), ctx->UserRowImage.begin() + std::ptrdiff_t(c.row.size()));
    EXPECT_EQ(row, c.row);
    // Starts after the closing sentinel of the expected row and runs to the end of the image, so a
    // set-up that writes too far is caught.
    EXPECT_TRUE(std::all_of(ctx->UserRowImage.begin() + std::ptrdiff_t(c.row.size()), ctx->UserRowImage.end(),
                            [](std::uint8_t b) { return b == S; }));
    // The view was refreshed with the default row in place.
    EXPECT_EQ(Bytes(controls.rowAtView.begin(), controls.rowAtView.begin() + std::ptrdiff_t(c.row.size())), c.row);

    EXPECT_EQ(s.SamSubType, c.subType);
    EXPECT_EQ(s.AddressMode, 0);
    const std::uint8_t cfg = 0xFF;
    EXPECT_EQ(s.FuseLow, c.configBytes ? cfg : before.FuseLow);
    EXPECT_EQ(s.FuseHigh, c.configBytes ? cfg : before.FuseHigh);
    EXPECT_EQ(s.LockByte, c.configBytes ? cfg : before.LockByte);
    EXPECT_EQ(s.FuseExt, c.configBytes ? cfg : before.FuseExt);
    EXPECT_EQ(s.Fuse5, c.configBytes ? cfg : before.Fuse5);
    // With -1 the marker 0x77 must survive; otherwise Fuse7 must hold the given value, which is 0
    // for SAMD5E5, SAM4S and SAMG5.
    EXPECT_EQ(s.Fuse7, c.fuse7 < 0 ? before.Fuse7 : std::uint8_t(c.fuse7));
    EXPECT_EQ(s.Fuse6, before.Fuse6);
    // Set-ups leave the control flags alone; bit 3 is changed by the fuse-edit refresh tested
    // further down.
    EXPECT_EQ(s.ControlFlags, before.ControlFlags);
    EXPECT_EQ(s.FamilyCode, c.family);
}

INSTANTIATE_TEST_SUITE_P(Table, SamSetups, ::testing::Combine(::testing::ValuesIn(kSetups), ::testing::Values(1, 0)),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "ATSAM4LC4CA-xxx" becomes "ATSAM4LC4CA_xxx_chinese". The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             std::string n = std::get<0>(info.param).chip;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n + (std::get<1>(info.param) ? "_chinese" : "_english");
                         });

TEST(SamDLDefaultRow, ChosenByTheFirstMatchingPrefixCaseSensitively) {
    // The same rows as in kSetups without the closing sentinel; a change to a default row has to
    // be made in both places.
    const Bytes l22 = {0x47, 0x9A, 0x00, 0xA0, 0x9B, 0x02, 0xFF, 0xFF};
    const Bytes l21 = {0xFF, 0x86, 0x1E, 0xB1, 0xBB, 0xF8, 0xFF, 0xFF};
    const Bytes da = {0xFA, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF};
    const Bytes d = {0xFF, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF};
    const struct {
        const char* name;
        // Refers to the local vectors above, which live as long as the table does.
        const Bytes& row;
    } cases[] = {
        {"ATSAML22", l22},         {"ATSAML22N18A", l22}, {"ATSAML21J18A", l21}, {"ATSAMD09C14A", d},
        {"ATSAMDA1J16A", da},      {"ATSAMDA", da},       {"ATSAMD21G18A", d},   {"atsaml22j18a", d},
        {"ATSAML2", d},            {"", d},               {"XATSAML22", d},      {"ATSAMD10C13A", d},
        {"ATSAMDAxxxxxxxxxxx", da},
    };
    // The plain D row is the fallback for whatever matches no prefix: an empty name, lower case, a
    // name cut short such as "ATSAML2", or a prefix that does not stand at the start, as in
    // "XATSAML22".
    for (const auto& c : cases) {
        const auto row = dvt::SamDLDefaultUserRow(c.name);
        EXPECT_EQ(Bytes(row.begin(), row.end()), c.row) << '"' << c.name << '"';
    }
}

// One context and one set of controls serve both calls, because the point is what the first set-up
// leaves for the second. A set-up that relied on the box being visible already would fail.
TEST(SamSetupsInSequence, SamD5E5HidesTheBootBoxAndTheNextSamFamilyShowsItAgain) {
    auto ctx = dvt::MakeContext();
    dvt::RecordingFormControls controls;
    dvt::SetupSamD5E5(*ctx, controls);
    EXPECT_FALSE(controls.visible.at("ChkBoxNVM1"));
    dvt::SetupSam4S(*ctx, controls);
    EXPECT_TRUE(controls.visible.at("ChkBoxNVM1"));
}

// The refresh sets bit 3, mask 0x08, and leaves the other bits alone: 0x47 becomes 0x4F. For SAMG5
// (0xC0) it clears the bit instead, so 0xFF becomes 0xF7 and 0x00 stays 0x00.
TEST(SamFuseEditRefresh, HidesTheSixFuseLabelsAndEditsAndSetsControlFlagsBit3ExceptForSamG5) {
    const std::vector<std::string> hidden = {
        "Hide LabelFuseLo", "Hide LabelFuseHI", "Hide LabelExtFuse", "Hide LabelLock", "Hide LabelExtLock",
        "Hide LabelFS5",    "Hide EditFuseLo",  "Hide EditFuseHi",   "Hide EditExtFuse", "Hide EditLockB",
        "Hide EditExtLock", "Hide EditFS5"};
    const dvt::FamilyHandlerSet set = dvt::MakeFamilyHandlers();
    const auto& refresh = set.FuseEdits[std::size_t(dvt::FuseEditRefresh::HideSam)];
    ASSERT_TRUE(refresh);
    const struct {
        std::uint8_t family;
        std::uint8_t flagsBefore;
        std::uint8_t flagsAfter;
    } cases[] = {
        {0xA0, 0x80, 0x88}, {0xA2, 0x00, 0x08}, {0xA8, 0xFF, 0xFF}, {0xB0, 0x47, 0x4F},
        {0xB8, 0x80, 0x88}, {0xC0, 0x88, 0x80}, {0xC0, 0xFF, 0xF7}, {0xC0, 0x00, 0x00},
        {0xFD, 0x80, 0x88},  // the serial EEPROMs take this branch too
    };
    for (const auto& c : cases) {
        auto ctx = dvt::MakeContext();
        ctx->ChipSettings.FamilyCode = c.family;
        ctx->ChipSettings.ControlFlags = c.flagsBefore;
        dvt::RecordingFormControls controls;
        // The refresh has the form of a report but returns no lines; its whole effect is the flag
        // and the hidden controls.
        EXPECT_TRUE(refresh(*ctx, controls).empty());
        EXPECT_EQ(ctx->ChipSettings.ControlFlags, c.flagsAfter) << std::hex << int(c.family);
        EXPECT_EQ(controls.steps, hidden);
    }
}

TEST(SamSettingReport, PrintsNothingAndTouchesNothing) {
    const dvt::FamilyHandlerSet set = dvt::MakeFamilyHandlers();
    const auto& report = set.Settings[std::size_t(dvt::SettingReport::Sam)];
    // The slot has to be filled even though the report is empty: printing nothing is a handler's
    // result, not the lack of a handler.
    ASSERT_TRUE(report);
    auto ctx = dvt::MakeContext();
    ASSERT_TRUE(dvt::SelectChipByName(*ctx, "ATSAMD21G18A"));
    const dvt::TChipSettings before = ctx->ChipSettings;
    dvt::RecordingFormControls controls;
    EXPECT_TRUE(report(*ctx, controls).empty());
    EXPECT_TRUE(controls.steps.empty());
    EXPECT_EQ(ctx->ChipSettings.FuseLow, before.FuseLow);
    EXPECT_EQ(ctx->ChipSettings.ControlFlags, before.ControlFlags);
}

}  // namespace
