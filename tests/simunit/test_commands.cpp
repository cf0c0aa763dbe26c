// The unit's answer to every command, for packets built by the program's own
// senders, and what each command does to the simulated chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "ReportSpans.h"
#include "SimTestKit.h"

namespace dvt::simtest {
namespace {

using sim::Memory;
using sim::SimChip;
using sim::SimUnit;

// Neighbouring bytes differ by 7, and i >> 8 adds one more for each further 256 bytes. With seed
// 0, index 1 holds 7 and index 256 holds 1 rather than 0 again, so data that lands 256 bytes off
// does not compare equal.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

// An empty buffer passes too. The range checks below rely on this: for block 0 there is nothing in
// front of the block, and for block 2044 nothing behind it.
bool AllFF(const Bytes& b) {
    return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0xFF; });
}

// googletest builds a new fixture for each test, so a test starts with an erased chip, default
// settings and empty counters. Requests come from prog, go through unit.Respond, and their effect
// is then read straight from chip.
class Commands : public ::testing::Test {
protected:
    SimUnit unit;  // not started: its answers come back through Respond
    // A reference into unit, so it has to be declared after it: members are initialized in the
    // order of their declaration.
    SimChip& chip = unit.Chip();
    ProgramSide prog;
};

TEST_F(Commands, StatusAnswerRepeatsTheRequestHeaderAndErases) {
    chip.Fill(Memory::Flash, 0x00);
    chip.Fill(Memory::Eeprom, 0x00);
    const Bytes req = prog.Operation(opErase);
    const ReadAnswer a = Ask(unit, req);
    ASSERT_TRUE(a.framed);
    EXPECT_EQ(a.check, 0x00);
    EXPECT_EQ(a.PayloadLength(), 1u);
    // Only the first six bytes are compared. Bytes 6 and 7 hold the payload length, which in the
    // answer is 1 for the lone status byte.
    EXPECT_TRUE(std::equal(req.begin(), req.begin() + 6, a.packet.begin()));
    EXPECT_TRUE(AllFF(chip.ReadAll(Memory::Flash)));
    EXPECT_TRUE(AllFF(chip.ReadAll(Memory::Eeprom)));
}

struct BlankCase {
    std::uint16_t flashSize;
    std::size_t dirtyAt;
    std::uint8_t status;
};

// Each size is tried with a dirty byte just inside it, which gives 0x15, or just outside it, which
// gives 0x00. Plain values count kilobytes: 4 means 4096 bytes, so offset 4095 matters and 4096
// does not. 0x8200 without its top bit is 0x200, taken as 512 bytes.
TEST_F(Commands, BlankCheckCoversTheChipsFlashSize) {
    const BlankCase cases[] = {
        {4, 4095, 0x15},      {4, 4096, 0x00},          // 4 KB
        {0x8200, 511, 0x15},  {0x8200, 512, 0x00},      // 512 bytes
        {2048, 0x1FFFFF, 0x15}, {1024, 0x100000, 0x00}, // 2 MB and 1 MB
    };
    for (const BlankCase& c : cases) {
        // Removes the dirty byte of the case before. Left in place, the byte at 511 would make the
        // next case, which expects 512 blank bytes, fail.
        chip.Reset();
        chip.Write(Memory::Flash, c.dirtyAt, Bytes{0x7F});
        // Has to be set before Operation builds the packet, since the unit learns the size from
        // the request and not from the chip.
        prog.s.FlashSize = c.flashSize;
        EXPECT_EQ(Ask(unit, prog.Operation(opBlankCheck)).check, c.status)
            << "FlashSize " << c.flashSize << ", dirty byte at " << c.dirtyAt;
    }
}

struct BlockCase {
    std::uint32_t flashBase;
    std::uint16_t block;
};

