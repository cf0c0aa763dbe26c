// Target-file readers: Intel HEX, Motorola S-record and raw binary files into
// the images, binary saves, and the byte sum and check value of an image range.
//
// The readers work on bytes in memory; the *File forms read only what they
// can use: text files line by line with a bounded line, binary files up to
// their destination. A file that cannot be opened, read or written, or that
// is no regular file (a FIFO, a device, a folder), throws FileIoError, which
// the command that called the reader reports (the command is abandoned there). Every destination is a sized span: a byte whose
// index falls outside its destination is never stored, and the record reports
// error 15.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "DefinDVT36.h"
#include "Dialogs.h"
#include "MessageTexts.h"

namespace dvt {

// Record error numbers (0 = accepted).
enum RecordError : int {
    reOk = 0,
    reNoStartMark = 1,   // line does not begin with ':' or 'S'
    reSRecordType = 2,   // S4 or a type that is not a digit
    reBaseAddress = 3,   // type 2 or 4 record with a non-zero address field
    reChecksum = 4,      // checksum wrong, line shorter than its count, a non-hex digit, or a line
                         // longer than kMaxTextLine
    reHexType = 5,       // unsupported Intel HEX record type
    reOutOfImage = 15,   // bytes beyond FlashEnd or beyond their destination (not stored)
    reOutOfChip = 20,    // S-record address at or above 0x860000
};

// A file the readers could not open, read or write: its path and why, which
// the command that shows it gives in the edition's words (FileErrorText).
class FileIoError : public std::runtime_error {
public:
    FileIoError(std::string path, int error);  // an errno value
    FileIoError(std::string path, OwnText reason);
    const std::string& Path() const { return path_; }
    const OwnText& Reason() const { return reason_; }

private:
    std::string path_;
    OwnText reason_;
};
// The error box's text: 'File error: "<path>": <reason>'.
std::string FileErrorText(const DvtContext& ctx, const FileIoError& e);

// An open regular file. Opening never waits (a FIFO is refused, not read).
class RegularFile {
public:
    // Throws FileIoError when the file cannot be opened or is not a regular file.
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    std::uint64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }
    // Reads up to out.size() bytes at offset; fewer only at the end of the
    // file. Throws FileIoError on a read error.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};
// Throws FileIoError unless path names a regular file that can be opened.
void RequireRegularFile(const std::string& path);

// Longest line the text readers take; a longer line is a bad line.
inline constexpr std::size_t kMaxTextLine = 65536;

// The whole content of a file.
struct FileBytes {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    std::span<const std::uint8_t> Bytes() const { return {data.get(), size}; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(data.get()), size}; }
};
// Throws FileIoError; also for a file larger than maxBytes.
FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes = std::size_t(64) << 20);

// Where flash-rule records of a text file go in their buffer. Windowed: a
// record at or above the load offset goes to index address - offset (the
// user-signature files of the families whose user row lies at a fixed
// address); below the offset the flash rule applies.
enum class RecordPlacement { FlashRule, Windowed };

// Running values of one text-file load, updated record by record.
struct TextLoadState {
    RecordPlacement Placement = RecordPlacement::FlashRule;
    std::uint32_t Sum = 0;               // running byte sum of every data byte
    std::uint64_t Lowest = 0xFFFFFFFFu;  // lowest flash address of the file
    std::uint64_t Highest = 0;           // highest flash address of the file
    std::uint64_t SegmentBase = 0;       // Intel HEX type 2 base
    std::uint64_t LinearBase = 0;        // Intel HEX type 4 base
    std::uint32_t RecordAddress = 0;     // address of the last S1/S2/S3 record
};

// One record (one line, without its line end). `buffer` takes the flash data
// (FlashImage, or the EEPROM or user-row image of those commands); the AVR
// section windows fill ctx's EEPROM, user-row, configuration and signature
// images and set its flags. Returns a RecordError.
int ParseHexRecord(DvtContext& ctx, std::string_view line, std::uint32_t offset, std::span<std::uint8_t> buffer,
                   TextLoadState& st);
