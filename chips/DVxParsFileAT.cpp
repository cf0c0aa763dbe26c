/*
 * Reads Intel HEX, Motorola S-record and binary files into the memory images of DvtContext, saves
 * a range of an image as binary, and computes sums over image ranges. The text loaders share one
 * path: a line splitter, over memory or over a file in blocks, feeds LoadText, which hands each
 * line to a record parser, which stores its bytes by address in the flash buffer, EEPROM, user
 * row, signature, fuse or lock area. TextLoadState carries the address bases, the running sum and
 * the address limits from line to line. File trouble is thrown as FileIoError, while bad records
 * are reported line by line and the operator decides whether to go on.
 */
#include "DVxParsFileAT.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ATxComRT.h"
#include "FormatText.h"
#include "SaveFile.h"

namespace dvt {

// first counts from the start of ConfigData, so lock bytes begin at 64. Indexes past the array are
// dropped without notice.
void MarkConfigHeld(DvtContext& ctx, std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count && i < kConfigDataSize; ++i) ctx.FileConfig.Held.set(i);
}

namespace {

// Digit values; 0x100 marks a character that is no hexadecimal digit, so one
// OR over a whole record tells whether any digit was bad.
constexpr std::array<std::uint16_t, 256> kHexDigit = [] {
    std::array<std::uint16_t, 256> t{};
    // Every entry starts as bad and the loops below overwrite the 22 digit characters. With all
    // 256 byte values covered, a lookup needs no range check.
    for (auto& v : t) v = 0x100;
    for (int c = '0'; c <= '9'; ++c) t[std::size_t(c)] = std::uint16_t(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) t[std::size_t(c)] = std::uint16_t(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) t[std::size_t(c)] = std::uint16_t(c - 'a' + 10);
    return t;
}();

// Decodes n pairs from p into out and adds the bytes to sum; false when any
// character is not a digit.
inline bool DecodeHexPairs(const char* p, std::size_t n, std::uint8_t* out, std::uint32_t& sum) {
    // There is no early exit: a bad character shows only in the result, after out and sum have
    // been changed. Callers therefore return on false before they use either.
    std::uint32_t bad = 0, s = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The cast to an unsigned byte matters where char is signed, since a character above 0x7F
        // would otherwise give a negative index.
        const std::uint32_t hi = kHexDigit[std::uint8_t(p[2 * i])];
        const std::uint32_t lo = kHexDigit[std::uint8_t(p[2 * i + 1])];
        bad |= hi | lo;
        // 'A' and '7' give 10 << 4 | 7 = 0xA7. The mask removes the marker bit of a bad character,
        // which bad has already recorded.
        const std::uint32_t v = (hi << 4 | lo) & 0xFF;
        s += v;
        out[i] = std::uint8_t(v);
    }
    sum += s;
    return (bad & 0x100) == 0;
}

// Stores bytes at dest[index..]; only bytes whose index lies inside dest are
// stored, and counted as loaded. Returns false when any byte fell outside.
bool StoreBytes(DvtContext& ctx, std::span<std::uint8_t> dest, std::int64_t index, std::span<const std::uint8_t> bytes) {
    // An empty record counts as stored wherever it points.
    if (bytes.empty()) return true;
    const std::int64_t size = std::int64_t(dest.size());
    // Clips the record at both ends of dest. Four bytes at index -2 give first = 0 and last = 2:
    // the third and fourth byte land at 0 and 1, two bytes are counted, and the result is false.
    const std::int64_t first = std::max<std::int64_t>(index, 0);
    const std::int64_t last = std::min<std::int64_t>(index + std::int64_t(bytes.size()), size);  // exclusive
    if (first < last) {
        std::memcpy(dest.data() + first, bytes.data() + (first - index), std::size_t(last - first));
        ctx.FileBytesLoaded += std::uint64_t(last - first);
    }
    return index >= 0 && index + std::int64_t(bytes.size()) <= size;
}

