// The touch image: CRC-24, the information block read and built, the sizes,
// the three reports, the "RdCfg.raw" export and the touch layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

#include "CommATM1.h"
#include "MessageTexts.h"
#include "ShippedTexts.h"
#include "TouchKit.h"
#include "XmtParseXCfg.h"
#include "XmtTouchSett.h"

namespace dvt {
namespace {

using touch_kit::Bytes;
using touch_kit::ReferenceCrc24;

// The span only borrows the string's bytes, so the string must outlive it. A temporary made from a
// literal, as in Of("abc"), lives until the end of the full expression, which covers the call it
// is passed to.
std::span<const std::uint8_t> Of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Crc24, VectorsAgreeWithAnIndependentReference) {
    // The last argument is the index of the last byte, not a length: 0 to 2 covers the three bytes
    // of "abc".
    EXPECT_EQ(Crc24Range(Of("abc"), 0, 2), 0x00C4A1u);
    EXPECT_EQ(ReferenceCrc24(Of("abc")), 0x00C4A1u);
    // The fixed seed gives the same bytes on every run, so a failing length can be reproduced.
    std::mt19937 rng(7);
    // Odd and even lengths are mixed because the CRC takes bytes in pairs, and an odd length
    // leaves one byte without a partner.
    for (std::size_t len : {1u, 2u, 3u, 19u, 64u, 255u, 1000u, 6144u}) {
        Bytes b(len);
        for (auto& x : b) x = std::uint8_t(rng());
        EXPECT_EQ(Crc24Range(b, 0, std::uint32_t(len - 1)), ReferenceCrc24(b)) << len;
        EXPECT_LE(Crc24Range(b, 0, std::uint32_t(len - 1)), 0xFFFFFFu);
    }
}

TEST(Crc24, RangesAtTheTopOfTheAddressSpaceEndAndEmptyRangesAreZero) {
    Bytes image(0x10000);
    // The i >> 8 term makes the 256-byte pages differ. With i * 13 alone the pattern would repeat
    // every 256 bytes, and a range read from the wrong page could give the same sum; here byte 0
    // is 0 and byte 256 is 1.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = std::uint8_t(i * 13 + (i >> 8));
    // The end is inclusive, so a 16-bit address counter would wrap from 0xFFFF to 0 and never pass
    // it. These ranges end on that address to prove the loop stops.
    EXPECT_EQ(Crc24Range(image, 0xFFFE, 0xFFFF), Crc24Step(0, image[0xFFFE], image[0xFFFF]));
    // A last byte without a partner is paired with 0.
    EXPECT_EQ(Crc24Range(image, 0xFFFF, 0xFFFF), Crc24Step(0, image[0xFFFF], 0));
    EXPECT_EQ(Crc24Range(image, 0, 0xFFFF), ReferenceCrc24(image));
    EXPECT_EQ(Crc24Range(image, 0xFFF0, 0xFFFF), ReferenceCrc24(std::span(image).subspan(0xFFF0)));
    // An end below the start means an empty range. An object table without objects yields just
    // such a pair, with the end one below the start.
    EXPECT_EQ(Crc24Range(image, 10, 9), 0u);
    EXPECT_EQ(Crc24Range(image, 0xFFFF, 0), 0u);
    EXPECT_EQ(Crc24Range(image, 0x10000, 0x10005), 0u);  // past the image
}

TEST(ImageCursor, StopsAtTheLastControllerAddress) {
    // The buffer is 16 bytes longer than the 64 KB address space, so the refusal at 0x10000 comes
    // from the address limit and not from the buffer's size.
    Bytes image(0x10010, 0);
    std::uint32_t cursor = 0xFFFF;
    EXPECT_TRUE(PutImageByte(image, cursor, 5));
    EXPECT_EQ(cursor, 0x10000u);
    EXPECT_FALSE(PutImageByte(image, cursor, 6));
    EXPECT_EQ(image[0x10000], 0);
}

// ctxPtr owns the context, while ctx and s are references into it. Members are initialised in
// declaration order, so ctxPtr has to stay first and ctx before s. Assigning to s, as the round
// trip does, changes the settings inside the context.
class TouchImage : public ::testing::Test {
protected:
    std::unique_ptr<DvtContext> ctxPtr = ContextWithTexts();
    DvtContext& ctx = touch_kit::ClearedForTouch(*ctxPtr);
    TChipSettings& s = ctx.ChipSettings;
    void Put(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) ctx.FlashImage[at++] = b;
    }
};

