// Raw binary loads and saves, FillImage and the image sums.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ATxComRT.h"
#include "DVxParsFileAT.h"
#include "ReaderCase.h"
#include "ShippedTexts.h"

using namespace readers_test;
namespace fs = std::filesystem;

namespace {

// Checks the binary loader and saver, the fill and the sums against buffers whose size is known.
// The parameterized rows go through memory with LoadBinaryData, covering each side of the capacity
// limit, while the fixture with a temporary directory covers real files and their failures. Ranges
// of the save and sum functions include their last index, so an end below the start means an empty
// range. The remaining tests pin down how the helpers treat counts, ends and characters outside
// the normal range.
struct BinaryCase {
    const char* name;
    std::size_t fileSize;
    Area area;
    std::size_t start;  // buffer start index in the area
    std::size_t stored;
    bool cutBox;
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }

class BinaryTable : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BinaryTable, LoadsUpToTheDestinationsCapacity) {
    const auto& c = GetParam();
    auto ctx = dvt::ContextWithTexts();
    ApplyChip(*ctx, kSam4SD32);
    ResetImages(*ctx);
    const Snapshot before = Snapshot::Of(*ctx);
    const Bytes file = Pattern(c.fileSize, 9);
    dvt::ScriptedDialogs dlg;
    // Starting values other than 0 show that end is overwritten, with -1 for an empty file, while
    // the bytes are added to whatever sum already held.
    std::int32_t end = 1234, sum = 5;
    // Capacity counts from the start index: from 0x8000, a 2 MiB file loses its last 0x8000 bytes
    // although the whole image would hold it.
    const auto dest = AreaOf(*ctx, c.area).subspan(c.start);
    EXPECT_EQ(dvt::LoadBinaryData(*ctx, dlg, file, dest, end, sum, "x.bin"), c.stored);
    ExpectImages(*ctx, before, {{c.area, c.start, Bytes(file.begin(), file.begin() + long(c.stored))}});
    EXPECT_EQ(end, std::int32_t(c.stored) - 1);
    EXPECT_EQ(std::uint32_t(sum), 5 + Sum(std::span(file).first(c.stored)));
    // Has to be an ASSERT, as the text of the first box is read next.
    ASSERT_EQ(dlg.shown.size(), c.cutBox ? 1u : 0u);
    if (c.cutBox) {
        EXPECT_EQ(dlg.shown[0].text, dvt::FormatText("File %s holds %d bytes, more than the buffer: only the first %d "
                                                     "bytes were loaded, the rest was cut.",
                                                     {"x.bin", c.fileSize, c.stored}));
    }
}

// GoogleTest takes these names as parts of test names, so they must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, BinaryTable,
    ::testing::Values(BinaryCase{"empty", 0, Area::Flash, 0, 0, false},
                      BinaryCase{"small", 100, Area::Flash, 0x8000, 100, false},
                      BinaryCase{"whole_2MiB_image", 2u << 20, Area::Flash, 0, 2u << 20, false},
                      BinaryCase{"larger_than_the_image", (2u << 20) + 1, Area::Flash, 0, 2u << 20, true},
                      BinaryCase{"from_a_start_index", 2u << 20, Area::Flash, 0x8000, (2u << 20) - 0x8000, true},
                      BinaryCase{"eeprom_4KiB", 4096, Area::Eeprom, 0, 4096, false},
                      BinaryCase{"eeprom_overflow", 5000, Area::Eeprom, 0, 4096, true},
                      BinaryCase{"user_signature_overflow", 1u << 20, Area::UserRow, 0, 4096, true}),
    [](const auto& info) { return std::string(info.param.name); });

class BinaryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory, which TearDown deletes whole.
        dir_ = fs::path(::testing::TempDir()) / ("binfiles-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(BinaryFiles, LoadSaveRoundTripAndFailures) {
    auto ctx = dvt::MakeContext();
    const Bytes data = Pattern(3000, 2);
    const std::string in = (dir_ / "in.bin").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load reads it.
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    dvt::ScriptedDialogs dlg;
    std::int32_t end = 0, sum = 0;
    EXPECT_EQ(dvt::LoadBinaryFile(*ctx, dlg, in, ctx->FlashImage, end, sum), data.size());
    EXPECT_EQ(end, 2999);

    const std::string out = (dir_ / "out.bin").string();
    // Both ends are included: 10 to 2009 are 2000 bytes, so the expected copy stops before index
    // 2010.
    dvt::SaveBinaryFile(out, ctx->FlashImage, 10, 2009);
    std::ifstream f(out, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const Bytes saved((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, Bytes(data.begin() + 10, data.begin() + 2010));

    // An end one below the start saves nothing but still truncates the file, which held 2000 bytes
    // until now.
    dvt::SaveBinaryFile(out, ctx->FlashImage, 5, 4);
    EXPECT_EQ(fs::file_size(out), 0u);
    // A range past the buffer's end saves only what the buffer holds.
    dvt::SaveBinaryFile(out, ctx->EepromImage, 4000, 9000);
    // The EEPROM image has 4096 bytes, so 4096 - 4000 = 96 are left from the start index.
    EXPECT_EQ(fs::file_size(out), 96u);

    EXPECT_THROW(dvt::LoadBinaryFile(*ctx, dlg, (dir_ / "missing.bin").string(), ctx->FlashImage, end, sum),
                 dvt::FileIoError);
    // The failed load has left the end of the earlier one untouched.
    EXPECT_EQ(end, 2999);
    // Below a regular file nothing can be created, even as root.
    EXPECT_THROW(dvt::SaveBinaryFile(in + "/x.bin", ctx->FlashImage, 0, 1), dvt::FileIoError);
    EXPECT_TRUE(dlg.shown.empty());
}

TEST(FillImage, FillsExactlyTheRange) {
    std::array<std::uint8_t, 8> buf{};
    // The span covers six of the eight bytes, so the last two act as guards. The second call asks
    // for 100 bytes and must stop at the span's end.
    dvt::FillImage(std::span(buf).first(6), 4, 0xFF);
    EXPECT_EQ(buf, (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    dvt::FillImage(std::span(buf).first(6), 100, 0x11);
    EXPECT_EQ(buf, (std::array<std::uint8_t, 8>{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0, 0}));
}

TEST(ImageSums, ByteSumAndCheckValue) {
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(dvt::CalcImageCheckValue(abc, 0, 2), 0x2543);
    EXPECT_EQ(dvt::CalcImageByteSum(abc, 0, 2), 0x61u + 0x62 + 0x63);
    EXPECT_EQ(dvt::CalcImageCheckValue(abc, 1, 1), dvt::CheckValue(std::span(abc).subspan(1, 1)));
    // Reversed ranges and starts beyond 0xFFFFFF give 0.
    EXPECT_EQ(dvt::CalcImageCheckValue(abc, 2, 1), 0);
    EXPECT_EQ(dvt::CalcImageByteSum(abc, 2, 1), 0u);
    EXPECT_EQ(dvt::CalcImageByteSum(abc, 0x1000000, 0x1000002), 0u);
    // An end beyond the buffer stops at its last byte.
    EXPECT_EQ(dvt::CalcImageByteSum(abc, 1, 0xFFFFFF), 0x62u + 0x63);
    EXPECT_EQ(dvt::CalcImageCheckValue(abc, 0, 99), 0x2543);
    EXPECT_EQ(dvt::CalcImageByteSum(abc, 3, 5), 0u);
    // A full 2 MiB image of 0xFF.
    std::vector<std::uint8_t> img(2u << 20, 0xFF);
    // 255 times 2097152 is 534773760, which fits in 32 bits, so the expected product does not
    // wrap.
    EXPECT_EQ(dvt::CalcImageByteSum(img, 0, std::uint32_t(img.size() - 1)), 0xFFu * (2u << 20));
}

TEST(HexCharsToByte, TakesCharactersByPositionWithoutTest) {
    EXPECT_EQ(dvt::HexCharsToByte('3', 'A'), 0x3A);
    EXPECT_EQ(dvt::HexCharsToByte('f', 'e'), 0xFE);
    EXPECT_EQ(dvt::HexCharsToByte('0', 'G'), 16);  // letters count on past F
    // A space lies 16 below '0', so the low digit counts as -16 and cancels the 16 of the high
    // digit: the result is 0.
    EXPECT_EQ(dvt::HexCharsToByte('1', ' '), std::uint8_t(16 + (' ' - '0')));
}

}  // namespace
