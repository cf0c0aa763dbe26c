// The one save helper: whole or nothing, the replaced file's mode kept, and
// symbolic links written through to their targets; and the new-file save of
// the logs, which never replaces a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "SaveFile.h"

namespace dvt {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own and small helpers to write, read and list files in
// it. The folder name holds the process id and the test name, so tests running side by side in
// separate processes do not meet, and anything left from an earlier run is removed first.
class SaveFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("dvt_savefile_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string P(const char* name) const { return (dir / name).string(); }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // Returns an empty string for a file that cannot be opened too, so whether a file exists has
    // to be asked through Names or Mode.
    static std::string Get(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    // Hands on the result of SaveFileWhole: 0 for success, otherwise an errno value. The bytes are
    // only borrowed from text for the call.
    static int Save(const std::string& path, const std::string& text) {
        return SaveFileWhole(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    static unsigned Mode(const std::string& path) {
        struct stat sb {};
        EXPECT_EQ(::stat(path.c_str(), &sb), 0) << path;
        // stat follows links, so for a link this is the mode of its target. The mask keeps the
        // permission bits with setuid, setgid and sticky, and drops the file type.
        return sb.st_mode & 07777;
    }
    // Sorted because a directory is listed in no fixed order. Links are listed whether or not
    // their target exists, so a forgotten temporary file makes the comparison fail.
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
};

TEST_F(SaveFile, AReplacedFileKeepsItsMode) {
    // 0444 has to stay last: an ordinary user could not open the file again for the next Put. That
    // the save itself succeeds on it shows that the old file is not simply opened for writing.
    for (const unsigned mode : {0600u, 0640u, 0604u, 0755u, 0444u}) {
        SCOPED_TRACE(mode);
        Put(P("f.bin"), "old");
        ASSERT_EQ(::chmod(P("f.bin").c_str(), mode), 0);
        ASSERT_EQ(Save(P("f.bin"), "new content"), 0);
        EXPECT_EQ(Get(P("f.bin")), "new content");
        EXPECT_EQ(Mode(P("f.bin")), mode);
        EXPECT_EQ(Names(), std::vector<std::string>{"f.bin"});
    }
}

TEST_F(SaveFile, ANewFileGetsTheUsualModeForNewFiles) {
    // The mask is shared by the whole process, so it is set for the save only and then put back.
    // New files start from 0666, and 0666 without 022 is 0644.
    const mode_t mask = ::umask(022);
    ASSERT_EQ(Save(P("n.bin"), "x"), 0);
    ::umask(mask);
    EXPECT_EQ(Mode(P("n.bin")), 0644u);
}

TEST_F(SaveFile, ALinkStaysALinkAndItsTargetGetsTheBytes) {
    fs::create_directories(dir / "real");
    Put(P("real/target.bin"), "old");
    ASSERT_EQ(::chmod(P("real/target.bin").c_str(), 0600), 0);
    struct Row {
        const char* link;
        std::string points;
    };
    const Row rows[] = {{"absolute.bin", P("real/target.bin")},
                        {"relative.bin", "real/target.bin"},
                        {"chain.bin", "relative.bin"}};  // a link to a link
    for (const Row& r : rows) fs::create_symlink(r.points, dir / r.link);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.link);
        ASSERT_EQ(Save(P(r.link), std::string("via ") + r.link), 0);
        EXPECT_TRUE(fs::is_symlink(dir / r.link));
        // Reads the text stored in the link without resolving it, so a link rewritten to a
        // different path for the same file would be noticed.
        EXPECT_EQ(fs::read_symlink(dir / r.link).string(), r.points);
        EXPECT_EQ(Get(P("real/target.bin")), std::string("via ") + r.link);
        EXPECT_EQ(Mode(P("real/target.bin")), 0600u);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"absolute.bin", "chain.bin", "real", "relative.bin"}));
    // The target's folder must hold the target alone; a temporary file left beside it would be
    // counted as a second entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
}

