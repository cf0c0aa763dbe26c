// What the units receive is what a file gave, in the assembled program of
// either edition against four simulated units: a choice that unloads the file
// leaves nothing of it to send, show or save; a file that gives no data is
// refused; a file's configuration bytes, and only those, reach the frames.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FormatText.h"
#include "ProgramKit.h"
#include "readers/ReaderFixtures.h"
#include "touch/TouchKit.h"

namespace dvt {
namespace {

using readers_test::HexFile;
using Bytes = std::vector<std::uint8_t>;

const char* EditionName(Edition e) { return e == Edition::English ? "English" : "Chinese"; }

class TargetImage : public UnitsWindowTest {
protected:
    // Every unit's chip holds the same known flash and EEPROM, so that two
    // read-backs read the same bytes.
    void SetUnitChips() {
        for (auto& u : units) {
            u->Chip().Reset();
            u->Chip().Write(sim::Memory::Flash, 0, readers_test::Pattern(64 * 1024, 7));
            u->Chip().Write(sim::Memory::Eeprom, 0, readers_test::Pattern(4096, 9));
        }
    }

    // What F9, F4 and F2 give: the frames of the two commands and the saved file.
    struct Outcome {
        SentFrames program, download;
        std::string saved;
        bool operator==(const Outcome&) const = default;
        friend void PrintTo(const Outcome& o, std::ostream* os) {
            *os << "F9: ";
            PrintTo(o.program, os);
            *os << "; F4: ";
            PrintTo(o.download, os);
            *os << "; F2 saved " << o.saved.size() << " bytes";
        }
    };
    Outcome ProgramDownloadSave() {
        Outcome o;
        o.program = Program();
        o.download = Run(W().Download1);
        const std::string path = dir.filePath("saved.bin").toStdString();
        QFile::remove(QString::fromStdString(path));
        dialogs.fileNames = {path};
        W().SaveFile1->trigger();
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::ReadOnly)) o.saved = f.readAll().toStdString();
        return o;
    }
};

// A choice that unloads a file (a touch configuration left for a classic chip,
// loaded or read back, or a code image left for a touch controller and back)
// leaves the images as a fresh program has them: a read-back that marks a
// target loaded then programs, downloads and saves what it does in a fresh
// program, nothing of the file unloaded.
TEST_F(TargetImage, WhatAChoiceUnloadsStaysUnloaded) {
    touch_kit::XcfgFixture fx;
    const std::string xcfg = Write("S.xcfg", fx.text);
    // A code image with EEPROM data and fuse bytes of its own.
    const std::string code = Write(
        "code.hex", HexFile({{0, readers_test::Pattern(3000, 3)}, {0x810000, Bytes(64, 0x5A)}, {0x820000, {0xE2, 0xD1, 0xFC}}}));
    enum class Read { Eeprom, Flash };
    struct Row {
        Edition edition;
        const char* path;
        std::vector<const char*> chips;  // chosen in order, the file loaded after the first
        std::string file;
        bool touchReadBack;  // the controller's block read back (F9 first) before leaving it
    };
    const std::vector<Row> rows = {
        {Edition::English, "touch -> classic", {"mXT640T", "ATmega328P"}, xcfg, false},
        {Edition::English, "touch read back -> classic", {"mXT640T", "ATmega328P"}, xcfg, true},
        {Edition::English, "classic -> touch -> classic", {"ATmega328P", "mXT640T", "ATmega328P"}, code, false},
        {Edition::Chinese, "touch -> classic", {"mXT640T", "ATmega328P"}, xcfg, false},
        {Edition::Chinese, "classic -> touch -> classic", {"ATmega328P", "mXT640T", "ATmega328P"}, code, false},
    };
    auto readBack = [&](Read r) {
        SetUnitChips();
        if (r == Read::Eeprom) {
            W().ReadEEPData1->trigger();
            EXPECT_TRUE(AllIdle());
        } else {
            ReadBack();
        }
        ASSERT_EQ(program->Context().TargetFileLoaded, 1);
    };
    std::map<std::pair<Edition, Read>, Outcome> fresh;
    for (const Edition edition : {Edition::English, Edition::Chinese})
        for (const Read r : {Read::Eeprom, Read::Flash}) {
            Fresh(edition);
            ChooseInDialog("ATmega328P");
            readBack(r);
            fresh[{edition, r}] = ProgramDownloadSave();
            const Outcome& f = fresh[{edition, r}];
            ASSERT_TRUE(f.program.boxes.empty()) << f.program.boxes.front();
            ASSERT_GT(f.program.frames, 0u);
            ASSERT_EQ(f.saved.size(), 32u * 1024u);
        }
    for (const Row& row : rows)
        for (const Read r : {Read::Eeprom, Read::Flash}) {
            SCOPED_TRACE(std::string(EditionName(row.edition)) + ": " + row.path +
                         (r == Read::Eeprom ? ", Read EEP Data" : ", F12"));
            Fresh(row.edition);
            ChooseInDialog(row.chips.front());
            LoadFile(row.file);
            if (row.touchReadBack) {
                ASSERT_GT(Program().frames, 0u);
                ReadBack();
            }
            for (std::size_t i = 1; i < row.chips.size(); ++i) ChooseInDialog(row.chips[i]);
            ASSERT_EQ(program->Context().TargetFileLoaded, 0);
            EXPECT_EQ(Program(), Refused());
            readBack(r);
            EXPECT_EQ(ProgramDownloadSave(), (fresh[{row.edition, r}]));
            if (HasFailure()) return;  // one case tells the story
        }
}

