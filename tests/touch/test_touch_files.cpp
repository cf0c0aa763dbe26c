// The two touch configuration readers: the .xcfg fixture end to end, the
// OBP_RAW form and its round trip through the export, and damaged files.
#include <gtest/gtest.h>

#include "MessageTexts.h"
#include "ShippedTexts.h"
#include "TouchKit.h"
#include "XmtParseRaw.h"
#include "XmtParseXCfg.h"

namespace dvt {
namespace {

using Outcome = TouchFileResult::Outcome;
using touch_kit::Bytes;
using touch_kit::XcfgFixture;

// Puts a carriage return before each line feed. The input must use bare line feeds, as the
// fixture's text does; an existing CR LF would come out as CR CR LF.
std::string Crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The English edition's message texts.
void EnglishTexts(DvtContext& c) { LoadMessageTexts(c, std::string(DVT_LANG_DIR) + "/DravikT3x_EN.ini"); }

// A damaged file through its form's reader; a .bin is checked once its bytes
// are in the cleared image, as the touch load has them.
TouchFileResult ReadDamaged(DvtContext& c, const touch_kit::DamagedTouchFile& f) {
    // Held as a string_view so that == compares the characters; extension is a plain char pointer,
    // and comparing two of those would compare addresses.
    const std::string_view form = f.extension;
    if (form == "xcfg") return ReadXcfgText(c, f.text, true);
    if (form == "raw") return ReadRawConfigText(c, f.text);
    // Only the file's own bytes are copied. The check gets the length separately, because the
    // image alone can't tell a byte the file holds from one that was there before.
    std::copy(f.text.begin(), f.text.end(), c.FlashImage.begin());
    return CheckTouchImageFile(c, f.text.size());
}

// GoogleTest builds a new fixture object for each test, so each one starts from its own context
// with the flash image zeroed.
class TouchFiles : public ::testing::Test {
protected:
    // Must stay the first member: ctx and s are references into this object, and members are
    // initialised in the order they are declared.
    std::unique_ptr<DvtContext> ctxPtr = ContextWithTexts();
    DvtContext& ctx = touch_kit::ClearedForTouch(*ctxPtr);
    TChipSettings& s = ctx.ChipSettings;
    XcfgFixture fx;