TEST_F(TouchImage, OneObjectBlockGivesItsRangeAndCrcs) {
    // Seven header bytes, the last being the object count, are followed by six bytes per object:
    // type, address low, address high, size less one, instances less one, report IDs. Here T7
    // starts at 0x0010 with 4 bytes and one instance. The block's CRC follows at 7 + 6 = 13 and
    // takes three bytes, so the data can start at 16.
    Put(0, {0xA6, 0x20, 0x10, 0xAA, 0x20, 0x34, 1, 7, 0x10, 0x00, 3, 0, 0});
    const std::uint32_t crc = ReferenceCrc24(std::span(ctx.FlashImage).first(13));
    // The CRC is stored with its lowest byte first.
    Put(13, {std::uint8_t(crc), std::uint8_t(crc >> 8), std::uint8_t(crc >> 16)});
    Put(0x10, {1, 2, 3, 4});
    const Lines lines = ParseTouchInfoBlock(ctx);
    EXPECT_EQ(s.TouchConfigStart, 0x10);
    EXPECT_EQ(s.TouchConfigSize, 4);
    EXPECT_EQ(s.TouchConfigEnd, 0x13);
    EXPECT_EQ(s.TouchInfoCrc, crc);
    EXPECT_EQ(s.TouchDataCrc, ReferenceCrc24(Bytes{1, 2, 3, 4}));
    EXPECT_EQ(s.TouchFamilyId, 0xA6);
    EXPECT_EQ(s.TouchMatrixY, 0x34);
    // The order of the lines matters to callers that compare them: computed block CRC, stored
    // block CRC, then the CRC over the object data.
    EXPECT_EQ(lines, (Lines{FormatText("> Calculated CRC_24 Sum = 0x%0.8x.", {crc}),
                            FormatText("> Read Data CRC_24 Sum  = 0x%0.8x.", {crc}),
                            FormatText("> Calculate Object Data CRC_24 Sum = 0x%0.8x.", {s.TouchDataCrc})}));
}

TEST_F(TouchImage, NoObjectsGiveAnEmptyRangeBehindTheCrc) {
    // With a count of 0 the CRC sits directly behind the header, at 7 to 9, and reads as 0x998877.
    // The range then starts at 10 and ends at 9, which the CRC routine takes as empty and sums to
    // 0.
    Put(0, {1, 2, 3, 4, 5, 6, 0, 0x77, 0x88, 0x99});
    const Lines lines = ParseTouchInfoBlock(ctx);
    EXPECT_EQ(s.TouchConfigStart, 10);
    EXPECT_EQ(s.TouchConfigSize, 0);
    EXPECT_EQ(s.TouchConfigEnd, 9);
    EXPECT_EQ(s.TouchDataCrc, 0u);
    EXPECT_EQ(lines.at(1), "> Read Data CRC_24 Sum  = 0x00998877.");
    const std::string text = BuildRawConfigText(ctx).Text;
    // The four line ends belong to the signature, the header bytes and the two CRC lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);  // no object lines
}

TEST_F(TouchImage, SizesAndInstancesCount1To256) {
    // Both 255s stand for 256 because size and instances are stored less one. Their product,
    // 65,536, does not fit the 16-bit size field and wraps to 0, while the table report still
    // prints both counts in full.
    Put(0, {0, 0, 0, 0, 0, 0, 1, 7, 0x10, 0x00, 255, 255, 0});
    (void)ParseTouchInfoBlock(ctx);
    EXPECT_EQ(s.TouchConfigSize, std::uint16_t(256 * 256));  // 65,536 in 16 bits
    const Lines table = ShowTouchObjectTable(ctx);
    EXPECT_EQ(table.at(2), " T= 007, Addr= 0x0010(016), Size= 256, INST= 256, IDS= 00,");
}