TEST_F(Commands, FlashBlocksAreAddressedInKilobytes) {
    // Block k covers chip offsets k x 1024 .. k x 1024 + 4095, also beyond
    // the first MiB and up to the last block that fits the 2 MiB.
    const BlockCase cases[] = {{0, 0}, {0x8000, 4}, {0x400000, 1024}, {0, 1028}, {0, 2044}};
    prog.s.FlashSize = 2048;
    for (const BlockCase& c : cases) {
        chip.Reset();
        prog.s.FlashBase = c.flashBase;
        const Bytes data = Pattern(4096, std::uint8_t(c.block));
        // Where the sender looks for the block in the program's image. This index depends on the
        // flash base as well as the block, while the chip offset `at` below depends on the block
        // alone, so the two are worked out separately.
        const std::size_t image = std::size_t(ImageBlockIndex(c.flashBase, c.block));
        std::copy(data.begin(), data.end(), prog.ctx.FlashImage.begin() + std::ptrdiff_t(image));
        const std::size_t at = std::size_t(c.block) * 1024;

        EXPECT_EQ(Ask(unit, prog.FlashBlock(c.block)).check, 0x00) << "block " << c.block;
        EXPECT_EQ(chip.Read(Memory::Flash, at, 4096), data) << "block " << c.block;
        EXPECT_TRUE(AllFF(chip.Read(Memory::Flash, 0, at))) << "block " << c.block;
        // The length asked for is larger than what is left, and the read is clipped at the end of
        // the flash. Together with the line above this shows that no byte outside the block
        // changed.
        EXPECT_TRUE(AllFF(chip.Read(Memory::Flash, at + 4096, SimChip::kFlashBytes))) << "block " << c.block;

        const ReadAnswer r = Ask(unit, prog.Command(cmdReadFlash, c.block));
        ASSERT_TRUE(r.IsData()) << "block " << c.block;
        EXPECT_EQ(r.Data(), data) << "block " << c.block;
    }
}

TEST_F(Commands, BlocksPastTheFlashAreRefusedWithoutTouchingIt) {
    // Builds an edit that overwrites the block number in bytes 1 and 2, low byte first: 2045 is
    // 0x07FD and becomes FD 07. The packet is built for block 0 and only then redirected, so the
    // sender never has to fetch image data for a block outside the flash.
    auto toBlock = [](std::uint16_t k) {
        return [k](Bytes& p) {
            p[1] = std::uint8_t(k);
            p[2] = std::uint8_t(k >> 8);
        };
    };
    // Zeros, because a block of FF would leave the erased flash as it was even if it were stored
    // by mistake.
    std::fill(prog.ctx.FlashImage.begin(), prog.ctx.FlashImage.begin() + 4096, 0x00);
    // Block 2045 starts at 2094080 and would end at 2098176, 1024 bytes past the 2 MiB. One that
    // fits only in part is refused as a whole. Edited renews the check value; otherwise the answer
    // would be 0x23 for the wrong check value, not 0x55.
    EXPECT_EQ(Ask(unit, Edited(prog.FlashBlock(0), toBlock(2045))).check, 0x55);
    EXPECT_EQ(Ask(unit, Edited(prog.FlashBlock(0), toBlock(0xFFFF))).check, 0x55);
    EXPECT_EQ(Ask(unit, Edited(prog.Command(cmdReadFlash, 0), toBlock(2045))).check, 0x55);
    EXPECT_TRUE(AllFF(chip.ReadAll(Memory::Flash)));
}

TEST_F(Commands, ProgrammingUnerasedFlashLeavesTheAndUntilAnErase) {
    std::fill(prog.ctx.FlashImage.begin(), prog.ctx.FlashImage.begin() + 4096, 0xF0);
    ASSERT_EQ(Ask(unit, prog.FlashBlock(0)).check, 0x00);
    // The second program goes over the first without an erase, so the cells keep F0 & 3C = 30. The
    // program is still answered with 0x00, and only the read shows the difference.
    std::fill(prog.ctx.FlashImage.begin(), prog.ctx.FlashImage.begin() + 4096, 0x3C);
    ASSERT_EQ(Ask(unit, prog.FlashBlock(0)).check, 0x00);
    EXPECT_EQ(Ask(unit, prog.Command(cmdReadFlash, 0)).Data(), Bytes(4096, 0x30));
    EXPECT_EQ(Ask(unit, prog.Operation(opBlankCheck)).check, 0x15);
    ASSERT_EQ(Ask(unit, prog.Operation(opErase)).check, 0x00);
    EXPECT_EQ(Ask(unit, prog.Operation(opBlankCheck)).check, 0x00);
    // The image still holds 3C. On erased cells the AND with FF gives the image byte itself, so
    // the same request that left 30 before now reads back whole.
    ASSERT_EQ(Ask(unit, prog.FlashBlock(0)).check, 0x00);
    EXPECT_EQ(Ask(unit, prog.Command(cmdReadFlash, 0)).Data(), Bytes(4096, 0x3C));
}

