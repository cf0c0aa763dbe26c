// Target-file commands: the extension table, the order of a load, the digest,
// the EEPROM and user-signature loads, the touch load, the views, the
// summaries and the family dispatch.
#include "FileCmdFixture.h"

#include "Filesum.h"

#include <numeric>
#include <optional>

#include "touch/TouchKit.h"

namespace filecmds_test {
namespace {

using dvt::HexViewId;
using dvt::TargetReader;
using readers_test::HexLinear;
using readers_test::HexRecord;
using readers_test::SRecord;

// ---- extension table ----

struct ExtCase {
    // split tells whether the bytes behind the flash are expected in the EEPROM image, and refresh
    // whether the fuse edits are shown again after the load.
    const char* file;
    TargetReader reader;
    bool split;
    bool refresh;
};

void PrintTo(const ExtCase& c, std::ostream* os) { *os << c.file; }

class ExtensionTable : public FileCmdTest, public ::testing::WithParamInterface<ExtCase> {};

TEST_P(ExtensionTable, ReaderSplitAndRefresh) {
    const ExtCase& c = GetParam();
    Chip(readers_test::kMega328P);
    ctx->ChipSettings.EepromSize = 4;
    std::vector<TargetReader> read;
    int refreshed = 0;
    // The reader is replaced, so the file on disk can stay empty and only the choice made from its
    // name is under test. The vector records the choice and shows that one reader ran.
    cmds->ReadTarget = [&](TargetReader r, const std::string&) {
        read.push_back(r);
        // a raw file holds the flash bytes and then the EEPROM bytes
        for (int i = 0; i < 4; ++i) ctx->FlashImage[0x8000 + i] = std::uint8_t(0x50 + i);
        // The count has to grow with the bytes placed, since a real read would report them as
        // loaded.
        ctx->FileBytesLoaded += 4;
    };
    cmds->Routines().ShowAvrIspFuseEdits = [&] { ++refreshed; };
    const std::string path = Write(c.file, "");

    cmds->LoadObjectFile(path);

    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], c.reader);
    // The first and the last of the four bytes are checked, so a copy that stops early counts as
    // no split.
    EXPECT_EQ(ctx->EepromImage[0] == 0x50 && ctx->EepromImage[3] == 0x53, c.split);
    EXPECT_EQ(refreshed, c.refresh ? 1 : 0);
    // The classification on its own must give the same answer as the load just made, or the two
    // would drift apart.
    EXPECT_EQ(dvt::ClassifyTargetFile(path), (dvt::TargetFileKind{c.reader, c.split, c.refresh}));
}

// The near misses matter most. The .hexx file still goes to the hex reader, while .s1 and .srec go
// to the binary reader with a split although .s19 and .S28 count as S-records. A name without an
// extension is split too but does not refresh.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtensionTable,
    ::testing::Values(ExtCase{"a.hex", TargetReader::Hex, false, true},
                      ExtCase{"a.HEX", TargetReader::Hex, false, true},
                      ExtCase{"a.hexx", TargetReader::Hex, false, true},
                      ExtCase{"a.elf", TargetReader::Elf, false, true},
                      ExtCase{"a.bin", TargetReader::Binary, false, true},
                      ExtCase{"a.s19", TargetReader::SRecord, false, true},
                      ExtCase{"a.S28", TargetReader::SRecord, false, true},
                      ExtCase{"a.s1", TargetReader::Binary, true, true},
                      ExtCase{"a.srec", TargetReader::Binary, true, true},
                      ExtCase{"a.txt", TargetReader::Binary, true, true},
                      ExtCase{"a", TargetReader::Binary, true, false}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores. Case is kept, so a.hex and
        // a.HEX still get different names.
        std::string n = info.param.file;
        for (char& ch : n)
            if (ch == '.') ch = '_';
        return n;
    });

TEST(ExtensionNames, DotsInFoldersDoNotCount) {
    // The path has a dot in v1.2 but none in the file name, so searching the whole path for the
    // last dot would give a wrong extension.
    EXPECT_EQ(dvt::FileExtension("/tmp/v1.2/fw"), "");
    EXPECT_EQ(dvt::ClassifyTargetFile("/tmp/v1.2/fw").RefreshFuseEdits, false);
    EXPECT_EQ(dvt::FileNameOf("/tmp/v1.2/fw.hex"), "fw.hex");
    EXPECT_EQ(dvt::ClassifyTargetFile("/tmp/v1.2/fw.Hex").Reader, TargetReader::Hex);
}

// ---- a whole load ----

