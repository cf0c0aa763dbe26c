// Read information and read user row on chips as the operator chooses them:
// the shortest answer that holds everything the chip's report prints is
// taken and printed; one byte less is a frame error that prints nothing and
// leaves the images as they were.
#include "CommandRig.h"

#include "ChipSelectATx.h"
#include "FamilyHandlers.h"
#include "ReportSpans.h"

namespace dvt {
namespace {

using namespace testing_fakes;

struct SpanRow {
    const char* chip;
    std::size_t info;     // data bytes of the shortest complete read-information answer
    std::size_t userRow;  // the same for read user row (0: no report)
};

struct Images {
    std::vector<std::uint8_t> flash, eeprom, userRow;
    explicit Images(const DvtContext& c)
        : flash(c.FlashImage.begin(), c.FlashImage.end()), eeprom(c.EepromImage.begin(), c.EepromImage.end()),
          userRow(c.UserRowImage.begin(), c.UserRowImage.end()) {}
    bool operator==(const Images&) const = default;
};

Bytes Data(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(i * 29 + 3);
    return b;
}

TEST(ReportAnswers, TheShortestCompleteAnswerPrintsAndOneByteLessIsRefused) {
    const SpanRow rows[] = {
        // Fixed offsets only: no calibration bytes, lock bits at 16.
        {"ATtiny13", 9, 0},
        {"ATmega328P", 9, 0},
        // Four calibration bytes from 20.
        {"ATmega16", 16, 0},
        {"ATtiny10", 10, 0},
        // The user signature is one flash page, then 256 product-signature bytes.
        {"ATxmega8E5", 396, 0},
        {"ATxmega64A1", 524, 0},
        {"ATxmega128A1", 780, 0},
        // tinyAVR 2, tinyAVR 0/1, megaAVR 0, AVR DA: the user row follows EepromPageSize (DA: 128).
        {"ATtiny1624x", 1566, 32},
        {"ATtiny3226x", 1566, 64},
        {"ATtiny1604x", 1566, 32},
        {"ATmega4809", 1566, 64},
        {"AVR128DA48", 1566, 128},
        {"ATSAMD21G18A", 864, 256},
        {"ATSAMC20E18", 864, 256},
        {"ATSAME54x20Axx", 864, 512},
        {"ATSAM4LC4CA-xxx", 636, 512},
        {"ATSAM4S16CA-xxx", 56, 512},
        {"ATSAMG55J19A-MU", 76, 512},
        // No report: any data answer ends blue.
        {"24xx64", 0, 0},
        {"mXT640T", 0, 0},
    };
    const FamilyHandlerSet handlers = MakeFamilyHandlers();
    RecordingFormControls controls;
    for (const SpanRow& row : rows) {
        CommandRig r(1);
        ASSERT_TRUE(SelectChipByName(r.ctx, row.chip)) << row.chip;
        const TChipSettings& s = r.ctx.ChipSettings;
        int printed = 0;
        for (std::size_t i = 1; i < kReadReportCount; ++i)
            r.answers.Hooks().Reports[i] = [&, i](int n) {
                ++printed;
                for (const std::string& line : handlers.Reads[i](r.ctx, controls, n)) r.log.AddInfo(line);
            };
        struct Step {
            const char* what;
            std::size_t span, want;
            ReadReport report;
            void (TCommands::*command)();
        };
        const Step steps[] = {
            {"read information", ReadInfoDataBytes(s), row.info, ReadInfoReportFor(s.FamilyCode),
             &TCommands::ReadAvrxxChipID1Click},
            {"read user row", ReadUserRowDataBytes(s), row.userRow, ReadUserRowReportFor(s.FamilyCode),
             &TCommands::ReadUserSignature1Click},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(row.chip) + ", " + step.what);
            EXPECT_EQ(step.span, step.want);
            printed = 0;
            if (step.want > 0) {
                const Images before(r.ctx);
                (r.commands.*step.command)();
                r.Reply(1, Data(step.want - 1));
                EXPECT_EQ(r.log.lines.back(), "CH1: cstStrDefErrPkt");
                EXPECT_EQ(r.gauges[0].color, GaugeColor::Red);
                EXPECT_EQ(printed, 0);
                EXPECT_TRUE(Images(r.ctx) == before);
            }
            (r.commands.*step.command)();
            const std::size_t logged = r.log.lines.size();
            r.Reply(1, Data(step.want));
            EXPECT_EQ(r.gauges[0].color, GaugeColor::Blue);
            EXPECT_EQ(r.ctx.Ch(1).State, csIdle);
            EXPECT_EQ(printed, step.report == ReadReport::None ? 0 : 1);
            if (step.report != ReadReport::None) {
                // The report's lines, from the answer as it came.
                const Lines want = handlers.Reads[std::size_t(step.report)](r.ctx, controls, 1);
                EXPECT_FALSE(want.empty());
                EXPECT_EQ(Lines(r.log.lines.begin() + std::ptrdiff_t(logged), r.log.lines.end()), want);
            }
        }
    }
}

}  // namespace
}  // namespace dvt