TEST_F(Commands, TouchControllerBlocksAre6144Bytes) {
    // The read request below passes no length, so the unit has to choose 6144 bytes from the
    // family code the packet carries.
    prog.s.FamilyCode = 0xFA;
    const Bytes data = Pattern(kTouchBlockBytes, 3);
    std::copy(data.begin(), data.end(), prog.ctx.FlashImage.begin());
    ASSERT_EQ(Ask(unit, prog.FlashBlock(0, kTouchBlockBytes)).check, 0x00);
    const ReadAnswer r = Ask(unit, prog.Command(cmdReadFlash, 0));
    ASSERT_TRUE(r.IsData());
    EXPECT_EQ(r.Data(), data);
}

TEST_F(Commands, EepromTakesTheChipsSizeFromTheWholeImage) {
    // The sender passes on the full 4096-byte buffer whatever the size is; the unit stores and
    // returns just the first EepromSize bytes. Size 0 is the edge case: nothing is stored, the
    // memory stays erased, and the read is answered with an empty payload.
    for (std::uint16_t size : {512, 4096, 0}) {
        chip.Reset();
        prog.s.EepromSize = size;
        const Bytes image = Pattern(4096, std::uint8_t(size >> 4));
        std::copy(image.begin(), image.end(), prog.ctx.EepromImage.begin());
        ASSERT_EQ(Ask(unit, prog.EepromBuffer()).check, 0x00) << size;
        EXPECT_EQ(chip.Read(Memory::Eeprom, 0, size), Bytes(image.begin(), image.begin() + size)) << size;
        // For size 4096 this range starts at the end of the memory, so the read is empty and the
        // check passes.
        EXPECT_TRUE(AllFF(chip.Read(Memory::Eeprom, size, 4096))) << size;

        const ReadAnswer r = Ask(unit, prog.Command(cmdReadEeprom, 0));
        ASSERT_TRUE(r.framed && r.check == 0x00) << size;
        EXPECT_EQ(r.Data(), Bytes(image.begin(), image.begin() + size)) << size;
    }
}

TEST_F(Commands, WriteConfigurationStoresHeaderUserRowAndRegionLocks) {
    prog.s.FuseLow = 0x62;
    prog.s.LockByte = 0x3C;
    const Bytes row = Pattern(1024, 9);
    std::copy(row.begin(), row.end(), prog.ctx.UserRowImage.begin());
    // One bit per byte, 01, 02, 04 up to 80, then again from 01. Swapped or shifted bytes inside a
    // group of eight would show in the comparison.
    for (std::size_t i = 0; i < 32; ++i) prog.ctx.LockRegionBits[i] = std::uint8_t(1u << (i % 8));

    const Bytes req = prog.UserData(opWriteConfig);
    ASSERT_EQ(Ask(unit, req).check, 0x00);
    // The payload starts after the 8-byte header. Its first 64 bytes, packet offsets 8 to 71, are
    // kept as they are and make up the whole configuration memory.
    EXPECT_EQ(chip.ReadAll(Memory::Config), Bytes(req.begin() + 8, req.begin() + 72));
    EXPECT_EQ(chip.Read(Memory::Config, SimChip::kFuseLow, 1), Bytes{0x62});
    EXPECT_EQ(chip.ReadAll(Memory::UserRow), row);
    EXPECT_EQ(chip.ReadAll(Memory::LockRegions),
              Bytes(prog.ctx.LockRegionBits.begin(), prog.ctx.LockRegionBits.end()));

    // Writing the user row changes the user row only.
    const Bytes row2 = Pattern(1024, 77);
    std::copy(row2.begin(), row2.end(), prog.ctx.UserRowImage.begin());
    // The next request is built from changed settings. If writing the user row also stored the
    // configuration, FuseLow would read 00 below instead of 62.
    prog.s.FuseLow = 0x00;
    ASSERT_EQ(Ask(unit, prog.UserData(opWriteUserRow)).check, 0x00);
    EXPECT_EQ(chip.ReadAll(Memory::UserRow), row2);
    EXPECT_EQ(chip.Read(Memory::Config, SimChip::kFuseLow, 1), Bytes{0x62});
}