TEST_F(FileCmdTest, HexLoadOnTiny1614FillsImagesViewsSummaryAndDigest) {
    Chip(readers_test::kTiny1614);
    auto& s = ctx->ChipSettings;
    // The EEPROM range must agree with its size: 0x1400 to 0x14FF is 256 bytes.
    s.EepromSize = 256;
    s.EepromBase = 0x1400;
    s.EepromEnd = 0x14FF;
    s.EepromPageSize = 32;
    ctx->FlashImage[0x9000] = 0x12;  // a previous file's byte
    ctx->UserRowImage[5] = 0x34;
    ctx->FileAddrRelative = 1;
    int updi = 0;
    cmds->Routines().ShowUpdiSetting = [&] { ++updi; };
    // The first record lies at address 0 and lands at the flash base 0x8000. The linear record
    // moves the next one to 0x810000, which goes into the EEPROM image at index 0.
    const std::string path =
        Write("fw.hex", HexRecord(0, 0, {0x00, 0x41, 0x7F, 0x80}) + "\n" + HexLinear(0x81) + "\n" +
                            HexRecord(0, 0, {0x11}) + "\n:00000001FF\n");

    cmds->LoadObjectFile(path);

    EXPECT_EQ(ctx->FlashImage[0x8000], 0x00);
    EXPECT_EQ(ctx->FlashImage[0x8001], 0x41);
    // The byte of the previous file lies outside the new records, so it reads 0xFF only if the
    // load empties the image first.
    EXPECT_EQ(ctx->FlashImage[0x9000], 0xFF);
    EXPECT_EQ(ctx->UserRowImage[5], 0xFF);
    EXPECT_EQ(ctx->EepromImage[0], 0x11);
    EXPECT_EQ(ctx->TargetFileLoaded, 1);
    EXPECT_EQ(ctx->FileAddrRelative, 1);  // the records lay below FlashBase
    EXPECT_EQ(host.product, "fw.hex");
    EXPECT_EQ(host.panels[2], path);
    EXPECT_EQ(updi, 1);

    const auto& flash = host.views.at(HexViewId::Flash);
    // 16 KiB at 16 bytes a row gives 1024 rows. The EEPROM has 256 / 16 = 16 and the user
    // signature, sized by the 32-byte page, has 2.
    EXPECT_EQ(flash.layout.Rows(), 1024u);
    EXPECT_EQ(flash.layout.CellText(flash.image, 0, 0), "0x00008000");
    // Column 0 is the address, so column 2 is the second byte of the row, 0x41.
    EXPECT_EQ(flash.layout.CellText(flash.image, 0, 2), "41");
    EXPECT_EQ(host.views.at(HexViewId::Eeprom).layout.Rows(), 16u);
    EXPECT_EQ(host.views.at(HexViewId::UserSignature).layout.Rows(), 2u);
    // The boxes follow the data: the EEPROM holds 0x11, while the user row is blank.
    EXPECT_EQ(host.eepromBoxes, true);
    EXPECT_EQ(host.userSigBoxes, false);

    // Summary, then EEPROM summary, then the digest, in that order.
    const std::string crc = dvt::FormatText(
        "Main flash CRC: 0x%0.4x", {unsigned(dvt::CalcImageCheckValue(ctx->FlashImage, 0x8000, 0xBFFF))});
    // The count must be right before the last line is cut off below.
    ASSERT_EQ(log.lines.size(), 15u);
    // The sums can be checked by hand. The file gives 0x41 + 0x7F + 0x80 + 0x11 = 0x151. The flash
    // gives 0x140 plus 16380 blank bytes of 0xFF, which is 0xBD44 in 16 bits. The EEPROM gives
    // 0x11 + 255 * 0xFF = 0xFE12.
    EXPECT_EQ(std::vector<std::string>(log.lines.begin(), log.lines.end() - 1),
              (std::vector<std::string>{"Load target file: " + path, "Target file start address: 0x000000",
                                        "Target file end address: 0x000003", "File ChkSum: 0x0151", dvt::kSummaryRule,
                                        "Target flash start address: 0x008000", "Target flash end address: 0x00BFFF",
                                        "Main flash checksum: 0xBD44", crc, dvt::kSummaryRule,
                                        "Target EEPROM data start address: 0x001400",
                                        "Target EEPROM data end address: 0x0014FF", "EEPROM data checksum: 0xFE12",
                                        dvt::kSummaryRule}));
    EXPECT_EQ(log.lines.back(), "Load File MD5 Check is: " + ctx->FileDigestText);
    EXPECT_EQ(ctx->FileDigestText.size(), 32u);
}

TEST_F(FileCmdTest, FlashSumsCoverTheFlashRangeOnly) {
    Chip(readers_test::kTiny1614);
    const std::string path = Write("fw.bin", Bytes{1, 2, 3});
    cmds->LoadObjectFile(path);
    // 16 KiB of flash: 3 bytes of data, the rest 0xFF.
    const std::uint32_t sum = 1 + 2 + 3 + (0x4000 - 3) * 0xFF;
    // The sum is 6 + 16381 * 255 = 4177161, which keeps 0xBD09 in its low 16 bits.
    EXPECT_EQ(ctx->ChipSettings.FlashSum, std::uint16_t(sum));
    EXPECT_EQ(ctx->FlashImage[0x8000], 1);  // a raw file starts at FlashBase
    // The end is the index of the last byte in the file, not a count and not a chip address: three
    // bytes end at 2.
    EXPECT_EQ(ctx->ImageEnd, 2);
    EXPECT_EQ(host.panels[1], dvt::FormatText("Chip ChkSum: 0x%0.4x", {unsigned(std::uint16_t(sum))}));
}

// ---- digest ----

TEST_F(FileCmdTest, DigestOfAbcGivesTheLogLineBytesChecksumAndPanel) {
    Chip(readers_test::kMega328P);
    const std::string path = Write("abc.bin", "abc");
    cmds->LoadObjectFile(path);

    EXPECT_TRUE(Logged("Load File MD5 Check is: 900150983CD24FB0D6963F7D28E17F72"));
    const std::uint8_t digest[16] = {0x90, 0x01, 0x50, 0x98, 0x3C, 0xD2, 0x4F, 0xB0,
                                     0xD6, 0x96, 0x3F, 0x7D, 0x28, 0xE1, 0x7F, 0x72};
    for (int j = 0; j < 16; ++j) EXPECT_EQ(ctx->FileDigest[j], digest[j]) << j;
    // The digest fills 16 of the 32 bytes; the rest must be zero and not left over from elsewhere.
    for (int j = 16; j < 32; ++j) EXPECT_EQ(ctx->FileDigest[j], 0) << j;
    EXPECT_EQ(ctx->FileDigestText, "900150983CD24FB0D6963F7D28E17F72");
    // The last four digest bytes, read high byte first, become the file checksum, and the panel
    // shows its low 16 bits: 0x28E17F72 gives 7F72.
    EXPECT_EQ(std::uint32_t(ctx->FileChecksum), 0x28E17F72u);
    EXPECT_EQ(host.panels[0], "File ChkSum: 0x7F72");
    // The summary ran before the digest: it logged the byte sum.
    EXPECT_TRUE(Logged("File ChkSum: 0x0126"));
}

TEST_F(FileCmdTest, WithoutTheDigestOptionTheChecksumStaysTheByteSum) {
    Chip(readers_test::kMega328P);
    host.digestOption = false;
    cmds->LoadObjectFile(Write("abc.bin", "abc"));
    EXPECT_EQ(ctx->FileChecksum, 0x126);
    EXPECT_EQ(host.panels[0], "File ChkSum: 0x0126");
    // The option only decides which checksum is kept; the digest itself is still calculated.
    EXPECT_EQ(ctx->FileDigest[0], 0x90);
}