TEST_F(TouchImage, BuildThenParseRoundTrips) {
    s.TouchFamilyId = 0xA6, s.TouchVariantId = 1, s.TouchVersion = 2, s.TouchBuild = 3;
    s.TouchMatrixX = 32, s.TouchMatrixY = 52, s.TouchEntryCount = s.TouchObjectCount = 3;
    // Objects are kept from index 1 on. Each entry holds type, address, size less one and
    // instances less one, so T9 below has 10 bytes in each of 2 instances. Addresses start at 28
    // because the block takes 7 + 3 * 6 + 3 bytes.
    ctx.TouchObjects[1] = {7, 28, 3, 0};
    ctx.TouchObjects[2] = {9, 32, 9, 1};
    ctx.TouchObjects[3] = {24, 52, 255, 0};
    // The CRC is set before the build and covers the report ID bytes 0, 16 and 4, which the object
    // entries above do not carry. It can match the built block only if the build fills in those
    // same bytes.
    s.TouchInfoCrc = ReferenceCrc24(Bytes{0xA6, 1, 2, 3, 32, 52, 3, 7, 28, 0, 3, 0, 0, 9, 32, 0, 9, 1, 16,
                                          24, 52, 0, 255, 0, 4});
    (void)BuildTouchInfoBlock(ctx);
    EXPECT_EQ(s.TouchConfigStart, 28);
    EXPECT_EQ(s.TouchConfigSize, 4 + 20 + 256);
    EXPECT_EQ(s.TouchConfigEnd, 52 + 256 - 1);
    const TChipSettings built = s;
    // Clearing the settings first means the values compared below can only come from the image the
    // build wrote.
    s = TChipSettings{};
    const Lines lines = ParseTouchInfoBlock(ctx);
    // Both lines have a 26-character prefix, so what is left to compare is the hexadecimal value.
    EXPECT_EQ(lines[0].substr(26), lines[1].substr(26));  // computed = stored
    EXPECT_EQ(s.TouchInfoCrc, built.TouchInfoCrc);
    for (auto f : {&TChipSettings::TouchConfigStart, &TChipSettings::TouchConfigSize, &TChipSettings::TouchConfigEnd})
        EXPECT_EQ(s.*f, built.*f);
    EXPECT_EQ(ctx.FlashImage[7 + 6 + 5], 16);  // report IDs of T9
    EXPECT_EQ(ctx.FlashImage[7 + 12 + 5], 4);  // and of T24
}