// Stores byte k at dest[(start + k) mod dest.size()].
void StoreWrapped(DvtContext& ctx, std::span<std::uint8_t> dest, std::uint64_t start, std::span<const std::uint8_t> bytes) {
    // dest must not be empty, as its size is the divisor. In a 64-byte area, four bytes from start
    // 62 go to 62, 63, 0 and 1. Data longer than dest overwrites its own beginning, yet every byte
    // is counted.
    for (std::size_t k = 0; k < bytes.size(); ++k) dest[(start + k) % dest.size()] = bytes[k];
    ctx.FileBytesLoaded += bytes.size();
}

// Fuse bytes (area 0) or lock bytes (area 64) of a file: stored like any
// other, and marked as the file's own.
bool StoreConfigBytes(DvtContext& ctx, std::size_t area, std::uint64_t start, std::span<const std::uint8_t> bytes,
                      bool wrap) {
    // The fuse and lock areas are 64 bytes each and lie one behind the other. Working on the
    // subspan keeps a long fuse record from running into the lock bytes.
    const std::span<std::uint8_t> dest = std::span<std::uint8_t>(ctx.ConfigData).subspan(area, 64);
    if (wrap) {
        StoreWrapped(ctx, dest, start, bytes);
        for (std::size_t k = 0; k < bytes.size(); ++k) ctx.FileConfig.Held.set(area + (start + k) % 64);
        return true;
    }
    // The test on start protects the unsigned 64 - start from wrapping to a huge count. The marks
    // are clipped as the bytes are: 8 bytes from start 60 mark and store 60 to 63, and StoreBytes
    // then returns false.
    if (start < 64) MarkConfigHeld(ctx, area + start, std::min<std::uint64_t>(bytes.size(), 64 - start));
    return StoreBytes(ctx, dest, std::int64_t(start), bytes);
}

// Flash data of either text format. Addresses are the file's (lowest and
// highest are kept before translation); a file whose first records lie below
// the load offset counts from the offset for the rest of the load.
bool PlaceFlashRecord(DvtContext& ctx, std::uint64_t a, std::span<const std::uint8_t> data, std::uint32_t offset,
                      std::span<std::uint8_t> buffer, TextLoadState& st) {
    st.Lowest = std::min(st.Lowest, a);
    // Empty data is left out because a - 1 would wrap to the largest number at address 0.
    if (!data.empty()) st.Highest = std::max(st.Highest, a + data.size() - 1);
    // In a windowed load the offset is the file address that belongs to buffer index 0. Neither
    // FlashEnd nor FlashBase plays a part here; the buffer's size alone limits the data.
    if (st.Placement == RecordPlacement::Windowed && a >= offset)
        return StoreBytes(ctx, buffer, std::int64_t(a - offset), data);
    std::uint64_t t;
    if (a < offset) {
        // With an offset of 0x2000, a record at 0x100 goes to 0x2100 and sets the flag, after
        // which a record at 0x2400 goes to 0x4400 unless the load is windowed. The flag lives in
        // ctx and not in st, so it outlives this call.
        ctx.FileAddrRelative = 1;
        t = a + offset;
    } else {
        t = ctx.FileAddrRelative ? a + offset : a;
    }
    // Only the record's first address is tested against the chip; a tail that runs past the buffer
    // is cut by StoreBytes.
    if (t > ctx.ChipSettings.FlashEnd) return false;
    const std::uint32_t base = ctx.ChipSettings.FlashBase;
    // A base above 0x10000 is subtracted, so with a base of 0x400000 the address 0x400100 is index
    // 0x100. With a lower base the address itself is the index. An address below a high base gives
    // a negative index, which StoreBytes clips.
    const std::int64_t index = base > 0x10000 ? std::int64_t(t) - std::int64_t(base) : std::int64_t(t);
    return StoreBytes(ctx, buffer, index, data);
}