TEST_F(FileCmdTest, FailingDigestIsLoggedAndLeavesNoDigestOfThePreviousFile) {
    Chip(readers_test::kMega328P);
    // The first load leaves a valid digest behind, so the zeros checked at the end can only come
    // from clearing it.
    cmds->LoadObjectFile(Write("abc.bin", "abc"));
    ASSERT_EQ(ctx->FileDigest[0], 0x90);
    // With the digest option on but no digest to use, the checksum has to stay the byte sum: 120 +
    // 121 = 241.
    const std::int32_t byteSum = 'x' + 'y';
    // A result other than 0 marks the failure, and its number appears in the log line.
    cmds->Digest = [](const char*, char* out) {
        out[0] = 'f';  // a failing digest may leave partial text
        return 13;
    };
    cmds->LoadObjectFile(Write("xy.bin", "xy"));
    EXPECT_EQ(log.lines.back(), "MD5 Calculate Error : 13. ");
    for (int j = 0; j < 32; ++j) EXPECT_EQ(ctx->FileDigest[j], 0) << j;
    EXPECT_EQ(ctx->FileDigestText, "");
    EXPECT_EQ(ctx->FileChecksum, byteSum);
}

// ---- failures and Cancel ----

TEST_F(FileCmdTest, UnopenableTargetFileIsReportedAndChangesNothing) {
    Chip(readers_test::kMega328P);
    // A good load comes first, so that there is a digest, an image and a product name which the
    // failing one could damage.
    cmds->LoadObjectFile(Write("abc.bin", "abc"));
    const auto digest = ctx->FileDigest;
    const std::string missing = (dir / "missing.hex").string();
    dlg.fileNames = {missing};
    // Cleared here so that the empty log checked below speaks for the failing load alone.
    log.lines.clear();

    cmds->FileOpenBtnClick();

    ASSERT_EQ(dlg.shown.size(), 1u);
    EXPECT_EQ(dlg.shown[0].kind, dvt::MsgKind::Error);
    EXPECT_NE(dlg.shown[0].text.find(missing), std::string::npos) << dlg.shown[0].text;
    EXPECT_EQ(ctx->FileDigest, digest);
    EXPECT_EQ(ctx->FlashImage[0], 'a');
    EXPECT_EQ(host.product, "abc.bin");
    EXPECT_TRUE(log.lines.empty());

    dlg.fileNames = {dir.string()};  // a folder opens but cannot be read
    cmds->FileOpenBtnClick();
    EXPECT_EQ(dlg.shown.size(), 2u);
    EXPECT_EQ(ctx->FileDigest, digest);
}

TEST_F(FileCmdTest, CancelKeepsDigestAndUserRowState) {
    Chip(readers_test::kSamD21);
    ctx->UserRowDirty = 1;
    // The marker would be lost if the digest were cleared before the dialog is answered.
    ctx->FileDigest.fill(0x77);
    cmds->FileOpenBtnClick();  // the dialog answers Cancel
    // One recorded title shows that the dialog did open, so nothing changed because of Cancel and
    // not because the command stopped earlier.
    EXPECT_EQ(dlg.fileTitles.size(), 1u);
    EXPECT_EQ(ctx->UserRowDirty, 1);
    EXPECT_EQ(ctx->FileDigest[0], 0x77);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(FileCmdTest, ChosenFileClearsUserRowDirty) {
    Chip(readers_test::kSamD21);
    ctx->UserRowDirty = 1;
    dlg.fileNames = {Write("fw.bin", "abc")};
    cmds->FileOpenBtnClick();
    EXPECT_EQ(ctx->UserRowDirty, 0);
    EXPECT_EQ(host.userRowErase, false);
}

TEST_F(FileCmdTest, LoadsWithoutAChipAskForOne) {
    // The array holds member-function pointers, so the same check runs for three commands on one
    // fixture in which no chip was chosen.
    for (auto command : {&dvt::TFileCommands::FileOpenBtnClick, &dvt::TFileCommands::LoadEEPDataFile1Click,
                         &dvt::TFileCommands::LoadUserSigFile1Click}) {
        dlg.shown.clear();
        ((*cmds).*command)();
        ASSERT_EQ(dlg.shown.size(), 1u);
        EXPECT_EQ(dlg.shown[0].text, "Please select the chip type first!");
        EXPECT_EQ(dlg.shown[0].kind, dvt::MsgKind::Information);
    }
    // The chip is checked before the file dialog, so no title may have been recorded.
    EXPECT_TRUE(dlg.fileTitles.empty());
}

// ---- touch controllers ----

class TouchLoad : public FileCmdTest {
protected:
    void SetUp() override {
        // The base set-up makes the scratch folder and the commands. The touch family code and the
        // chip mark are then set by hand instead of by a selection.
        FileCmdTest::SetUp();
        ctx->ChipSettings.FamilyCode = 0xFA;
        ctx->ChipSettings.FlashSize = 64;
        ctx->ChipSelected = 1;
    }
};

TEST_F(TouchLoad, CancelClearsNothing) {
    // Each marker is a value that a started load would overwrite, so together they show that
    // Cancel comes before any clearing.
    ctx->FlashImage[0] = 0x42;
    ctx->TargetFileLoaded = 0;
    ctx->FileChecksum = 99;
    ctx->UserRowDirty = 1;
    cmds->FileOpenBtnClick();
    EXPECT_EQ(dlg.fileTitles, (std::vector<std::string>{"Open DravikT3xx Project File"}));
    EXPECT_EQ(ctx->FlashImage[0], 0x42);
    EXPECT_EQ(ctx->TargetFileLoaded, 0);
    EXPECT_EQ(ctx->FileChecksum, 99);
    EXPECT_EQ(ctx->UserRowDirty, 1);
    EXPECT_TRUE(log.lines.empty());
}

// A raw image gives the header its information block describes, as a
// read-back of the same image does; it carries no configuration CRC, so an
// earlier file's CRC never goes out with it.
TEST_F(TouchLoad, BinaryImageGivesTheHeaderOfItsInformationBlock) {
    // Both routines note their call, yet only the first is expected, because the touch index
    // option is off in this test.
    std::vector<std::string> calls;
    cmds->Routines().WriteRawConfigFile = [&] { calls.push_back("raw"); };
    cmds->Routines().ShowTouchObjectTable = [&] { calls.push_back("table"); };
    dvt::TChipSettings& s = ctx->ChipSettings;
    s.TouchConfigCrc = 0x1A2B3C;  // an earlier .xcfg's
    s.FlashPageSize = 256;
    ctx->FlashImage[100] = 0x55;
    // One T7 object of four bytes at 16, right behind the CRC.
    Bytes image = {0xA4, 0x2C, 0x10, 0xAA, 32, 52, 1, 7, 16, 0, 3, 0, 0};
    // The CRC covers the block without itself, so it is calculated before its own bytes are
    // appended, low byte first.
    const std::uint32_t infoCrc = touch_kit::ReferenceCrc24(image);
    for (int k = 0; k < 3; ++k) image.push_back(std::uint8_t(infoCrc >> (8 * k)));
    image.insert(image.end(), {0x20, 0xFF, 0x34, 0x12});
    dlg.fileNames = {Write("t.bin", image)};
    cmds->FileOpenBtnClick();

    EXPECT_EQ(calls, (std::vector<std::string>{"raw"}));
    EXPECT_EQ(ctx->FlashImage[100], 0);  // cleared before the load
    EXPECT_EQ(s.FuseLow, 0xA4);
    EXPECT_EQ(s.FuseHigh, 0x2C);
    EXPECT_EQ(s.LockByte, 1);
    // The 24-bit CRC is kept in two fields, the low 16 bits in EepromSum and the rest in
    // EepromCheckValue.
    EXPECT_EQ(s.EepromSum | s.EepromCheckValue << 16, infoCrc);
    EXPECT_EQ(s.TouchConfigCrc, 0u);
    // Four object bytes from address 16 end at 19. The 256 set above must not survive the load.
    EXPECT_EQ(s.FlashPageSize, 19);  // the last configuration address
    EXPECT_EQ(s.FlashSize, 4);
    EXPECT_EQ(s.AppFlashSize, 4);
    EXPECT_EQ(s.ChipIndex, 0xA4);
    const std::uint32_t sum = std::accumulate(image.begin(), image.end(), 0u);
    EXPECT_EQ(ctx->FileChecksum, sum);
    EXPECT_EQ(s.FlashSum, std::uint16_t(sum));
    // The image is 13 + 3 + 4 = 20 bytes long, which needs two rows of 16.
    EXPECT_EQ(host.views.at(HexViewId::Flash).layout.Rows(), 2u);
    EXPECT_EQ(host.panels[1], dvt::FormatText("Chip ChkSum: 0x%0.4x", {sum & 0xFFFF}));
    EXPECT_EQ(host.product, "t.bin");
    // The third CRC line covers only the four object bytes, while the checksum line adds up all 20
    // bytes of the file.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "", "Load target file: " + (dir / "t.bin").string(),
                             dvt::FormatText("> Calculated CRC_24 Sum = 0x%0.8x.", {infoCrc}),
                             dvt::FormatText("> Read Data CRC_24 Sum  = 0x%0.8x.", {infoCrc}),
                             dvt::FormatText("> Calculate Object Data CRC_24 Sum = 0x%0.8x.",
                                             {touch_kit::ReferenceCrc24(Bytes{0x20, 0xFF, 0x34, 0x12})}),
                             dvt::FormatText("All data checksum: 0x%0.4x", {sum & 0xFFFF}), ""}));
}

