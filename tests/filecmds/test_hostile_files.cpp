// Files that are not what they claim to be: refused before anything is
// cleared, or read within a few MB of memory whatever their size.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>

#include "FileCmdFixture.h"
#include "ParseELF.h"

namespace filecmds_test {
namespace {

// Selects the file command a case runs. Target and Touch press the same open button; Touch differs
// by the family code set beforehand.
enum class Command { Target, Eeprom, UserSignature, Touch };

// One row of the table: how to make the file, which command opens it and what must be seen
// afterwards. A refused row also needs a box text, because the test then reads the first box.
struct HostileCase {
    const char* name;
    Command command;
    // Makes the file in the scratch folder and returns its path ("" skips).
    std::function<std::string(const fs::path& dir)> make;
    std::string box;        // part of the one box shown; "" for no box
    bool refused = false;   // nothing cleared or logged
    std::function<void(const dvt::DvtContext&)> check = {};
};

// Lets GoogleTest print the case name instead of the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// Opening a FIFO for reading blocks until a writer appears, so a command that opened it before
// looking at the file type would hang. An empty path tells the test to skip.
std::string Fifo(const fs::path& dir, const char* name) {
    const std::string p = (dir / name).string();
    return ::mkfifo(p.c_str(), 0600) == 0 ? p : std::string();
}

// A file of `size` bytes that takes no disk space beyond its first bytes.
std::string Sparse(const fs::path& dir, const char* name, std::string_view head, std::uint64_t size) {
    const std::string p = (dir / name).string();
    // The unnamed stream closes at the end of this statement, so the head is on disk before the
    // file is resized.
    std::ofstream(p, std::ios::binary).write(head.data(), std::streamsize(head.size()));
    std::error_code ec;
    // The added part reads as zeros. Where the file system refuses such a size, the error turns
    // into an empty path and the case is skipped.
    fs::resize_file(p, size, ec);
    return ec ? std::string() : p;
}

std::string Bytes2File(const fs::path& dir, const char* name, const Bytes& b) {
    const std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return p;
}

// The peak resident size of this process, which Linux gives in KiB. A peak does not fall again, so
// a difference of two readings shows how far it grew in between.
long MaxRssKiB() {
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// 64 bits wide, because 6 * kGiB = 6442450944 does not fit in 32.
constexpr std::uint64_t kGiB = 1ull << 30;

// Rows marked refused must leave all images as they were. The others may clear the images and load
// something, so their check looks at the new content: the 200 MB line ends with flash at 0xFF,
// which means cleared and nothing stored.
std::vector<HostileCase> Cases() {
    using readers_test::BuildElf;
    return {
        {"FifoTarget", Command::Target, [](auto& d) { return Fifo(d, "pipe.hex"); }, "is not a regular file", true},
        {"FifoEeprom", Command::Eeprom, [](auto& d) { return Fifo(d, "pipe.hex"); }, "is not a regular file", true},
        {"FifoUserSignature", Command::UserSignature, [](auto& d) { return Fifo(d, "pipe.bin"); },
         "is not a regular file", true},
        {"FifoTouch", Command::Touch, [](auto& d) { return Fifo(d, "pipe.xcfg"); }, "is not a regular file", true},
        {"DevZeroTarget", Command::Target, [](auto&) { return std::string("/dev/zero"); }, "is not a regular file",
         true},
        {"DevZeroEeprom", Command::Eeprom, [](auto&) { return std::string("/dev/zero"); }, "is not a regular file",
         true},
        {"FolderTarget", Command::Target,
         [](auto& d) {
             // The name ends in .hex, so the extension alone would let the folder pass as a target
             // file.
             fs::create_directory(d / "dir.hex");
             return (d / "dir.hex").string();
         },
         "is a folder", true},
        {"Sparse6GBinary", Command::Target, [](auto& d) { return Sparse(d, "big.bin", "\x12\x34", 6 * kGiB); },
         "6442450944 bytes", false,
         [](const dvt::DvtContext& ctx) {
             EXPECT_EQ(ctx.FlashImage[0], 0x12);
             // 0x12 + 0x34 = 0x46; the zeros after the two head bytes add nothing to the sum.
             EXPECT_EQ(ctx.FileChecksum, 0x46);
         }},
        {"SingleLineOf200MB", Command::Target,
         [](auto& d) { return Sparse(d, "line.hex", ":10000000", 200u << 20); }, "Line 1 Data Error : 4.", false,
         [](const dvt::DvtContext& ctx) { EXPECT_EQ(ctx.FlashImage[0], 0xFF); }},
        {"ElfWithoutProgramHeaders", Command::Target, [](auto& d) { return Bytes2File(d, "obj.elf", BuildElf({})); },
         "The ELF file has no program segments (an object file, not a linked program): nothing was loaded."},
        {"ElfWith65535ZeroSizeHeaders", Command::Target,
         [](auto& d) {
             // Starts from a valid ELF with one segment, then changes two header fields: offset 42
             // is the size of a program header and offset 44 their number. With size 0, stepping
             // through 65535 headers would stay on the same spot.
             Bytes b = BuildElf({{0, {5}}});
             readers_test::Put16(b, 42, 0);
             readers_test::Put16(b, 44, 0xFFFF);
             return Bytes2File(d, "zero.elf", b);
         },
         "File Error,Code=6!"},
        {"SRecordEndingInS6", Command::Target,
         [](auto& d) {
             const std::string bin = (d / "img.bin").string(), out = (d / "img.s37").string();
             Bytes img(2u << 20);
             // The second term changes the pattern every 256 bytes: index 0 gives 0 and index
             // 0x100 gives 1, where i * 7 alone would give 0 again. A block loaded at the wrong
             // place therefore shows.
             for (std::size_t i = 0; i < img.size(); ++i) img[i] = std::uint8_t(i * 7 + (i >> 8));
             Bytes2File(d, "img.bin", img);
             // Uses the srec_cat tool to make the file. If it is not installed the command fails,
             // the path comes back empty and the case is skipped.
             const std::string cmd =
                 "srec_cat '" + bin + "' -binary -offset 0x400000 -o '" + out + "' -motorola 2>/dev/null";
             return std::system(cmd.c_str()) == 0 ? out : std::string();
         },
         "", false,
         [](const dvt::DvtContext& ctx) {
             EXPECT_EQ(ctx.FlashImage[1], 7);
             EXPECT_EQ(ctx.FlashImage[0x1FFFFF], std::uint8_t(0x1FFFFF * 7 + (0x1FFFFF >> 8)));
         }},
    };
}

class HostileFiles : public FileCmdTest, public ::testing::WithParamInterface<HostileCase> {};

// Makes the file, marks the images, runs the command and then compares peak memory, boxes, images
// and log with the table row.
TEST_P(HostileFiles, RefusedOrReadWithinBoundedMemory) {
    const HostileCase& c = GetParam();
    const std::string path = c.make(dir);
    if (path.empty()) GTEST_SKIP() << "cannot make the file here";
    const bool touch = c.command == Command::Touch;
    // The S-record case holds 2 MiB at 0x400000, which needs the larger chip; its data is then
    // expected from image index 0.
    readers_test::ApplyChip(*ctx, c.command == Command::Target && c.name == std::string("SRecordEndingInS6")
                                      ? readers_test::kSam4SD32
                                      : readers_test::kSamD21);
    // Family code 0xFA makes the open button take the touch path, which would end in the
    // ReadXcfgFile routine replaced below.
    if (touch) ctx->ChipSettings.FamilyCode = 0xFA;
    // The expected box texts in the table are English.
    ctx->LanguageChinese = 0;
    host.digestOption = false;
    // Three different marks, one for each image: a refused file must leave all of them in place,
    // so clearing before the file check would show.
    ctx->FlashImage[0] = 'a';
    ctx->EepromImage[0] = 'e';
    ctx->UserRowImage[0] = 'u';
    // The digest of a 6 GB file is only slow, not large: keep the test quick.
    cmds->Digest = [](const char*, char* out) {
        // Fills exactly 32 characters, the length of an MD5 in hex, and returns 0 for success as
        // the real function does.
        std::memset(out, '0', 32);
        return 0;
    };
    cmds->Routines().ReadXcfgFile = [](const std::string&) {
        ADD_FAILURE() << "a FIFO was handed to the reader";
        return false;
    };
    // Read after the file has been made, so the 2 MiB buffer of the S-record case already counts
    // in the starting peak.
    const long before = MaxRssKiB();
    dlg.fileNames = {path};

    switch (c.command) {
    case Command::Target:
    case Command::Touch: cmds->FileOpenBtnClick(); break;
    case Command::Eeprom: cmds->LoadEEPDataFile1Click(); break;
    case Command::UserSignature: cmds->LoadUserSigFile1Click(); break;
    }

    // The limit is 32 MiB, far below the 200 MB line and the 6 GB binary, so holding either of
    // them whole would fail here.
    EXPECT_LT(MaxRssKiB() - before, 32 * 1024) << "KiB more at peak";
    const auto boxes = BoxTexts();
    if (c.box.empty()) {
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0]);
    } else {
        // Stops the test when no box came, because the next lines read the first one.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
    }
    if (c.refused) {
        // The box has to name the full path, so the user knows which file was refused.
        EXPECT_NE(boxes[0].find(path), std::string::npos) << boxes[0];
        EXPECT_EQ(dlg.shown[0].kind, dvt::MsgKind::Error);
        EXPECT_EQ(ctx->FlashImage[0], 'a');
        EXPECT_EQ(ctx->EepromImage[0], 'e');
        EXPECT_EQ(ctx->UserRowImage[0], 'u');
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(ctx->TargetFileLoaded, 0);
    }
    if (c.check) c.check(*ctx);
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A huge target file loads its first bytes and is not hashed: the log says
// so, and the units get no digest rather than one of part of the file.
TEST_F(FileCmdTest, ASparse6GBinaryIsLoadedWithoutItsDigest) {
    const std::string path = Sparse(dir, "big.bin", "\x12\x34", 6 * kGiB);
    if (path.empty()) GTEST_SKIP() << "cannot make the file here";
    Chip(readers_test::kMega328P);
    dlg.fileNames = {path};
    cmds->FileOpenBtnClick();  // the real digest library
    EXPECT_EQ(ctx->FlashImage[0], 0x12);
    EXPECT_EQ(ctx->TargetFileLoaded, 1);
    EXPECT_EQ(log.lines.back(), "MD5 not calculated: the file is larger than 64 MiB. ");
    // All 32 entries must be zero, so no partial digest can go on to the units.
    for (int j = 0; j < 32; ++j) EXPECT_EQ(ctx->FileDigest[j], 0) << j;
    EXPECT_EQ(ctx->FileDigestText, "");
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const std::string& l) { return l.starts_with("Load File MD5"); }),
              0);
}

