// The serial-number step of a download, in the assembled program against 1,
// 2 or 4 simulated units: typed into the step box or read from a project, a
// step whose 16 bits x the units found stay at most 0xFFFF reaches every unit
// as start + rank x step and a common step of step x units; any other step is
// refused with one box and no frame reaches a unit.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FormatText.h"
#include "NumberText.h"
#include "ProgramKit.h"
#include "QtWait.h"
#include "SimUnit.h"
#include "TextCut.h"
#include "UnitDecode.h"

namespace dvt {
namespace {

using namespace testing_wait;

constexpr std::uint32_t kStart = 1000;
constexpr char kSavedStep[] = "0x7A5";  // the step line of the saved project, replaced per row

// Step texts longer than a box quotes: 0x10000 and 1 behind 80 zeros.
const std::string kLongTooLarge = "0x" + std::string(80, '0') + "10000";
const std::string kLongOne = "0x" + std::string(80, '0') + "1";

struct StepRow {
    const char* step;      // the step text
    int units;             // units found
    std::int64_t value;    // the step the units must get (its 16-bit pattern); -1: refused
    Edition edition;
};

const StepRow kRows[] = {
    {"0x3FFF", 4, 0x3FFF, Edition::English},
    {"0x4000", 4, -1, Edition::English},
    {"0x7FFF", 2, 0x7FFF, Edition::English},
    {"0x8000", 2, -1, Edition::English},
    {"0xFFFF", 1, 0xFFFF, Edition::English},
    {"0xFFFF", 2, -1, Edition::English},
    {"0x10000", 1, -1, Edition::English},
    {"-1", 1, 0xFFFF, Edition::English},
    {"-1", 2, -1, Edition::English},
    {"0x0001", 4, 1, Edition::English},  // longer than the box takes: from a project it still works
    {kLongOne.c_str(), 4, 1, Edition::English},
    {kLongTooLarge.c_str(), 1, -1, Edition::English},  // the box quotes its first 64 bytes
    {"0x4000", 4, -1, Edition::Chinese},
    {"0x3FFF", 4, 0x3FFF, Edition::Chinese},
    {"-1", 2, -1, Edition::Chinese},
    {"0x10000", 1, -1, Edition::Chinese},
};

std::string RowName(const StepRow& r) {
    std::string step = r.step;
    if (step.size() > 16) step = "long_" + step.substr(step.size() - 5);
    std::string s = std::string(r.edition == Edition::English ? "English_" : "Chinese_") + step + "_x" +
                    std::to_string(r.units);
    std::replace_if(s.begin(), s.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return s;
}

void PrintTo(const StepRow& r, std::ostream* os) { *os << RowName(r); }

class SerialStep : public UnitsProgramTest, public ::testing::WithParamInterface<StepRow> {
protected:
    TDravikATProg& W() { return program->MainWindow(); }

    // What a download sent: the boxes it showed and, per channel, the
    // settings downloads and the count of every frame the unit received.
    struct Sent {
        std::vector<ScriptedDialogs::Shown> boxes;
        std::vector<std::vector<unit::SettingsDownload>> downloads;
        std::size_t frames = 0;
    };

    Sent Download(const std::function<void()>& start) {
        ClearUnitLogs();
        dialogs.shown.clear();
        start();
        EXPECT_TRUE(AllIdle());
        Settle(20);  // a frame of a refused command would have arrived by now
        Sent out;
        out.boxes = dialogs.shown;
        for (int n = 1; n <= GetParam().units; ++n) {
            out.downloads.emplace_back();
            for (const sim::Bytes& packet : UnitOn(n).Packets()) {
                ++out.frames;
                const unit::Packet p = unit::DecodePacket(packet);
                EXPECT_TRUE(p.Ok()) << unit::DecodeStatusName(p.Status);
                if (p.Download) out.downloads.back().push_back(*p.Download);
            }
        }
        return out;
    }

    void Check(const Sent& sent, const char* how) {
        SCOPED_TRACE(how);
        const StepRow& r = GetParam();
        const DvtContext& ctx = program->Context();
        if (r.value < 0) {
            ASSERT_EQ(sent.boxes.size(), 1u);
            // The box names the step as the units take it (its 16 bits; -1
            // is 0xFFFF) and the largest step for the units found.
            const unsigned limit = 0xFFFFu / unsigned(r.units);
            const auto entered = TryStrToInt(r.step);
            const bool in16Bits = entered && *entered >= -32768 && *entered <= 0xFFFF;
            const unsigned bits = in16Bits ? std::uint16_t(*entered) : 0;
            const std::string& text = ctx.Msg(in16Bits ? "cstSnStepTooLarge" : "cstSnStepBeyond16Bits");
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(sent.boxes[0].text,
                      in16Bits ? FormatText(text, {QuotedValue(r.step), bits, bits, r.units, limit})
                               : FormatText(text, {QuotedValue(r.step), r.units, limit}));
            EXPECT_NE(sent.boxes[0].text.find(FormatText("0x%0.4x", {limit})), std::string::npos) << sent.boxes[0].text;
            if (in16Bits)
                EXPECT_NE(sent.boxes[0].text.find(FormatText("0x%0.4x", {bits})), std::string::npos) << sent.boxes[0].text;
            if (r.edition == Edition::English && std::string(r.step) == "-1")
                EXPECT_NE(sent.boxes[0].text.find("-1 counts as 0xFFFF (65535) on the units"), std::string::npos)
                    << sent.boxes[0].text;
            const bool whole = std::strlen(r.step) <= kMaxQuotedBytes;
            EXPECT_EQ(sent.boxes[0].text.find(r.step) != std::string::npos, whole) << sent.boxes[0].text;
            EXPECT_EQ(sent.boxes[0].caption, kAppTitle);
            EXPECT_EQ(sent.boxes[0].kind, MsgKind::Error);
            const bool ascii =
                std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            EXPECT_EQ(ascii, r.edition == Edition::English) << "the edition's own text: " << text;
            EXPECT_EQ(sent.frames, 0u) << "a refused download sent nothing";
            for (const TChannel& c : ctx.Channels) EXPECT_FALSE(c.Busy);
            return;
        }
        ASSERT_TRUE(sent.boxes.empty()) << sent.boxes.front().text;
        for (int n = 1; n <= r.units; ++n) {
            const auto& got = sent.downloads.at(std::size_t(n - 1));
            ASSERT_EQ(got.size(), 1u) << "channel " << n;
            EXPECT_EQ(got[0].SnEnabled, 15);
            EXPECT_EQ(got[0].SnFirst, kStart + std::uint32_t(n - 1) * std::uint32_t(r.value)) << "channel " << n;
            EXPECT_EQ(got[0].SnStepAll, r.value * r.units) << "channel " << n;
        }
    }
};

TEST_P(SerialStep, ReachesEveryUnitOrIsRefusedBeforeAnyFrame) {
    const StepRow& r = GetParam();
    StartUnits(std::vector<unsigned>(std::size_t(r.units), 0));
    StartProgram(r.edition);
    ChooseChip(*program, "ATmega328P");
    dialogs.fileNames = {DVT_TRYOUT_HEX};
    W().SpdBtnOpen->click();
    ASSERT_EQ(program->Context().TargetFileLoaded, 1);
    W().CheckBoxSN->setChecked(true);
    W().SNEdit->setText(QString::number(kStart));

    // Typed into the step box, then F4.
    W().GainEdit->setText(r.step);
    Check(Download([&] { W().SpdBtnDownLoad->click(); }), "typed");

    // From a project whose step line holds the step: the box shows it as it
    // stands and the download from the menu follows the same rule.
    W().GainEdit->setText(kSavedStep);
    const QString path = dir.filePath("step.prj");
    dialogs.fileNames = {path.toStdString()};
    W().SavetoProjectFile1->trigger();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    const QByteArray line = QByteArray("\r\n") + kSavedStep + "\r\n";
    ASSERT_EQ(text.count(line), 1);
    text.replace(line, QByteArray("\r\n") + r.step + "\r\n");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    W().GainEdit->setText("1");
    dialogs.fileNames = {path.toStdString()};
    W().LoadFromProjectFile1->trigger();
    ASSERT_EQ(W().GainEdit->text(), QString(r.step));
    ASSERT_TRUE(W().CheckBoxSN->isChecked());
    Check(Download([&] { W().Download1->trigger(); }), "from a project");
}

INSTANTIATE_TEST_SUITE_P(Table, SerialStep, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return RowName(info.param); });

}  // namespace
}  // namespace dvt
