// The program's own texts on the assembled program, in both editions: each
// produced by a small file, a folder that cannot be written or a busy
// channel, each shown in
// the log or a box in the edition's words, and the English words nowhere in
// the Chinese edition.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FormatText.h"
#include "ProjectFile.h"
#include "chipchoice/ProgramFixture.h"

namespace dvt {
namespace {

// ShownRow's function types name the fixture before it is defined, and a reference needs no more
// than this declaration.
class OwnTextsShown;

enum class Where { Log, Box };

// One case of the table. The test runs produce first and calls expected afterwards, with the
// context of the edition under test. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct ShownRow {
    const char* name;
    Where where;
    const char* key;  // the reason's own key
    std::function<void(OwnTextsShown&)> produce;
    // The text the edition must show, from its own texts.
    std::function<std::string(const DvtContext&, OwnTextsShown&)> expected;
    // Part of the text is enough, since it is searched for inside the shown texts. Rows whose
    // message holds a path leave the path out, as it differs from run to run.
    const char* english;  // the same text as the English edition words it
};

// GoogleTest finds this function through the namespace of ShownRow. Without it a failing case
// would be printed as the raw bytes of the struct.
void PrintTo(const ShownRow& r, std::ostream* os) { *os << r.name; }

std::string Own(const DvtContext& ctx, const char* key, std::initializer_list<FmtArg> args = {}) {
    return FormatText(ctx.Msg(key), args);
}
std::string OnLine(const DvtContext& ctx, int line, const std::string& why) {
    return Own(ctx, "cstLineReason", {line, why});
}

// Runs each row in each edition. The using lines and helpers are public because the functions in
// kRows are not members and reach the program only through a reference to this class. The helpers
// queue the answers for the dialogs first and then set off the action, as the dialogs take their
// answers while the action runs.
class OwnTextsShown : public ProgramFixture,
                      public ::testing::WithParamInterface<std::tuple<ShownRow, Edition>> {
public:
    using ProgramFixture::Choose;
    using ProgramFixture::Ctx;
    using ProgramFixture::W;
    void MakeFolder(const std::string& name) { QDir(dir.path()).mkdir(QString::fromStdString(name)); }
    std::string Path(const std::string& name) { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Write(const std::string& name, const std::string& bytes) {
        QFile f(QString::fromStdString(Path(name)));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
        return Path(name);
    }
    void OpenTarget(const std::string& path) {
        dialogs.fileNames = {path};
        W().SpdBtnOpen->click();
    }
    void OpenEeprom(const std::string& path) {
        dialogs.fileNames = {path};
        W().LoadEEPDataFile1->trigger();
    }
    void OpenProject(const std::string& path) {
        dialogs.fileNames = {path};
        W().LoadFromProjectFile1->trigger();
    }
    // Ctrl+F2 answered No: no file name is asked for and nothing is written.
    void SaveProjectAnsweringNo() {
        dialogs.answers = {MsgResult::No};
        // A name is queued although none should be asked for. If the program did ask, it would
        // take this one, and the count below would no longer be 1.
        dialogs.fileNames = {Path("saved.prj")};
        W().SavetoProjectFile1->trigger();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("saved.prj"))));
        EXPECT_EQ(dialogs.fileNames.size(), 1u) << "no file name was asked for";
    }
    // The program writes its files below a regular file: nothing can be created there.
    void Unwritable() {
        // A path below a regular file cannot be created by any user, whereas a folder without
        // write permission would not stop root.
        Write("plain", "x");
        SetWritableDirForTests(dir.path() + "/plain/sub/");
    }
    // Returns all the texts of one place, so a row need not know what else the program logged or
    // showed before its message.
    std::vector<std::string> Shown(Where where) {
        std::vector<std::string> out;
        if (where == Where::Box)
            for (const auto& b : dialogs.shown) out.push_back(b.text);
        else
            for (const QString& l : W().InfoLines()) out.push_back(l.toStdString());
        return out;
    }
};