// Offsets count from the start of the packet, header included, so offset 8 is the first payload
// byte. Two-byte values are listed byte by byte: Lock16 C55C at offset 914 shows its low byte 5C.
struct InfoCase {
    std::uint8_t family;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;  // packet offset, value
};

TEST_F(Commands, ReadInformationShowsTheConfigurationLastWritten) {
    // Written: FuseLow 11, FuseHigh 22, LockByte 33, FuseExt 44, Fuse5 55,
    // Fuse6 66, Fuse7 77, Fuse8 08, Lock16 C55C. The read request then
    // carries other values, which must not show.
    const InfoCase cases[] = {
        {0x00, {{8, 0x33}, {10, 0x11}}},
        {0x20, {{12, 0x11}, {13, 0x22}, {14, 0x44}, {16, 0x33}}},
        {0x70, {{904, 0x11}, {905, 0x22}, {906, 0x33}, {908, 0x44}, {909, 0x55}, {910, 0x66}, {911, 0x77},
                {912, 0x08}, {914, 0x5C}}},
        {0x78, {{904, 0x11}, {905, 0x22}, {906, 0x33}, {909, 0x55}, {914, 0x5C}}},
        {0x74, {{328, 0x5C}, {329, 0xC5}, {330, 0xC5}, {331, 0x5C}, {344, 0x11}, {345, 0x22}, {346, 0x33},
                {349, 0x55}, {350, 0x66}, {351, 0x77}, {352, 0x08}}},
        {0x80, {{12, 0x11}, {13, 0x22}, {14, 0x44}, {16, 0x66}, {17, 0x77}, {19, 0x33}}},
    };
    for (const InfoCase& c : cases) {
        chip.Reset();
        prog.s.FamilyCode = c.family;
        prog.s.FuseLow = 0x11, prog.s.FuseHigh = 0x22, prog.s.LockByte = 0x33, prog.s.FuseExt = 0x44;
        prog.s.Fuse5 = 0x55, prog.s.Fuse6 = 0x66, prog.s.Fuse7 = 0x77, prog.s.Fuse8 = 0x08, prog.s.Lock16 = 0xC55C;
        ASSERT_EQ(Ask(unit, prog.UserData(opWriteConfig)).check, 0x00);
        // From here the settings differ from what was written to the chip. An answer that copied
        // the request's own values would show EE, or 0 for Fuse8, in place of the expected bytes.
        prog.s.FuseLow = prog.s.FuseHigh = prog.s.LockByte = prog.s.FuseExt = 0xEE;
        prog.s.Fuse5 = prog.s.Fuse6 = prog.s.Fuse7 = 0xEE;
        prog.s.Fuse8 = 0;
        prog.s.Lock16 = 0xEEEE;
        const ReadAnswer a = Ask(unit, prog.Operation(opReadInfo));
        ASSERT_TRUE(a.IsData()) << std::hex << int(c.family);
        for (const auto& [at, value] : c.bytes) {
            // The last two bytes are the check value and not report data. Stopping the test here
            // also keeps the index below inside the packet.
            ASSERT_LT(at, a.packet.size() - 2);
            EXPECT_EQ(a.packet[at], value) << "family " << std::hex << int(c.family) << ", offset " << std::dec << at;
        }
    }
}

// The row's place is fixed by the family; its length is too, except for family 0x80, where it
// equals the flash page size given in the request.
struct RowPlace {
    std::uint8_t family;
    std::uint16_t flashPage;  // XMEGA: the user signature is one page
    std::size_t at;           // packet offset of the user row
    std::size_t length;
    std::size_t after;        // packet offset of what follows it (0: nothing checked)
};

