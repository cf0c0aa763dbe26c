// The simulated unit's SAM answers read through the reports: the chip's
// unique ID and user row come out where the reports print them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FamilyHandlers.h"
#include "HdlChipSettSAMx.h"
#include "SimUnit.h"

namespace {

using dvt::sim::Bytes;

// An empty prefix and offset 0 leave just the hex bytes, made by the reports' own row formatter,
// so the tests compare which bytes are printed rather than how hex is written.
std::string Hex(std::span<const std::uint8_t> b) { return dvt::SamHexRow("", b, 0, b.size()); }

// A request as far as the answers look at it: the family at byte 4 and
// FlashSize at bytes 18-19.
Bytes Request(std::uint8_t family) {
    Bytes r(72, 0);
    r[4] = family;
    // The low byte comes first: 0x00 then 0x01 reads as 0x0100, which is 256.
    r[18] = 0x00;
    r[19] = 0x01;  // 256 KB
    return r;
}

// Builds a context as if the channel had just received the answer. The data goes in from packet
// byte 8, and RxPacketLen counts those 8 leading bytes too, so 100 data bytes give a length of
// 108.
std::unique_ptr<dvt::DvtContext> Answered(const Bytes& data, std::uint8_t family, int channel) {
    auto ctx = dvt::MakeContext();
    ctx->ChipSettings.FamilyCode = family;
    auto& p = ctx->Ch(channel).RxPacket;
    // The copy starts 8 bytes in, so the limit is the packet size less 8; a longer answer is cut
    // there.
    std::copy_n(data.begin(), std::min(data.size(), p.size() - 8), p.begin() + 8);
    ctx->Ch(channel).RxPacketLen = std::uint16_t(std::min(data.size() + 8, p.size()));
    return ctx;
}

void FillUserRow(dvt::sim::SimChip& chip) {
    Bytes row(dvt::sim::SimChip::kUserRowBytes);
    // Gives 3, 10, 17 and so on, wrapping at 256. As 7 is odd, 256 bytes in a row are all
    // different, and a shifted read shows up.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t(i * 7 + 3);
    chip.Write(dvt::sim::Memory::UserRow, 0, row);
}

TEST(SamSimulatedUnit, InformationReportsFindTheUniqueIdAndTheUserRow) {
    dvt::sim::SimChip chip;
    FillUserRow(chip);
    const auto id = chip.Identity().uniqueId;
    const Bytes row = chip.ReadAll(dvt::sim::Memory::UserRow);
    const dvt::FamilyHandlerSet set = dvt::MakeFamilyHandlers();
    for (const std::uint8_t f : {0xA0, 0xA2, 0xA8, 0xB0, 0xB8, 0xC0}) {
        auto ctx = Answered(dvt::sim::ReadInfoData(chip, Request(f)), f, 1);
        dvt::RecordingFormControls controls;
        // The family picks the report, and the report's number is the index into the handler
        // table.
        const dvt::Lines lines = set.Reads[std::size_t(dvt::ReadInfoReportFor(f))](*ctx, controls, 1);
        const std::string idText = Hex(id);
        const bool labelled = f <= 0xB0;
        // A whole line must match, exactly once. The families up to 0xB0 print the label before
        // the ID; 0xB8 and 0xC0 print the bare hex row.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), (labelled ? ">Unique ID=" : "") + idText), 1)
            << std::hex << int(f);
        // For 0xA0, 0xA2 and 0xA8 the report also stores the user row in the context, 256 bytes
        // for 0xA0 and 512 for the other two.
        if (f <= 0xAF) {
            const std::size_t n = f == 0xA0 ? 256 : 512;
            EXPECT_TRUE(std::equal(row.begin(), row.begin() + std::ptrdiff_t(n), ctx->UserRowImage.begin()))
                << std::hex << int(f);
        }
        if (f == 0xC0) {
            EXPECT_EQ(lines.back(), "> Chip 1 GPNVM Data : 00 00 00 00 ");
        }
    }
}

TEST(SamSimulatedUnit, UserRowReportsPrintTheChipsUserRow) {
    dvt::sim::SimChip chip;
    FillUserRow(chip);
    const Bytes row = chip.ReadAll(dvt::sim::Memory::UserRow);
    const dvt::FamilyHandlerSet set = dvt::MakeFamilyHandlers();
    for (const std::uint8_t f : {0xA0, 0xA2, 0xA8, 0xB0, 0xB8, 0xC0}) {
        auto ctx = Answered(dvt::sim::ReadUserRowData(chip, Request(f)), f, 2);
        dvt::RecordingFormControls controls;
        const dvt::Lines lines = set.Reads[std::size_t(dvt::ReadUserRowReportFor(f))](*ctx, controls, 2);
        // At 16 bytes a row this is 256 or 512 bytes. 0xA2 prints 256 here, though its information
        // report stores 512.
        const std::size_t rows = f == 0xA0 || f == 0xA2 ? 16 : 32;
        ASSERT_EQ(lines.size(), rows + 1) << std::hex << int(f);
        for (std::size_t r = 0; r < rows; ++r) {
            const std::string& line = lines[r + 1];
            const std::string bytes = Hex(std::span<const std::uint8_t>(row).subspan(16 * r, 16));
            ASSERT_GE(line.size(), bytes.size());
            // Only the tail of the line is compared, which leaves the row's prefix free. The size
            // check above keeps the subtraction from wrapping.
            EXPECT_EQ(line.substr(line.size() - bytes.size()), bytes) << std::hex << int(f) << " row " << r;
        }
    }
}

}  // namespace