// The range of an object table, derived in one place for the table a reader
// builds and the one an image holds: from the lowest address an object starts
// at to the highest byte any object covers, whatever the gaps and the order.
TEST_F(TouchImage, BuildAndParseDeriveOneRangeFromTheTable) {
    struct Row {
        const char* name;
        std::vector<TTouchObjectEntry> objects;
        std::uint16_t start, end, size;
    };
    // The size adds up size times instances for each object and is not the distance from start to
    // end. With the gap before T9 the range 22 to 309 holds 4 + 10 = 14 bytes, and for the nested
    // object 100 + 4 = 104 counts the shared bytes twice. T7 at 0xFF00 has 4 * 256 = 1,024 bytes
    // and would end at 0x102FF, so its end is held at 0xFFFF.
    const Row rows[] = {
        {"back to back", {{7, 22, 3, 0}, {9, 26, 9, 1}}, 22, 45, 24},
        {"a gap before T9", {{7, 22, 3, 0}, {9, 300, 9, 0}}, 22, 309, 14},
        {"the later object first", {{9, 300, 9, 0}, {7, 22, 3, 0}}, 22, 309, 14},
        {"an object inside another's range", {{38, 28, 99, 0}, {7, 40, 3, 0}}, 28, 127, 104},
        {"past address 0xFFFF", {{7, 0xFF00, 255, 3}}, 0xFF00, 0xFFFF, 1024},
        {"no objects", {}, 10, 9, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto c = touch_kit::TouchContext();
        TChipSettings& cs = c->ChipSettings;
        cs.TouchEntryCount = cs.TouchObjectCount = std::uint8_t(r.objects.size());
        std::copy(r.objects.begin(), r.objects.end(), c->TouchObjects.begin() + 1);
        (void)BuildTouchInfoBlock(*c);
        EXPECT_EQ(cs.TouchConfigStart, r.start);
        EXPECT_EQ(cs.TouchConfigEnd, r.end);
        EXPECT_EQ(cs.TouchConfigSize, r.size);
        // Zeroed so that the parse must derive the range again and cannot pass on what the build
        // left.
        cs.TouchConfigStart = cs.TouchConfigEnd = cs.TouchConfigSize = 0;
        (void)ParseTouchInfoBlock(*c);
        EXPECT_EQ(cs.TouchConfigStart, r.start);
        EXPECT_EQ(cs.TouchConfigEnd, r.end);
        EXPECT_EQ(cs.TouchConfigSize, r.size);
        EXPECT_EQ(cs.TouchDataCrc, r.size ? Crc24Range(c->FlashImage, r.start, r.end) : 0u);
    }
}

// The step after every touch load: nothing past the block stays in the image,
// and a configuration that reaches past it is named in the log.
TEST_F(TouchImage, TakingAnImageClearsPastTheBlockAndNamesAConfigurationReachingThere) {
    // The overrun line is compared word for word below, so the English texts have to be loaded
    // first.
    LoadMessageTexts(ctx, std::string(DVT_LANG_DIR) + "/DravikT3x_EN.ini");
    // Sizes and instance counts are given here as they are, not less one. The block takes 22
    // bytes, T7 takes 4 and T71 takes 86 * 73 = 6,278, so the last address is 22 + 6,282 - 1 =
    // 6303.
    const touch_kit::TouchConfigForms past = touch_kit::MakeTouchConfig(0xA4, 0x2C, {{7, 4, 1}, {71, 86, 73}}, 0);
    ASSERT_EQ(past.end, 6303);
    for (const TouchImageSource source : {TouchImageSource::RawImage, TouchImageSource::ReadBack}) {
        std::copy(past.image.begin(), past.image.begin() + 8192, ctx.FlashImage.begin());
        // A marker in the very last byte shows that clearing runs to the end of the image, not
        // just to the end of the configuration. It is set again in each round because the previous
        // round cleared it.
        ctx.FlashImage[kFlashImageSize - 1] = 0x5A;
        const Lines lines = TakeTouchImage(ctx, source);
        EXPECT_TRUE(std::all_of(ctx.FlashImage.begin() + 6144, ctx.FlashImage.end(), [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(lines.back(), "> The configuration reaches address 6303: its bytes from address 6144 on lie past the "
                                "block a unit programs; they are not programmed and count as 0.");
        // The size follows the address the configuration reaches, although the bytes past the
        // block are cleared: 6303 / 1024 rounds up to 7.
        EXPECT_EQ(s.FlashSize, 7);
        EXPECT_EQ(s.FlashSum, std::uint16_t(std::accumulate(past.bin.begin(), past.bin.end(), 0u)));
    }
    // This one fits exactly: 22 + 4 + 133 * 46 = 6,144 bytes, so it ends at 6143, the block's last
    // address, and no overrun line may appear.
    const touch_kit::TouchConfigForms inside = touch_kit::MakeTouchConfig(0xA4, 0x2C, {{7, 4, 1}, {71, 133, 46}}, 0);
    std::copy(inside.bin.begin(), inside.bin.end(), ctx.FlashImage.begin());
    EXPECT_EQ(TakeTouchImage(ctx, TouchImageSource::RawImage).size(), 3u) << "the parse's three lines alone";
    EXPECT_EQ(TouchBlockOverrunLine(ctx), "");
}

TEST(TouchSizes, FlashSizeIsTheLastAddressInKilobytesAtLeast4) {
    struct Row {
        std::uint16_t end, kb;
    };
    // The end address itself is divided by 1,024 and rounded up, with 4 as the floor: 0x1000 gives
    // 4, 0x1001 gives 5 and 0xFFFF gives 64.
    for (const Row& r : {Row{0x03FF, 4}, Row{0x1000, 4}, Row{0x1001, 5}, Row{0xFFFF, 64}, Row{0, 4}}) {
        TChipSettings s;
        s.TouchConfigEnd = r.end;
        s.TouchFamilyId = 0xA6;
        SetTouchSizesFromConfig(s);
        EXPECT_EQ(s.FlashSize, r.kb) << r.end;
        EXPECT_EQ(s.AppFlashSize, r.kb);
        // The general chip fields carry touch values here: the page size holds the configuration's
        // end address, and the chip index holds the family ID.
        EXPECT_EQ(s.FlashPageSize, r.end);
        EXPECT_EQ(s.ChipIndex, 0xA6);
    }
    TChipSettings s;
    SetTouchDefaultSizes(s);
    EXPECT_EQ(s.FlashPageSize, 256);
    EXPECT_EQ(s.FlashPageCount, 16);
}

TEST(TouchVersion, CopiesTheValuesSentToTheUnitsAndReportsThem) {
    TChipSettings s;
    s.TouchFamilyId = 166, s.TouchVariantId = 7, s.TouchVersion = 32, s.TouchBuild = 0xAA;
    s.TouchMatrixX = 32, s.TouchMatrixY = 52, s.TouchObjectCount = 2;
    s.TouchInfoCrc = 0x00ABCDEF, s.TouchConfigCrc = 0x00123456;
    s.TouchConfigSize = 16, s.TouchConfigStart = 22, s.TouchConfigEnd = 37;
    const std::string dots(52, '.');
    // The call does more than report: it also writes into s, which the checks after it rely on.
    EXPECT_EQ(ShowTouchVersionInfo(s), (Lines{dots, "> Version Information Header are : ",
                                               "    Family ID=166, Variant =007, VERSION =032.",
                                               "    Build ID =170, Matrix X=032, Matrix Y=052.",
                                               "    Total Object Number is : 002.", " ",
                                               "> Read File Info Block  CRC_24 = 0x00ABCDEF.",
                                               "> Read File Config Data CRC_24 = 0x00123456.",
                                               "> Total Object Config Data is : 16 (0x0010).",
                                               "> Config Start Address = 0x0016, End Address = 0x0025", dots}));
    EXPECT_EQ(s.FuseLow, 166);
    EXPECT_EQ(s.FuseHigh, 7);
    EXPECT_EQ(s.LockByte, 2);
    // The 24-bit block CRC is split over two 16-bit fields: 0x00ABCDEF leaves 0xCDEF in the sum
    // and 0x00AB in the check value.
    EXPECT_EQ(s.EepromSum, 0xCDEF);
    EXPECT_EQ(s.EepromCheckValue, 0x00AB);
    // With this family code the two header words carry the configuration CRC, 0x00123456, low half
    // first.
    s.FamilyCode = 0xFA;
    const HeaderMemoryWords words = HeaderMemoryWordsOf(s);
    EXPECT_EQ(words.Low, 0x3456);
    EXPECT_EQ(words.High, 0x0012);
}

TEST_F(TouchImage, ObjectTableReportsTheImage) {
    // The settings are left alone, so every value in the report has to come from the image. Stored
    // 9 and 2 appear as size 010 and 03 instances, and the bytes 0x2C, 1 as address 0x012C.
    Put(0, {0xA6, 0x20, 0x10, 0xAA, 0x20, 0x34, 2, 7, 22, 0, 3, 0, 0, 9, 0x2C, 1, 9, 2, 16});
    EXPECT_EQ(ShowTouchObjectTable(ctx),
              (Lines{"-------------- Show Current Object Element Tab -----------------",
                     " F_ID= 0xA6, V_ID= 0x20, Ver = 0x10, BID = 0xAA, M_X = 0x20, M_Y = 0x34, T_O = 0x02.",
                     " T= 007, Addr= 0x0016(022), Size= 004, INST= 01, IDS= 00,",
                     " T= 009, Addr= 0x012C(300), Size= 010, INST= 03, IDS= 16,",
                     "-------------- End of the Object Element Tab --------------"}));
}

// Each object's bytes come from its own address: a gap before T9 (at 0x1000)
// is not read as T9's data.
TEST_F(TouchImage, ExportTakesEveryObjectFromItsOwnAddress) {
    Put(0, {0xA6, 0x20, 0x10, 0xAA, 0x20, 0x34, 2, 7, 22, 0, 3, 0, 0, 9, 0x00, 0x10, 9, 2, 16});
    for (std::size_t i = 0; i < 4; ++i) ctx.FlashImage[22 + i] = std::uint8_t(i);
    for (std::size_t i = 26; i < 0x1000; ++i) ctx.FlashImage[i] = 0xEE;
    // The data counts on from T7's four bytes: index 4 lands on 0x1000. A reader that ran straight
    // on from T7 would pick up the 0xEE filler instead.
    for (std::size_t i = 4; i < 34; ++i) ctx.FlashImage[0x1000 - 4 + i] = std::uint8_t(i);
    s.TouchFamilyId = 0xA6, s.TouchVariantId = 0x20, s.TouchVersion = 0x10, s.TouchBuild = 0xAA;
    s.TouchMatrixX = 0x20, s.TouchMatrixY = 0x34, s.TouchObjectCount = 2;
    s.TouchInfoCrc = 0xC4A1, s.TouchConfigCrc = 0, s.TouchConfigStart = 22;
    const RawConfigText r = BuildRawConfigText(ctx);
    EXPECT_TRUE(r.Log.empty());
    // Each instance gets its own line with type, instance and true size as four hexadecimal
    // digits, then its data. Instance n is read from the object's address plus n times its size,
    // so T9's three lines start at 0x1000, 0x100A and 0x1014.
    EXPECT_EQ(r.Text, "OBP_RAW V1\n"
                      "A6 20 10 AA 20 34 02\n"
                      "00C4A1\n"
                      "000000\n"
                      "0007 0000 0004 00 01 02 03\n"
                      "0009 0000 000A 04 05 06 07 08 09 0A 0B 0C 0D\n"
                      "0009 0001 000A 0E 0F 10 11 12 13 14 15 16 17\n"
                      "0009 0002 000A 18 19 1A 1B 1C 1D 1E 1F 20 21\n");
}

TEST_F(TouchImage, ExportStopsBeforeAddress0x10000WithALogLine) {
    // T7 has 4 instances of 256 bytes from 0xFF00. Instance 0 fills the space up to 0xFFFF exactly
    // and is exported; instance 1 would begin at 0x10000, so the text ends there and the log names
    // it.
    Put(0, {0, 0, 0, 0, 0, 0, 1, 7, 0x00, 0xFF, 255, 3, 0});
    s.TouchObjectCount = 1;
    s.TouchConfigStart = 0xFF00;
    ctx.FlashImage[0x10000] = 0x5A;
    const RawConfigText r = BuildRawConfigText(ctx);
    EXPECT_EQ(r.Log, (Lines{"> RdCfg.raw ends before object T7 instance 1: its data would pass address 0xFFFF."}));
    EXPECT_NE(r.Text.find("0007 0000 0100 "), std::string::npos);
    EXPECT_EQ(r.Text.find("0007 0001"), std::string::npos);
}

TEST_F(TouchImage, ExportIsWrittenWholeAndAFailureIsALogLine) {
    // The process ID in the folder name keeps test processes that run at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("touch_export_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // An empty list means success; a failure comes back as a line for the log.
    EXPECT_TRUE(WriteRawConfigFile(ctx, dir.string()).empty());
    std::ifstream in(dir / "RdCfg.raw", std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), BuildRawConfigText(ctx).Text);

    std::ofstream(dir / "plain") << "x";  // a folder below a regular file cannot be written, even by root
    const Lines failed = WriteRawConfigFile(ctx, (dir / "plain" / "sub").string());
    ASSERT_EQ(failed.size(), 1u);
    // Only the start of the line is compared, so the reason behind it may vary.
    EXPECT_EQ(failed[0].rfind("> Cannot write RdCfg.raw: ", 0), 0u) << failed[0];
    std::filesystem::remove_all(dir);
}

TEST_F(TouchImage, ExportReplacesAnOldOneKeepingItsModeAndLink) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("touch_export_link_" + std::to_string(::getpid()));
    // Leftovers of an earlier run with the same process ID must go, since creating a symlink fails
    // when its name is taken.
    fs::remove_all(dir);
    fs::create_directories(dir / "kept");
    std::ofstream(dir / "kept" / "RdCfg.raw") << "old";
    // Access for the owner alone differs from the mode a new file usually gets, so a writer that
    // creates a fresh file in place of the old one would show up.
    fs::permissions(dir / "kept" / "RdCfg.raw", fs::perms::owner_read | fs::perms::owner_write);
    // The relative target is resolved from the folder the link is in. Renaming a new file onto the
    // link would replace the link itself, which the check after the export would catch.
    fs::create_symlink("kept/RdCfg.raw", dir / "RdCfg.raw");
    EXPECT_TRUE(WriteRawConfigFile(ctx, dir.string()).empty());
    EXPECT_TRUE(fs::is_symlink(dir / "RdCfg.raw"));
    EXPECT_EQ(fs::status(dir / "kept" / "RdCfg.raw").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::ifstream in(dir / "kept" / "RdCfg.raw", std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), BuildRawConfigText(ctx).Text);
    fs::remove_all(dir);
}

// ---- main window ----

TEST(TouchSetup, StepsOnTheNamedControls) {
    auto ctx = touch_kit::TouchContext();
    ctx->ChipSettings.Lock16 = 0x94;
    ctx->ChipSettings.EepromSize = 512;
    // The recorder keeps each control call as text in the order it was made, so the comparison
    // fixes the order of the steps as well as their values.
    RecordingFormControls c;
    SetupTouch(*ctx, c);
    EXPECT_EQ(c.steps, (std::vector<std::string>{
                           "Hide ChkBoxPull", "Uncheck ChkBoxPull", "Show SpeedButtonRD", "Show PanelXTouch",
                           "Index RadioGpVolt=0", "Value SpinEditVddTim=50", "Hide TabSheetTim",
                           "Hide TabSheetUsrSig", "Uncheck EnWrtEep", "Index ComBoxPDISpd=0", "Hide ComBoxPDISpd",
                           "Value SpinEditSclkTim=300", "Show SpinEditSclkTim",
                           "Caption LabelClkSpd=SCL Clock Select(KHZ):", "Hide MenuLoadUser", "Hide MenuSaveUser",
                           "Hide LoadUserSigFile1", "Hide SaveUserSigFile1", "Index RadioGrpAdS=0"}));
    EXPECT_EQ(ctx->ChipSettings.EepromSize, 0);
    // Lock16 decides the last step: 0x94 selects index 0 and 0x96 index 1. The recorder still
    // holds the first run's steps, hence the look at the last one only.
    ctx->ChipSettings.Lock16 = 0x96;
    SetupTouch(*ctx, c);
    EXPECT_EQ(c.steps.back(), "Index RadioGrpAdS=1");
}

// The code follows the controller's place in the touch series: the place the
// chip dialog leaves in ChipIndex, or, for a name of the table, the name's
// place whatever ChipIndex holds (a project leaves the code it saved there).
TEST(TouchSetup, ChipIndexBecomesTheInterfaceCode) {
    struct Row {
        const char* name;
        std::uint8_t chipIndex, code;
    };
    // Without a name, place 0 gives 0xA2, 2 gives 0x84, and 1, 3 and 22 give 0xA4. A name outside
    // the table also falls back on the place. For "mXT640T" the name wins: place 0 alone would
    // give 0xA2, yet the code is 0xA4.
    const Row rows[] = {
        {"", 0, 0xA2},           {"", 1, 0xA4},           {"", 2, 0x84},          {"", 3, 0xA4},
        {"", 22, 0xA4},          {"typed-name", 2, 0x84}, {"maXT1188Sxx", 0xA2, 0xA2},
        {"mxT224x", 0x84, 0x84}, {"mxT224x", 0xA6, 0x84}, {"mXT640T", 0, 0xA4},
    };
    for (const Row& r : rows) {
        auto ctx = touch_kit::TouchContext();
        ctx->ChipSettings.ChipName = r.name;
        ctx->ChipSettings.ChipIndex = r.chipIndex;
        RecordingFormControls c;
        SetupTouch(*ctx, c);
        EXPECT_EQ(ctx->ChipSettings.ChipIndex, r.code) << "'" << r.name << "' " << int(r.chipIndex);
    }
}

// A touch controller is set up with no configuration: what a file or a
// read-back left goes back to its start-up value, the EEPROM-sum pair with it.
TEST(TouchSetup, StartsWithNoConfigurationLoaded) {
    auto ctx = touch_kit::TouchContext();
    touch_kit::XcfgFixture fx;
    ASSERT_TRUE(ReadXcfgText(*ctx, fx.text, false).Loaded());
    TChipSettings& s = ctx->ChipSettings;
    ctx->TargetFileLoaded = 1;
    s.FlashSum = 0x1234;
    s.FlashCheckValue = 0x5678;
    s.SnStart = 77;
    // Makes sure the loaded file left a sum behind; otherwise the reset checked below would prove
    // nothing.
    ASSERT_NE(s.EepromSum, 0);
    RecordingFormControls c;
    SetupTouch(*ctx, c);
    EXPECT_EQ(ctx->TargetFileLoaded, 0);
    // The expected state is the result itself with the touch values and the sums forced to their
    // start-up values. The two are equal only if the set-up had already reset all of those, and a
    // failure cannot come from any other field.
    TChipSettings want = s;
    CopyTouchValues(TChipSettings{}, want);
    want.FlashSum = want.FlashCheckValue = want.EepromSum = want.EepromCheckValue = 0;
    EXPECT_TRUE(s == want);
    EXPECT_EQ(s.SnStart, 77u) << "the operator's settings stay";
}

TEST(TouchSetup, NonTouchControlsFollowTheFamily) {
    // The values lie on both sides of the limit: 0xF9 is the last tried that shows the controls,
    // and 0xFA the first that hides them. The first two steps are the same for all five.
    for (std::uint8_t family : {0x20, 0xC0, 0xF9, 0xFA, 0xFD}) {
        RecordingFormControls c;
        ShowNonTouchControls(family, c);
        EXPECT_EQ(c.steps.at(0), "Value SpinEditVddTim=100");
        EXPECT_EQ(c.steps.at(1), "Page TabSheetTim");
        EXPECT_EQ(c.visible.size(), 29u);
        for (const auto& [name, shown] : c.visible) EXPECT_EQ(shown, family < 0xFA) << name << " " << int(family);
    }
}

TEST(TouchSetup, HandlersAreInTheFamilyTable) {
    const FamilyHandlerSet set = MakeFamilyHandlers();
    EXPECT_TRUE(set.Setup[std::size_t(FamilySetup::Touch)]);
    auto ctx = touch_kit::TouchContext();
    RecordingFormControls c;
    // This must be an ASSERT, because the next line calls the entry and an empty one cannot be
    // called.
    ASSERT_TRUE(set.FuseEdits[std::size_t(FuseEditRefresh::TouchDefaults)]);
    EXPECT_TRUE(set.FuseEdits[std::size_t(FuseEditRefresh::TouchDefaults)](*ctx, c).empty());
    EXPECT_EQ(ctx->ChipSettings.FlashPageCount, 16);
}

}  // namespace
}  // namespace dvt
