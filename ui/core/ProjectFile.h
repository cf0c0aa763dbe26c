// Project files (".prj"): one production set-up as text, one value per line,
// CR LF, decimal numbers, "1"/"0" for check boxes. The writer and the parser
// work on a plain record; the window copies it from and into its settings
// record and controls. The parser checks the whole file before anything is
// applied, so a damaged file changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DefinDVT36.h"

namespace dvt {

inline constexpr std::string_view kProjectHeader = ";DravikT36 Project File V2!";
inline constexpr std::string_view kProjectChipTag = "Avr Chips:";
// Items of the lists whose index a project stores: the reset-line modes of
// RadioGrpRST and the speed levels of ComBoxPDISpd.
inline constexpr int kResetModeItems = 3;
inline constexpr int kSpeedLevelItems = 8;

struct TProjectRecord {
    std::string ChipName;  // text of MCUNameEdit

    // Settings record fields
    std::uint8_t FamilyCode = 0;
    std::uint8_t ChipIndex = 0;
    std::uint16_t FlashSize = 0;
    std::uint16_t EepromSize = 0;
    std::uint16_t FlashPageSize = 0;
    std::uint16_t FlashPageCount = 0;
    std::uint16_t AppFlashSize = 0;
    std::uint8_t BootSizeKB = 0;
    std::uint8_t BootPages = 0;
    std::uint8_t OptionFlags = 0;
    std::uint8_t ChipFlags = 0;
    std::uint8_t LockByte = 0;
    std::uint8_t FuseHigh = 0;
    std::uint8_t FuseLow = 0;
    std::uint8_t FuseExt = 0;
    std::uint8_t Fuse5 = 0;
    std::uint16_t Lock16 = 0;
    std::uint8_t ControlFlags = 0;
    std::uint8_t Fuse6 = 0;
    std::uint8_t Fuse7 = 0;
    // Line 26, a placeholder "0" in older files: a UPDI chip's boot byte.
    // Other chips write 0 there and take their Fuse8 from the chip choice.
    std::uint8_t Fuse8 = 0;

    // Option controls
    bool EnAutoProg = false;
    int SpEditInTim = 0;
    int SpEditOfTim = 0;
    bool ChkBoxVDD = false;
    int SpinEditVddTim = 0;
    int SpinEditSclkTim = 0;
    int RadioGrpRST = 0;
    int ComBoxPDISpd = 0;
    bool EnWrtEep = false;
    bool CheckBoxSN = false;
    bool SNOrderChk = false;          // the serial-number lines exist only with CheckBoxSN
    std::string SNEdit, GainEdit, AddrEdit;
    bool CheckBoxCtrl = false;
    int SpinEditNum = 0;              // exists only with CheckBoxCtrl

    std::string TargetPath;           // third status-bar panel
    std::string EndLine;              // cstEndOfFile; read and ignored

    bool operator==(const TProjectRecord&) const = default;
};

// The record's settings fields from and into the settings record. The
// configuration part (option, chip and control flags, fuse and lock bytes)
// is separate: a chip choice writes its defaults over it.
void TakeProjectSettings(const TChipSettings& s, TProjectRecord& r);
void StoreProjectIdentity(const TProjectRecord& r, TChipSettings& s);       // family, index, geometry
void StoreProjectConfiguration(const TProjectRecord& r, TChipSettings& s);  // flags, fuses, locks

// The whole file, CR LF after every line.
std::string WriteProjectFile(const TProjectRecord& r);
// A text field that a project file cannot hold (a line break would shift every
// line after it; a load refuses any control character): the key of the text
// that names it, or empty when the record can be saved.
std::string UnsavableProjectField(const TProjectRecord& r);

enum class ProjectFault {
    NotProjectFile,   // line 1 is not the header
    NotChipList,      // line 2 is not the chip-list tag
    NotANumber,
    NotACheckBox,     // neither "1" nor "0"
    Truncated,        // the file ends before this line
    UnknownFamily,
    FlashTooLarge,    // beyond the 2 MiB flash image
    EepromTooLarge,   // beyond the 4 KiB EEPROM image
    PageTooLarge,     // a flash page beyond 4 KiB
    NoSuchItem,       // a list index outside its list
    ControlCharacter, // a NUL or another control character in the line
};

struct ProjectError {
    int Line = 0;  // 1-based
    ProjectFault Fault = ProjectFault::NotProjectFile;
    std::string Text;  // the line as read (without CR); for ControlCharacter the character
    bool operator==(const ProjectError&) const = default;
};

// "Line 12: 'abc' is not a valid integer value", in the edition's words
std::string ProjectErrorText(const DvtContext& ctx, const ProjectError& e);

// Lines end with LF or CR LF. The first bad line stops the parse.
std::variant<TProjectRecord, ProjectError> ParseProjectFile(std::string_view text);

}  // namespace dvt