// Splits text into lines at LF and drops a CR before it. A line's content
// ends at its first CR, as the text-file reader takes it; the record parsers
// never accept a CR among the characters they read (it is no digit), so only
// the short-line and end-record tests look for one. A line longer than
// kMaxTextLine comes as overlong, with its first kMaxTextLine characters.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine) {
    const char* p = text.data();
    const char* const end = p + text.size();
    int lineNo = 0;
    // A last line without LF is still delivered, and an LF at the very end adds no empty line.
    // Line numbers start at 1 and count empty lines as well, so they match an editor's.
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        const char* lineEnd = nl ? nl : end;
        if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
        const std::size_t n = std::size_t(lineEnd - p);
        if (!onLine(++lineNo, std::string_view(p, std::min(n, kMaxTextLine)), n > kMaxTextLine)) return;
        p = nl ? nl + 1 : end;
    }
}

// The same over a file, read in blocks: at most one block and one line are
// held, whatever the file's size or its longest line.
template <typename OnLine>
void ForEachFileLine(const RegularFile& file, OnLine&& onLine) {
    constexpr std::size_t kBlock = 256 * 1024;
    // At most kMaxTextLine + 1 bytes are carried over from one block to the next, so a full block
    // always fits behind them.
    std::vector<char> buf(kBlock + kMaxTextLine + 2);
    std::size_t held = 0;  // bytes of the current line at the start of buf
    std::uint64_t offset = 0;
    int lineNo = 0;
    bool skipping = false;  // inside an overlong line that was already reported
    auto emit = [&](const char* p, std::size_t n) {
        if (n && p[n - 1] == '\r') --n;
        return onLine(++lineNo, std::string_view(p, std::min(n, kMaxTextLine)), n > kMaxTextLine);
    };
    for (;;) {
        const std::size_t got =
            file.ReadAt(offset, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buf.data() + held), kBlock));
        offset += got;
        const char* p = buf.data();
        const char* const end = buf.data() + held + got;
        // The carried-over bytes are known to hold no LF, so the search starts at the new ones
        // while p stays at the start of the line.
        const char* scan = buf.data() + held;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(scan, '\n', std::size_t(end - scan)));
            if (!nl) break;
            // This LF ends an overlong line that was reported when it outgrew the buffer, so it is
            // passed over without a second report or line number.
            if (skipping)
                skipping = false;
            else if (!emit(p, std::size_t(nl - p)))
                return;
            p = scan = nl + 1;
        }
        std::size_t rest = std::size_t(end - p);
        // ReadAt comes back short only at the end of the file, so 0 means there is nothing more;
        // what is left is a last line without LF.
        if (got == 0) {
            if (rest && !skipping) emit(p, rest);
            return;
        }
        // One byte over the limit is still tolerated, as it may be the CR of a line of exactly
        // kMaxTextLine characters whose LF comes with the next block. Beyond that the line is
        // overlong even after emit drops a CR.
        if (!skipping && rest > kMaxTextLine + 1) {
            if (!emit(p, rest)) return;
            skipping = true;
        }
        if (skipping) rest = 0;
        // The remainder may overlap its destination at the start of buf, hence memmove.
        std::memmove(buf.data(), p, rest);
        held = rest;
    }
}

// Fewer than 3 characters before the first CR.
bool IsShortLine(std::string_view line) {
    // The size test must come first, as it makes the three character accesses valid.
    return line.size() < 3 || line[0] == '\r' || line[1] == '\r' || line[2] == '\r';
}

// The line up to its first CR is exactly `record`.
bool IsRecord(std::string_view line, std::string_view record) {
    return line.starts_with(record) && (line.size() == record.size() || line[record.size()] == '\r');
}

// Extended bases can push an address past 32 bits, for example 0xFFFF0000 + 0xFFFF0 + 0xFFFF. Such
// a value is held at 0xFFFFFFFF, and the signed result carries the bit pattern, so it reads as -1.
std::int32_t ClampAddress(std::uint64_t v) { return std::int32_t(std::uint32_t(std::min<std::uint64_t>(v, 0xFFFFFFFFu))); }