    // Returns a copy, so a snapshot taken before a later load keeps its bytes.
    Bytes Head(std::size_t n) const { return Bytes(ctx.FlashImage.begin(), ctx.FlashImage.begin() + std::ptrdiff_t(n)); }
};

// The lines that close the log of a loaded fixture. Only the two CRCs come from fx; the rest is
// literal and has to change with the fixture. The 16 data bytes are T7's 4 plus two T9 instances
// of 6, which from 22 end at 37, or 0x25.
Lines VersionBlock(const XcfgFixture& fx) {
    const std::string dots(52, '.');
    return {dots,
            "> Version Information Header are : ",
            "    Family ID=166, Variant =032, VERSION =016.",
            "    Build ID =170, Matrix X=032, Matrix Y=052.",
            "    Total Object Number is : 002.",
            " ",
            FormatText("> Read File Info Block  CRC_24 = 0x%0.8x.", {fx.infoCrc}),
            FormatText("> Read File Config Data CRC_24 = 0x%0.8x.", {fx.dataCrc}),
            "> Total Object Config Data is : 16 (0x0010).",
            "> Config Start Address = 0x0016, End Address = 0x0025",
            dots};
}

// Loads the fixture without parse details and checks all the results of one read: image, object
// table, settings and the complete log. The unknown key FOO=1 is reported in the log but doesn't
// stop the load.
TEST_F(TouchFiles, XcfgFixtureFillsTheImageTheTableAndTheLog) {
    const TouchFileResult r = ReadXcfgText(ctx, fx.text, false);
    ASSERT_TRUE(r.Loaded());
    // The fixture's image ends at address 37, so it is padded with two zeros to show that bytes 38
    // and 39 were left alone.
    EXPECT_EQ(Head(40), [&] { Bytes b = fx.image; b.resize(40, 0); return b; }());
    EXPECT_EQ(s.TouchEntryCount, 2);
    // The first object of the file is entry 1, not entry 0. Sizes and instance counts are held
    // less one, as in the controller's own table, so T7's 4 bytes read as 3 and its single
    // instance as 0.
    EXPECT_EQ(ctx.TouchObjects[1].ObjType, 7);
    EXPECT_EQ(ctx.TouchObjects[1].Address, 22);
    EXPECT_EQ(ctx.TouchObjects[1].SizeMinus1, 3);
    EXPECT_EQ(ctx.TouchObjects[1].InstMinus1, 0);
    EXPECT_EQ(ctx.TouchObjects[2].Address, 26);  // instance 0's address stays
    EXPECT_EQ(ctx.TouchObjects[2].InstMinus1, 1);
    EXPECT_EQ(s.TouchVendorId, 0xFF);
    EXPECT_EQ(s.TouchConfigCrc, fx.dataCrc);
    EXPECT_EQ(s.TouchInfoCrc, fx.infoCrc);
    Lines want{std::string(52, '.'),
               "> Xcfg File Comments Information : ",
               "    Exported by the touch studio",
               "    PRODUCT_ID=0x4A",
               "> Invalid Information of \"FOO=1\".",
               "> Xcfg File Application Information : ",
               "    Name     = Sample panel",
               "    Version  = 1.0",
               "> Total 2 Object has been parsed."};
    for (const std::string& l : VersionBlock(fx)) want.push_back(l);
    // The whole log is compared, so the order of the lines counts as well as their text.
    EXPECT_EQ(r.Log, want);

    // What a later read of the image computes is what the file said.
    const Lines parsed = ParseTouchInfoBlock(ctx);
    // The fixture's CRCs come from ReferenceCrc24, which works by a different method, so agreement
    // here also checks the program's own CRC. The first two lines match because the fixture stores
    // the CRC of bytes 0-18 at 19-21.
    EXPECT_EQ(parsed, (Lines{FormatText("> Calculated CRC_24 Sum = 0x%0.8x.", {fx.infoCrc}),
                             FormatText("> Read Data CRC_24 Sum  = 0x%0.8x.", {fx.infoCrc}),
                             FormatText("> Calculate Object Data CRC_24 Sum = 0x%0.8x.", {fx.dataCrc})}));
}

// With details on, the log gains lines for each section. The test picks out just those lines and
// then confirms that the image is the same as without details.
TEST_F(TouchFiles, ParseDetailsAddTheSectionAndObjectLines) {
    const TouchFileResult r = ReadXcfgText(ctx, fx.text, true);
    ASSERT_TRUE(r.Loaded());
    const Lines want{
        "> Parse \"Version_Info_Header\" Information : ",
        "> Xcfg File : Parse \"[GEN_POWERCONFIG_T7 INSTANCE 0]\" :",
        "    T = 7, INS = 0.",
        "    Object Address = 0x016.",
        "    Object Size    = 0x004.",
        "> Xcfg File : Parse \"[TOUCH_MULTITOUCHSCREEN_T9 INSTANCE 0]\" :",
        "    T = 9, INS = 0.",
        "    Object Address = 0x01A.",
        "    Object Size    = 0x006.",
        "> Xcfg File : Parse \"[TOUCH_MULTITOUCHSCREEN_T9 INSTANCE 1]\" :",
        "    T = 9, INS = 1.",
        "    Object Address = 0x01A.",  // the entry keeps instance 0's address
        "    Object Size    = 0x006.",
    };
    Lines got;
    for (const std::string& l : r.Log) {
        // Stops before the summary, whose lines such as "Total Object Number" would also match the
        // "Object " filter below.
        if (l.rfind("> Total", 0) == 0) break;
        if (l.find("Parse") != std::string::npos || l.find("T = ") != std::string::npos ||
            l.find("Object ") != std::string::npos)
            got.push_back(l);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(Head(40), [&] { Bytes b = fx.image; b.resize(40, 0); return b; }());
}

TEST_F(TouchFiles, CrlfReadsLikeLf) {
    const TouchFileResult lf = ReadXcfgText(ctx, fx.text, true);
    // 256 bytes are enough for the comparison, as the fixture's configuration ends at address 37.
    const Bytes image = Head(0x100);
    // A second context, so the CR LF load can't pass on bytes or settings left by the first one.
    auto other = touch_kit::TouchContext();
    const TouchFileResult crlf = ReadXcfgText(*other, Crlf(fx.text), true);
    // Equal logs also show that no carriage return stayed at the end of an echoed line or a value.
    EXPECT_EQ(crlf.Log, lf.Log);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), other->FlashImage.begin()));
}