TEST_F(TouchLoad, ConfigurationFilesGoToTheirReaders) {
    std::vector<std::string> calls;
    cmds->Routines().ReadXcfgFile = [&](const std::string& p) {
        calls.push_back("xcfg " + dvt::FileNameOf(p));
        return true;
    };
    cmds->Routines().ReadRawConfigFile = [&](const std::string& p) {
        calls.push_back("raw " + dvt::FileNameOf(p));
        return true;
    };
    // With the option on, the object table is shown after each successful configuration file,
    // hence the table entry behind both readers.
    host.touchIndex = true;
    cmds->Routines().ShowTouchObjectTable = [&] { calls.push_back("table"); };
    // The upper-case extension shows that the choice of reader does not depend on case.
    dlg.fileNames = {Write("c.xcfg", "x"), Write("c.RAW", "x")};
    cmds->FileOpenBtnClick();
    cmds->FileOpenBtnClick();
    EXPECT_EQ(calls, (std::vector<std::string>{"xcfg c.xcfg", "table", "raw c.RAW", "table"}));
    EXPECT_EQ(ctx->TargetFileLoaded, 1);
}

// A refused file (a text form, or a .bin that contradicts itself), or one
// that cannot be read, leaves nothing loaded and no export written, and the
// CRCs it held never reach the settings header; the reason stays in the log.
TEST_F(TouchLoad, ARefusedOrUnreadableFileLoadsNothingAndExportsNothing) {
    std::vector<std::string> calls;
    dvt::TChipSettings& s = ctx->ChipSettings;
    s.TouchConfigCrc = 0x1A2B3C;
    s.TouchInfoCrc = 0x0C0FFE;
    auto readerMetCrcs = [&] { s.TouchConfigCrc = s.TouchInfoCrc = 0xBADBAD; };
    cmds->Routines().ReadRawConfigFile = [&](const std::string&) {
        readerMetCrcs();
        log.AddInfoLine("> File Format Error,Eixt.");
        return false;
    };
    // This reader ends through the file error and never reaches its return, so it covers a second
    // way to fail next to the plain false above.
    cmds->Routines().ReadXcfgFile = [&](const std::string& p) -> bool {
        readerMetCrcs();
        (void)dvt::ReadWholeFile(p);  // a missing file
        return true;
    };
    cmds->Routines().WriteRawConfigFile = [&] { calls.push_back("raw"); };
    dlg.fileNames = {Write("c.raw", "OBJ_RAW V1\n"), (dir / "gone.xcfg").string()};
    ctx->TargetFileLoaded = 1;
    cmds->FileOpenBtnClick();
    EXPECT_EQ(ctx->TargetFileLoaded, 0);
    EXPECT_EQ(log.lines.back(), "> File Format Error,Eixt.");
    // The mark is set again before each attempt; otherwise a later load could seem to clear what
    // an earlier one had already cleared.
    ctx->TargetFileLoaded = 1;
    cmds->FileOpenBtnClick();
    EXPECT_EQ(ctx->TargetFileLoaded, 0);
    ASSERT_EQ(dlg.shown.size(), 1u);  // the file error's box
    EXPECT_NE(dlg.shown[0].text.find("gone.xcfg"), std::string::npos);

    // A .bin whose table describes a configuration to 5135 in 100 bytes.
    const std::string shortImage = touch_kit::MakeTouchConfig(0xA6, 0x20, {{7, 4, 1}, {71, 70, 73}}, 0).BinFile(100);
    dlg.fileNames = {Write("short.bin", shortImage)};
    ctx->TargetFileLoaded = 1;
    // A position is kept rather than an iterator, because the log grows during the load and
    // growing can invalidate iterators.
    const std::size_t before = log.lines.size();
    cmds->FileOpenBtnClick();
    EXPECT_EQ(ctx->TargetFileLoaded, 0);
    EXPECT_EQ(std::vector<std::string>(log.lines.begin() + std::ptrdiff_t(before), log.lines.end()),
              (std::vector<std::string>{"", "Load target file: " + (dir / "short.bin").string(),
                                        "> File Format Error,Eixt.",
                                        "    The file holds 100 bytes, fewer than the 5136 its information block "
                                        "and object table describe."}));

    EXPECT_TRUE(calls.empty());
    // Nothing of the file shows: only the user row, as empty as the unload left it.
    EXPECT_FALSE(host.views.count(dvt::HexViewId::Flash) || host.views.count(dvt::HexViewId::Eeprom));
    EXPECT_EQ(s.TouchConfigCrc, 0x1A2B3Cu);
    EXPECT_EQ(s.TouchInfoCrc, 0x0C0FFEu);
    // Each of the three failed loads must tell the window once.
    EXPECT_EQ(host.noTargetFileShown, 3);  // the window stops showing a file
}

