// The SAM4L dialog table and the SAM4S / SAM G5x lock-region grid, without
// widgets.
#include <gtest/gtest.h>

#include <random>

#include "Sam4Dialogs.h"

namespace dvt {
namespace {

using B = CfgByte;

// Entries that are not passed stay zero, the user-row bytes included, so a nonzero row byte after
// Commit was written by the model and not loaded.
CfgRecord Word(std::uint32_t low, std::uint32_t high, std::uint32_t b0, std::uint32_t b1, std::uint32_t b2) {
    CfgRecord r{};
    r[std::size_t(B::FuseLow)] = low;
    r[std::size_t(B::FuseHigh)] = high;
    r[std::size_t(B::LockByte)] = b0;
    r[std::size_t(B::FuseExt)] = b1;
    r[std::size_t(B::Fuse5)] = b2;
    return r;
}

std::string Shown(const ConfigDialogModel& m, const char* name) {
    const std::size_t i = m.At(name);
    const int item = m.Item(i);
    // Item is negative when no list item is selected, so the sign is tested before the cast to an
    // index.
    return item < 0 ? "" : m.Table().fields[i].items[std::size_t(item)].caption;
}

TEST(Sam4l, OkWithoutChangesKeepsEveryByteAndWritesTheUserWord) {
    std::mt19937 rng(9);
    for (int n = 0; n < 300; ++n) {
        const CfgRecord r = Word(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF, rng() & 0xFF, rng() & 0xFF);
        ConfigDialogModel m(Sam4lDialogTable());
        m.Load(r, {});
        const auto out = m.Commit();
        for (B b : {B::FuseLow, B::FuseHigh, B::LockByte, B::FuseExt, B::Fuse5})
            EXPECT_EQ(out.record[std::size_t(b)], r[std::size_t(b)]) << CfgByteName(b);
        // The row bytes were loaded as zero, so Commit itself copies the lock byte to row byte 4
        // and puts 0xFF in row byte 7. That copy alone does not mark the row dirty.
        EXPECT_EQ(out.record[std::size_t(CfgRow(4))], r[std::size_t(B::LockByte)]);
        EXPECT_EQ(out.record[std::size_t(CfgRow(7))], 0xFFu);
        EXPECT_FALSE(out.userRowDirty);
    }
}

// A list writes its own field; bits 23:21 are set after any list change.
TEST(Sam4l, AListChangeWritesOnlyItsFieldAndTheForcedBits) {
    // The level sits in bits 6:1 of LockByte, so 20 is stored as 0x28. The BOD18 level is split:
    // its low five bits 00111 are bits 7:3 of FuseExt (0x38) and its top bit is bit 0 of Fuse5.
    const CfgRecord r = Word(0xFF, 0xFF, 20 << 1, 0x3C, 0x01);  // BOD33 level 20, BOD18 level 39
    ConfigDialogModel m(Sam4lDialogTable());
    m.Load(r, {});
    // Level 20 is shown under the caption of level 31, so caption and stored value differ here.
    // Committing must not write the shown level back.
    EXPECT_EQ(Shown(m, "ComBox33LVL"), "011 111 : BOD 1V56");
    m.Change(m.At("ComBoxWDT"), 1);
    const auto out = m.Commit();
    EXPECT_EQ(out.record[std::size_t(B::LockByte)], (20u << 1) | 1u) << "the BOD33 level stays 20";
    EXPECT_EQ(out.record[std::size_t(B::FuseExt)], 0x3Cu);
    EXPECT_EQ(out.record[std::size_t(B::Fuse5)], 0xE1u);
    // The word is printed from the top byte down: the fixed 0xFF, Fuse5 (0x01 with 0xE0 forced
    // gives 0xE1), FuseExt, then LockByte (0x28 with bit 0 set gives 0x29).
    EXPECT_EQ(m.LineText(1), "0xFFE1 3C29");
}

TEST(Sam4l, EachControlMovesOnlyItsOwnBits) {
    const CfgDialogTable& t = Sam4lDialogTable();
    std::mt19937 rng(13);
    for (int n = 0; n < 20; ++n) {
        // Fuse5 is limited to 0x1F so that bits 7:5 start clear. Finding them set later proves
        // that the list change forced them.
        const CfgRecord r = Word(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF, rng() & 0xFF, rng() & 0x1F);
        ConfigDialogModel base(t);
        base.Load(r, {});
        const CfgRecord before = base.Commit().record;
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            const CfgField& f = t.fields[i];
            // A check box has no item list; its two states are passed to Change as 0 and 1.
            const int count = f.control == CfgControl::CheckBox ? 2 : int(f.items.size());
            for (int item = 0; item < count; ++item) {
                ConfigDialogModel m(t);
                m.Load(r, {});
                m.Change(i, item);
                const CfgRecord after = m.Commit().record;
                std::array<std::uint32_t, kCfgByteCount> own{};
                // A field may be spread over several bytes, so its mask is gathered part by part.
                // A part of width 5 at shift 3 gives 0x1F << 3 = 0xF8.
                for (const CfgBits& p : ConfigDialogModel::Parts(f))
                    own[std::size_t(p.byte)] |= ((1u << p.width) - 1u) << p.shift;
                if (f.control == CfgControl::ComboBox) own[std::size_t(B::Fuse5)] |= 0xE0;  // forced after a list change
                for (B b : {B::FuseLow, B::FuseHigh, B::LockByte, B::FuseExt, B::Fuse5})
                    EXPECT_EQ(after[std::size_t(b)] & ~own[std::size_t(b)], before[std::size_t(b)] & ~own[std::size_t(b)])
                        << f.name << " " << item;
                if (f.control == CfgControl::ComboBox) {
                    EXPECT_EQ(after[std::size_t(B::Fuse5)] & 0xE0, 0xE0u);
                }
                // Row bytes 4 to 6 must follow the three fuse bytes after every change, not just
                // after an unchanged OK.
                for (std::size_t k = 0; k < 3; ++k)
                    EXPECT_EQ(after[std::size_t(CfgRow(4 + k))],
                              after[std::size_t(k == 0 ? B::LockByte : k == 1 ? B::FuseExt : B::Fuse5)]);
            }
        }
    }
}

TEST(Sam4l, PartVectors) {
    // One model runs through the whole test, so each expected line depends on the steps before it,
    // until the next Load replaces the state.
    ConfigDialogModel m(Sam4lDialogTable());
    m.Load(Word(0xFE, 0xFF, 0xFF, 0xFF, 0xFF), {});
    // Lock bits are active low: a clear bit means a checked box. Box 15 is bit 7 of FuseHigh, so
    // checking it turns 0xFF into 0x7F.
    EXPECT_TRUE(m.Checked(m.At("ChkBoxLock0")));
    EXPECT_FALSE(m.Checked(m.At("ChkBoxLock1")));
    EXPECT_EQ(m.LineText(0), "0xFFFF FFFE");
    m.SetChecked(m.At("ChkBoxLock15"), true);
    EXPECT_EQ(m.LineText(0), "0xFFFF 7FFE");
    m.SetChecked(m.At("ChkBoxLock15"), false);
    EXPECT_EQ(m.LineText(0), "0xFFFF FFFE");
    // The first button clears all sixteen lock bits and the second sets them again, whatever the
    // boxes held.
    Sam4lDialogTable().buttons[0].press(m);
    EXPECT_EQ(m.LineText(0), "0xFFFF 0000");
    Sam4lDialogTable().buttons[1].press(m);
    EXPECT_EQ(m.LineText(0), "0xFFFF FFFF");

    EXPECT_EQ(Shown(m, "ComBoxWDT"), "1: The WDT is not automatically enabled at startup.");
    EXPECT_EQ(Shown(m, "ComBox33LVL"), "111 111 : Reserved ");
    EXPECT_EQ(Shown(m, "ComBox18LVL"), "111 111 : Reserved ");
    EXPECT_EQ(Shown(m, "ComBox33ACT"), "11:No Action");
    EXPECT_EQ(Shown(m, "ComBox18HYST"), "1:BOD Hysteresis Enabled");
    EXPECT_EQ(m.LineText(1), "0xFFFF FFFF");
    // Item 1 stands for level 31. Replacing bits 6:1 of 0xFF with 31 << 1 = 0x3E leaves bits 7 and
    // 0 set, which gives 0xBF.
    m.Change(m.At("ComBox33LVL"), 1);
    EXPECT_EQ(m.LineText(1), "0xFFFF FFBF");
    const auto out = m.Commit();
    EXPECT_EQ(out.record[std::size_t(B::LockByte)], 0xBFu);
    for (std::size_t n = 4; n < 8; ++n) EXPECT_EQ(out.record[std::size_t(CfgRow(n))], n == 4 ? 0xBFu : 0xFFu);

    m.Load(Word(0xFF, 0xFF, 0x00, 0x3C, 0xE1), {});
    EXPECT_EQ(Shown(m, "ComBox18LVL"), "100 111 : BOD 1V65");
    EXPECT_EQ(Shown(m, "ComBox18ACT"), "00:No Action");
    EXPECT_EQ(Shown(m, "ComBox18HYST"), "0:BOD Hysteresis Disabled");
    EXPECT_EQ(Shown(m, "ComBox33ACT"), "00:No Action");
    EXPECT_EQ(Shown(m, "ComBox33HYST"), "1:BOD Hysteresis Enabled");
    // The presets' bits.
    struct Preset {
        int item;
        std::uint32_t b0, b1, b2;
    };
    // Both level lists get the same item. Item 2 is level 39 (100111): 39 << 1 = 0x4E in LockByte,
    // 00111 << 3 = 0x38 in FuseExt, and the top bit with the forced bits makes 0xE1 in Fuse5.
    for (const Preset p : {Preset{0, 0x00, 0x00, 0xE0}, Preset{1, 0x3E, 0xF8, 0xE0}, Preset{2, 0x4E, 0x38, 0xE1},
                           Preset{3, 0x7E, 0xF8, 0xE1}}) {
        m.Load(Word(0xFF, 0xFF, 0x00, 0x00, 0x00), {});
        m.Change(m.At("ComBox33LVL"), p.item);
        m.Change(m.At("ComBox18LVL"), p.item);
        const CfgRecord got = m.Commit().record;
        EXPECT_EQ(got[std::size_t(B::LockByte)], p.b0) << p.item;
        EXPECT_EQ(got[std::size_t(B::FuseExt)], p.b1) << p.item;
        EXPECT_EQ(got[std::size_t(B::Fuse5)], p.b2) << p.item;
    }
}

TEST(LockRegionGrid, RowsHeadersToggleAndLockAll) {
    LockRegionGrid g;
    LockRegionGrid::Bits bits{};
    // There is one row for each 64 units of the flash size, plus the header row: 1024 / 64 + 1 =
    // 17, and 512 gives 9.
    g.Load(bits, 1024);
    EXPECT_EQ(g.Rows(), 17);
    EXPECT_EQ(g.Cell(0, 1), "Lock B00");
    EXPECT_EQ(g.Cell(0, 16), "Lock B15");
    EXPECT_EQ(g.Cell(1, 0), "b0");
    EXPECT_EQ(g.Cell(8, 0), "b7");
    for (int r = 1; r < g.Rows(); ++r)
        for (int c = 1; c < LockRegionGrid::kColumns; ++c) EXPECT_EQ(g.Cell(c, r), "UnLock");
    // The arguments are column, then row. Row 4 is byte 3 and column 6 is bit 5, because both
    // headers take index 0, hence 0x20.
    g.Toggle(6, 4);  // row Lock B03, column b5
    EXPECT_EQ(g.Cell(6, 4), "Lock");
    EXPECT_EQ(g.Committed()[3], 0x20);
    g.Toggle(6, 4);
    EXPECT_EQ(g.Committed()[3], 0x00);
    // Column 0 holds the row titles, and row 17 is one past the last row. Both calls must leave
    // the bits as they were.
    g.Toggle(0, 4);
    g.Toggle(6, 17);  // outside the rows
    EXPECT_EQ(g.Committed(), bits);

    g.Load(bits, 512);
    EXPECT_EQ(g.Rows(), 9);
    g.LockAll();
    // The loop checks the whole array, not just the eight rows on show.
    for (std::uint8_t b : g.Committed()) EXPECT_EQ(b, 0xFF);
    g.UnlockAll();
    for (std::uint8_t b : g.Committed()) EXPECT_EQ(b, 0x00);
}

TEST(LockRegionGrid, NeverMoreRowsThanTheLockBits) {
    LockRegionGrid g;
    // The limit is the header plus 32 rows. Without it, 0xFFFF would ask for 1023 lock rows.
    for (std::uint16_t flash : {std::uint16_t(2048), std::uint16_t(4096), std::uint16_t(0x3FFF), std::uint16_t(0xFFFF)}) {
        g.Load({}, flash);
        EXPECT_LE(g.Rows(), 33) << flash;
        // Toggling the last row touches the highest byte the grid can reach, which must still lie
        // inside the bit array.
        g.Toggle(1, g.Rows() - 1);
    }
    g.Load({}, 0);
    EXPECT_EQ(g.Rows(), 1);
}

}  // namespace
}  // namespace dvt