TEST_F(Commands, ReadInformationPlacesTheUserRowWhereTheReportReadsIt) {
    sim::ChipIdentity id;
    // 0x81 marks the start of the production signature row. The user row's pattern holds other
    // values at 128, 256 and 512 (A8, 29 and 2A), so a row that ran on too long would not be
    // mistaken for it.
    id.calibration = {0x81, 0x82, 0x83, 0x84};
    chip.SetIdentity(id);
    const Bytes row = Pattern(1024, 40);
    chip.Write(Memory::UserRow, 0, row);
    const RowPlace cases[] = {
        {0x70, 64, 1032, 64, 0},  {0x78, 64, 1032, 64, 0},   {0x74, 64, 392, 32, 0},
        {0x80, 256, 20, 256, 276}, {0x80, 512, 20, 512, 532}, {0x80, 128, 20, 128, 148},
        {0xA0, 64, 344, 256, 0},  {0xA2, 64, 344, 512, 0},   {0xA8, 64, 344, 512, 0},
        {0xB0, 64, 104, 512, 0},
    };
    for (const RowPlace& c : cases) {
        prog.s.FamilyCode = c.family;
        // For family 0x80 this moves everything behind the row: the row starts at 20, so a page of
        // 256 puts the next byte at 276, 512 puts it at 532 and 128 at 148.
        prog.s.FlashPageSize = c.flashPage;
        const ReadAnswer a = Ask(unit, prog.Operation(opReadInfo));
        ASSERT_TRUE(a.IsData());
        // Needed before the iterators below are formed, because moving one past the end of the
        // packet is undefined behaviour.
        ASSERT_LE(c.at + c.length, a.packet.size() - 2);
        EXPECT_EQ(Bytes(a.packet.begin() + std::ptrdiff_t(c.at), a.packet.begin() + std::ptrdiff_t(c.at + c.length)),
                  Bytes(row.begin(), row.begin() + std::ptrdiff_t(c.length)))
            << "family " << std::hex << int(c.family) << std::dec << ", page " << c.flashPage;
        // XMEGA: the production signature row starts right after the page.
        if (c.after) {
            EXPECT_EQ(a.packet[c.after], 0x81) << "page " << c.flashPage;
        }
    }
}

// Families 0xB8 and 0xC0 appear twice in the table since their answer carries both IDs, the device
// ID at 40 and the unique ID at 48. Where the length is 3, only the first three of the four device
// ID bytes are compared.
struct IdPlace {
    std::uint8_t family;
    std::size_t at;
    bool unique;  // the unique ID, else the device ID
    std::size_t length;
};

TEST_F(Commands, ReadInformationCarriesTheChipsIdentity) {
    sim::ChipIdentity id;
    id.deviceId = {0x1E, 0x42, 0x43, 0x44};
    // Sixteen different values, A0 to AF, so a unique ID that starts at the wrong offset or comes
    // in another order is noticed.
    for (std::size_t i = 0; i < 16; ++i) id.uniqueId[i] = std::uint8_t(0xA0 + i);
    chip.SetIdentity(id);
    const IdPlace cases[] = {
        {0x00, 14, false, 4}, {0x20, 8, false, 3},  {0x70, 520, false, 3}, {0x74, 520, false, 3},
        {0x80, 8, false, 3},  {0xA0, 856, true, 16}, {0xA8, 856, true, 16}, {0xB0, 628, true, 16},
        {0xB8, 40, false, 4}, {0xB8, 48, true, 16},  {0xC0, 40, false, 4}, {0xC0, 48, true, 16},
    };
    for (const IdPlace& c : cases) {
        prog.s.FamilyCode = c.family;
        const ReadAnswer a = Ask(unit, prog.Operation(opReadInfo));
        ASSERT_TRUE(a.IsData());
        ASSERT_LE(c.at + c.length, a.packet.size() - 2);
        const Bytes want = c.unique ? Bytes(id.uniqueId.begin(), id.uniqueId.begin() + std::ptrdiff_t(c.length))
                                    : Bytes(id.deviceId.begin(), id.deviceId.begin() + std::ptrdiff_t(c.length));
        EXPECT_EQ(Bytes(a.packet.begin() + std::ptrdiff_t(c.at), a.packet.begin() + std::ptrdiff_t(c.at + c.length)),
                  want)
            << "family " << std::hex << int(c.family) << std::dec << " at " << c.at;
    }
}