// The S-record form; shows the "out of chip" box through `dialogs`.
int ParseSRecord(DvtContext& ctx, IDialogs& dialogs, std::string_view line, std::uint32_t offset,
                 std::span<std::uint8_t> buffer, TextLoadState& st);

enum class LoadEnd { Completed, Aborted };

// Reads every line (Intel HEX stops at its end record); a line longer than
// kMaxTextLine is a bad line (error 4). A bad line opens
// "Line %d Data Error : %d." with OK (go on) and Abort (stop; what was read
// stands). `sum` is added to; `highest` and `lowest` are written after every
// parsed line.
LoadEnd LoadHexText(DvtContext& ctx, IDialogs& dialogs, std::string_view text, std::uint32_t offset,
                    std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest, std::int32_t& lowest,
                    RecordPlacement placement = RecordPlacement::FlashRule);
LoadEnd LoadHexFile(DvtContext& ctx, IDialogs& dialogs, const std::string& path, std::uint32_t offset,
                    std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest, std::int32_t& lowest,
                    RecordPlacement placement = RecordPlacement::FlashRule);
LoadEnd LoadSRecordText(DvtContext& ctx, IDialogs& dialogs, std::string_view text, std::uint32_t offset,
                        std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest,
                        std::int32_t& lowest,
                        RecordPlacement placement = RecordPlacement::FlashRule);
LoadEnd LoadSRecordFile(DvtContext& ctx, IDialogs& dialogs, const std::string& path, std::uint32_t offset,
                        std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest,
                        std::int32_t& lowest,
                        RecordPlacement placement = RecordPlacement::FlashRule);

// Copies the data to the start of `buffer` (as many bytes as it holds);
// endIndex := bytes stored - 1; every stored byte is added to `sum`. Data
// that do not fit are cut, and a box says so. Returns the bytes stored.
std::size_t LoadBinaryData(DvtContext& ctx, IDialogs& dialogs, std::span<const std::uint8_t> data,
                           std::span<std::uint8_t> buffer, std::int32_t& endIndex, std::int32_t& sum,
                           const std::string& name = {});
std::size_t LoadBinaryFile(DvtContext& ctx, IDialogs& dialogs, const std::string& path, std::span<std::uint8_t> buffer,
                           std::int32_t& endIndex, std::int32_t& sum);

// Writes buffer[start..end] (the part inside the buffer) to path, replacing
// the file; end below start gives an empty file. Whole or not at all, keeping
// the replaced file's mode and writing through a symbolic link (SaveFile.h).
// Throws FileIoError.
void SaveBinaryFile(const std::string& path, std::span<const std::uint8_t> buffer, std::int64_t start,
                    std::int64_t end);

// Marks ConfigData bytes first .. first + count - 1 as the loading file's own
// (the fuse area is 0-63, the lock area 64-127).
void MarkConfigHeld(DvtContext& ctx, std::size_t first, std::size_t count);

// Writes value into the first n bytes of buffer (at most its size).
void FillImage(std::span<std::uint8_t> buffer, std::size_t n, std::uint8_t value);

// The byte two characters denote, first the high digit. Letters count from 10
// in either case ('G' is 16), anything else as its code minus '0'; no test.
std::uint8_t HexCharsToByte(char first, char second);

// 32-bit sum and check value of buffer[start..end]; 0 when start is above
// 0xFFFFFF, end is below start or start lies outside the buffer. An end
// beyond the buffer stops at its last byte.
std::uint32_t CalcImageByteSum(std::span<const std::uint8_t> buffer, std::uint32_t start, std::uint32_t end);
std::uint16_t CalcImageCheckValue(std::span<const std::uint8_t> buffer, std::uint32_t start, std::uint32_t end);

// Texts of the readers' boxes.
inline constexpr std::string_view kLineErrorText = "Line %d Data Error : %d.";
inline constexpr std::string_view kOutOfChipText = "地址超出芯片空间(Out of Chip Address.)!";
inline constexpr std::string_view kAppCaption = kAppTitle;

}  // namespace dvt
