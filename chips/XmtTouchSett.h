// Touch controllers (FamilyCode 0xFA): the controller's memory map held in
// FlashImage (index = controller address), its information block and object
// table, the CRC-24 that protects them, the reports of a touch image, the
// "RdCfg.raw" export and the touch layout of the main window.
//
// Plain C++ on the context; reports return their lines, which the window adds
// to the information log without a time stamp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "FamilyHandlers.h"

namespace dvt {

// What a unit reads back and what the download sends.
constexpr std::size_t kTouchImageBytes = 6144;
// Controller addresses are 16 bits.
constexpr std::uint32_t kTouchLastAddress = 0xFFFF;
inline constexpr std::string_view kRawConfigFileName = "RdCfg.raw";

// The object-based protocol's CRC-24 (polynomial 0x80001B) over 16-bit words
// made of two bytes, the first the low byte.
std::uint32_t Crc24Step(std::uint32_t crc, std::uint8_t first, std::uint8_t second);
// CRC-24 of image[first..last]; an odd range pairs its last byte with 0. An
// end below the start is an empty range (0); bytes past the image count as
// absent.
std::uint32_t Crc24Range(std::span<const std::uint8_t> image, std::uint32_t first, std::uint32_t last);

// image[cursor] := b, cursor + 1. False (nothing stored, cursor kept) when the
// cursor lies past the controller's last address or past the image.
bool PutImageByte(std::span<std::uint8_t> image, std::uint32_t& cursor, std::uint8_t b);
std::uint8_t GetImageByte(std::span<const std::uint8_t> image, std::uint32_t& cursor);

// Report IDs per instance that an information-block entry carries for a type.
std::uint8_t TouchReportIdCount(std::uint8_t objectType);

// Entry i (from 0) of the object table the image holds.
struct TouchTableEntry {
    std::uint8_t Type = 0;
    std::uint32_t Address = 0;             // instance 0
    std::uint32_t Size = 1, Instances = 1;  // 1..256 each
    std::uint32_t Bytes() const { return Size * Instances; }
    // The last byte the object covers; it may lie past address 0xFFFF.
    std::uint32_t Last() const { return Address + Bytes() - 1; }
};
TouchTableEntry TouchEntryAt(std::span<const std::uint8_t> image, std::uint32_t i);

// The configuration an object table describes: from the lowest address an
// object starts at to the highest byte any object covers, whatever the gaps
// between the objects and their order. Without objects it is empty behind
// the information block: 10 .. 9.
struct TouchConfigRange {
    std::uint32_t Start = 10, End = 9;  // End may lie past 0xFFFF
    std::uint32_t Size = 0;             // the objects' bytes added up
};
TouchConfigRange TouchConfigRangeOf(std::span<const std::uint8_t> image, std::uint32_t objectCount);

// Reads the information block of the image into the settings, derives the
// configuration range (TouchConfigRangeOf) and computes the information-block
// and data CRCs.
Lines ParseTouchInfoBlock(DvtContext& ctx);
// Writes the information block from the settings and TouchObjects (both
// readers end with it), derives the range from it as ParseTouchInfoBlock
// does, and returns the version report.
Lines BuildTouchInfoBlock(DvtContext& ctx);
// Page size, flash size and chip index from the configuration range.
void SetTouchSizesFromConfig(TChipSettings& s);
void SetTouchDefaultSizes(TChipSettings& s);
// The information block's CRC into the EEPROM-sum pair of the header.
void SetTouchInfoCrcSums(TChipSettings& s);
// The identity and the information block's CRC into the fields the units
// receive (FuseLow, FuseHigh, LockByte and the EEPROM-sum pair).
void CopyTouchIdentityToHeader(TChipSettings& s);
// Copies the touch values into the fields the units receive and reports them.
Lines ShowTouchVersionInfo(TChipSettings& s);

// Where the image in FlashImage came from.
enum class TouchImageSource {
    ConfigFile,  // an .xcfg or OBP_RAW file: its reader built the information block
    RawImage,    // a raw .bin image of the controller's memory
    ReadBack,    // channel 1 read the controller
};
// The one step after every touch load and read-back: the record describes
// the image just taken, whatever was loaded before. The image holds nothing
// past the block a unit receives (0 there, as after a read-back). An image
// (.bin or a read-back) gives its information block to the record; then the
// identity, the information CRC, the last configuration address
// (FlashPageSize), the sizes and the chip index go into the fields the units
// receive, and the image sums are taken over the sized range. A .bin carries
// no configuration CRC, so it sends 0; a read-back keeps the last file's.
// Returns the lines the information block's parse logs, and the line of
// TouchBlockOverrunLine.
Lines TakeTouchImage(DvtContext& ctx, TouchImageSource source);
// The line that says a configuration reaches past the block a unit
// programs; "" when it ends inside it.
std::string TouchBlockOverrunLine(const DvtContext& ctx);
// The object table as the image holds it.
Lines ShowTouchObjectTable(const DvtContext& ctx);

// The OBP_RAW text of the image, each object's bytes taken from its own
// address. An object instance that would reach past address 0xFFFF ends the
// text before it, with a line for the log.
struct RawConfigText {
    std::string Text;
    Lines Log;
};
RawConfigText BuildRawConfigText(const DvtContext& ctx);
// Writes "RdCfg.raw" into folder, whole or not at all. A write failure does
// not throw: it comes back as a log line, so the caller's later steps run.
Lines WriteRawConfigFile(const DvtContext& ctx, const std::string& folder);

// Copies what a touch file or read-back leaves in the record: the identity,
// matrix and object counts, the configuration range and the three CRCs.
void CopyTouchValues(const TChipSettings& from, TChipSettings& to);
// A touch controller with no configuration loaded: the touch values and the
// image sums start afresh, the EEPROM-sum pair follows, and the commands that
// send the block ask for a file first. Nothing of an earlier configuration
// can then reach a frame.
void ClearTouchConfiguration(DvtContext& ctx);

// The touch layout of the main window, after the chip choice's common resets.
// A touch controller is chosen with no configuration loaded.
void SetupTouch(DvtContext& ctx, IFormControls& controls);
// First step of every chip choice: the controls touch controllers do not use.
void ShowNonTouchControls(std::uint8_t familyCode, IFormControls& controls);

void RegisterTouchHandlers(FamilyHandlerSet& set);

// What a configuration-file reader did. Log holds every line it produced,
// also when it stopped early; a refused file loads nothing.
struct TouchFileResult {
    enum class Outcome { Loaded, FormatError, ConversionError };
    Outcome Result = Outcome::Loaded;
    std::string BadNumber;  // ConversionError: the text that is not a number
    std::size_t Line = 0;   // the line that stopped the read (from 1)
    Lines Log;
    bool Loaded() const { return Result == Outcome::Loaded; }
};
// A file's text as the readers echo it into the log: every control character
// (binary garbage, a NUL) becomes '.', a tab a blank.
std::string LogText(std::string_view text);

// The line the readers and the .bin check log when they refuse a file.
inline constexpr std::string_view kTouchFormatErrorLine = "> File Format Error,Eixt.";

// A raw .bin image of fileBytes bytes, loaded into FlashImage from index 0,
// is refused as the text readers refuse a file that contradicts itself
// when an object lies inside the information block or reaches past address
// 0xFFFF, or when the file ends before its information block and object
// table do (before the last configuration address or the block's end,
// whichever comes first).
TouchFileResult CheckTouchImageFile(const DvtContext& ctx, std::uint64_t fileBytes);

}  // namespace dvt
