// The user row saved to a file, in the assembled program against a simulated
// unit: for every family with a user row, a whole row loaded from a file, or
// taken from the chip by Read Chip Information (SAM C/D/L/E), saved and then
// loaded in a fresh program writes what it wrote before the save.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>

#include <string>
#include <vector>

#include "ProgramKit.h"
#include "ReportSpans.h"

namespace dvt {
namespace {

class UserRowFiles : public OneUnitProgramTest {
protected:
    void FreshWithChip(const char* chip) {
        Fresh();
        ChooseChip(*program, chip);
    }
    void Trigger(QAction* item, const std::string& file) {
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        dialogs.fileNames = {file};
        item->trigger();
        EXPECT_TRUE(dialogs.fileNames.empty()) << "the file dialog was not asked";
    }
    std::vector<std::uint8_t> Read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        return {b.begin(), b.end()};
    }
};

TEST_F(UserRowFiles, ASavedRowWritesWhatTheRowWroteBeforeTheSave) {
    struct Row {
        const char* chip;
        bool fromChip;  // taken by Read Chip Information, else loaded from a file
    };
    const Row rows[] = {
        {"ATtiny1614x", false},     {"ATtiny3216x", false},    {"ATmega808", false},      {"AVR32DA28", false},
        {"ATxmega16E5", false},     {"ATSAMD21E15A", false},   {"ATSAMD21E15A", true},    {"ATSAMC21J18", false},
        {"ATSAMC21J18", true},      {"ATSAMD51x18Axx", false}, {"ATSAMD51x18Axx", true},  {"ATSAM4LC2AA-xxx", false},
        {"ATSAM4S16CA-xxx", false}, {"ATSAMG55J19A-MU", false},
    };
    const std::string saved = dir.filePath("saved.bin").toStdString();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.chip) + (row.fromChip ? ", read from the chip" : ", loaded from a file"));
        FreshWithChip(row.chip);
        const std::size_t length = UserRowBytes(Ctx().ChipSettings);
        ASSERT_GT(length, 0u);
        std::vector<std::uint8_t> full(length);
        for (std::size_t i = 0; i < length; ++i) full[i] = std::uint8_t(0x5A ^ (i * 29 + i / 7));
        if (row.fromChip) {
            std::vector<std::uint8_t> chipRow(sim::SimChip::kUserRowBytes, 0xFF);
            std::copy(full.begin(), full.end(), chipRow.begin());
            UnitOn(1).Chip().Write(sim::Memory::UserRow, 0, chipRow);
            W().ReadSTM32xChipID1->trigger();
            ASSERT_TRUE(AllIdle());
        } else {
            Trigger(W().LoadUserSigFile1, WriteFile("row.bin", std::string(full.begin(), full.end())));
        }
        ASSERT_TRUE(std::equal(full.begin(), full.end(), Ctx().UserRowImage.begin())) << "the row to write";
        const SentFrames written = SentBy(W().WriteUserSignature1);
        ASSERT_EQ(written.data.size(), 1u);
        ASSERT_TRUE(std::equal(full.begin(), full.end(), written.data.front().begin()));

        Trigger(W().SaveUserSigFile1, saved);
        EXPECT_EQ(Read(saved), full) << "the file holds the whole row, and no more";

        FreshWithChip(row.chip);
        Trigger(W().LoadUserSigFile1, saved);
        EXPECT_EQ(SentBy(W().WriteUserSignature1), written);
        if (HasFailure()) return;  // one case tells the story
    }
}

}  // namespace
}  // namespace dvt
