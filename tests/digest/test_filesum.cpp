/*
 * Runs GetFileMD5 on small files in a temporary directory and compares the digest text, the return
 * code and the lines printed to stdout. The second half treats the shared library as a file on
 * disk: it is loaded with dlopen, its exports are listed, and the run path of this very test
 * program is read. The fixture makes a fresh directory before a test and removes it afterwards, so
 * the digest tests share no files.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Filesum.h"

namespace fs = std::filesystem;

namespace {

class FilesumTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and the test name keeps the tests of this
        // fixture apart.
        dir_ = fs::temp_directory_path() / ("filesum-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& content) {
        const auto p = dir_ / name;
        // The unnamed stream is destroyed at the end of this statement, so the content is flushed
        // and closed before the path is returned and read.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    fs::path dir_;
};

struct Md5Case {
    const char* name;
    std::string content;
    const char* md5;
};

TEST_F(FilesumTest, DigestVectorsAsUnterminatedLowerCaseText) {
    const Md5Case cases[] = {
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"a1024", std::string(1024, 'a'), "c9a34cfc85d982698c6ac89f76071abd"},
        {"a1025", std::string(1025, 'a'), "ae187e1febee2a150b64849c32d566ca"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char, 64> out;
        // A visible filler, because a zero-filled buffer would hide a stray terminator at byte 32.
        out.fill('#');
        // The string from Write lives until the end of the full expression, so the pointer from
        // c_str() stays valid for the call.
        ASSERT_EQ(GetFileMD5(Write(c.name, c.content).c_str(), out.data()), 0);
        EXPECT_EQ(std::string(out.data(), 32), c.md5);
        // No terminator: byte 32 onward stay as the caller left them.
        for (std::size_t i = 32; i < out.size(); ++i) ASSERT_EQ(out[i], '#') << i;
    }
}

TEST_F(FilesumTest, MissingFileGivesTwoAndTheOpeningLine) {
    const std::string path = (dir_ / "nope.hex").string();
    std::array<char, 64> out{};
    ::testing::internal::CaptureStdout();
    const int r = GetFileMD5(path.c_str(), out.data());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 2);
    EXPECT_EQ(printed, "Error opening file " + path + "\nError: 2\n");
    EXPECT_EQ(out[0], '\0');
}

TEST_F(FilesumTest, DirectoryIsAFailureWithALine) {
    std::array<char, 64> out{};
    ::testing::internal::CaptureStdout();
    const int r = GetFileMD5(dir_.c_str(), out.data());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // On Linux a directory opens for reading and the read itself then fails, hence the ReadFile
    // line and not the opening one.
    EXPECT_EQ(r, EISDIR);
    EXPECT_EQ(printed, "ReadFile failed: " + std::to_string(EISDIR) + "\n");
    EXPECT_EQ(out[0], '\0');
}

TEST_F(FilesumTest, NullArgumentsAreRejected) {
    std::array<char, 64> out{};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GetFileMD5(nullptr, out.data()), EINVAL);
    EXPECT_EQ(GetFileMD5(Write("x", "x").c_str(), nullptr), EINVAL);
    // Both calls share one capture, so this shows that at least one of them printed something.
    EXPECT_FALSE(::testing::internal::GetCapturedStdout().empty());
    EXPECT_EQ(out[0], '\0');
}

TEST(FilesumLibrary, LoadsByNameAndExportsOnlyGetFileMD5) {
    // RTLD_NOW resolves the library's symbols at once, so an unresolved reference fails here and
    // not at the first call.
    void* lib = ::dlopen(FILESUM_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    using Fn = int (*)(const char*, char*);
    auto fn = reinterpret_cast<Fn>(::dlsym(lib, "GetFileMD5"));
    ASSERT_NE(fn, nullptr);
    // This is the mangled name of a function in an unnamed namespace, which has to stay out of the
    // dynamic symbol table.
    EXPECT_EQ(::dlsym(lib, "_ZN12_GLOBAL__N_110DiagnosticEPKci"), nullptr);
    std::array<char, 64> out{};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(fn("/nonexistent/file", out.data()), ENOENT);
    ::testing::internal::GetCapturedStdout();
    ::dlclose(lib);

    const std::string cmd = std::string(DVT_NM) + " -D --defined-only " + FILESUM_PATH;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string listing;
    char line[512];
    while (std::fgets(line, sizeof line, p)) listing += line;
    ASSERT_EQ(::pclose(p), 0) << cmd;
    // The listing has one symbol per line, so newlines are counted. Moving pos past the newline
    // just found keeps find from returning it again.
    std::size_t symbols = 0, pos = 0;
    while ((pos = listing.find('\n', pos)) != std::string::npos) ++symbols, ++pos;
    EXPECT_EQ(symbols, 1u) << listing;
    EXPECT_NE(listing.find(" T GetFileMD5"), std::string::npos) << listing;
}

TEST(FilesumLibrary, ProgramsLookForItBesideThemselves) {
    // The path uses this process's id because /proc/self would name the process that opens it, not
    // the test program.
    const std::string cmd = std::string(DVT_READELF) + " -d /proc/" + std::to_string(::getpid()) + "/exe";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string dyn;
    char line[512];
    while (std::fgets(line, sizeof line, p)) dyn += line;
    ::pclose(p);
    EXPECT_NE(dyn.find("libFilesum.so"), std::string::npos) << dyn;
    // The dynamic loader replaces $ORIGIN with the directory of the executable. The bracket before
    // it ties the match to the start of the listed path.
    EXPECT_NE(dyn.find("[$ORIGIN"), std::string::npos) << dyn;
}

}  // namespace