// The sum continues from the caller's value, so several loads can add up. highest and lowest are
// written only once a line has reached the parser or was overlong; a text of nothing but short
// lines leaves them as they were. An abort does not take back bytes already stored. S-record loads
// pass hexEndRecords as false and read on to the end of the text.
template <typename Lines, typename Parse>
LoadEnd LoadText(IDialogs& dialogs, Lines&& forEachLine, bool hexEndRecords, std::int32_t& sum,
                 std::int32_t& highest, std::int32_t& lowest, RecordPlacement placement, Parse&& parse) {
    TextLoadState st;
    st.Placement = placement;
    st.Sum = std::uint32_t(sum);
    LoadEnd result = LoadEnd::Completed;
    forEachLine([&](int lineNo, std::string_view line, bool overlong) {
        // Blank and very short lines are skipped without an error. This also guarantees the
        // characters at 1 and 2 that the end-record test looks at.
        if (!overlong && IsShortLine(line)) return true;
        // Both end records have a count of 00; test that first.
        if (hexEndRecords && line[1] == '0' && line[2] == '0' &&
            (IsRecord(line, ":00000001FF") || IsRecord(line, ":00FFFF0101")))
            return false;
        // An overlong line arrives cut off, so it is reported as a bad record and never parsed.
        const int r = overlong ? int(reChecksum) : parse(line, st);
        // Copied out after each line and before the message box, so the caller has the totals of
        // everything read so far when the operator aborts.
        sum = std::int32_t(st.Sum);
        lowest = ClampAddress(st.Lowest);
        highest = ClampAddress(st.Highest);
        if (r != reOk &&
            dialogs.MessageBox(MsgKind::Error, "Error", FormatText(kLineErrorText, {lineNo, r}), MsgButtons::OkAbort) ==
                MsgResult::Abort) {
            result = LoadEnd::Aborted;
            return false;
        }
        return true;
    });
    return result;
}

}  // namespace

// what() is for diagnostics; the operator sees FileErrorText.
FileIoError::FileIoError(std::string path, int error)
    : std::runtime_error("\"" + path + "\": " + std::strerror(error)),
      path_(std::move(path)),
      reason_(SystemErrorReason(error)) {}

// The base class is initialised before the members, so the message is built while path and reason
// still hold their text; the moves come after. The message shows the reason's key, and
// FileErrorText looks up the readable wording.
FileIoError::FileIoError(std::string path, OwnText reason)
    : std::runtime_error("\"" + path + "\": " + reason.Key), path_(std::move(path)), reason_(std::move(reason)) {}

std::string FileErrorText(const DvtContext& ctx, const FileIoError& e) {
    return FormatText(ctx.Msg("cstFileError"), {e.Path(), MsgText(ctx, e.Reason())});
}

RegularFile::RegularFile(const std::string& path) : path_(path) {
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        // errno is saved first, because building the exception allocates strings and may change
        // it.
        const int e = errno;
        throw FileIoError(path, e);
    }
    struct stat sb {};
    if (::fstat(fd_, &sb) != 0) {
        // The constructor has not finished, so the destructor will not run and the descriptor must
        // be closed here. errno is saved before that because close may overwrite it.
        const int e = errno;
        ::close(fd_);
        throw FileIoError(path, e);
    }
    // The test is made on the open descriptor and not on the path, so the file examined is the one
    // that will be read.
    if (!S_ISREG(sb.st_mode)) {
        ::close(fd_);
        throw FileIoError(path, OwnText{S_ISDIR(sb.st_mode) ? "cstFileIsFolder" : "cstFileNotRegular", {}});
    }
    size_ = std::uint64_t(sb.st_size);
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Repeats pread until out is full or the file ends, so a short count always means end of file;
// ForEachFileLine and LoadBinaryFile rely on this. pread takes an explicit offset and leaves no
// file position behind, which is why the method can be const.
std::size_t RegularFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is simply repeated.
            if (errno == EINTR) continue;
            const int e = errno;
            throw FileIoError(path_, e);
        }
        if (n == 0) break;
        done += std::size_t(n);
    }
    return done;
}

// Opening does the checking, and the temporary closes the file again at once; a failure leaves as
// FileIoError.
void RequireRegularFile(const std::string& path) { RegularFile check(path); }

