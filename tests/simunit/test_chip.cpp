// The simulated chip's memories: erased state, AND programming, blank check
// by size, clipping at the ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "SimChip.h"

namespace dvt::sim {
namespace {

// Also true for an empty buffer, since all_of finds nothing to object to. A caller that must know
// the memory has its full length has to check the size separately, as the first test does.
bool AllFF(const Bytes& b) {
    return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0xFF; });
}

TEST(SimChip, StartsErasedAndResetsToErased) {
    SimChip chip;
    for (Memory m : {Memory::Flash, Memory::Eeprom, Memory::UserRow, Memory::Config, Memory::LockRegions}) {
        EXPECT_EQ(chip.ReadAll(m).size(), SimChip::SizeOf(m));
        EXPECT_TRUE(AllFF(chip.ReadAll(m)));
        // Dirties the memory so that the Reset below has something to undo; without it the second
        // loop would pass on cells that never changed.
        chip.Fill(m, 0x12);
    }
    chip.Reset();
    for (Memory m : {Memory::Flash, Memory::Eeprom, Memory::UserRow, Memory::Config, Memory::LockRegions})
        EXPECT_TRUE(AllFF(chip.ReadAll(m)));
    EXPECT_EQ(SimChip::SizeOf(Memory::Flash), 2u * 1024 * 1024);
    EXPECT_EQ(SimChip::SizeOf(Memory::Eeprom), 4096u);
    EXPECT_EQ(SimChip::SizeOf(Memory::UserRow), 1024u);
}

TEST(SimChip, ProgrammingAndsIntoTheCellsAndEraseRestoresThem) {
    SimChip chip;
    const Bytes first = {0xF0, 0x3C, 0xFF, 0x00};
    const Bytes second = {0x3C, 0xF0, 0x0F, 0xFF};
    ASSERT_TRUE(chip.ProgramFlash(0x100000, first));
    EXPECT_EQ(chip.Read(Memory::Flash, 0x100000, 4), first);
    // Programming can clear bits but not set them. Byte by byte: F0 & 3C = 30, 3C & F0 = 30, FF &
    // 0F = 0F, and 00 & FF stays 00.
    ASSERT_TRUE(chip.ProgramFlash(0x100000, second));
    EXPECT_EQ(chip.Read(Memory::Flash, 0x100000, 4), (Bytes{0x30, 0x30, 0x0F, 0x00}));

    chip.Write(Memory::UserRow, 0, Bytes{1, 2});
    chip.Write(Memory::Eeprom, 4095, Bytes{0x00});
    chip.Erase();
    EXPECT_TRUE(AllFF(chip.ReadAll(Memory::Flash)));
    EXPECT_TRUE(AllFF(chip.ReadAll(Memory::Eeprom)));
    EXPECT_EQ(chip.Read(Memory::UserRow, 0, 2), (Bytes{1, 2}));  // not part of a chip erase
    EXPECT_EQ(chip.EraseCount(), 1u);
}

TEST(SimChip, ProgrammingOutsideTheFlashStoresNothing) {
    SimChip chip;
    const Bytes block(4096, 0x00);
    EXPECT_TRUE(chip.ProgramFlash(SimChip::kFlashBytes - 4096, block));
    // One byte later than the block above, so its last byte would fall just past the end. The
    // whole block is refused, where Write would store the part that fits.
    EXPECT_FALSE(chip.ProgramFlash(SimChip::kFlashBytes - 4095, block));
    EXPECT_FALSE(chip.ProgramFlash(SimChip::kFlashBytes + 1, Bytes{0}));
    EXPECT_EQ(chip.Read(Memory::Flash, SimChip::kFlashBytes - 4097, 1), Bytes{0xFF});
    EXPECT_EQ(chip.Read(Memory::Flash, SimChip::kFlashBytes - 1, 1), Bytes{0x00});
}

TEST(SimChip, EepromWritesReplaceTheBytes) {
    SimChip chip;
    chip.WriteEeprom(0, Bytes{0x00, 0x00});
    // A5 over 00 would stay 00 if the bytes were ANDed as in the flash.
    chip.WriteEeprom(0, Bytes{0xA5, 0xFF});
    EXPECT_EQ(chip.Read(Memory::Eeprom, 0, 2), (Bytes{0xA5, 0xFF}));
    chip.WriteEeprom(4094, Bytes{1, 2, 3, 4});  // clipped at the end
    EXPECT_EQ(chip.Read(Memory::Eeprom, 4092, 8), (Bytes{0xFF, 0xFF, 1, 2}));
}

struct BlankCase {
    std::size_t dirtyAt;
    std::size_t size;
    bool blank;
};

TEST(SimChip, BlankCheckLooksOnlyAtTheGivenSize) {
    const BlankCase cases[] = {
        {4095, 4096, false}, {4096, 4096, true},  {511, 512, false},
        {512, 512, true},    {0, 0, true},        {SimChip::kFlashBytes - 1, SimChip::kFlashBytes, false},
        {SimChip::kFlashBytes - 1, 8u << 20, false},  // sizes beyond the flash are clipped
    };
    for (const BlankCase& c : cases) {
        SimChip chip;
        // FE has a single cleared bit, enough to make a byte count as not blank. With size 4096, a
        // dirty byte at 4095 is the last one inside and at 4096 the first one outside.
        chip.Write(Memory::Flash, c.dirtyAt, Bytes{0xFE});
        EXPECT_EQ(chip.FlashBlank(c.size), c.blank) << "dirty at " << c.dirtyAt << ", size " << c.size;
    }
}

TEST(SimChip, TestAccessIsClippedToEachMemory) {
    SimChip chip;
    // The configuration has 64 bytes, so a write of 10 at offset 60 stores 4 and returns that
    // count.
    EXPECT_EQ(chip.Write(Memory::Config, 60, Bytes(10, 0x11)), 4u);
    EXPECT_EQ(chip.Write(Memory::LockRegions, 32, Bytes{1}), 0u);
    EXPECT_EQ(chip.Read(Memory::Config, 62, 10), (Bytes{0x11, 0x11}));
    EXPECT_TRUE(chip.Read(Memory::UserRow, 1024, 1).empty());
    EXPECT_TRUE(chip.FlipByte(Memory::UserRow, 1023));
    EXPECT_EQ(chip.Read(Memory::UserRow, 1023, 1), Bytes{0x00});
    EXPECT_FALSE(chip.FlipByte(Memory::UserRow, 1024));
}

TEST(SimChip, ConcurrentProgrammingAndReadingSeeWholeWrites) {
    SimChip chip;
    std::thread writer([&] {
        // The values run FF, FE, FC down to 80. From the eighth program on the cells stay at 80,
        // because the AND with a later FF or FE changes nothing.
        for (int i = 0; i < 200; ++i) chip.ProgramFlash(0, Bytes(4096, std::uint8_t(0xFF << (i % 8))));
    });
    for (int i = 0; i < 200; ++i) {
        const Bytes b = chip.Read(Memory::Flash, 0, 4096);
        // Programming only clears bits, and every block is uniform: a read
        // taken between two programs is uniform too.
        EXPECT_TRUE(std::all_of(b.begin(), b.end(), [&](std::uint8_t x) { return x == b[0]; }));
    }
    // Must come before the end of the test: destroying a thread that is still joinable terminates
    // the process, and the writer uses chip by reference.
    writer.join();
}

}  // namespace
}  // namespace dvt::sim
