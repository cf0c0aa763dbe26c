// Which family routine or configuration dialog a FamilyCode reaches. Each
// table is a first-match list: codes that no row names fall to the last one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dvt {

// The family set-up that the chip-choice follow-up runs.
enum class FamilySetup : std::uint8_t {
    AvrTpi, AvrIsp, UpdiTiny, UpdiMega, UpdiDx, Xmega,
    SamC, SamDL, SamD5E5, Sam4L, Sam4S, SamG5, Touch, I2cTarget,
};
constexpr std::size_t kFamilySetupCount = 14;
FamilySetup FamilySetupFor(std::uint8_t familyCode);
std::string_view FamilySetupName(FamilySetup s);  // "SetupAvrIsp"

// Whether the family's set-up shows the user-signature page (UPDI, XMEGA and
// the SAM families). Only there does the view's user row stand for what the
// automatic run writes in place of the configuration.
bool HasUserSignaturePage(std::uint8_t familyCode);

// The fuse-editor refresh of the main window.
enum class FuseEditRefresh : std::uint8_t {
    AvrTpi,            // ShowAvrTpiFuseEdits
    AvrIsp,            // ShowAvrIspFuseEdits
    TouchDefaults,     // SetTouchDefaultSizes
    Updi,              // ShowUpdiSetting
    UpdiDx,            // ShowUpdiDxSetting
    Xmega,             // ShowXmegaFuseEdits
    HideSam,           // HideSamFuseEditors
    UserSignature,     // ShowUserSignature
};
constexpr std::size_t kFuseEditRefreshCount = 8;
// After a chip choice, and after the configuration dialog closed: the two
// lists differ in order and in their SAM row.
FuseEditRefresh FuseEditRefreshAfterChoice(std::uint8_t familyCode);
FuseEditRefresh FuseEditRefreshAfterConfig(std::uint8_t familyCode);
// After a target file was loaded.
FuseEditRefresh FuseEditRefreshAfterLoad(std::uint8_t familyCode);
std::string_view FuseEditRefreshName(FuseEditRefresh r);

// The configuration dialog of a chip.
enum class ConfigDialog : std::uint8_t {
    None,
    LPAvrCfgSet, CfgATtinyX0, CfgATtinyXx,
    Cfg00Atmg8x, Cfg03ATmg48x, Cfg05Atmg164x, Cfg07Atmg165x, Cfg09Atmg16x, Cfg11AtmgXxU2,
    Cfg13ATmgXxM1, Cfg15AtmgXHB, Cfg17Atmg406, Cfg19Atmg640x, Cfg21AtmgxXRF, CfgATMegaXx,
    CfgXTinyXxx, CfgUpdiMega, CfgUpdiAVRxDA, XMegaXx,
    SAMExCfg, SAMCxCfg, SAML2xCfg, SAMDxCfg, SAM4LxCfg, SAM4SxCfg, SAMG5xCfg,
};
constexpr std::size_t kConfigDialogCount = 27;  // None and the 26 dialogs
ConfigDialog ConfigDialogFor(std::uint8_t familyCode, std::uint8_t megaDialogCode, std::string_view chipName);
std::string_view ConfigDialogClassName(ConfigDialog d);  // "TSAML2xCfgForm"; empty for None

constexpr bool IsUpdiFamily(std::uint8_t code) { return code == 0x70 || code == 0x74 || code == 0x78; }
constexpr bool IsSamFamily(std::uint8_t code) { return code >= 0xA0 && code <= 0xC0; }
// The families whose fuse edits hold the configuration bytes.
constexpr bool UsesFuseEdits(std::uint8_t code) { return code < 0x70 || code == 0x80; }

}  // namespace dvt