// The limit is inclusive: a file of exactly 1 MiB is hashed, and one byte more is not.
TEST_F(FileCmdTest, AFileUpToTheDigestLimitGetsTheDigestOfTheWholeFile) {
    Chip(readers_test::kSam4SD32);
    // Lowered so that small files reach the boundary; the message further down follows this value
    // and says 1 MiB.
    cmds->DigestLimit = 1u << 20;
    Bytes content(1u << 20);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = std::uint8_t(i * 13 + 1);
    const std::string at = Write("at.bin", content);
    char want[33] = {};
    // The expected digest comes from the library directly. It is upper-cased before the
    // comparison, since the program keeps its text in capitals.
    ASSERT_EQ(GetFileMD5(at.c_str(), want), 0);
    std::string upper(want, 32);
    // The cast matters because toupper is undefined for negative values other than EOF.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    cmds->LoadObjectFile(at);
    EXPECT_EQ(ctx->FileDigestText, upper);
    EXPECT_EQ(log.lines.back(), "Load File MD5 Check is: " + upper);

    content.push_back(0);
    cmds->LoadObjectFile(Write("above.bin", content));
    // The text must be empty, not the digest left from the file loaded just before.
    EXPECT_EQ(ctx->FileDigestText, "");
    EXPECT_EQ(log.lines.back(), "MD5 not calculated: the file is larger than 1 MiB. ");
}

}  // namespace
}  // namespace filecmds_test
