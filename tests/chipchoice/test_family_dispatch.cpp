// The first-match tables of the family set-up, the fuse-editor refreshes and
// the configuration dialogs, and one pass over every chip of the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "FamilyDispatch.h"

namespace dvt {
namespace {

// Checks the lookups that turn a family code into a set-up, a fuse-editor refresh or a
// configuration dialog. The first three tests are plain tables of codes and expected answers, with
// range edges and gaps between known codes among them. The last one takes the codes from real
// data: it selects the chips of the series table one after another and feeds the resulting
// settings to the dialog lookup, so a chip whose code falls into a gap is caught there.
TEST(FamilySetupTable, FirstMatchByFamilyCode) {
    // AvrIsp doubles as the answer for codes no other set-up claims: 0xA0 and 0xA2 have their own,
    // while 0xA1 between them falls through to AvrIsp, as do 0x71 and 0xFF.
    const std::pair<std::uint8_t, FamilySetup> rows[] = {
        {0x00, FamilySetup::AvrTpi},   {0x0F, FamilySetup::AvrTpi},    {0x10, FamilySetup::AvrIsp},
        {0x26, FamilySetup::AvrIsp},   {0x50, FamilySetup::AvrIsp},    {0x51, FamilySetup::AvrIsp},
        {0x70, FamilySetup::UpdiTiny}, {0x78, FamilySetup::UpdiMega},  {0x74, FamilySetup::UpdiDx},
        {0x80, FamilySetup::Xmega},    {0xA2, FamilySetup::SamC},      {0xA0, FamilySetup::SamDL},
        {0xA8, FamilySetup::SamD5E5},  {0xB0, FamilySetup::Sam4L},     {0xB8, FamilySetup::Sam4S},
        {0xC0, FamilySetup::SamG5},    {0xFA, FamilySetup::Touch},     {0xFD, FamilySetup::I2cTarget},
        {0x71, FamilySetup::AvrIsp},   {0xA1, FamilySetup::AvrIsp},    {0xFF, FamilySetup::AvrIsp},
    };
    // Names are compared instead of the enum values so that a failure prints readable text; the
    // code is shown in hex as in the rows.
    for (const auto& [code, setup] : rows)
        EXPECT_EQ(FamilySetupName(FamilySetupFor(code)), FamilySetupName(setup)) << std::hex << int(code);
}

TEST(FuseEditTables, AfterChoiceAndAfterTheDialogDifferWhereTheirOrderDoes) {
    struct Row {
        std::uint8_t code;
        FuseEditRefresh choice, config;
    };
    // The two columns part at 0xA0, 0xC0 and 0xFD. The first two hide the editor after a choice
    // but show the user signature after the dialog; 0xFD hides it after a choice and falls to
    // AvrIsp after the dialog.
    const Row rows[] = {
        {0x00, FuseEditRefresh::AvrTpi, FuseEditRefresh::AvrTpi},
        {0x10, FuseEditRefresh::AvrIsp, FuseEditRefresh::AvrIsp},
        {0x50, FuseEditRefresh::AvrIsp, FuseEditRefresh::AvrIsp},
        {0x6F, FuseEditRefresh::AvrIsp, FuseEditRefresh::AvrIsp},
        {0x70, FuseEditRefresh::Updi, FuseEditRefresh::Updi},
        {0x78, FuseEditRefresh::Updi, FuseEditRefresh::Updi},
        {0x74, FuseEditRefresh::UpdiDx, FuseEditRefresh::UpdiDx},
        {0x7F, FuseEditRefresh::AvrIsp, FuseEditRefresh::AvrIsp},
        {0x80, FuseEditRefresh::Xmega, FuseEditRefresh::Xmega},
        {0x90, FuseEditRefresh::AvrIsp, FuseEditRefresh::AvrIsp},
        {0xA0, FuseEditRefresh::HideSam, FuseEditRefresh::UserSignature},
        {0xC0, FuseEditRefresh::HideSam, FuseEditRefresh::UserSignature},
        {0xFA, FuseEditRefresh::TouchDefaults, FuseEditRefresh::TouchDefaults},
        {0xFD, FuseEditRefresh::HideSam, FuseEditRefresh::AvrIsp},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FuseEditRefreshName(FuseEditRefreshAfterChoice(r.code)), FuseEditRefreshName(r.choice))
            << std::hex << int(r.code);
        EXPECT_EQ(FuseEditRefreshName(FuseEditRefreshAfterConfig(r.code)), FuseEditRefreshName(r.config))
            << std::hex << int(r.code);
    }
}

// One question to the dialog lookup and its answer. The mega code matters for the families 0x20 to
// 0x3F: code 9 gives a dialog of its own at 0x22, but changes nothing at 0x1F and yields none at
// 0x40.
struct DialogRow {
    std::uint8_t family, mega;
    const char* chip;
    const char* dialog;  // class name, "" for none
};

// The order of the checks shows in the SAM rows. ATSAML22J18A gets the L2x dialog under 0xA0, yet
// under 0xA8 and 0xA2 the family decides first. The name test is case-sensitive and needs the
// whole of ATSAML22: ATSAML2 and the lower-case name both fall to the Dx dialog. Within 0x22, mega
// codes without a row of their own, such as 1 and 100, share the general form.
const DialogRow kDialogRows[] = {
    {0x50, 0, "", "TLPAvrCfgSetForm"},     {0x00, 0, "", "TCfgATtinyX0Form"},
    {0x0F, 0, "", "TCfgATtinyX0Form"},     {0x10, 0, "", "TCfgATtinyXxForm"},
    {0x1F, 9, "", "TCfgATtinyXxForm"},     {0x20, 0, "", "TCfg00Atmg8xForm"},
    {0x22, 3, "", "TCfg03ATmg48xForm"},    {0x22, 5, "", "TCfg05Atmg164xForm"},
    {0x22, 7, "", "TCfg07Atmg165xForm"},   {0x22, 9, "", "TCfg09Atmg16xForm"},
    {0x22, 11, "", "TCfg11AtmgXxU2Form"},  {0x22, 13, "", "TCfg13ATmgXxM1Form"},
    {0x22, 15, "", "TCfg15AtmgXHBForm"},   {0x22, 17, "", "TCfg17Atmg406Form"},
    {0x22, 19, "", "TCfg19Atmg640xForm"},  {0x3F, 21, "", "TCfg21AtmgxXRFForm"},
    {0x22, 100, "", "TCfgATMegaXxForm"},   {0x22, 1, "", "TCfgATMegaXxForm"},
    {0x40, 9, "", ""},                     {0x4F, 0, "", ""},
    {0x51, 0, "", ""},                     {0x6F, 0, "", ""},
    {0x70, 0, "", "TFormCfgXTinyXxx"},     {0x78, 0, "", "TFormCfgUpdiMega"},
    {0x74, 0, "", "TFormCfgUpdiAVRxDA"},   {0x80, 0, "", "TFormXMegaXx"},
    {0xA8, 0, "ATSAML22J18A", "TSAMExCfgForm"}, {0xA2, 0, "ATSAML22J18A", "TSAMCxCfgForm"},
    {0xA0, 0, "ATSAML22J18A", "TSAML2xCfgForm"}, {0xA0, 0, "ATSAMD21G18A", "TSAMDxCfgForm"},
    {0xA0, 0, "atsaml22j18a", "TSAMDxCfgForm"},  {0xA0, 0, "ATSAML2", "TSAMDxCfgForm"},
    {0xAF, 0, "ATSAML22", "TSAML2xCfgForm"},    {0xB0, 0, "", "TSAM4LxCfgFrm"},
    {0xB8, 0, "", "TSAM4SxCfgFrm"},        {0xC0, 0, "", "TSAMG5xCfgFrm"},
    {0xFA, 0, "mXT640T", ""},              {0xFD, 0, "24xx02", ""},
    {0x90, 0, "", ""},
};

TEST(ConfigDialogTable, FirstMatchByFamilyDialogCodeAndName) {
    for (const DialogRow& r : kDialogRows)
        EXPECT_EQ(ConfigDialogClassName(ConfigDialogFor(r.family, r.mega, r.chip)), r.dialog)
            << std::hex << int(r.family) << " " << std::dec << int(r.mega) << " " << r.chip;
}

// Every chip of the table reaches a set-up of its own family and, except the
// touch controllers and serial EEPROMs, a configuration dialog.
TEST(ConfigDialogTable, EveryTableChipHasItsDialog) {
    auto ctx = MakeContext();
    int chips = 0;
    for (const ChipSeries& series : ChipSeriesTable()) {
        for (std::string_view name : series.Chips) {
            // Initialised anew for each name, so that a result does not hang on the chip selected
            // before it.
            InitChipSettings(*ctx, nullptr);
            // The checks below read the settings this call fills in, so an unknown name ends the
            // test here.
            ASSERT_TRUE(SelectChipByName(*ctx, name)) << name;
            const TChipSettings& s = ctx->ChipSettings;
            const ConfigDialog d = ConfigDialogFor(s.FamilyCode, s.MegaDialogCode, s.ChipName);
            const bool none = s.FamilyCode == famTouch || s.FamilyCode == famI2cEeprom;
            // Compares two truth values, so it fails both for a chip that lacks its dialog and for
            // a touch or EEPROM chip that gets one.
            EXPECT_EQ(d == ConfigDialog::None, none) << name;
            EXPECT_FALSE(FamilyCodeName(s.FamilyCode).empty()) << name;
            ++chips;
        }
    }
    // Guards the loops themselves: with an empty or shortened table they would pass without
    // checking those chips.
    EXPECT_EQ(chips, kChipNameCount);
}

}  // namespace
}  // namespace dvt