// A file with few header keys and an object far from the information block. Its fields leave byte
// 301 unset, and the end address comes from the object's size: 300 + 4 - 1 = 303.
TEST_F(TouchFiles, PartEdgeCasesOfTheXcfgForm) {
    const std::string text = "[VERSION_INFO_HEADER]\nFAMILY_ID=0xA6\nCHECKSUM=0x1234\n"
                             "[GEN_POWERCONFIG_T7 INSTANCE 0]\nOBJECT_ADDRESS=300\nOBJECT_SIZE=4\n"
                             "0 1 IDLEACQINT=32\n2 2 ACTV2IDLETO=0x1234\n";
    ASSERT_TRUE(ReadXcfgText(ctx, text, false).Loaded());
    EXPECT_EQ(s.TouchFamilyId, 166);
    EXPECT_EQ(s.TouchConfigCrc, 0x1234u);
    EXPECT_EQ(ctx.FlashImage[300], 0x20);
    // A two-byte value is stored low byte first, so 0x1234 at offset 2 puts 0x34 at 302 and 0x12
    // at 303.
    EXPECT_EQ(ctx.FlashImage[302], 0x34);
    EXPECT_EQ(ctx.FlashImage[303], 0x12);
    // The text names no matrix; these are the values the reader supplies.
    EXPECT_EQ(s.TouchMatrixX, 32);
    EXPECT_EQ(s.TouchMatrixY, 52);
    EXPECT_EQ(s.TouchConfigStart, 300);
    EXPECT_EQ(s.TouchConfigEnd, 303);
}

TEST_F(TouchFiles, AFourByteFieldStoresAllItsBytes) {
    ASSERT_TRUE(ReadXcfgText(ctx, "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\nOBJECT_SIZE=8\n1 4 F=0xA1B2C3D4\n", false)
                    .Loaded());
    // Offset 1 from address 100 puts the value at 101-104, low byte first. The zeros at both ends
    // show that the neighbouring bytes were not touched.
    EXPECT_EQ(Bytes(ctx.FlashImage.begin() + 100, ctx.FlashImage.begin() + 106),
              (Bytes{0, 0xD4, 0xC3, 0xB2, 0xA1, 0}));
}

// Goes from .xcfg to image to OBP_RAW text and back into a second context. The images can only
// agree because the fixture's objects lie packed behind the information block; the raw form
// carries no addresses, so a gap would be lost.
TEST_F(TouchFiles, RawFormRoundTripsThroughTheExport) {
    ASSERT_TRUE(ReadXcfgText(ctx, fx.text, false).Loaded());
    const RawConfigText exported = BuildRawConfigText(ctx);
    ASSERT_TRUE(exported.Log.empty());
    auto other = touch_kit::TouchContext();
    const TouchFileResult r = ReadRawConfigText(*other, exported.Text);
    ASSERT_TRUE(r.Loaded());
    EXPECT_EQ(r.Log.front(), "   OBP_RAW V1");
    EXPECT_EQ(r.Log.at(1), "> Total 2 Object has been parsed.");
    // Compares the controller's whole 64 KB address space, so a byte written outside the
    // configuration would show too.
    EXPECT_TRUE(std::equal(ctx.FlashImage.begin(), ctx.FlashImage.begin() + 0x10000, other->FlashImage.begin()));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(other->TouchObjects[i].Address, ctx.TouchObjects[i].Address);
        EXPECT_EQ(other->TouchObjects[i].InstMinus1, ctx.TouchObjects[i].InstMinus1);
    }
    EXPECT_EQ(other->ChipSettings.TouchConfigCrc, fx.dataCrc);
    // Exporting the reloaded image has to give the same text again, character for character.
    EXPECT_EQ(BuildRawConfigText(*other).Text, exported.Text);
}