// A target file that places no byte anywhere is refused as a damaged one is,
// after a good file as well: its line in the log, nothing loaded, the window
// showing no file, and the commands that send a file asking for one.
TEST_F(TargetImage, AFileThatGivesNoDataIsRefused) {
    const std::string good = Write("good.hex", HexFile({{0, readers_test::Pattern(256)}}));
    for (const Edition edition : {Edition::English, Edition::Chinese}) {
        Fresh(edition);
        const std::vector<std::string> atStart = Panels();
        const std::string startProduct = W().ProductEdit->text().toStdString();
        for (const readers_test::NamedFile& f : readers_test::NoDataFiles()) {
            SCOPED_TRACE(std::string(EditionName(edition)) + ": " + f.name);
            const std::string path = Write(f.name, f.bytes);
            ChooseInDialog("ATmega328P");
            LoadFile(good);
            const int linesBefore = int(W().InfoLines().size());
            OpenFile(path);
            const QStringList lines = W().InfoLines().mid(linesBefore);
            const std::string line =
                FormatText(program->Context().Msg("cstTargetFileNoData"), {path});
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines.back().endsWith(QString::fromStdString(line))) << lines.back().toStdString();
            EXPECT_EQ(lines.back().contains("holds no data"), edition == Edition::English);
            EXPECT_EQ(program->Context().TargetFileLoaded, 0);
            EXPECT_EQ(Panels(), atStart);
            EXPECT_EQ(W().ProductEdit->text().toStdString(), startProduct);
            EXPECT_EQ(W().HexViewer->model()->rowCount(), 0);
            EXPECT_EQ(Program(), Refused()) << "F9";
            EXPECT_EQ(Run(W().AutoProgram1), Refused()) << "F5";
            EXPECT_EQ(Run(W().Download1), Refused()) << "F4";
            if (HasFailure()) return;
        }
    }
}