TEST_F(SaveFile, ADanglingLinkCreatesItsTarget) {
    fs::create_symlink("made.bin", dir / "link.bin");
    ASSERT_EQ(Save(P("link.bin"), "fresh"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(Get(P("made.bin")), "fresh");
}

TEST_F(SaveFile, ACircleOfLinksIsRefusedAndWritesNothing) {
    fs::create_symlink("b.bin", dir / "a.bin");
    fs::create_symlink("a.bin", dir / "b.bin");
    // Following the links never reaches a file, so the save must give up with ELOOP. Both names
    // are still there afterwards and nothing was added.
    EXPECT_EQ(Save(P("a.bin"), "x"), ELOOP);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(SaveFile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    Put(P("plain"), "old");
    // A folder below a regular file cannot be written, even as root.
    EXPECT_EQ(Save(P("plain") + "/f.bin", "x"), ENOTDIR);
    // A link whose target lies below a regular file, likewise.
    fs::create_symlink("plain/f.bin", dir / "link.bin");
    // The error comes from the folder of the target, not of the link, whose own folder could be
    // written without trouble.
    EXPECT_EQ(Save(P("link.bin"), "x"), ENOTDIR);
    EXPECT_EQ(Get(P("plain")), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.bin", "plain"}));
}

TEST_F(SaveFile, AnEmptySaveEmptiesTheFile) {
    Put(P("f.bin"), "old");
    // No bytes is a valid content, not a reason to skip the save: the old text has to go.
    ASSERT_EQ(Save(P("f.bin"), ""), 0);
    EXPECT_EQ(Get(P("f.bin")), "");
}

// Logs are saved as new files: a name that is taken (by a file, a link, even
// one that points nowhere, or a folder) keeps what it names, and the bytes go
// whole under the first free name with a number before the extension.
TEST_F(SaveFile, ANewFileNeverReplacesOneAndTakesTheFirstFreeName) {
    struct Row {
        std::vector<std::string> taken;  // files there before, each holding its own name
        const char* name;
        const char* savedAs;
    };
    // The number goes before the last dot only, so a.b.log becomes a.b_1.log. A dot at the start
    // opens no extension, which makes .log into .log_1. With _2 taken and _1 free, _1 is used: the
    // search takes the first gap and does not count on from the highest number.
    const Row rows[] = {
        {{}, "VOd4_1.log", "VOd4_1.log"},
        {{"VOd4_1.log"}, "VOd4_1.log", "VOd4_1_1.log"},
        {{"VOd4_1.log", "VOd4_1_1.log"}, "VOd4_1.log", "VOd4_1_2.log"},
        {{"VOd4_1.log", "VOd4_1_2.log"}, "VOd4_1.log", "VOd4_1_1.log"},
        {{"VOd4_1.log", "VOd4_1_1.log", "VOd4_1_2.log", "VOd4_1_3.log"}, "VOd4_1.log", "VOd4_1_4.log"},
        {{"a.b.log"}, "a.b.log", "a.b_1.log"},
        {{"plain"}, "plain", "plain_1"},
        {{".log"}, ".log", ".log_1"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name + std::string(" after ") + std::to_string(r.taken.size()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const std::string& t : r.taken) Put(P(t.c_str()), t);
        std::string savedAs;
        const std::string text = "new log\n";
        ASSERT_EQ(SaveNewFile(P(r.name), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, &savedAs),
                  0);
        EXPECT_EQ(savedAs, P(r.savedAs));
        EXPECT_EQ(Get(P(r.savedAs)), text);
        // Each earlier file holds its own name as text, so one that was overwritten or mixed up
        // with another is recognised.
        for (const std::string& t : r.taken) EXPECT_EQ(Get(P(t.c_str())), t);
        std::vector<std::string> names = r.taken;
        names.push_back(r.savedAs);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(), names) << "nothing else is left";
    }

    // A link at the name, one that points nowhere included, and a folder are
    // taken names too: nothing is written through or into them.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The target does not exist, so a test that follows the link would call the name free and
    // create nowhere.log. With the folder at l_1.log, the first free name is l_2.log.
    fs::create_symlink("nowhere.log", dir / "l.log");
    fs::create_directories(dir / "l_1.log");
    const std::uint8_t byte = 'x';
    std::string savedAs;
    ASSERT_EQ(SaveNewFile(P("l.log"), {&byte, 1}, &savedAs), 0);
    EXPECT_EQ(savedAs, P("l_2.log"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"l.log", "l_1.log", "l_2.log"}));
    EXPECT_TRUE(fs::is_symlink(dir / "l.log"));
    EXPECT_TRUE(fs::is_empty(dir / "l_1.log"));
}

// Two programs closing in the same second: every one of them keeps its log,
// whole.
TEST_F(SaveFile, SavesUnderOneNameAtOnceAllKeepTheirFiles) {
    constexpr int kSavers = 8;
    std::vector<std::string> texts;
    // Both length and letter differ, so a mixed or shortened file matches none of the texts. The
    // letters rise with i, which leaves the list already sorted for the comparison at the end.
    for (int i = 0; i < kSavers; ++i) texts.push_back(std::string(20000 + i, char('a' + i)));
    std::atomic<int> ready{0};
    // Starts at -1, so a slot that was not filled cannot be taken for success. Each thread writes
    // only its own element, and the vector never changes size, so no lock is needed.
    std::vector<int> results(kSavers, -1);
    std::vector<std::thread> savers;
    for (int i = 0; i < kSavers; ++i)
        savers.emplace_back([&, i] {
            // A starting gate: the threads wait until all eight are running, so that their
            // searches for a free name really overlap. Looking for a free name and creating it in
            // two separate steps could then let two savers pick the same one.
            ++ready;
            while (ready < kSavers) std::this_thread::yield();
            const std::string& t = texts[std::size_t(i)];
            results[std::size_t(i)] = SaveNewFile(P("VOd4.log"), {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()});
        });
    for (std::thread& t : savers) t.join();
    EXPECT_EQ(results, std::vector<int>(kSavers, 0));
    std::vector<std::string> found;
    for (const std::string& name : Names()) found.push_back(Get(P(name.c_str())));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, texts) << "one file each, whole, and nothing else";
}

TEST_F(SaveFile, ANewFileThatCannotBeWrittenLeavesNothing) {
    Put(P("plain"), "old");
    const std::uint8_t byte = 'x';
    // Only a taken name leads to the next number. ENOTDIR would come back for any name in that
    // place, so it is returned to the caller.
    EXPECT_EQ(SaveNewFile(P("plain") + "/f.log", {&byte, 1}), ENOTDIR);
    EXPECT_EQ(Names(), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace dvt