TEST_F(TouchLoad, OtherExtensionFailsAndClearsTheLoadedMark) {
    // For other chips .txt is read as a raw file, but the touch load takes no file of unknown
    // type.
    dlg.fileNames = {Write("c.txt", "x")};
    cmds->FileOpenBtnClick();
    EXPECT_EQ(log.lines.back(), "Failed to read the file!");
    EXPECT_EQ(ctx->TargetFileLoaded, 0);
    EXPECT_FALSE(host.views.count(dvt::HexViewId::Flash) || host.views.count(dvt::HexViewId::Eeprom));
    EXPECT_EQ(host.noTargetFileShown, 1);
}

// A raw file's bytes past the chip's flash (past its EEPROM too, for a file
// that carries both) are loaded but reach no unit: one line names them.
TEST_F(FileCmdTest, ABinaryPastTheFlashIsNamedInTheLog) {
    struct Row {
        const char* chip;
        const char* file;
        std::size_t bytes;
        std::optional<std::pair<int, int>> past;  // bytes, offset in the file
    };
    // The offset is where the chip's range ends. ATmega328P flash ends at 0x8000. The two files
    // without an extension carry EEPROM as well, so 1 KiB more fits and the limit becomes 0x8400.
    // For ATtiny1614x it is 0x4000.
    const Row rows[] = {
        {"ATmega328P", "fit.bin", 32 * 1024, std::nullopt},
        {"ATmega328P", "over.bin", 32 * 1024 + 16, std::pair{16, 0x8000}},
        {"ATmega328P", "flash_and_eeprom", 33 * 1024, std::nullopt},
        {"ATmega328P", "beyond_eeprom", 33 * 1024 + 5, std::pair{5, 0x8400}},
        {"ATtiny1614x", "tiny.bin", 16 * 1024 + 1, std::pair{1, 0x4000}},
        {"ATSAM4SD32CB-xxx", "sam.bin", 1024, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ChooseChip(row.chip);
        // The rounds share one log, so a line from the row before would be counted again.
        log.lines.clear();
        cmds->LoadObjectFile(Write(row.file, Bytes(row.bytes, 0x5A)));
        ASSERT_EQ(ctx->TargetFileLoaded, 1);
        const std::string key = ctx->Msg("cstBinaryPastFlash");
        const std::string line = row.past ? dvt::FormatText(key, {row.past->first, row.past->second}) : std::string();
        // Lines are counted by a fragment of the text, so a warning with wrong numbers, or one in
        // a row that expects none, is also found.
        const auto named = std::count_if(log.lines.begin(), log.lines.end(),
                                         [](const std::string& l) { return l.find("past the chip") != std::string::npos; });
        EXPECT_EQ(named, row.past ? 1 : 0);
        if (row.past) EXPECT_TRUE(Logged(line)) << line;
    }
}

// ---- EEPROM files ----

// An EEPROM file replaces the whole image, whatever was loaded before and in
// whichever form: what it does not reach reads 0xFF, as after a target load.
// A file that fails leaves the image so, and the log says why. The sums, the
// boxes and the save follow the image, and the saved file loads back to it.
struct EepromFileCase {
    // The name becomes part of the test's name, so it may hold only letters, digits and
    // underscores.
    std::string name;
    const char* chip;
    std::string earlier, earlierText;  // file names: the extension picks the reader
    std::string later, laterText;
    Bytes want;  // the image from index 0 after the later file; 0xFF past it
    std::vector<std::string> boxes = {};
    std::vector<dvt::MsgResult> answers = {};
    std::string logged = {};  // a line the later load logs
};

void PrintTo(const EepromFileCase& c, std::ostream* os) { *os << c.name; }

// The gap in front of the data is filled with 0xFF, which is what a record at a higher address
// leaves below it: At(0x20, {3}) is 32 blank bytes and then 3.
Bytes At(std::size_t index, const Bytes& data) {
    Bytes b(index, 0xFF);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<EepromFileCase> EepromFileCases() {
    using readers_test::FileForm;
    using readers_test::FormExtension;
    using readers_test::FormFile;
    using readers_test::Pattern;
    std::vector<EepromFileCase> cases;
    // The two files use different pattern seeds, so a byte left from the first cannot pass for one
    // of the second.
    auto add = [&](const char* chip, FileForm first, std::size_t firstSize, FileForm second, std::size_t secondSize) {
        cases.push_back({std::string(chip) + "_" + FormExtension(first) + std::to_string(firstSize) + "_then_" +
                             FormExtension(second) + std::to_string(secondSize),
                         chip, std::string("earlier.") + FormExtension(first),
                         FormFile(first, 0, Pattern(firstSize, 1)), std::string("later.") + FormExtension(second),
                         FormFile(second, 0, Pattern(secondSize, 2)), Pattern(secondSize, 2)});
    };
    // A file of 256 bytes follows one of 1024 in the same form, so indexes 256 to 1023 must return
    // to 0xFF.
    for (FileForm f : readers_test::kFileForms) add("ATmega328P", f, 1024, f, 256);
    add("ATmega2560", FileForm::SRecord, 4096, FileForm::Binary, 1024);
    add("ATmega2560", FileForm::Binary, 4096, FileForm::Hex, 1024);
    // The first file fills 0x10 and 0x11, the second only 0x20. The two earlier bytes must be
    // blank again.
    cases.push_back({"records_at_their_addresses", "ATmega328P", "e.hex", HexRecord(0, 0x10, {1, 2}) + "\n",
                     "e.s19", SRecord(1, 0x20, {3}) + "\n", At(0x20, {3})});
    // Abort at the bad first line stops the read, so the good record behind it is not stored and
    // the image stays blank.
    cases.push_back({"a_bad_line_and_abort", "ATmega328P", "earlier.bin", FormFile(FileForm::Binary, 0, Pattern(1024, 1)),
                     "later.hex", ":1000000001\n" + HexRecord(0, 0x40, {9}) + "\n", {}, {"Line 1 Data Error : 4."},
                     {dvt::MsgResult::Abort}});
    // With no answer scripted the read goes on after the box, and the record at 0x40 is stored.
    cases.push_back({"a_bad_line_and_ok", "ATmega328P", "earlier.bin", FormFile(FileForm::Binary, 0, Pattern(1024, 1)),
                     "later.hex", ":1000000001\n" + HexRecord(0, 0x40, {9}) + "\n", At(0x40, {9}),
                     {"Line 1 Data Error : 4."}});
    cases.push_back({"an_extension_no_reader_takes", "ATmega328P", "earlier.bin",
                     FormFile(FileForm::Binary, 0, Pattern(1024, 1)), "later.eep", HexRecord(0, 0, {1}) + "\n", {},
                     {}, {}, "Failed to read the file!"});
    return cases;
}

class EepromFiles : public FileCmdTest, public ::testing::WithParamInterface<EepromFileCase> {};

TEST_P(EepromFiles, TheLastFileIsTheWholeImage) {
    const EepromFileCase& c = GetParam();
    ChooseChip(c.chip);
    const std::size_t size = ctx->ChipSettings.EepromSize;
    ASSERT_GT(size, 0u);
    ctx->FileChecksum = 1234;
    const std::string later = Write(c.later, c.laterText);
    // The scripted names are used up in order, one for each dialog: the earlier file first, then
    // the later one.
    dlg.fileNames = {Write(c.earlier, c.earlierText), later};
    cmds->LoadEEPDataFile1Click();
    // The earlier file must load without a box; otherwise the comparison of the boxes further down
    // would mix both loads.
    ASSERT_TRUE(dlg.shown.empty());
    log.lines.clear();
    dlg.answers = c.answers;
    cmds->LoadEEPDataFile1Click();

    Bytes image = c.want;
    // What the case does not list is blank up to the end of the image, not just to the end of the
    // chip's EEPROM.
    image.resize(dvt::kEepromImageSize, 0xFF);
    EXPECT_EQ(Bytes(ctx->EepromImage.begin(), ctx->EepromImage.end()), image);
    EXPECT_EQ(BoxTexts(), c.boxes);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines.front(), "Load EEPROM data file: " + later);
    if (!c.logged.empty()) EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(ctx->FileChecksum, 1234);  // the target file's results stay

    // The header's sums and the summary are the image's over the chip's range.
    const std::uint16_t sum = std::uint16_t(std::accumulate(image.begin(), image.begin() + std::ptrdiff_t(size), 0u));
    EXPECT_EQ(ctx->ChipSettings.EepromSum, sum);
    // The end address is inclusive, hence size - 1, which is why a size of 0 is ruled out at the
    // start.
    EXPECT_EQ(ctx->ChipSettings.EepromCheckValue, dvt::CalcImageCheckValue(image, 0, std::uint32_t(size - 1)));
    EXPECT_TRUE(Logged(dvt::FormatText("EEPROM data checksum: 0x%0.4x", {unsigned(sum)})));
    // Only the chip's own range decides the boxes; bytes of the image beyond it do not count.
    const bool data = std::any_of(image.begin(), image.begin() + std::ptrdiff_t(size), [](auto b) { return b != 0xFF; });
    EXPECT_EQ(host.eepromBoxes, data);
    EXPECT_EQ(chipHost.enWrtEepChecked, data);

    // No target file was loaded in this test, so the mark is set by hand before the save.
    ctx->TargetFileLoaded = 1;
    const std::string saved = (dir / "saved.bin").string();
    // The same path is listed twice because the save and the load after it each open a dialog.
    dlg.fileNames = {saved, saved};
    cmds->SaveEEPDatatoFile1Click();
    // The saved file holds the chip's EEPROM size, not the larger image, yet loading it must give
    // back the full image with a blank rest.
    EXPECT_EQ(Read(saved), Bytes(image.begin(), image.begin() + std::ptrdiff_t(size)));
    cmds->LoadEEPDataFile1Click();
    EXPECT_EQ(Bytes(ctx->EepromImage.begin(), ctx->EepromImage.end()), image) << "the saved file loaded back";
}

INSTANTIATE_TEST_SUITE_P(Table, EepromFiles, ::testing::ValuesIn(EepromFileCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(FileCmdTest, BinaryEepromFileStoresAtMostTheImage) {
    Chip(readers_test::kMega328P);
    ctx->ChipSettings.EepromSize = 1024;
    const auto userRow = ctx->UserRowImage;
    // The file is larger than both the chip's 1024 bytes and the image. The image is the limit
    // that counts: it is filled to its end.
    Bytes big(8192);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7);
    dlg.fileNames = {Write("e.bin", big)};
    cmds->LoadEEPDataFile1Click();
    EXPECT_TRUE(std::equal(ctx->EepromImage.begin(), ctx->EepromImage.end(), big.begin()));
    EXPECT_EQ(ctx->UserRowImage, userRow);  // the image after it is untouched
    ASSERT_EQ(dlg.shown.size(), 1u);      // the cut is reported
    EXPECT_EQ(dlg.shown[0].kind, dvt::MsgKind::Warning);
}

TEST_F(FileCmdTest, EepromViewHidesItsPageWithoutEeprom) {
    Chip(readers_test::kSamD21);
    // Starting from true makes the false expected below a real change.
    host.eepromBoxes = true;
    cmds->Views().ShowEepData();
    EXPECT_EQ(host.eepromPage, false);
    EXPECT_EQ(host.eepromBoxes, false);
    EXPECT_EQ(host.views.count(HexViewId::Eeprom), 0u);
    cmds->Views().ShowEepSummary();
    // Without EEPROM both sums are set to 0.
    EXPECT_EQ(ctx->ChipSettings.EepromSum, 0);
    EXPECT_EQ(ctx->ChipSettings.EepromCheckValue, 0);
}

// ---- user-signature files ----

struct UserSigCase {
    const char* name;
    readers_test::ChipMap chip;
    std::string file;
    // Each pair is an index in the user row and the value expected there.
    std::vector<std::pair<std::size_t, std::uint8_t>> stored;  // every other byte of the row reads 0xFF
    std::vector<std::string> boxes;
    std::string logged = {};  // a line the load logs
};

void PrintTo(const UserSigCase& c, std::ostream* os) { *os << c.name; }

class UserSignatureFiles : public FileCmdTest, public ::testing::WithParamInterface<UserSigCase> {};

// A user-signature file replaces the whole row after a file that filled it:
// nothing of the earlier file stays, also where this one does not reach or
// fails.
TEST_P(UserSignatureFiles, BytesLandInsideTheImageAtTheirOffsetFromTheBase) {
    const UserSigCase& c = GetParam();
    Chip(c.chip);
    ctx->ChipSettings.FlashPageSize = 64;
    ctx->ChipSettings.EepromPageSize = 32;
    // The first file fills the used part of the row completely, so any byte the second load fails
    // to clear keeps its pattern value.
    dlg.fileNames = {Write("earlier.bin", readers_test::Pattern(dvt::kUserRowUsed, 3))};
    cmds->LoadUserSigFile1Click();
    ctx->FileAddrRelative = 1;  // left by the target file; must not move these records
    // ConfigData is copied before the second load, so that a record running past the user row
    // would be noticed.
    const auto config = ctx->ConfigData;
    dlg.fileNames = {Write(c.name, c.file)};
    cmds->LoadUserSigFile1Click();
    Bytes want(dvt::kUserRowUsed, 0xFF);
    for (const auto& [index, value] : c.stored) {
        EXPECT_EQ(ctx->UserRowImage[index], value) << index;
        // A stored index beyond the used part is checked in the line above but has no place in
        // this comparison.
        if (index < want.size()) want[index] = value;
    }
    EXPECT_EQ(Bytes(ctx->UserRowImage.begin(), ctx->UserRowImage.begin() + dvt::kUserRowUsed), want);
    EXPECT_EQ(BoxTexts(), c.boxes);
    // The log is not cleared between the loads, so this also requires the first one to log
    // nothing.
    EXPECT_EQ(log.lines, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
    EXPECT_EQ(ctx->ConfigData, config);
    EXPECT_EQ(ctx->FileAddrRelative, 1);
    EXPECT_TRUE(host.views.count(HexViewId::UserSignature));
}

const readers_test::ChipMap kSam4L{"ATSAM4LC4C", 0xB0, 0, 256};

// The addresses become offsets from each chip's user-row base: 0x804002 gives index 2 for SAM D21.
// In tiny.hex the second record starts at 4094, so 5 and 6 fit while 7 and 8 fall past the end and
// cause the box. The .s28 file is refused although the same record in a .s19 file loads.
INSTANTIATE_TEST_SUITE_P(
    Table, UserSignatureFiles,
    ::testing::Values(
        UserSigCase{"tiny.hex", readers_test::kTiny1614,
                    HexRecord(0, 0x1300, {1, 2, 3, 4}) + "\n" + HexRecord(0, 0x1300 + 4094, {5, 6, 7, 8}) + "\n",
                    {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4094, 5}, {4095, 6}},
                    {"Line 2 Data Error : 15."}},
        UserSigCase{"da.hex", readers_test::kAvr128DA, HexRecord(0, 0x1080, {9, 8}) + "\n", {{0, 9}, {1, 8}}, {}},
        UserSigCase{"sam4l.hex", kSam4L, HexLinear(0x80) + "\n" + HexRecord(0, 0x10, {7}) + "\n", {{0x10, 7}}, {}},
        UserSigCase{"sam4s.hex", readers_test::kSam4SD32, HexLinear(0x40) + "\n" + HexRecord(0, 0x10, {6}) + "\n",
                    {{0x10, 6}}, {}},
        UserSigCase{"samd21.hex", readers_test::kSamD21, HexLinear(0x80) + "\n" + HexRecord(0, 0x4002, {5}) + "\n",
                    {{2, 5}}, {}},
        UserSigCase{"samd21.s19", readers_test::kSamD21, SRecord(2, 0x804003, {4}) + "\n", {{3, 4}}, {}},
        UserSigCase{"tiny.s19", readers_test::kTiny1614, SRecord(1, 0x1301, {3}) + "\n", {{1, 3}}, {}},
        UserSigCase{"mega.hex", readers_test::kMega328P, HexRecord(0, 0x20, {2}) + "\n", {{0x20, 2}}, {}},
        UserSigCase{"samd21.bin", readers_test::kSamD21, "\x01\x02\x03", {{0, 1}, {1, 2}, {2, 3}}, {}},
        UserSigCase{"samd21.s28", readers_test::kSamD21, SRecord(2, 0x804003, {4}) + "\n", {}, {},
                    "Failed to read the file!"},
        UserSigCase{"samd21_bad.hex", readers_test::kSamD21, ":0100\n", {}, {"Line 1 Data Error : 4."}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '.') ch = '_';
        return n;
    });

TEST_F(FileCmdTest, BinaryUserSignatureFileStoresAtMostTheImage) {
    Chip(readers_test::kSamD21);
    const auto config = ctx->ConfigData;
    // 6000 bytes exceed the row's 4096, so index 4095 must be filled while the configuration data
    // stays as it was.
    dlg.fileNames = {Write("u.bin", Bytes(6000, 0x3C))};
    cmds->LoadUserSigFile1Click();
    EXPECT_EQ(ctx->UserRowImage[4095], 0x3C);
    EXPECT_EQ(ctx->ConfigData, config);
    EXPECT_EQ(host.userSigBoxes, true);
    EXPECT_EQ(host.views.at(HexViewId::UserSignature).layout.Rows(), 16u);
}

TEST_F(FileCmdTest, UserSignatureViewMirrorsUserRowDirty) {
    Chip(readers_test::kSamD21);
    // No file is involved: the erase box follows the mark each time the view is shown, even while
    // the row is blank.
    ctx->UserRowDirty = 1;
    cmds->Views().ShowUserSignature();
    EXPECT_EQ(host.userRowErase, true);
    EXPECT_EQ(host.userSigBoxes, false);
    ctx->UserRowDirty = 0;
    cmds->Views().ShowUserSignature();
    EXPECT_EQ(host.userRowErase, false);
}

// ---- the raw file's EEPROM part ----

TEST_F(FileCmdTest, SplitEepromStaysInsideBothImages) {
    auto& s = ctx->ChipSettings;
    s.FlashBase = 0;
    s.FlashEnd = 0x7FFF;
    s.EepromSize = 0x2000;  // more than the EEPROM image holds
    // The source range runs to 0x9FFF, twice what the EEPROM image can take, so the copy has to
    // stop at index 4095.
    for (std::size_t i = 0; i < 0x2000; ++i) ctx->FlashImage[0x8000 + i] = std::uint8_t(i);
    const auto userRow = ctx->UserRowImage;
    cmds->SplitEepFromImage();
    EXPECT_EQ(ctx->EepromImage[4095], std::uint8_t(4095));
    EXPECT_EQ(ctx->UserRowImage, userRow);

    // Flash ending two bytes before the image's end: two bytes exist.
    s.FlashEnd = std::uint32_t(dvt::kFlashImageSize - 3);
    ctx->EepromImage.fill(0xEE);
    ctx->FlashImage[dvt::kFlashImageSize - 2] = 1;
    ctx->FlashImage[dvt::kFlashImageSize - 1] = 2;
    cmds->SplitEepFromImage();
    EXPECT_EQ(ctx->EepromImage[0], 1);
    EXPECT_EQ(ctx->EepromImage[1], 2);
    // The marker 0xEE shows that bytes without a source are left alone rather than filled.
    EXPECT_EQ(ctx->EepromImage[2], 0xEE);

    // A size of 0 must copy nothing, so even index 0 keeps its marker.
    s.EepromSize = 0;
    ctx->EepromImage.fill(0xEE);
    cmds->SplitEepFromImage();
    EXPECT_EQ(ctx->EepromImage[0], 0xEE);
}

// ---- summaries ----

TEST_F(FileCmdTest, SummaryWithoutAChipLogsTheFileSums) {
    auto& s = ctx->ChipSettings;
    s.FlashBase = 0;
    s.FlashEnd = 2;
    ctx->FlashImage[0] = 'a';
    ctx->FlashImage[1] = 'b';
    ctx->FlashImage[2] = 'c';
    // A start of -1 means that no byte was loaded, and it prints as 0xFFFFFFFF.
    ctx->ImageStart = -1;
    cmds->Views().ShowFileSummary(0, 2);
    EXPECT_EQ(s.FlashCheckValue, 0x2543);
    // Without a chip the flash part uses the labels File ChkSum and File CRC. Its sum is 0x61 +
    // 0x62 + 0x63 = 0x126, while the file's own sum stays 0 because nothing was loaded.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Target file start address: 0xFFFFFFFF",
                                                   "Target file end address: 0x000000", "File ChkSum: 0x0000",
                                                   dvt::kSummaryRule, "Target flash start address: 0x000000",
                                                   "Target flash end address: 0x000002", "File ChkSum: 0x0126",
                                                   "File CRC: 0x2543", dvt::kSummaryRule}));
    EXPECT_EQ(host.panels[1], "Chip ChkSum:");
}