// A file's fuse, lock and user-row bytes are taken; what it does not hold stays
// as the chip's choice left it, never another file's bytes: the same file
// sends the same configuration loaded fresh, after a file that holds every
// byte, and after another chip's file.
TEST_F(TargetImage, AFileGivesItsOwnConfigurationBytesAndOnlyThose) {
    const Bytes code = readers_test::Pattern(512, 5);
    auto file = [&](std::vector<readers_test::Chunk> config, std::uint32_t codeAt = 0) {
        config.insert(config.begin(), {codeAt, code});
        return HexFile(config);
    };
    // The header fields a family reads from a file; kChip: the chip's own value.
    enum Field { FuseLow, FuseHigh, FuseExt, LockByte, Fuse5, Fuse6, Fuse7, Fuse8, Lock16, kFields };
    constexpr int kChip = -1;
    struct Row {
        const char* chip;
        std::string few, full;  // few holds fewer bytes than the family reads
        std::map<Field, int> fewSends;  // what few sends; every other field is the chip's
        const char* otherChip = nullptr;
        std::string otherFull;
    };
    const std::string mega164Full = file({{0x820000, {0xE2, 0xD1, 0xFC}}, {0x830000, {0xFC}}});
    const std::vector<Row> rows = {
        {"ATmega164P", file({{0x820000, {0xE4, 0xD9}}}), mega164Full,
         {{FuseLow, 0xE4}, {FuseHigh, 0xD9}, {FuseExt, kChip}, {LockByte, kChip}}},
        {"ATtiny10", file({{0x820000, {0xFE}}}), file({{0x820000, {0xFA, 0x11, 0x22}}, {0x830000, {0xFC}}}),
         {{FuseLow, 0xFE}, {FuseHigh, kChip}, {FuseExt, kChip}, {LockByte, kChip}}, "ATmega164P", mega164Full},
        {"ATxmega128A1", file({{0x820000, {0x11, 0x22}}}),
         file({{0x820000, {0x01, 0x02, 0x03, 0x00, 0x04, 0x05}}, {0x830000, {0xBC}}}),
         {{FuseLow, 0x11}, {FuseHigh, 0x22}, {FuseExt, kChip}, {Fuse6, kChip}, {Fuse7, kChip}, {LockByte, kChip}}},
        {"ATtiny1614x", file({{0x820000, {0x01, 0x02, 0x03}}}, 0x8000),
         file({{0x820000, {0x11, 0x12, 0x13, 0x00, 0x14, 0x15, 0x16, 0x17, 0x40}}, {0x830000, {0xC5}}}, 0x8000),
         {{FuseLow, 0x01}, {FuseHigh, 0x02}, {LockByte, 0x03}, {FuseExt, kChip}, {Fuse5, kChip},
          {Fuse6, kChip}, {Fuse7, kChip}, {Fuse8, kChip}, {Lock16, kChip}}},
        {"AVR128DA48", file({{0x820000, {0x11, 0x12}}}),
         file({{0x820000, {0x01, 0x02, 0x13, 0x00, 0x00, 0x15, 0x16, 0x17, 0x20}}, {0x830000, {0x5C, 0xA5}}}),
         {{FuseLow, 0x11}, {FuseHigh, 0x12}, {LockByte, kChip}, {Fuse5, kChip}, {Fuse8, kChip}, {Lock16, kChip}}},
        {"ATSAMD21J18A", file({{0x804000, Bytes(8, 0x3C)}}), file({{0x804000, readers_test::Pattern(256, 4)}}),
         {}},
    };
    auto fields = [](const unit::Header& h) {
        return std::array<int, kFields>{h.FuseLow, h.FuseHigh, h.FuseExt, h.LockByte, h.Fuse5,
                                        h.Fuse6,   h.Fuse7,    h.Fuse8,   h.Lock16};
    };
    // The configuration write and the download, with the user row they carry.
    auto sent = [&] {
        std::vector<SentFrames> s = {Run(W().SpdBtnWrtConfig), Run(W().Download1)};
        for (const SentFrames& f : s) EXPECT_TRUE(f.boxes.empty()) << f.boxes.front();
        return s;
    };
    Fresh(Edition::English);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chip);
        const std::string few = Write("few.hex", row.few), full = Write("full.hex", row.full);
        ChooseInDialog(row.chip);
        const std::array<int, kFields> chosen = [&] {
            const TChipSettings& s = program->Context().ChipSettings;
            return std::array<int, kFields>{s.FuseLow, s.FuseHigh, s.FuseExt, s.LockByte, s.Fuse5,
                                            s.Fuse6,   s.Fuse7,    s.Fuse8,   s.Lock16};
        }();
        LoadFile(few);
        const std::vector<SentFrames> fresh = sent();
        ASSERT_FALSE(fresh[0].headers.empty());
        const std::array<int, kFields> got = fields(unit::DecodeHeader(fresh[0].headers.front()));
        for (const auto& [field, value] : row.fewSends)
            EXPECT_EQ(got[field], value == kChip ? chosen[field] : value) << "field " << int(field);
        if (std::string_view(row.chip).starts_with("ATSAM")) {
            // The user row: the file's 8 bytes, the rest as the choice left it.
            ASSERT_FALSE(fresh[1].data.empty());
            const Bytes& userRow = fresh[1].data.front();
            EXPECT_EQ(Bytes(userRow.begin(), userRow.begin() + 8), Bytes(8, 0x3C));
            EXPECT_EQ(Bytes(userRow.begin() + 8, userRow.begin() + 256), Bytes(248, 0xFF));
        }

        LoadFile(full);
        const std::vector<SentFrames> withFull = sent();
        EXPECT_NE(withFull, fresh) << "the full file sends its own bytes";
        LoadFile(few);
        EXPECT_EQ(sent(), fresh) << "after a file that holds every byte";
        if (row.otherChip) {
            ChooseInDialog(row.otherChip);
            LoadFile(Write("other.hex", row.otherFull));
            ChooseInDialog(row.chip);
            LoadFile(few);
            EXPECT_EQ(sent(), fresh) << "after " << row.otherChip << "'s file";
        }
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace dvt