FileBytes ReadWholeFile(const std::string& path, std::size_t maxBytes) {
    const RegularFile file(path);
    // Tested before the allocation, so a huge file costs no memory. The second test below catches
    // a file that passed the limit after it was opened.
    if (file.Size() > maxBytes) throw FileIoError(path, OwnText{"cstFileTooLarge", {}});
    // One byte more than the size, so that a file that grew is seen; the
    // buffer is not cleared first (every byte used is read).
    FileBytes f;
    const std::size_t capacity = std::size_t(file.Size()) + 1;
    f.data.reset(new std::uint8_t[capacity]);
    f.size = file.ReadAt(0, {f.data.get(), capacity});
    if (f.size > maxBytes) throw FileIoError(path, OwnText{"cstFileTooLarge", {}});
    return f;
}

// A record reads ':', count, two address bytes, type, data and checksum, two digits to a byte. The
// count is decoded first because it fixes how long the line must be; characters behind the
// checksum are ignored. With a count of 16 there are 21 bytes, so at least 43 characters.
int ParseHexRecord(DvtContext& ctx, std::string_view line, std::uint32_t offset, std::span<std::uint8_t> buffer,
                   TextLoadState& st) {
    if (line.empty() || line[0] != ':') return reNoStartMark;
    if (line.size() < 3) return reChecksum;
    std::uint8_t n = 0;
    std::uint32_t recordSum = 0;
    if (!DecodeHexPairs(line.data() + 1, 1, &n, recordSum)) return reChecksum;
    // A count of 00 ends the parse before address, type or checksum are looked at, which also lets
    // end records through that LoadText did not recognise.
    if (n == 0) return reOk;
    // count, address (2), type, n data bytes, checksum
    const std::size_t nBytes = std::size_t(n) + 5;
    if (line.size() < 1 + 2 * nBytes) return reChecksum;
    // The largest count, 255, plus the 5 framing bytes fills this array exactly.
    std::array<std::uint8_t, 260> rec;
    recordSum = 0;
    if (!DecodeHexPairs(line.data() + 1, nBytes, rec.data(), recordSum)) return reChecksum;
    // The checksum makes the bytes of a record add up to 0 modulo 256. In ":0100000001FE" they are
    // 01 + 01 + FE = 0x100, so the low byte is 0.
    const bool sumOk = (recordSum & 0xFF) == 0;
    const std::uint32_t addr = std::uint32_t(rec[1]) << 8 | rec[2];
    const std::uint8_t type = rec[3];
    const std::span<const std::uint8_t> data(rec.data() + 4, n);
    // Takes the framing bytes out of the total again, so that only data enters the file sum: 0x100
    // - 0x01 - 0xFE leaves 1 for the record above.
    const std::uint32_t dataSum = recordSum - n - rec[1] - rec[2] - type - rec[4 + n];

    switch (type) {
    case 0: {
        const std::uint64_t a = st.LinearBase + st.SegmentBase + addr;
        // Counted for every data record, including one with a bad checksum or one that falls
        // outside its image.
        st.Sum += dataSum;
        bool stored = true;
        // The special areas are recognised by the file's own address, and the load offset is not
        // applied to them. An address of 0x810010 is EEPROM index 0x10; what matches no window
        // goes to the flash.
        if (a >= 0x804000 && a <= 0x80FFFF) {
            stored = StoreBytes(ctx, ctx.UserRowImage, std::int64_t(a - 0x804000), data);
            ctx.UserRowDirty = 1;
        } else if (a >= 0x810000 && a <= 0x81FFFE) {
            stored = StoreBytes(ctx, ctx.EepromImage, std::int64_t(a - 0x810000), data);
        } else if (a >= 0x820000 && a <= 0x8200FE) {
            // Fuse addresses repeat every 64 bytes here, so 0x820041 is fuse byte 1. A wrapped
            // store cannot fall outside, and stored stays true.
            StoreConfigBytes(ctx, 0, a - 0x820000, data, true);
            ctx.HexConfigPresent = 1;
            ctx.FuseDataLoaded = 1;
        } else if (a >= 0x830000 && a <= 0x8300FE) {
            StoreConfigBytes(ctx, 64, a - 0x830000, data, true);
            ctx.HexConfigPresent = 1;
            ctx.LockDataLoaded = 1;
        } else if (a >= 0x840000 && a <= 0x8400FE) {
            StoreWrapped(ctx, ctx.SignatureData, a - 0x840000, data);
        } else if (a >= 0x850000 && a <= 0x85FFFE) {
            stored = StoreBytes(ctx, ctx.UserRowImage, std::int64_t(a - 0x850000), data);
            ctx.UserRowDirty = 1;
        } else {
            stored = PlaceFlashRecord(ctx, a, data, offset, buffer, st);
        }
        // The bytes are already in the image at this point, so a checksum error is a report and
        // not a rejection. It takes precedence over an address error.
        if (!sumOk) return reChecksum;
        return stored ? reOk : reOutOfImage;
    }
    case 2:
    case 4: {
        if (addr != 0) return reBaseAddress;
        // A one-byte record takes its checksum as the value's low byte, as the
        // characters stand.
        const std::uint64_t value = std::uint32_t(rec[4]) << 8 | rec[5];
        // A type 2 value of 0x1000 gives a base of 0x10000; a type 4 value of 0x0081 gives
        // 0x810000 and so points the following records at the EEPROM window. The base takes effect
        // even when the checksum is wrong.
        if (type == 2)
            st.SegmentBase = value * 16;
        else
            st.LinearBase = value * 65536;
        return sumOk ? reOk : reChecksum;
    }
    case 1:
    case 3:
    case 5:
        return reOk;
    default:
        return reHexType;
    }
}

