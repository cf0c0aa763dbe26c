// The readers against Debian's srec_cat and binutils on the same files.
#include <filesystem>
#include <fstream>

#include "InfoLog.h"
#include "ParseELF.h"
#include "ReaderCase.h"

using namespace readers_test;
namespace fs = std::filesystem;

namespace {

// Checks the readers against srec_cat, objcopy and ld by having both sides work on the same bytes.
// A test writes its input into the fixture's temporary directory, runs the tools there through the
// shell, loads the files into fresh contexts from Chip, then compares flash images and address
// bounds, and between two readers the checksums too. The directory is removed after the test, so
// files do not carry over to the next one.
class Oracles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir_ = fs::path(::testing::TempDir()) / ("oracles-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // tool opens it.
    static void Write(const std::string& path, const std::string& s) { std::ofstream(path, std::ios::binary) << s; }
    // A file that cannot be opened gives an empty result, which the caller's size check then
    // reports.
    static Bytes Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static bool Run(const std::string& cmd) { return std::system((cmd + " 2>&1").c_str()) == 0; }
    static void NeedTool(const char* tool) {
        if (!Run(std::string("command -v ") + tool + " >/dev/null")) GTEST_SKIP() << tool << " is not installed";
    }

    static std::unique_ptr<dvt::DvtContext> Chip(const ChipMap& m) {
        auto ctx = dvt::MakeContext();
        ApplyChip(*ctx, m);
        ResetImages(*ctx);
        return ctx;
    }

    fs::path dir_;
};

// Pieces spread over several 64 KiB pages, with gaps, and records of 32 bytes.
std::vector<Chunk> SampleChunks(std::uint32_t base) {
    // The second piece runs from offset 0xFFF0 to 0x10035: 16 bytes below the 64 KiB boundary and
    // 54 above it, so one piece needs two upper address values.
    return {{base + 0x0, Pattern(1000, 1)}, {base + 0xFFF0, Pattern(70, 2)}, {base + 0x23456, Pattern(999, 3)}};
}

TEST_F(Oracles, HexLoadMatchesSrecCatBinary) {
    NeedTool("srec_cat");
    const std::string hex = Path("a.hex"), bin = Path("a.bin");
    Write(hex, HexFile(SampleChunks(0), 32));
    const std::uint32_t end = 0x23456 + 999;
    // The fill writes 0xFF into the gaps up to the exclusive end, 145469. The comparison below
    // covers the gaps as well, so they must hold what the image holds where nothing was loaded.
    ASSERT_TRUE(Run("srec_cat " + hex + " -Intel -fill 0xFF 0 " + std::to_string(end) + " -o " + bin + " -Binary"));
    const Bytes want = Read(bin);
    ASSERT_EQ(want.size(), end);

    auto ctx = Chip(kMega2560);
    dvt::ScriptedDialogs dlg;
    dvt::LoadHexFile(*ctx, dlg, hex, 0, ctx->FlashImage, ctx->FileChecksum, ctx->ImageEnd, ctx->ImageStart);
    EXPECT_TRUE(dlg.shown.empty());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), ctx->FlashImage.begin()));
    EXPECT_EQ(ctx->ImageStart, 0);
    // ImageEnd is the address of the last byte, hence one less than the size of the binary.
    EXPECT_EQ(ctx->ImageEnd, std::int32_t(end - 1));
}

TEST_F(Oracles, SRecordLoadMatchesHexLoadOfTheSameData) {
    NeedTool("srec_cat");
    NeedTool("objcopy");
    for (const ChipMap& chip : {kMega2560, kSam4SD32}) {
        SCOPED_TRACE(chip.name);
        const std::uint32_t base = chip.flashBase;
        const std::string hex = Path("b.hex"), s37 = Path("b.s37"), srec = Path("b.srec");
        Write(hex, HexFile(SampleChunks(base)));
        // Four address bytes force S3 records, while objcopy picks the shortest type that reaches
        // the highest address, here S2. The reader thus meets both forms of the same data.
        ASSERT_TRUE(Run("srec_cat " + hex + " -Intel -o " + s37 + " -Motorola -address-length=4"));
        ASSERT_TRUE(Run("objcopy -I ihex -O srec " + hex + " " + srec));

        auto fromHex = Chip(chip);
        dvt::ScriptedDialogs dlg;
        dvt::LoadHexFile(*fromHex, dlg, hex, base, fromHex->FlashImage, fromHex->FileChecksum, fromHex->ImageEnd,
                         fromHex->ImageStart);
        for (const std::string& file : {s37, srec}) {
            auto fromS = Chip(chip);
            dvt::LoadSRecordFile(*fromS, dlg, file, base, fromS->FlashImage, fromS->FileChecksum, fromS->ImageEnd,
                                 fromS->ImageStart);
            EXPECT_TRUE(fromS->FlashImage == fromHex->FlashImage) << file;
            EXPECT_EQ(fromS->FileChecksum, fromHex->FileChecksum);
            EXPECT_EQ(fromS->ImageStart, fromHex->ImageStart);
            EXPECT_EQ(fromS->ImageEnd, fromHex->ImageEnd);
        }
        EXPECT_TRUE(dlg.shown.empty());
    }
}

TEST_F(Oracles, ElfFromTheLinkerMatchesObjcopysHex) {
    NeedTool("ld");
    NeedTool("objcopy");
    const Bytes payload = Pattern(3000, 8);
    std::ofstream(Path("d.bin"), std::ios::binary).write(reinterpret_cast<const char*>(payload.data()), 3000);
    const std::string elf = Path("d.elf"), hex = Path("d.hex");
    // The linker wraps the raw file as a .data section at 0x400100, which is offset 0x100 from the
    // flash base. The i386 format is just a container, as nothing is executed.
    ASSERT_TRUE(Run("cd " + dir_.string() + " && ld -m elf_i386 -N -b binary d.bin -o d.elf -Tdata=0x400100 -e 0"));
    ASSERT_TRUE(Run("objcopy -O ihex " + elf + " " + hex));

    auto fromElf = Chip(kSam4SD32);
    dvt::ScriptedDialogs dlg;
    dvt::RecordingInfoLog log;
    EXPECT_EQ(dvt::LoadElfFile(*fromElf, dlg, log, elf), 0);
    auto fromHex = Chip(kSam4SD32);
    dvt::LoadHexFile(*fromHex, dlg, hex, 0x400000, fromHex->FlashImage, fromHex->FileChecksum, fromHex->ImageEnd,
                     fromHex->ImageStart);
    EXPECT_TRUE(dlg.shown.empty());
    // Comparing with the payload itself ties the result to known bytes; two readers that agree
    // could still share an error.
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), fromElf->FlashImage.begin() + 0x100));
    EXPECT_TRUE(fromElf->FlashImage == fromHex->FlashImage);
    EXPECT_EQ(fromElf->FileChecksum, fromHex->FileChecksum);
    EXPECT_EQ(fromElf->ImageEnd, fromHex->ImageEnd);
}

}  // namespace
