// ELF reader: routes the program segments of a 32-bit little-endian ELF file
// by physical address to the flash image or to the AVR configuration areas,
// and spreads fuse and lock bytes found in a file into ChipSettings.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "DefinDVT36.h"
#include "Dialogs.h"
#include "InfoLog.h"

namespace dvt {

// Codes of the "File Error,Code=%d!" box.
enum ElfError : int {
    elfOk = 0,
    elfTooShort = 1,         // fewer than 52 bytes
    elfNoMagic = 2,          // first byte not 0x7F
    elfNotElf = 3,           // bytes 1-3 not "ELF"
    elfNot32Bit = 4,         // class is not 32-bit
    elfNotLittleEndian = 5,  // data encoding is not little-endian
    elfTruncated = 6,        // a segment or the program header table runs past the end of the file,
                             // or the table's entries are shorter than a program header
    elfNoSegment = 7,        // no program header at all (a relocatable object): its own box
    elfOutOfImage = 15,      // segment bytes outside their destination (not stored)
};

inline constexpr const char* kElfErrorText = "File Error,Code=%d!";
inline constexpr const char* kConfigNotSupportedText = "Not Supportted, Please Check Config Data!";

// Loads an ELF file held in memory into ctx's images (FileChecksum is added
// to, ImageEnd set from the flash segments), then runs ApplyConfigSectionData
// unless a configuration segment was cut short. At most one error box per
// file; returns the last error code met (0 when none).
int LoadElfImage(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, std::span<const std::uint8_t> file);
// Reads the headers and segments by offset; throws FileIoError when the file
// cannot be read or is no regular file.
int LoadElfFile(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, const std::string& path);

// Copies the fuse and lock bytes of ConfigData into ChipSettings by family
// (when FuseDataLoaded / LockDataLoaded are set); clears HexConfigPresent.
// Only the bytes the file held are taken: a field whose byte the file did not
// hold keeps its value. Every field taken is recorded in FileConfig.
void ApplyConfigSectionData(DvtContext& ctx, IDialogs& dialogs);
// Before the next target file: every field the last one set and that still
// holds its value goes back to what it was before that file; then nothing is
// the file's (ForgetFileConfiguration).
void UndoFileConfiguration(DvtContext& ctx);
// The configuration as it stands is nobody's file's (a chip choice or a
// project set it): no later load puts anything of it back.
void ForgetFileConfiguration(DvtContext& ctx);

}  // namespace dvt