// A record reads 'S', type digit, count, address, data and checksum, and the type decides how wide
// the address is. Header, count and start records are accepted unread, so their checksums are not
// tested.
int ParseSRecord(DvtContext& ctx, IDialogs& dialogs, std::string_view line, std::uint32_t offset,
                 std::span<std::uint8_t> buffer, TextLoadState& st) {
    if (line.empty() || line[0] != 'S') return reNoStartMark;
    const char t = line.size() > 1 ? line[1] : '\0';
    std::size_t addrBytes;
    switch (t) {
    case '0':
    case '5':
    case '6':  // 24-bit record count, written past 65,535 data records
    case '7':
    case '8':
    case '9':
        return reOk;
    case '1':
        addrBytes = 2;
        break;
    case '2':
        addrBytes = 3;
        break;
    case '3':
        addrBytes = 4;
        break;
    default:
        return reSRecordType;
    }
    std::uint8_t c = 0;
    std::uint32_t recordSum = 0;
    if (line.size() < 4 || !DecodeHexPairs(line.data() + 2, 1, &c, recordSum)) return reChecksum;
    // The count covers address, data and checksum, so less than this cannot be a record. The check
    // also keeps the data length below from going negative.
    if (c < addrBytes + 1) return reChecksum;
    // count, address, data, checksum
    const std::size_t nBytes = std::size_t(c) + 1;
    if (line.size() < 2 + 2 * nBytes) return reChecksum;
    std::array<std::uint8_t, 256> rec;
    recordSum = 0;
    if (!DecodeHexPairs(line.data() + 2, nBytes, rec.data(), recordSum)) return reChecksum;
    // The S-record checksum is the ones' complement, so the total must end in 0xFF. In
    // "S104000001FA" it is 04 + 01 + FA = 0xFF, and dataSum comes to 1.
    const bool sumOk = (recordSum & 0xFF) == 0xFF;
    std::uint32_t a = 0, dataSum = recordSum - c - rec[c];
    for (std::size_t i = 0; i < addrBytes; ++i) {
        a = a << 8 | rec[1 + i];
        dataSum -= rec[1 + i];
    }
    st.RecordAddress = a;
    const std::span<const std::uint8_t> data(rec.data() + 1 + addrBytes, c - addrBytes - 1);

    // Such a record is neither stored nor added to the sum. The operator sees this message first
    // and then the line error that LoadText shows for the returned code.
    if (a >= 0x860000) {
        dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption), std::string(kOutOfChipText));
        return sumOk ? reOutOfChip : reChecksum;
    }
    st.Sum += dataSum;
    bool stored;
    // The tests run from the highest area down, and each relies on the ones before it having
    // failed. Unlike in HEX files, fuse and lock addresses do not wrap, so a data byte at 0x820040
    // is outside the area, and there is no window at 0x804000.
    if (a >= 0x850000) {
        stored = StoreBytes(ctx, ctx.UserRowImage, std::int64_t(a - 0x850000), data);
        ctx.UserRowDirty = 1;
    } else if (a >= 0x840000) {
        stored = StoreBytes(ctx, ctx.SignatureData, std::int64_t(a - 0x840000), data);
    } else if (a >= 0x830000) {
        stored = StoreConfigBytes(ctx, 64, a - 0x830000, data, false);
        ctx.HexConfigPresent = 1;
        ctx.LockDataLoaded = 1;
    } else if (a >= 0x820000) {
        stored = StoreConfigBytes(ctx, 0, a - 0x820000, data, false);
        ctx.HexConfigPresent = 1;
        ctx.FuseDataLoaded = 1;
    } else if (a >= 0x810000) {
        stored = StoreBytes(ctx, ctx.EepromImage, std::int64_t(a - 0x810000), data);
    } else {
        stored = PlaceFlashRecord(ctx, a, data, offset, buffer, st);
    }
    if (!sumOk) return reChecksum;
    return stored ? reOk : reOutOfImage;
}

