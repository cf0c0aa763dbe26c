// The answer check demands exactly what the chosen chip's report reads: for
// every chip of the table, the report prints the last byte of the span and
// nothing beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ChipSelectATx.h"
#include "FamilyHandlers.h"
#include "ReportSpans.h"

namespace dvt {
namespace {

constexpr int kChannel = 2;  // channel 1's SAM report would also fill the user row

// Fills the answer as the answer check leaves it: `span` data bytes (never
// 0, so a text field does not end early), zeros behind them.
void Answer(TChannel& ch, std::size_t span) {
    ch.RxPacket.fill(0);
    for (std::size_t i = 0; i < 8 + span; ++i) ch.RxPacket[i] = std::uint8_t(i * 37 % 255 + 1);
    ch.RxPacketLen = std::uint16_t(8 + span + 2);
}

TEST(ReportSpans, EveryChipsReportReadsExactlyTheSpanItsAnswerMustCarry) {
    const FamilyHandlerSet handlers = MakeFamilyHandlers();
    RecordingFormControls controls;
    for (const ChipSeries& series : ChipSeriesTable()) {
        for (std::string_view name : series.Chips) {
            auto ctx = MakeContext();
            ASSERT_TRUE(SelectChipByName(*ctx, name)) << name;
            const TChipSettings& s = ctx->ChipSettings;
            struct Kind {
                ReadReport report;
                std::size_t span;
            };
            for (const Kind k : {Kind{ReadInfoReportFor(s.FamilyCode), ReadInfoDataBytes(s)},
                                 Kind{ReadUserRowReportFor(s.FamilyCode), ReadUserRowDataBytes(s)}}) {
                if (k.report == ReadReport::None) {
                    EXPECT_EQ(k.span, 0u) << name;
                    continue;
                }
                const auto& report = handlers.Reads[std::size_t(k.report)];
                ASSERT_TRUE(report) << ReadReportName(k.report);
                SCOPED_TRACE(std::string(name) + " " + std::string(ReadReportName(k.report)));
                ASSERT_GT(k.span, 0u);
                TChannel& ch = ctx->Ch(kChannel);
                Answer(ch, k.span);
                const Lines printed = report(*ctx, controls, kChannel);

                // The last byte of the span is printed...
                ch.RxPacket[8 + k.span - 1] ^= 0x5A;
                EXPECT_NE(report(*ctx, controls, kChannel), printed);
                ch.RxPacket[8 + k.span - 1] ^= 0x5A;
                // ... and nothing beyond it.
                std::fill(ch.RxPacket.begin() + std::ptrdiff_t(8 + k.span), ch.RxPacket.end(), std::uint8_t(0xA5));
                EXPECT_EQ(report(*ctx, controls, kChannel), printed);
            }
        }
    }
}

}  // namespace
}  // namespace dvt
