// loadimage as a command-line tool: English messages, and an exit status
// that tells a load with an error, a refusal or without any data from a good
// one; for a touch controller the block the program sends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "readers/ReaderFixtures.h"
#include "touch/TouchKit.h"

namespace {

namespace fs = std::filesystem;
using namespace readers_test;

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class LoadImageTool : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("loadimage_test_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    ToolRun Load(const std::string& chip, const fs::path& file) {
        const std::string cmd = std::string("'") + DVT_LOADIMAGE + "' '" + chip + "' '" + file.string() + "' '" +
                                (dir / "out.bin").string() + "' >'" + (dir / "stdout").string() + "' 2>'" +
                                (dir / "stderr").string() + "'";
        ToolRun r;
        const int w = std::system(cmd.c_str());
        r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
        r.out = ReadAll(dir / "stdout");
        r.err = ReadAll(dir / "stderr");
        return r;
    }
};

bool AllAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

TEST_F(LoadImageTool, AGoodFileExitsZeroAndWritesTheImage) {
    const Bytes data = Pattern(300);
    const ToolRun r = Load("ATmega328P", Write("good.hex", HexFile({{0, data}})));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("ImageEnd=0x0000012B"), std::string::npos) << r.out;
    const std::string image = ReadAll(dir / "out.bin");
    ASSERT_EQ(image.size(), 32u * 1024u);
    EXPECT_EQ(image.substr(0, data.size()), std::string(data.begin(), data.end()));
}

// Bytes of 0xFF are data too, though the image looks as it did before.
TEST_F(LoadImageTool, AFileOfErasedBytesIsData) {
    const ToolRun r = Load("ATmega328P", Write("ff.hex", HexFile({{0x100, Bytes(64, 0xFF)}})));
    EXPECT_EQ(r.status, 0) << r.err;
}

// Each refused load exits 1 with its message on standard error, in English.
TEST_F(LoadImageTool, AnErrorOrNoDataExitsNonZeroWithAnEnglishMessage) {
    const std::string goodLine = HexRecord(0, 0, {1, 2, 3, 4});
    struct Case {
        const char* name;
        std::string file;
        std::string message;
    } cases[] = {
        {"object.elf", [] { const Bytes b = BuildElf({}); return std::string(b.begin(), b.end()); }(),
         "The ELF file has no program segments (an object file, not a linked program): nothing was loaded."},
        {"damaged.hex", goodLine + "\n:0400100001020304E1\n:00000001FF\n", "Line 2 Data Error : "},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "out.bin");
        const ToolRun r = Load("ATmega328P", Write(c.name, c.file));
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(AllAscii(r.err)) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_FALSE(fs::exists(dir / "out.bin")) << c.name;
    }
    // The program's refusal of a file that gives no data, with its line.
    for (const readers_test::NamedFile& f : readers_test::NoDataFiles()) {
        fs::remove(dir / "out.bin");
        const ToolRun r = Load("ATmega328P", Write(f.name, f.bytes));
        EXPECT_EQ(r.status, 1) << f.name;
        EXPECT_NE(r.err.find("holds no data for the chip: nothing was loaded."), std::string::npos) << f.name << ": " << r.err;
        EXPECT_NE(r.err.find(std::string(f.name) + ": refused, nothing loaded"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.bin")) << f.name;
    }
    const ToolRun missing = Load("ATmega328P", dir / "missing.hex");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("File error: \"" + (dir / "missing.hex").string() + "\": no such file or folder"),
              std::string::npos)
        << missing.err;
    fs::create_directory(dir / "folder.hex");
    const ToolRun folder = Load("ATmega328P", dir / "folder.hex");
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("folder.hex\": is a folder, not a file"), std::string::npos) << folder.err;
    EXPECT_EQ(Load("NoSuchChip", dir / "empty.hex").status, 2);
}

// For a touch controller the tool loads a file as the touch load does and
// writes the 6,144-byte block the program sends: the same from every form.
TEST_F(LoadImageTool, ATouchControllerGetsTheBlockTheProgramSends) {
    const touch_kit::TouchConfigForms c = touch_kit::MakeTouchConfig(0xA4, 0x2C, {{7, 4, 1}, {71, 70, 73}}, 0x123456);
    ASSERT_EQ(c.end, 5135);
    const std::uint32_t sum = std::accumulate(c.bin.begin(), c.bin.end(), 0u);  // 6 KB: the whole block
    char summary[128];
    std::snprintf(summary, sizeof summary, "ConfigStart=0x0016 ConfigEnd=0x140F FlashSize=6KB FlashSum=0x%04X ",
                  sum & 0xFFFF);
    std::string firstOut;
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"c.xcfg", c.xcfg},
                                     {"c.raw", c.raw}, {"c.bin", c.BinFile()}, {"c8k.bin", c.BinFile(8192)}}) {
        SCOPED_TRACE(name);
        fs::remove(dir / "out.bin");
        const ToolRun r = Load("mXT640T", Write(name, text));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ReadAll(dir / "out.bin"), c.BinFile());
        EXPECT_EQ(r.out.rfind(summary, 0), 0u) << r.out;
        if (firstOut.empty()) firstOut = r.out;
        EXPECT_EQ(r.out, firstOut);
    }

    // A configuration past the block: the block, and a word that its bytes
    // from 6144 on are not programmed.
    const touch_kit::TouchConfigForms past = touch_kit::MakeTouchConfig(0xA4, 0x2C, {{7, 4, 1}, {71, 86, 73}}, 0);
    const ToolRun r = Load("mXT640T", Write("past.bin", past.BinFile(8192)));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "> The configuration reaches address 6303: its bytes from address 6144 on lie past the block a "
                     "unit programs; they are not programmed and count as 0.\n");
    EXPECT_EQ(ReadAll(dir / "out.bin"), past.BinFile());
}

// A touch file that is refused: exit 1, its reason on standard error (the
// lines the touch load logs), nothing written.
TEST_F(LoadImageTool, ARefusedTouchFileExitsNonZeroWithItsReason) {
    struct Case {
        std::string name, file, message;
        bool echoesTheFile = false;  // the log echoes the file's text, which may be any bytes
    };
    std::vector<Case> cases = {
        {"short.bin", touch_kit::MakeTouchConfig(0xA4, 0x2C, {{7, 4, 1}, {71, 70, 73}}, 0).BinFile(100),
         "> File Format Error,Eixt.\n    The file holds 100 bytes, fewer than the 5136 its information block and "
         "object table describe.\n"},
        {"value.xcfg", "[X_T7 INSTANCE 0]\nOBJECT_ADDRESS=100\n0 1 A=12a\n", "'12a' is not a valid integer value"},
        {"c.txt", "x", "Failed to read the file!"},
    };
    for (const touch_kit::DamagedTouchFile& f : touch_kit::DamagedTouchFiles())
        cases.push_back({std::string(f.name) + "." + f.extension, f.text,
                         f.reasonKey ? "> File Format Error,Eixt." : touch_kit::RefusalLineStart(f, ""), true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out.bin");
        const ToolRun r = Load("mXT640T", Write(c.name, c.file));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.name + ": refused, nothing loaded\n"), std::string::npos) << r.err;
        if (!c.echoesTheFile) EXPECT_TRUE(AllAscii(r.err)) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
}

// The README's try-out file loads for the chip the README names.
TEST_F(LoadImageTool, TheTryOutFileLoadsForItsChip) {
    const ToolRun r = Load("ATmega328P", DVT_TRYOUT_HEX);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("ImageStart=0x00000000 ImageEnd=0x000007FF"), std::string::npos) << r.out;
}

}  // namespace