TEST_F(FileCmdTest, SummaryOfHighFlashSumsFromImageIndexZero) {
    Chip(readers_test::kSam4SD32);
    // Zeros everywhere else leave only the two marked bytes in the sum: 7 + 9 = 16, or 0x0010.
    std::fill(ctx->FlashImage.begin(), ctx->FlashImage.end(), 0);
    ctx->FlashImage[0] = 7;
    // The last byte counts only if the chip addresses are turned into indexes from 0 and the range
    // covers the whole image.
    ctx->FlashImage[dvt::kFlashImageSize - 1] = 9;
    cmds->Views().ShowFileSummary(ctx->ChipSettings.FlashBase, ctx->ChipSettings.FlashEnd);
    EXPECT_EQ(ctx->ChipSettings.FlashSum, 16);
    EXPECT_TRUE(Logged("Main flash checksum: 0x0010"));
}

// ---- family dispatch ----

struct FamilyCase {
    std::uint8_t family;
    dvt::FuseEditRefresh refresh;
    dvt::ConfigReport report;
};

// Without the cast the family code would print as a character instead of a number.
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << int(c.family); }

class FamilyDispatch : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyDispatch, RefreshAndReport) {
    EXPECT_EQ(dvt::FuseEditRefreshAfterLoad(GetParam().family), GetParam().refresh);
    EXPECT_EQ(dvt::ConfigReportFor(GetParam().family), GetParam().report);
}