LoadEnd LoadHexText(DvtContext& ctx, IDialogs& dialogs, std::string_view text, std::uint32_t offset,
                    std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest, std::int32_t& lowest,
                    RecordPlacement placement) {
    return LoadText(
        dialogs, [&](auto&& onLine) { ForEachLine(text, onLine); }, true, sum, highest, lowest, placement,
        [&](std::string_view line, TextLoadState& st) { return ParseHexRecord(ctx, line, offset, buffer, st); });
}

// The file is opened before the first line is parsed, so a missing or unsuitable file throws with
// the context unchanged.
LoadEnd LoadHexFile(DvtContext& ctx, IDialogs& dialogs, const std::string& path, std::uint32_t offset,
                    std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest, std::int32_t& lowest,
                    RecordPlacement placement) {
    const RegularFile file(path);
    return LoadText(
        dialogs, [&](auto&& onLine) { ForEachFileLine(file, onLine); }, true, sum, highest, lowest, placement,
        [&](std::string_view line, TextLoadState& st) { return ParseHexRecord(ctx, line, offset, buffer, st); });
}

LoadEnd LoadSRecordText(DvtContext& ctx, IDialogs& dialogs, std::string_view text, std::uint32_t offset,
                        std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest,
                        std::int32_t& lowest,
                        RecordPlacement placement) {
    return LoadText(
        dialogs, [&](auto&& onLine) { ForEachLine(text, onLine); }, false, sum, highest, lowest, placement,
        [&](std::string_view line, TextLoadState& st) { return ParseSRecord(ctx, dialogs, line, offset, buffer, st); });
}

LoadEnd LoadSRecordFile(DvtContext& ctx, IDialogs& dialogs, const std::string& path, std::uint32_t offset,
                        std::span<std::uint8_t> buffer, std::int32_t& sum, std::int32_t& highest,
                        std::int32_t& lowest,
                        RecordPlacement placement) {
    const RegularFile file(path);
    return LoadText(
        dialogs, [&](auto&& onLine) { ForEachFileLine(file, onLine); }, false, sum, highest, lowest, placement,
        [&](std::string_view line, TextLoadState& st) { return ParseSRecord(ctx, dialogs, line, offset, buffer, st); });
}

namespace {
void ReportBinaryCut(DvtContext& ctx, IDialogs& dialogs, const std::string& name, std::uint64_t size, std::size_t n) {
    dialogs.MessageBox(MsgKind::Warning, std::string(kAppCaption),
                       FormatText(ctx.Msg("cstBinaryCut"), {name, (unsigned long long)size, (unsigned long long)n}));
}
}  // namespace