TEST_F(Commands, IspCalibrationBytesFollowTheRequestedCount) {
    prog.s.FamilyCode = 0x23;
    for (std::uint8_t count : {0, 4, 9}) {
        // For this family the setting is a number of bytes and not a fuse value. The payload is 12
        // fixed bytes plus that many: 12, 16 and 21 for the three cases.
        prog.s.Fuse8 = count;
        const ReadAnswer a = Ask(unit, prog.Operation(opReadInfo));
        ASSERT_TRUE(a.IsData());
        EXPECT_EQ(a.Data().size(), 12u + count) << int(count);
        const auto cal = chip.Identity().calibration;
        // Compares no more bytes than the identity holds. If more are requested, the length above
        // still counts them, but their contents are not checked.
        const std::size_t n = std::min<std::size_t>(count, cal.size());
        EXPECT_TRUE(std::equal(cal.begin(), cal.begin() + std::ptrdiff_t(n), a.packet.begin() + 20)) << int(count);
    }
}

// eepromPage comes last because it has a default: a case that names three values gets 64. Family
// 0x70 is listed with both sizes, as its row shrinks from 64 to 32 bytes with the EEPROM page.
struct UserRowCase {
    std::uint8_t family;
    std::uint16_t flashPage;
    std::size_t length;
    std::uint8_t eepromPage = 64;
};

// Family 0x80 answers one flash page, so 256 and 512 give different lengths from the same chip.
// For 0x20 and 0xFD the whole 1024 bytes come back. The data starts at the first byte of the row
// in every case.
TEST_F(Commands, ReadUserRowAnswersTheFamilysRow) {
    const Bytes row = Pattern(1024, 5);
    chip.Write(Memory::UserRow, 0, row);
    const UserRowCase cases[] = {
        {0x70, 64, 64},   {0x70, 64, 32, 32}, {0x78, 64, 64},   {0x74, 64, 128},  {0xA0, 64, 256},  {0xA2, 64, 256},
        {0xA8, 64, 512},  {0xB0, 64, 512},  {0xB8, 64, 512},  {0xC0, 64, 512},  {0x80, 256, 256},
        {0x80, 512, 512}, {0x20, 64, 1024}, {0xFD, 64, 1024},
    };
    for (const UserRowCase& c : cases) {
        prog.s.FamilyCode = c.family;
        prog.s.FlashPageSize = c.flashPage;
        prog.s.EepromPageSize = c.eepromPage;
        const ReadAnswer a = Ask(unit, prog.Operation(opReadUserRow));
        ASSERT_TRUE(a.IsData());
        EXPECT_EQ(a.Data(), Bytes(row.begin(), row.begin() + std::ptrdiff_t(c.length)))
            << "family " << std::hex << int(c.family);
    }
}

// The program refuses a report answer shorter than the chosen chip's report
// reads; the unit's answers must be long enough for every family code, with
// the smallest and the largest settings that move a report's rows.
TEST_F(Commands, EveryFamilysReportFindsAllItsBytes) {
    struct Sizes {
        std::uint16_t flashPage;
        std::uint8_t eepromPage, calibration;
    };
    // These values are fields of the request, so they have to be in the settings before either
    // report is asked for. Fuse8 takes the calibration count, as in the test of the calibration
    // bytes.
    for (const Sizes z : {Sizes{16, 16, 0}, Sizes{512, 64, 4}}) {
        prog.s.FlashPageSize = z.flashPage;
        prog.s.EepromPageSize = z.eepromPage;
        prog.s.Fuse8 = z.calibration;
        // An int, because a std::uint8_t would wrap from 255 to 0 and the loop would never end.
        for (int f = 0; f <= 0xFF; ++f) {
            prog.s.FamilyCode = std::uint8_t(f);
            const ReadAnswer info = Ask(unit, prog.Operation(opReadInfo));
            ASSERT_TRUE(info.IsData()) << "family " << f;
            // At least, not exactly: a longer answer is accepted by the program, a shorter one is
            // not. The packet size below is the limit from the other side.
            EXPECT_GE(info.Data().size(), ReadInfoDataBytes(prog.s)) << "family " << std::hex << f;
            EXPECT_LE(info.packet.size(), kPacketSize);

            const ReadAnswer row = Ask(unit, prog.Operation(opReadUserRow));
            ASSERT_TRUE(row.IsData()) << "family " << f;
            EXPECT_GE(row.Data().size(), ReadUserRowDataBytes(prog.s)) << "family " << std::hex << f;
        }
    }
}