using R = dvt::FuseEditRefresh;
using C = dvt::ConfigReport;
// 0x74 lies between two codes of the common UPDI group but has routines of its own, so a plain
// range check from 0x70 to 0x78 would be wrong. The codes from 0xA0 up share one refresh and one
// report.
INSTANTIATE_TEST_SUITE_P(Table, FamilyDispatch,
                         ::testing::Values(FamilyCase{0x00, R::AvrTpi, C::AvrTpi}, FamilyCase{0x10, R::AvrIsp, C::AvrIsp},
                                           FamilyCase{0x26, R::AvrIsp, C::AvrIsp}, FamilyCase{0x50, R::AvrIsp, C::AvrIsp},
                                           FamilyCase{0x70, R::Updi, C::Updi}, FamilyCase{0x74, R::UpdiDx, C::UpdiDx},
                                           FamilyCase{0x78, R::Updi, C::Updi}, FamilyCase{0x80, R::Xmega, C::Xmega},
                                           FamilyCase{0xA0, R::HideSam, C::Sam}, FamilyCase{0xC0, R::HideSam, C::Sam},
                                           FamilyCase{0xFA, R::HideSam, C::Sam}, FamilyCase{0xFD, R::HideSam, C::Sam}));

TEST_F(FileCmdTest, ConfigurationReportCallsTheFamilyRoutine) {
    std::vector<std::string> calls;
    auto& r = cmds->Routines();
    // Only two routines are assigned. The third click finds its slot empty and must neither fail
    // nor call one of the others.
    r.ShowXmegaSetting = [&] { calls.push_back("xmega"); };
    r.ShowUpdiDxSetting = [&] { calls.push_back("dx"); };
    ctx->ChipSettings.FamilyCode = 0x80;
    cmds->ShowConfigurationSetting1Click();
    ctx->ChipSettings.FamilyCode = 0x74;
    cmds->ShowConfigurationSetting1Click();
    ctx->ChipSettings.FamilyCode = 0xA0;  // no routine yet: nothing happens
    cmds->ShowConfigurationSetting1Click();
    EXPECT_EQ(calls, (std::vector<std::string>{"xmega", "dx"}));
}

}  // namespace
}  // namespace filecmds_test