std::size_t LoadBinaryData(DvtContext& ctx, IDialogs& dialogs, std::span<const std::uint8_t> data,
                           std::span<std::uint8_t> buffer, std::int32_t& endIndex, std::int32_t& sum,
                           const std::string& name) {
    const std::size_t n = std::min(data.size(), buffer.size());
    if (n) std::memcpy(buffer.data(), data.data(), n);
    // Added as unsigned numbers, because a signed overflow would be undefined.
    sum = std::int32_t(std::uint32_t(sum) + ByteSum(data.first(n)));
    ctx.FileBytesLoaded += n;
    // The index of the last byte loaded, hence -1 for empty input.
    endIndex = std::int32_t(n) - 1;
    if (n < data.size()) ReportBinaryCut(ctx, dialogs, name, data.size(), n);
    return n;
}

std::size_t LoadBinaryFile(DvtContext& ctx, IDialogs& dialogs, const std::string& path, std::span<std::uint8_t> buffer,
                           std::int32_t& endIndex, std::int32_t& sum) {
    const RegularFile file(path);
    // Straight into the destination; one byte past it tells a cut file.
    std::array<std::uint8_t, 1> more{};
    const std::size_t n = file.ReadAt(0, buffer);
    // The extra read happens only when the buffer was filled. With a 1024-byte buffer, a file of
    // 1024 bytes reads 0 more and is complete, while one of 1025 is cut.
    const bool cut = n == buffer.size() && file.ReadAt(n, more) != 0;
    sum = std::int32_t(std::uint32_t(sum) + ByteSum(buffer.first(n)));
    ctx.FileBytesLoaded += n;
    endIndex = std::int32_t(n) - 1;
    // Reports at least n + 1 bytes, since the size noted at opening can be too small for a file
    // that grew meanwhile.
    if (cut) ReportBinaryCut(ctx, dialogs, path, std::max<std::uint64_t>(file.Size(), n + 1), n);
    return n;
}

// end is inclusive: 0 to 15 saves 16 bytes. Both ends are clipped to the buffer, and a range with
// nothing left in it writes an empty file.
void SaveBinaryFile(const std::string& path, std::span<const std::uint8_t> buffer, std::int64_t start,
                    std::int64_t end) {
    const std::int64_t first = std::max<std::int64_t>(start, 0);
    const std::int64_t last = std::min<std::int64_t>(end, std::int64_t(buffer.size()) - 1);
    const std::span<const std::uint8_t> part =
        last < first ? std::span<const std::uint8_t>() : buffer.subspan(std::size_t(first), std::size_t(last - first + 1));
    if (const int error = SaveFileWhole(path, part)) throw FileIoError(path, error);
}

void FillImage(std::span<std::uint8_t> buffer, std::size_t n, std::uint8_t value) {
    std::fill_n(buffer.begin(), std::min(n, buffer.size()), value);
}

// Meant for hexadecimal digits, as nothing is checked: 'A' and '7' give 10 * 16 + 7 = 167, while
// 'G' counts as 16 and "G0" comes out as 256, cut to 0.
std::uint8_t HexCharsToByte(char first, char second) {
    auto digit = [](char ch) -> int {
        if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
        return ch - '0';
    };
    return std::uint8_t(digit(first) * 16 + digit(second));
}

namespace {
// Both ends are inclusive. For a 256-byte buffer, 0x10 to 0xFFFF gives the 240 bytes from index
// 16. An empty buffer is caught by the test on start, so buffer.size() - 1 cannot wrap.
std::span<const std::uint8_t> ImageRange(std::span<const std::uint8_t> buffer, std::uint32_t start, std::uint32_t end) {
    if (start > 0xFFFFFF || end < start || start >= buffer.size()) return {};
    const std::size_t last = std::min<std::size_t>(end, buffer.size() - 1);
    return buffer.subspan(start, last - start + 1);
}
}  // namespace

std::uint32_t CalcImageByteSum(std::span<const std::uint8_t> buffer, std::uint32_t start, std::uint32_t end) {
    return ByteSum(ImageRange(buffer, start, end));
}

std::uint16_t CalcImageCheckValue(std::span<const std::uint8_t> buffer, std::uint32_t start, std::uint32_t end) {
    return CheckValue(ImageRange(buffer, start, end));
}

}  // namespace dvt