TEST_F(Commands, DownloadKeepsSettingsImageAndEeprom) {
    prog.s.FlashSize = 8;
    const Bytes lines = Pattern(4096, 1);
    // Byte offset 4096 is block 4, the one sent below. The first 4096 bytes of the image are not
    // sent and must come out as FF.
    std::copy(lines.begin(), lines.end(), prog.ctx.FlashImage.begin() + 4096);
    const Bytes eep = Pattern(4096, 2);
    std::copy(eep.begin(), eep.end(), prog.ctx.EepromImage.begin());

    // The settings packet has to come first, since it opens a download and discards what the one
    // before had collected. The image and EEPROM packets then fill it, and the reset ends it.
    ASSERT_EQ(Ask(unit, prog.Settings("ATmega32A")).check, 0x00);
    ASSERT_EQ(Ask(unit, prog.ImageLines(4)).check, 0x00);
    ASSERT_EQ(Ask(unit, prog.DataBlock()).check, 0x00);
    ASSERT_EQ(Ask(unit, prog.Reset()).check, 0x00);

    // A snapshot held by value. It does not follow the unit, which is why it is fetched again
    // after the second settings packet.
    sim::DownloadState d = unit.Download();
    ASSERT_TRUE(d.settings.has_value());
    EXPECT_EQ(unit::SettingsDownload::Text(d.settings->ChipName), "ATmega32A");
    EXPECT_EQ(d.settings->Settings.FlashSize, 8);
    EXPECT_EQ(Bytes(d.image.begin() + 4096, d.image.begin() + 8192), lines);
    EXPECT_TRUE(AllFF(Bytes(d.image.begin(), d.image.begin() + 4096)));
    EXPECT_EQ(d.eeprom, eep);
    EXPECT_EQ(d.imagePackets, 1u);
    EXPECT_EQ(d.eepromPackets, 1u);
    EXPECT_EQ(d.resets, 1u);
    EXPECT_TRUE(AllFF(chip.ReadAll(Memory::Flash)));  // a download does not program the chip

    // The next download starts afresh.
    ASSERT_EQ(Ask(unit, prog.Settings("ATmega16A")).check, 0x00);
    d = unit.Download();
    EXPECT_EQ(unit::SettingsDownload::Text(d.settings->ChipName), "ATmega16A");
    EXPECT_TRUE(AllFF(d.image));
    // Counters start again along with the contents, so a count tells how many packets the current
    // download received.
    EXPECT_EQ(d.imagePackets, 0u);
}

// The changed status stands in for 0x00 only. A data answer has no success status to replace and
// still reads as data, and a failed blank check still reports 0x15.
TEST_F(Commands, SuccessStatusCanBeSix) {
    unit.SetSuccessStatus(0x06);
    std::fill(prog.ctx.FlashImage.begin(), prog.ctx.FlashImage.begin() + 4096, 0x00);  // a block that is data
    EXPECT_EQ(Ask(unit, prog.Operation(opErase)).check, 0x06);
    EXPECT_EQ(Ask(unit, prog.Settings()).check, 0x06);
    EXPECT_EQ(Ask(unit, prog.FlashBlock(0)).check, 0x06);
    EXPECT_TRUE(Ask(unit, prog.Command(cmdReadFlash, 0)).IsData());
    EXPECT_EQ(Ask(unit, prog.Operation(opBlankCheck)).check, 0x15);
}

