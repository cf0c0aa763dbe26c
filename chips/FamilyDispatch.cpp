/*
 * Maps a one-byte family code to the set-up routine, fuse-edit refresh or configuration dialog
 * that belongs to it, and turns those results into their names. The functions keep no state and
 * call no routine themselves; the caller gets an enumerator and acts on it. Range tests and named
 * codes are mixed, so the order of the tests is part of the result. The name tables are indexed by
 * enumerator value and have to follow the enum order in the header.
 */
#include "FamilyDispatch.h"

#include "ChipSelectATx.h"

namespace dvt {

FamilySetup FamilySetupFor(std::uint8_t c) {
    // Codes 0x00-0x0F stop here and 0x10-0x50 at the next test, so the switch sees only 0x51 and
    // above. A code there without a case gets the AvrIsp set-up too.
    if (c < 0x10) return FamilySetup::AvrTpi;
    if (c <= 0x50) return FamilySetup::AvrIsp;
    switch (c) {
        case famUpdiTiny: return FamilySetup::UpdiTiny;
        case famUpdiMega: return FamilySetup::UpdiMega;
        case famAvrDa: return FamilySetup::UpdiDx;
        case famXmega: return FamilySetup::Xmega;
        case famSamC: return FamilySetup::SamC;
        case famSamDL: return FamilySetup::SamDL;
        case famSamD5E5: return FamilySetup::SamD5E5;
        case famSam4L: return FamilySetup::Sam4L;
        case famSam4S: return FamilySetup::Sam4S;
        case famSamG5: return FamilySetup::SamG5;
        case famTouch: return FamilySetup::Touch;
        case famI2cEeprom: return FamilySetup::I2cTarget;
        default: return FamilySetup::AvrIsp;
    }
}

// Works on the set-up rather than the raw code, so an unknown code counts as AvrIsp and gives
// false. A new FamilySetup enumerator gives true unless it is added to the false cases.
bool HasUserSignaturePage(std::uint8_t c) {
    switch (FamilySetupFor(c)) {
    case FamilySetup::AvrTpi:
    case FamilySetup::AvrIsp:
    case FamilySetup::Touch:
    case FamilySetup::I2cTarget: return false;
    default: return true;
    }
}

std::string_view FamilySetupName(FamilySetup s) {
    // The array size catches a surplus name at compile time, but a forgotten one only leaves an
    // empty view at the end, and a swapped pair goes unnoticed.
    static constexpr std::string_view kNames[kFamilySetupCount] = {
        "SetupAvrTpi", "SetupAvrIsp", "SetupUpdiTiny", "SetupUpdiMega", "SetupUpdiDx", "SetupXmega", "SetupSamC",
        "SetupSamDL", "SetupSamD5E5", "SetupSam4L", "SetupSam4S", "SetupSamG5", "SetupTouch", "SetupI2cTarget",
    };
    return kNames[std::size_t(s)];
}

FuseEditRefresh FuseEditRefreshAfterChoice(std::uint8_t c) {
    if (c < 0x10) return FuseEditRefresh::AvrTpi;
    if (c < 0x70) return FuseEditRefresh::AvrIsp;
    if (c == famTouch) return FuseEditRefresh::TouchDefaults;
    if (c == famUpdiTiny || c == famUpdiMega) return FuseEditRefresh::Updi;
    if (c == famAvrDa) return FuseEditRefresh::UpdiDx;
    if (c == famXmega) return FuseEditRefresh::Xmega;
    // Open-ended upwards, unlike IsSamFamily, which stops at 0xC0.
    if (c >= 0xA0) return FuseEditRefresh::HideSam;
    return FuseEditRefresh::AvrIsp;
}

FuseEditRefresh FuseEditRefreshAfterConfig(std::uint8_t c) {
    if (c < 0x10) return FuseEditRefresh::AvrTpi;
    // The UPDI tests must precede the c < 0x80 test: the codes IsUpdiFamily lists (0x70, 0x74,
    // 0x78) lie below 0x80 and would otherwise get the AvrIsp refresh.
    if (c == famUpdiTiny || c == famUpdiMega) return FuseEditRefresh::Updi;
    if (c == famAvrDa) return FuseEditRefresh::UpdiDx;
    if (c < 0x80) return FuseEditRefresh::AvrIsp;
    if (c == famTouch) return FuseEditRefresh::TouchDefaults;
    if (c == famXmega) return FuseEditRefresh::Xmega;
    // Covers 0xA0 to 0xC0 inclusive. A code such as 0xC1 that no earlier row names ends as AvrIsp
    // here, but as HideSam after a choice or a load.
    if (IsSamFamily(c)) return FuseEditRefresh::UserSignature;
    return FuseEditRefresh::AvrIsp;
}

// There is no row for famTouch, so that code is decided by the 0xA0 test or the final default.
FuseEditRefresh FuseEditRefreshAfterLoad(std::uint8_t c) {
    if (c < 0x10) return FuseEditRefresh::AvrTpi;
    if (c == famUpdiTiny || c == famUpdiMega) return FuseEditRefresh::Updi;
    if (c == famAvrDa) return FuseEditRefresh::UpdiDx;
    if (c == famXmega) return FuseEditRefresh::Xmega;
    if (c >= 0xA0) return FuseEditRefresh::HideSam;
    return FuseEditRefresh::AvrIsp;
}

std::string_view FuseEditRefreshName(FuseEditRefresh r) {
    static constexpr std::string_view kNames[kFuseEditRefreshCount] = {
        "ShowAvrTpiFuseEdits", "ShowAvrIspFuseEdits", "SetTouchDefaultSizes", "ShowUpdiSetting",
        "ShowUpdiDxSetting",   "ShowXmegaFuseEdits",  "HideSamFuseEditors",   "ShowUserSignature",
    };
    return kNames[std::size_t(r)];
}

ConfigDialog ConfigDialogFor(std::uint8_t c, std::uint8_t mega, std::string_view chipName) {
    // Comes before the ranges so that this code gets its own dialog whatever range it lies in.
    if (c == famLowPowerAvr) return ConfigDialog::LPAvrCfgSet;
    if (c < 0x10) return ConfigDialog::CfgATtinyX0;
    if (c <= 0x1F) return ConfigDialog::CfgATtinyXx;
    if (c <= 0x3F) {
        // The second code matters only for families 0x20-0x3F. Values without a case, such as 2,
        // open the general CfgATMegaXx dialog.
        switch (mega) {
            case 0: return ConfigDialog::Cfg00Atmg8x;
            case 3: return ConfigDialog::Cfg03ATmg48x;
            case 5: return ConfigDialog::Cfg05Atmg164x;
            case 7: return ConfigDialog::Cfg07Atmg165x;
            case 9: return ConfigDialog::Cfg09Atmg16x;
            case 11: return ConfigDialog::Cfg11AtmgXxU2;
            case 13: return ConfigDialog::Cfg13ATmgXxM1;
            case 15: return ConfigDialog::Cfg15AtmgXHB;
            case 17: return ConfigDialog::Cfg17Atmg406;
            case 19: return ConfigDialog::Cfg19Atmg640x;
            case 21: return ConfigDialog::Cfg21AtmgxXRF;
            default: return ConfigDialog::CfgATMegaXx;
        }
    }
    // These exact codes are matched before the 0xA0-0xAF range below, which would otherwise claim
    // any of them lying inside it.
    switch (c) {
        case famUpdiTiny: return ConfigDialog::CfgXTinyXxx;
        case famUpdiMega: return ConfigDialog::CfgUpdiMega;
        case famAvrDa: return ConfigDialog::CfgUpdiAVRxDA;
        case famXmega: return ConfigDialog::XMegaXx;
        case famSamD5E5: return ConfigDialog::SAMExCfg;
        case famSamC: return ConfigDialog::SAMCxCfg;
        default: break;
    }
    // Only the first eight characters count: "ATSAML22J18" selects SAML2xCfg, "ATSAML21J18"
    // SAMDxCfg. A shorter or empty name is no error, since substr from 0 just returns what there
    // is, and it gives SAMDxCfg.
    if (c >= 0xA0 && c <= 0xAF)  // case-sensitive on purpose: the table spells it so
        return chipName.substr(0, 8) == "ATSAML22" ? ConfigDialog::SAML2xCfg : ConfigDialog::SAMDxCfg;
    switch (c) {
        case famSam4L: return ConfigDialog::SAM4LxCfg;
        case famSam4S: return ConfigDialog::SAM4SxCfg;
        case famSamG5: return ConfigDialog::SAMG5xCfg;
        default: return ConfigDialog::None;
    }
}

std::string_view ConfigDialogClassName(ConfigDialog d) {
    // Entry 0 is the empty name of None, which keeps each later name at its enumerator's value.
    static constexpr std::string_view kNames[kConfigDialogCount] = {
        "",
        "TLPAvrCfgSetForm", "TCfgATtinyX0Form", "TCfgATtinyXxForm",
        "TCfg00Atmg8xForm", "TCfg03ATmg48xForm", "TCfg05Atmg164xForm", "TCfg07Atmg165xForm", "TCfg09Atmg16xForm",
        "TCfg11AtmgXxU2Form", "TCfg13ATmgXxM1Form", "TCfg15AtmgXHBForm", "TCfg17Atmg406Form",
        "TCfg19Atmg640xForm", "TCfg21AtmgxXRFForm", "TCfgATMegaXxForm",
        "TFormCfgXTinyXxx", "TFormCfgUpdiMega", "TFormCfgUpdiAVRxDA", "TFormXMegaXx",
        "TSAMExCfgForm", "TSAMCxCfgForm", "TSAML2xCfgForm", "TSAMDxCfgForm", "TSAM4LxCfgFrm", "TSAM4SxCfgFrm",
        "TSAMG5xCfgFrm",
    };
    return kNames[std::size_t(d)];
}

}  // namespace dvt