bool Holds(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

bool Ascii(const std::string& s) {
    // Without the cast a signed char above 0x7F would be negative and count as ASCII.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A project whose every line is good but line 10, a page of 8 KiB.
std::string ProjectWithLargePage() {
    // The program's own writer produces the text, so the line number the row expects follows from
    // the order in which that writer puts out the fields.
    TProjectRecord r;
    r.ChipName = "ATxmega128A4U";
    r.FamilyCode = 0x80;
    r.FlashSize = 136;
    r.FlashPageSize = 8192;
    r.EndLine = ";End Of File";
    return WriteProjectFile(r);
}

// Three object sections, so the information block covers 0-27; the third
// object's address, 12, stands on line 16.
const std::string kXcfgInsideTheBlock =
    "[COMMENTS]\n2\n3\n4\n5\n6\n7\n8\n"
    "[A_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\nOBJECT_SIZE=1\n"
    "[B_T8 INSTANCE 0]\nOBJECT_ADDRESS=101\nOBJECT_SIZE=1\n"
    "[C_T9 INSTANCE 0]\nOBJECT_ADDRESS=12\nOBJECT_SIZE=1\n";

// The family ID "zz" on line 18.
const std::string kXcfgNotANumber =
    "[COMMENTS]\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n[VERSION_INFO_HEADER]\nFAMILY_ID=zz\n";

// The object line gives type, instance and size before its data: the size 0004 asks for four bytes
// and only three follow.
const std::string kShortRaw = "OBP_RAW V1\nA6 20 10 AA 20 34 01\n0\n0\n0007 0000 0004 01 02 03\n";
// The same file with a size of 0002 and two bytes, so it loads.
const std::string kGoodRaw = "OBP_RAW V1\nA6 20 10 AA 20 34 01\n0\n0\n0007 0000 0002 01 02\n";

// An ELF header and nothing else: no program headers.
const std::string kElfWithoutSegments = std::string("\x7F" "ELF\x01\x01\x01") + std::string(45, '\0');

// Each row yields two tests. The expected text is built from the edition's own words and the same
// arguments the program should pass, so a wrong number or path fails in both editions, not just in
// English.
const ShownRow kRows[] = {
    {"RawFewerBytes", Where::Log, "cstRawFewerBytes",
     [](OwnTextsShown& t) {
         t.Choose("mXT640T");
         t.OpenTarget(t.Write("short.raw", kShortRaw));
     },
     [](const DvtContext& c, OwnTextsShown&) { return OnLine(c, 5, Own(c, "cstRawFewerBytes")); },
     "Line 5: the object line holds fewer bytes than its size"},
    {"XcfgObjectInsideTheBlock", Where::Log, "cstXcfgObjectInInfoBlock",
     [](OwnTextsShown& t) {
         // The first two objects, at 100 and 101, lie outside the block, so only the third can
         // cause the refusal.
         t.Choose("mXT640T");
         t.OpenTarget(t.Write("block.xcfg", kXcfgInsideTheBlock));
     },
     [](const DvtContext& c, OwnTextsShown&) { return OnLine(c, 16, Own(c, "cstXcfgObjectInInfoBlock", {12, 27})); },
     "Line 16: object address 12 lies inside the information block (0-27)"},
    {"XcfgValueNotANumberInTheLog", Where::Log, "cstNotValidInteger",
     [](OwnTextsShown& t) {
         t.Choose("mXT640T");
         t.OpenTarget(t.Write("zz.xcfg", kXcfgNotANumber));
     },
     [](const DvtContext& c, OwnTextsShown&) { return OnLine(c, 18, Own(c, "cstNotValidInteger", {"zz"})); },
     "Line 18: 'zz' is not a valid integer value"},
    {"XcfgValueNotANumberInTheBox", Where::Box, "cstNotValidInteger",
     [](OwnTextsShown& t) {
         // The same file as in the row before, but here the reason is expected without its line
         // number. A box with more text around the reason would pass as well.
         t.Choose("mXT640T");
         t.OpenTarget(t.Write("zz.xcfg", kXcfgNotANumber));
     },
     [](const DvtContext& c, OwnTextsShown&) { return Own(c, "cstNotValidInteger", {"zz"}); },
     "'zz' is not a valid integer value"},
    {"ProjectLineNotANumber", Where::Box, "cstNotValidInteger",
     [](OwnTextsShown& t) { t.OpenProject(t.Write("x.prj", ";DravikT36 Project File V2!\r\nAvr Chips:\r\nATmega8\r\nx\r\n")); },
     [](const DvtContext& c, OwnTextsShown&) {
         // The box holds the general refusal, a line break and then the reason. The English part
         // begins with the line break too, so it also checks that the reason starts a line of its
         // own.
         return c.Msg("cstNotValidDravikT36ProjectFile") + "\n" + OnLine(c, 4, Own(c, "cstNotValidInteger", {"x"}));
     },
     "\nLine 4: 'x' is not a valid integer value"},
    {"ProjectPageTooLarge", Where::Box, "cstPrjPageTooLarge",
     [](OwnTextsShown& t) { t.OpenProject(t.Write("page.prj", ProjectWithLargePage())); },
     [](const DvtContext& c, OwnTextsShown&) { return OnLine(c, 10, Own(c, "cstPrjPageTooLarge", {"8192"})); },
     "Line 10: page size '8192' exceeds 4096 bytes"},
    {"TargetFileIsAFolder", Where::Box, "cstFileIsFolder",
     [](OwnTextsShown& t) {
         t.Choose("ATmega328P");
         // The folder is named like a hex file, so its name gives no other ground for a refusal.
         t.MakeFolder("folder.hex");
         t.OpenTarget(t.Path("folder.hex"));
     },
     [](const DvtContext& c, OwnTextsShown& t) {
         return Own(c, "cstFileError", {t.Path("folder.hex"), Own(c, "cstFileIsFolder")});
     },
     "is a folder, not a file"},
    {"ExportCannotBeWritten", Where::Log, "cstRawCfgNotWritten",
     [](OwnTextsShown& t) {
         t.Choose("mXT640T");
         const std::string path = t.Write("panel.raw", kGoodRaw);
         // The export is written while the file loads, so the folder must be out of reach before
         // OpenTarget.
         t.Unwritable();
         t.OpenTarget(path);
     },
     [](const DvtContext& c, OwnTextsShown& t) {
         return Own(c, "cstRawCfgNotWritten", {t.Path("plain/sub/RdCfg.raw"), Own(c, "cstFileNotFound")});
     },
     "> Cannot write RdCfg.raw: \""},
    {"InformationLogCannotBeSaved", Where::Box, "cstCannotCreateFile",
     [](OwnTextsShown& t) {
         t.Unwritable();
         t.W().SavetoFile1->trigger();
     },
     [](const DvtContext& c, OwnTextsShown& t) {
         // The folder below the regular file does not exist, so the reason is the text for a path
         // not found, put into the outer message as its second argument.
         return Own(c, "cstCannotCreateFile", {t.Path("plain/sub/ZemInfo.txt"), Own(c, "cstFileNotFound")});
     },
     "Cannot create file \""},
    {"HeldWhileAUnitRuns", Where::Log, "cstHeldChipChoice",
     [](OwnTextsShown& t) {
         t.Ctx().Ch(1).Busy = 1;
         t.W().DevButton->click();
         // Put back so that the fixture is not torn down with a channel marked as running.
         t.Ctx().Ch(1).Busy = 0;
     },
     [](const DvtContext& c, OwnTextsShown&) { return Own(c, "cstHeldChipChoice"); },
     "A unit is running: the chip can be chosen once every unit has finished."},
    {"TouchControllerNotVerified", Where::Log, "cstTouchNotVerified",
     [](OwnTextsShown& t) {
         t.Choose("mXT640T");
         // With a good file loaded, the answer can only concern the kind of chip, not missing
         // data.
         t.OpenTarget(t.Write("panel.raw", kGoodRaw));
         t.W().VeriufyDownload1->trigger();
     },
     [](const DvtContext& c, OwnTextsShown&) { return Own(c, "cstTouchNotVerified"); },
     "A touch controller is not verified; nothing was sent."},
    {"BinaryCutToTheBuffer", Where::Box, "cstBinaryCut",
     [](OwnTextsShown& t) {
         t.Choose("ATmega328P");
         // The limit of 4096 is the buffer's and not the chip's, whose EEPROM holds 1 KB.
         t.OpenEeprom(t.Write("big.bin", std::string(5000, '\x5A')));
     },
     [](const DvtContext& c, OwnTextsShown& t) { return Own(c, "cstBinaryCut", {t.Path("big.bin"), 5000, 4096}); },
     "holds 5000 bytes, more than the buffer: only the first 4096 bytes were loaded"},
    {"ElfWithoutSegments", Where::Box, "cstElfNoSegment",
     [](OwnTextsShown& t) {
         t.Choose("ATmega328P");
         // The 7 bytes of identification and 45 zeros make 52, the length of a 32-bit ELF header,
         // and leave its count of program headers at 0.
         t.OpenTarget(t.Write("object.elf", kElfWithoutSegments));
     },
     [](const DvtContext& c, OwnTextsShown&) { return Own(c, "cstElfNoSegment"); },
     "The ELF file has no program segments"},
    {"TargetFileWithoutData", Where::Log, "cstTargetFileNoData",
     [](OwnTextsShown& t) {
         t.Choose("ATmega328P");
         // An end record alone is a well-formed hex file, so the refusal comes from the lack of
         // data and not from a damaged line.
         t.OpenTarget(t.Write("end.hex", ":00000001FF\n"));
     },
     [](const DvtContext& c, OwnTextsShown& t) { return Own(c, "cstTargetFileNoData", {t.Path("end.hex")}); },
     "holds no data for the chip: nothing was loaded."},
    // 128 KB of flash: the 16 bytes after it are not programmed.
    {"BinaryPastTheFlash", Where::Log, "cstBinaryPastFlash",
     [](OwnTextsShown& t) {
         t.Choose("ATmega1284P");
         // 128 * 1024 is 0x20000, the offset of the first byte past the flash, which is why the
         // message is expected with 16 and 0x20000.
         t.OpenTarget(t.Write("over.bin", std::string(128 * 1024 + 16, '\x5A')));
     },
     [](const DvtContext& c, OwnTextsShown&) { return Own(c, "cstBinaryPastFlash", {16, 0x20000}); },
     "16 bytes of the file, from offset 0x20000 on, lie past the chip's flash: they are not programmed."},
    // The images as a read-back leaves them (the read-backs themselves run
    // against units in the program's tests); No writes nothing.
    {"ProjectAfterAReadBackNamesTheFile", Where::Box, "cstPrjReadBackNamesFile",
     [](OwnTextsShown& t) {
         t.Choose("ATmega328P");
         // The record's checksum is right: 04 + 01 + 02 + 03 + 04 is 0x0E, and 0x100 - 0x0E is
         // 0xF2.
         t.OpenTarget(t.Write("other.hex", ":0400000001020304F2\n:00000001FF\n"));
         // Set after the file is opened, so that the load cannot overwrite it.
         t.Ctx().ReadBackSinceLoad = 1;
         t.SaveProjectAnsweringNo();
     },
     [](const DvtContext& c, OwnTextsShown& t) { return Own(c, "cstPrjReadBackNamesFile", {t.Path("other.hex")}); },
     "this project will name "},
    {"ProjectAfterAReadBackNamesNoFile", Where::Box, "cstPrjReadBackNoFile",
     [](OwnTextsShown& t) {
         t.Choose("ATmega328P");
         // Both flags are set by hand and no file is opened, so there are images to save but no
         // path to name.
         t.Ctx().TargetFileLoaded = t.Ctx().ReadBackSinceLoad = 1;
         t.SaveProjectAnsweringNo();
     },
     [](const DvtContext& c, OwnTextsShown&) { return Own(c, "cstPrjReadBackNoFile"); },
     "this project will name no file and load nothing"},
};

TEST_P(OwnTextsShown, InTheEditionsWords) {
    const auto& [row, edition] = GetParam();
    Start(edition, false);
    row.produce(*this);
    const DvtContext& ctx = Ctx();
    const std::vector<std::string> shown = Shown(row.where);
    // An empty text is found inside any string, so without this check and the one on expected, a
    // key lacking its text could pass unnoticed.
    ASSERT_FALSE(ctx.Msg(row.key).empty());
    const std::string expected = row.expected(ctx, *this);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(Holds(shown, expected)) << expected << "\n in: " << ::testing::PrintToString(shown);
    if (edition == Edition::English) {
        EXPECT_TRUE(Holds(shown, row.english)) << row.english << "\n in: " << ::testing::PrintToString(shown);
    } else {
        // One character beyond ASCII is taken as the sign that the text is translated.
        EXPECT_FALSE(Ascii(ctx.Msg(row.key))) << row.key << ": " << ctx.Msg(row.key);
        // Both places are searched, whatever the row's own place is, so English words that slip
        // into the other one are caught too.
        EXPECT_FALSE(Holds(Shown(Where::Log), row.english)) << row.english;
        EXPECT_FALSE(Holds(Shown(Where::Box), row.english)) << row.english;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OwnTextsShown,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Edition::English, Edition::Chinese)),
                         [](const auto& info) {
                             // Gives names such as RawFewerBytes_English. They must be unique, so
                             // two rows cannot share a name.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Edition::English ? "_English" : "_Chinese");
                         });

}  // namespace
}  // namespace dvt