// Requests are stored as functions, so a packet is built when its case runs. An empty status means
// the unit must stay silent, which is not the same as answering with an error code.
struct BadRequest {
    const char* what;
    std::function<Bytes(ProgramSide&)> build;
    std::optional<std::uint8_t> status;  // none: no answer at all
};

TEST_F(Commands, PacketsTheUnitCannotUseGetAnErrorOrNothing) {
    const BadRequest cases[] = {
        {"wrong check value",
         [](ProgramSide& p) {
             Bytes b = p.Operation(opErase);
             // Flips one bit of the check value and does not go through Edited, which would repair
             // it. The other altered packets do go through Edited, so that their own error is
             // reached and not 0x23.
             b.back() ^= 1;
             return b;
         },
         0x23},
        {"unknown sub-command", [](ProgramSide& p) { return Edited(p.Operation(opErase), [](Bytes& b) { b[1] = 0x77; }); },
         0x25},
        {"length field off by one",
         [](ProgramSide& p) { return Edited(p.Command(cmdReadFlash, 0), [](Bytes& b) { b[6] = 0x41; }); }, 0x20},
        {"payload too short for the command",
         [](ProgramSide& p) {
             return Edited(p.Command(cmdReadFlash, 0), [](Bytes& b) {
                 // Header, 10 payload bytes and check value. The length field is changed to match,
                 // so the packet is consistent in itself and only too short for a flash read.
                 b.resize(8 + 10 + 2);
                 b[6] = 10;
             });
         },
         0x20},
        {"byte 3 not 3", [](ProgramSide& p) { return Edited(p.Operation(opErase), [](Bytes& b) { b[3] = 4; }); }, 0x20},
        {"reset without REST", [](ProgramSide& p) { return Edited(p.Reset(), [](Bytes& b) { b[2] = 'X'; }); }, 0x20},
        {"settings with a damaged inner sum",
         [](ProgramSide& p) { return Edited(p.Settings(), [](Bytes& b) { b[300] ^= 0x40; }); }, 0x34},
        {"unknown command byte", [](ProgramSide& p) { return Edited(p.Operation(opErase), [](Bytes& b) { b[0] = 0x42; }); },
         std::nullopt},
        {"shorter than a header", [](ProgramSide&) { return Bytes{0x93, 0x03, 0x00, 0x03}; }, std::nullopt},
        {"wrong identification query", [](ProgramSide&) { return Bytes{0xA3, 0xA5, 0x36}; }, std::nullopt},
    };
    for (const BadRequest& c : cases) {
        const sim::Response r = unit.Respond(c.build(prog));
        if (!c.status) {
            EXPECT_TRUE(r.writes.empty()) << c.what;
            // Without an answer there is nothing to decode, and the checks below would fail on the
            // missing frame.
            continue;
        }
        const ReadAnswer a = ReadBack(r.Joined());
        ASSERT_TRUE(a.framed) << c.what;
        EXPECT_EQ(a.check, *c.status) << c.what;
    }
    // Several of these packets began as valid erase requests. The count proves that a refused one
    // is not carried out before its error is reported.
    EXPECT_EQ(chip.EraseCount(), 0u);
}

TEST_F(Commands, IdentificationAnswerCarriesTheNameAndWhatFollowsIt) {
    unit.SetName("DravikT36 bench");
    unit.SetAfterIdent({0xFF, 0x01});
    const Bytes wire = unit.Respond({0xA3, 0xA5, 0x35}).Joined();
    std::string name;
    // Unframe stops at the end of the first frame, so the two extra bytes do not disturb the check
    // of the identity. They are looked for in the raw bytes instead. The result 0 means the answer
    // was accepted.
    EXPECT_EQ(CheckIdentityAnswer(Unframe(wire), "DravikT36", 24, &name), 0);
    EXPECT_EQ(name, "DravikT36 bench");
    EXPECT_EQ(Bytes(wire.end() - 2, wire.end()), (Bytes{0xFF, 0x01}));
}

}  // namespace
}  // namespace dvt::simtest