// The objects are packed from the end of the block: 7 identity bytes, two entries of 6 and 3 CRC
// bytes make 22. T7 takes 22-23, and the two T9 instances take 24 and 25. The blank line and the
// lower-case hex digits must be accepted as well.
TEST_F(TouchFiles, RawObjectsFollowTheBlockWhateverTheirAddresses) {
    const std::string text = "OBP_RAW V1\n\nA6 20 10 AA 20 34 02\n123456\nabcdef\n"
                             "0007 0000 0002 11 22\n0009 0000 0001 33\n0009 0001 0001 44\n";
    ASSERT_TRUE(ReadRawConfigText(ctx, text).Loaded());
    EXPECT_EQ(Bytes(ctx.FlashImage.begin() + 22, ctx.FlashImage.begin() + 26), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(ctx.TouchObjects[2].Address, 24);
    EXPECT_EQ(ctx.TouchObjects[2].InstMinus1, 1);
    EXPECT_EQ(s.TouchInfoCrc, 0x123456u);
    EXPECT_EQ(s.TouchConfigCrc, 0xABCDEFu);
    // The CRC is stored low byte first at 19-21. It is taken from the text, not recalculated from
    // the bytes in front of it.
    EXPECT_EQ(ctx.FlashImage[19], 0x56);  // the file's CRC, as it stands
    // The second table entry starts at 7 + 6 = 13, and this is its last byte. The text holds no
    // such number; the reader supplies 16 for T9, the same value as in the .xcfg fixture's table.
    EXPECT_EQ(ctx.FlashImage[13 + 5], 16);
}

// 256 is the largest size an object can have. Cut to 8 bits, 0x0100 would become 0, while the size
// less one, 255, still fits the table's byte. With one entry the data starts at 7 + 6 + 3 = 16.
TEST_F(TouchFiles, ARawSizeOf256IsReadIn16Bits) {
    // The last line is left open here so the loop can append its 256 data bytes; the line feed is
    // added at the call.
    std::string text = "OBP_RAW V1\n00 00 00 00 20 34 01\n0\n0\n0026 0000 0100";
    for (int i = 0; i < 256; ++i) text += FormatText(" %0.2x", {i});
    ASSERT_TRUE(ReadRawConfigText(ctx, text + "\n").Loaded());
    EXPECT_EQ(ctx.TouchObjects[1].SizeMinus1, 255);
    EXPECT_EQ(s.TouchConfigSize, 256);
    EXPECT_EQ(s.TouchConfigEnd, 16 + 255);
    EXPECT_EQ(ctx.FlashImage[16 + 255], 255);
    EXPECT_NE(BuildRawConfigText(ctx).Text.find("0026 0000 0100 00 01"), std::string::npos);
}

// Every damaged file is refused, and nothing lands past the controller's
// address space.
TEST_F(TouchFiles, DamagedFilesFailCleanly) {
    // The xcfg flag picks the reader, and outcome tells a malformed file from one with an
    // unreadable number.
    struct Row {
        const char* name;
        bool xcfg;
        std::string text;
        Outcome outcome;
    };
    std::string manyObjects, longObject = "OBP_RAW V1\n0 0 0 0 0 0 1\n0\n0\n";
    // The types alternate between T1 and T2 so that no section continues the object before it.
    // That asks for 256 entries, one more than the one-byte object count can hold.
    for (int i = 0; i < 256; ++i) manyObjects += "[A_T" + std::to_string(i % 2 + 1) + " INSTANCE 0]\n";
    std::string bytes256;
    for (int i = 0; i < 256; ++i) bytes256 += " 5A";
    // 256 instances of 256 bytes, numbered in order and each valid by itself. Together they need
    // 65536 bytes from address 16, so only the limit of the address space can refuse them.
    for (int i = 0; i < 256; ++i) longObject += FormatText("0007 %0.4x 0100", {i}) + bytes256 + "\n";
    // A valid start for the field rows, so that each of them fails on the line it appends. The
    // offset 99999, for example, is refused because 100 + 99999 lies beyond 0xFFFF.
    const std::string obj = "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\nOBJECT_SIZE=4\n";
    // Announces one object, which is why the row that brings a second type is refused.
    const std::string raw = "OBP_RAW V1\nA6 20 10 AA 20 34 01\n0\n0\n";
    // A field's offset or size that can't be read is a format error, while an unreadable value
    // behind the equals sign is a conversion error.
    const Row rows[] = {
        {"256 object entries", true, manyObjects, Outcome::FormatError},
        {"hex offset", true, obj + "0x1 1 A=1\n", Outcome::FormatError},
        {"word size", true, obj + "0 one A=1\n", Outcome::FormatError},
        {"no size", true, obj + "0 A=1\n", Outcome::FormatError},
        {"address above 0xFFFF", true, "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=65536\n", Outcome::FormatError},
        {"negative address", true, "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=-1\n", Outcome::FormatError},
        {"field past 0xFFFF", true, "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=65535\n0 2 A=1\n", Outcome::FormatError},
        {"far offset", true, obj + "99999 1 A=1\n", Outcome::FormatError},
        {"size 0", true, "[X_T7 INSTANCE 0]\nOBJECT_SIZE=0\n", Outcome::FormatError},
        {"size 257", true, "[X_T7 INSTANCE 0]\nOBJECT_SIZE=257\n", Outcome::FormatError},
        {"no instance", true, "[GEN_T7]\n", Outcome::FormatError},
        {"type 256", true, "[X_T256 INSTANCE 0]\n", Outcome::FormatError},
        {"instance 256", true, "[X_T7 INSTANCE 256]\n", Outcome::FormatError},
        {"no type", true, "[NOTHING HERE]\n", Outcome::FormatError},
        {"field value", true, obj + "0 1 A=12a\n", Outcome::ConversionError},
        {"version value", true, "[VERSION_INFO_HEADER]\nFAMILY_ID=zz\n", Outcome::ConversionError},
        {"empty raw", false, "", Outcome::FormatError},
        {"OBJ_RAW", false, "OBJ_RAW V1\nA6 20 10 AA 20 34 01\n0\n0\n", Outcome::FormatError},
        {"no identity", false, "OBP_RAW V1\n\n  \n", Outcome::FormatError},
        {"short identity", false, "OBP_RAW V1\nA6 20 10 AA 20 34\n0\n0\n", Outcome::FormatError},
        {"no crcs", false, "OBP_RAW V1\nA6 20 10 AA 20 34 01\n0\n", Outcome::FormatError},
        {"short line", false, raw + "0007 0000 0004 01 02 03\n", Outcome::FormatError},
        {"size 0", false, raw + "0007 0000 0000\n", Outcome::FormatError},
        {"size 0x101", false, raw + "0007 0000 0101" + bytes256 + " 00\n", Outcome::FormatError},
        {"size 0x200", false, raw + "0007 0000 0200" + bytes256 + bytes256 + "\n", Outcome::FormatError},
        {"more than announced", false, raw + "0007 0000 0001 01\n0008 0000 0001 02\n", Outcome::FormatError},
        {"only type", false, raw + "0007\n", Outcome::FormatError},
        {"past 0xFFFF", false, longObject, Outcome::FormatError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto c = ContextWithTexts();
        // Marks everything behind the 64 KB address space with a value other than 0, so that a
        // stray write of zeros would show as well.
        std::fill(c->FlashImage.begin() + 0x10000, c->FlashImage.end(), std::uint8_t(0xEE));
        const TouchFileResult r = row.xcfg ? ReadXcfgText(*c, row.text, true) : ReadRawConfigText(*c, row.text);
        EXPECT_EQ(r.Result, row.outcome);
        // Searched for in the whole log because its place varies: a .bin refusal puts the reason
        // after this line, a conversion error puts it before.
        if (row.outcome == Outcome::FormatError) EXPECT_NE(std::find(r.Log.begin(), r.Log.end(), std::string(kTouchFormatErrorLine)), r.Log.end());
        EXPECT_TRUE(std::all_of(c->FlashImage.begin() + 0x10000, c->FlashImage.end(), [](std::uint8_t b) { return b == 0xEE; }));
    }
}

// Files that contradict themselves load nothing, and the log names the line
// without echoing a control character.
TEST_F(TouchFiles, SelfContradictingFilesAreRefusedNamingTheLine) {
    for (const touch_kit::DamagedTouchFile& f : touch_kit::DamagedTouchFiles()) {
        SCOPED_TRACE(f.name);
        auto c = ContextWithTexts();
        const TouchFileResult r = ReadDamaged(*c, f);
        EXPECT_EQ(r.Result, f.notANumber ? Outcome::ConversionError : Outcome::FormatError);
        EXPECT_NE(std::find(r.Log.begin(), r.Log.end(), std::string(kTouchFormatErrorLine)), r.Log.end());
        // The text is only used for a file with a reasonKey; the others are matched by their line
        // number or by the message about the missing object section. A text is compared up to its
        // first placeholder, so the numbers in it are not checked here.
        const std::string named = touch_kit::RefusalLineStart(f, c->Msg(f.reasonKey ? f.reasonKey : ""));
        EXPECT_TRUE(std::any_of(r.Log.begin(), r.Log.end(), [&](const std::string& l) { return l.starts_with(named); }))
            << named;
        if (f.line) EXPECT_EQ(r.Line, f.line);
        EXPECT_FALSE(std::any_of(r.Log.begin(), r.Log.end(), touch_kit::HoldsControlCharacter));
    }
}

// A raw image holds its table through its information block, and through
// the last configuration address or the block's end, whichever comes first;
// the reason names what the file holds and what it needs. An object inside
// the information block or past address 0xFFFF is named with its address.
TEST_F(TouchFiles, ARawImageHoldsItsTableThroughTheLastAddressOrTheBlocksEnd) {
    using touch_kit::MakeTouchConfig;
    // The end is written out in each row although the configuration holds it too, so a change in
    // MakeTouchConfig shows up as a failed assertion and not as a shifted limit.
    struct Row {
        touch_kit::TouchConfigForms config;
        std::size_t end, bytes;
        bool refused;
    };
    // Two entries put the first object at 22, and T7's 4 bytes put the second at 26. So 26 + 35 -
    // 1 = 60, 26 + 70 * 73 - 1 = 5135, 26 + 133 * 46 - 1 = 6143 and 26 + 86 * 73 - 1 = 6303. In
    // the gapped one the second object has its own address: 300 + 10 - 1 = 309.
    const auto to60 = MakeTouchConfig(0xA6, 0x20, {{7, 4, 1}, {8, 35, 1}}, 0);
    const auto to5135 = MakeTouchConfig(0xA6, 0x20, {{7, 4, 1}, {71, 70, 73}}, 0);
    const auto to6143 = MakeTouchConfig(0xA6, 0x20, {{7, 4, 1}, {71, 133, 46}}, 0);
    const auto to6303 = MakeTouchConfig(0xA6, 0x20, {{7, 4, 1}, {71, 86, 73}}, 0);
    const auto gapped = MakeTouchConfig(0xA6, 0x20, {{7, 4, 1}, {8, 10, 1, 300}}, 0);
    // Most pairs sit one byte on each side of the limit. For the end 6303 the limit is the block's
    // 6144 bytes, so 6143 bytes are refused and 6144 are enough although the table reaches
    // further.
    const Row rows[] = {
        {to60, 60, 60, true},       {to60, 60, 61, false},       {to60, 60, 6144, false},
        {to5135, 5135, 5135, true}, {to5135, 5135, 5136, false}, {to6143, 6143, 6143, true},
        {to6143, 6143, 6144, false}, {to6303, 6303, 6143, true}, {to6303, 6303, 6144, false},
        {to6303, 6303, 8192, false}, {gapped, 309, 309, true},   {gapped, 309, 310, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(FormatText("end %d, %d bytes", {row.end, row.bytes}));
        ASSERT_EQ(row.config.end, row.end);
        auto c = touch_kit::TouchContext();
        // The expected lines below are literal English, so the message texts have to be loaded
        // from that edition.
        EnglishTexts(*c);
        const std::string bin = row.config.BinFile(row.bytes);
        std::copy(bin.begin(), bin.end(), c->FlashImage.begin());
        const TouchFileResult r = CheckTouchImageFile(*c, bin.size());
        // The last address plus one, but no more than the block: 61 for an end of 60, and 6144 for
        // an end of 6303.
        const std::size_t needed = std::min<std::size_t>(row.end + 1, 6144);
        if (row.refused)
            EXPECT_EQ(r.Log, (Lines{std::string(kTouchFormatErrorLine),
                                    FormatText("    The file holds %d bytes, fewer than the %d its information "
                                               "block and object table describe.",
                                               {row.bytes, needed})}));
        else
            EXPECT_TRUE(r.Loaded() && r.Log.empty()) << r.Log.back();
    }

    for (const touch_kit::DamagedTouchFile& f : touch_kit::DamagedTouchFiles()) {
        const std::string_view name = f.name;
        // With one entry the block takes 7 + 6 + 3 = 16 bytes, so address 10 lies inside 0-15. The
        // other object starts at 0xFF00 with 4 instances of 256 bytes: 65280 + 1024 - 1 = 66303.
        const std::string want = name == "BinObjectInsideTheInfoBlock"
                                     ? "    Object T7 at address 10 lies inside the information block (0-15)."
                                 : name == "BinObjectPastAddress0xFFFF"
                                     ? "    Object T7 reaches address 66303, past the controller's last address 0xFFFF."
                                     : "";
        // Rows without a text here are skipped, so the two names above must stay the same as in
        // DamagedTouchFiles.
        if (want.empty()) continue;
        auto c = touch_kit::TouchContext();
        EnglishTexts(*c);
        EXPECT_EQ(ReadDamaged(*c, f).Log, (Lines{std::string(kTouchFormatErrorLine), want}));
    }
}

// The accepted counterpart of the refused instance rows. The identity line announces 2 although
// four lines follow, because the count is of objects and not of instances. T7's three instances of
// 2 bytes move T9 to 22 + 6 = 28.
TEST_F(TouchFiles, InstancesInOrderOfOneSizeStillLoad) {
    const std::string text = "OBP_RAW V1\nA6 20 10 AA 20 34 02\n0\n0\n0007 0000 0002 01 02\n0007 0001 0002 03 04\n"
                             "0007 0002 0002 05 06\n0009 0000 0001 ff\n";
    ASSERT_TRUE(ReadRawConfigText(ctx, text).Loaded());
    EXPECT_EQ(ctx.TouchObjects[1].InstMinus1, 2);
    EXPECT_EQ(ctx.TouchObjects[2].Address, 22 + 6);
    EXPECT_EQ(Bytes(ctx.FlashImage.begin() + 22, ctx.FlashImage.begin() + 29), (Bytes{1, 2, 3, 4, 5, 6, 0xFF}));
}

TEST_F(TouchFiles, AnObjectRightBehindTheInfoBlockLoads) {
    // One entry: the block occupies 0-15.
    ASSERT_TRUE(ReadXcfgText(ctx, "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=16\nOBJECT_SIZE=1\n0 1 A=0xAA\n", false).Loaded());
    EXPECT_EQ(ctx.FlashImage[16], 0xAA);
    // The text gives no CRC for the information block, so this byte stays 0; the object's 0xAA
    // must not reach down into it.
    EXPECT_EQ(ctx.FlashImage[15], 0);  // the CRC's last byte
}

// Free text before the first section is echoed to the log. The tab comes out as a space and the
// byte 0x01 as a full stop.
TEST_F(TouchFiles, EchoedLinesCarryNoControlCharacters) {
    const TouchFileResult r =
        ReadXcfgText(ctx, "tab\there\x01\n[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=16\n", false);
    ASSERT_TRUE(r.Loaded());
    EXPECT_NE(std::find(r.Log.begin(), r.Log.end(), "    tab here."), r.Log.end());
}

TEST_F(TouchFiles, AConversionErrorNamesTheTextAndKeepsWhatCameBefore) {
    const TouchFileResult r = ReadXcfgText(ctx, "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\n0 1 A=5\n1 1 B=1.5\n2 1 C=7\n", false);
    EXPECT_EQ(r.Result, Outcome::ConversionError);
    EXPECT_EQ(r.BadNumber, "1.5");
    EXPECT_EQ(r.Line, 4u);
    EXPECT_EQ(r.Log.back(), kTouchFormatErrorLine);
    EXPECT_EQ(r.Log.at(r.Log.size() - 2), "    Line 4: '1.5' is not a valid integer value");
    EXPECT_EQ(ctx.FlashImage[100], 5);
    EXPECT_EQ(ctx.FlashImage[102], 0);
}

// A wrong first line gives this single log line, with no reason and no line number. The settings
// are reset even so, which is why the matrix width reads 32 after a refusal.
TEST_F(TouchFiles, ObjOnTheFirstLineIsRefusedWithThePartsTextOnly) {
    const TouchFileResult r = ReadRawConfigText(ctx, "OBJ_RAW V1\n");
    EXPECT_EQ(r.Log, (Lines{"> File Format Error,Eixt."}));
    EXPECT_EQ(s.TouchMatrixX, 32);  // the reset fields
    EXPECT_EQ(s.TouchEntryCount, 0);
}

}  // namespace
}  // namespace dvt
