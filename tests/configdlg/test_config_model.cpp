// The configuration-dialog model over the classic AVR tables: bytes to
// controls and back, without widgets.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "ClassicAvrDialogs.h"

namespace dvt {
namespace {

// Drives the dialog model through one cycle: Load a record with the chip facts, optionally edit
// controls, then Commit and compare the stored fields. Two sweeps run that cycle over the classic
// tables and a grid of chip facts, one with no edits and one choosing each item in turn, while a
// table of worked rows pins exact numbers. The remaining tests cover address text, refused
// numbers, titles and visibility. A field's CfgByte value serves both as its index in the record
// and as its bit in these masks, so the two numberings must stay equal.
constexpr std::uint32_t kLock = 1u << unsigned(CfgByte::LockByte), kLow = 1u << unsigned(CfgByte::FuseLow),
                        kHigh = 1u << unsigned(CfgByte::FuseHigh), kExt = 1u << unsigned(CfgByte::FuseExt),
                        kF5 = 1u << unsigned(CfgByte::Fuse5), kFlags = 1u << unsigned(CfgByte::ChipFlags),
                        kL16 = 1u << unsigned(CfgByte::Lock16);

// The defaults describe a chip with an extended fuse (bit 0 of chipFlags set) and a flash size
// above the small-flash limit of 8, so a test passes only the facts it depends on.
CfgChipFacts Facts(std::uint8_t chipFlags = 0x11, std::uint16_t flash = 16, std::uint8_t chipIndex = 0,
                   std::string name = "ATmega8", std::uint8_t fuse8 = 0) {
    CfgChipFacts f;
    f.ChipFlags = chipFlags;
    f.FlashSize = flash;
    f.ChipIndex = chipIndex;
    f.ChipName = std::move(name);
    f.Fuse8 = fuse8;
    return f;
}

// Two values for each of four facts give 16 variants, picked to land on both sides of the choices
// the tables make: with and without the extended fuse, flash below and above 8, chip index 0 and 2
// for the two AT90PWM clock lists, and the name that brings in the S8515 group. Fuse8 stays at 2.
std::vector<CfgChipFacts> AllVariants() {
    std::vector<CfgChipFacts> v;
    for (std::uint8_t flags : {0x10, 0x11})
        for (std::uint16_t flash : {4, 16})
            for (std::uint8_t idx : {0, 2})
                for (const char* name : {"ATmega8", "ATmega8515"}) v.push_back(Facts(flags, flash, idx, name, 2));
    return v;
}

// What OK does to each record field without an edit, written down apart from
// the tables: the bits forced to 1, the fields cleared, the fields it edits.
struct Forced {
    // Mask of the fields OK must report as written. The sweep compares it for equality with the
    // commit's own mask, so an extra written field fails just as a missing one does.
    std::uint32_t edits;
    // Bits ORed into the loaded value. A field without an entry here is expected back with no bit
    // forced.
    std::map<CfgByte, std::uint32_t> set;
    // Mask of fields stored as 0 whatever was loaded. Clearing comes before the forced bits are
    // ORed in.
    std::uint32_t cleared = 0;
};

// Kept independent of the dialog tables on purpose: deriving these numbers from the tables would
// make the sweep compare the tables with themselves. A change to a table's forced bits therefore
// has to be made here by hand as well.
Forced ForcedBits(ConfigDialog d, const CfgChipFacts& f) {
    using C = ConfigDialog;
    using B = CfgByte;
    // The common set of lock byte and three fuses; dialogs with a calibration page add the flags
    // and the 16-bit field to it, and some dialogs leave the extended fuse out.
    const std::uint32_t four = kLock | kLow | kHigh | kExt;
    switch (d) {
        // A loaded low fuse of 0x27 comes back as 0x27 | 0x88 = 0xAF, and a Fuse5 of 0x77 comes
        // back as 0 because its whole field is cleared.
        case C::CfgATtinyX0: return {kLock | kLow | kHigh | kExt | kF5, {{B::LockByte, 0xFC}, {B::FuseLow, 0x88}}, kHigh | kExt | kF5};
        case C::CfgATtinyXx: return {four, {}};
        case C::CfgATMegaXx: return {four | kFlags | kL16, {{B::LockByte, 0xC0}}};
        case C::LPAvrCfgSet: return {four, {{B::FuseExt, 0x08}}};
        // Below a flash size of 8 only bit 0 is left to the operator, so 0xFE is forced; from 8
        // upwards the three low bits are free and 0xF8 is forced. Size 8 itself counts as large.
        case C::Cfg03ATmg48x: return {four, {{B::FuseExt, f.FlashSize < 8 ? 0xFE : 0xF8}}};
        case C::Cfg05Atmg164x:
        case C::Cfg19Atmg640x:
        case C::Cfg21AtmgxXRF: return {four, {{B::FuseExt, 0xF8}}};
        case C::Cfg07Atmg165x:
        case C::Cfg11AtmgXxU2: return {four, {{B::FuseExt, 0xF0}}};
        case C::Cfg13ATmgXxM1: return {four, {{B::FuseExt, 0xC0}}};
        // The extended fuse is absent from the mask here, so a commit that reports it as written
        // fails the sweep.
        case C::Cfg00Atmg8x: return {kLock | kLow | kHigh | kFlags | kL16, {{B::LockByte, 0xC0}}};
        // The two top lock bits read back as 1, so 0x0F becomes 0xCF; an extended fuse of 0x00
        // becomes 0xFC, with or without the extended-fuse flag.
        case C::Cfg09Atmg16x: return {four | kFlags | kL16, {{B::LockByte, 0xC0}, {B::FuseExt, 0xFC}}};
        case C::Cfg15AtmgXHB: return {kLock | kLow | kHigh, {{B::FuseHigh, 0xE0}}};
        case C::Cfg17Atmg406: return {kLock | kLow | kHigh, {{B::FuseHigh, 0xFC}}};
        // A dialog with no case of its own is expected to write nothing, so a new table that does
        // write fields fails the sweep until a case is added here.
        default: return {};
    }
}

// Distinct values in all seven fields, so a field stored in the wrong place shows up as a mismatch
// instead of passing by coincidence.
CfgRecord Patterned() { return {0x3C, 0xA5, 0x5A, 0xC3, 0x69, 0x96, 0x1F00}; }

// Names the variant in failure messages. Fuse8 is left out because AllVariants gives the same
// value to all its entries.
std::string Label(ConfigDialog d, const CfgChipFacts& f) {
    return std::string(ConfigDialogClassName(d)) + " flags=" + std::to_string(f.ChipFlags) +
           " flash=" + std::to_string(f.FlashSize) + " index=" + std::to_string(f.ChipIndex) + " " + f.ChipName;
}

TEST(ConfigModel, FifteenClassicTablesInCreationOrder) {
    const auto& order = ClassicAvrDialogsInCreationOrder();
    ASSERT_EQ(order.size(), 15u);
    for (ConfigDialog d : order) {
        // The table pointer is asserted before it is dereferenced, since the lookup answers null
        // for a dialog outside the classic set, as the XMegaXx check after the loop shows.
        const CfgDialogTable* t = ClassicAvrDialogTable(d);
        ASSERT_NE(t, nullptr) << ConfigDialogClassName(d);
        EXPECT_EQ(t->className, ConfigDialogClassName(d));
    }
    EXPECT_EQ(ClassicAvrDialogTable(ConfigDialog::XMegaXx), nullptr);
}

// Load then OK without a change gives every byte back with only the forced
// bits applied, for every value of every byte; the bytes not edited stay.
// The expected record is built once per load and compared whole; the field
// that differs is named only on a failure.
TEST(ConfigModel, OkWithoutChangeKeepsEveryByteButTheForcedBits) {
    for (ConfigDialog d : ClassicAvrDialogsInCreationOrder()) {
        const CfgDialogTable& t = *ClassicAvrDialogTable(d);
        for (const CfgChipFacts& facts : AllVariants()) {
            // Worked out for each variant because the forced bits can depend on the facts, as the
            // extended fuse does with the flash size.
            const Forced forced = ForcedBits(d, facts);
            // Flat copy of the map, zero where nothing is forced, so the inner loop indexes an
            // array instead of searching a map. With 15 dialogs, 16 variants and 7 fields of 256
            // values that loop runs 430,080 times.
            std::array<std::uint32_t, kCfgByteCount> setBits{};
            for (const auto& [b, bits] : forced.set) setBits[std::size_t(b)] = bits;
            // One model serves all the loads of a variant, so anything Load fails to reset from
            // the previous record turns up as a wrong byte.
            ConfigDialogModel m(t);
            for (std::size_t b = 0; b < kCfgByteCount; ++b) {
                const std::uint32_t limit = CfgByte(b) == CfgByte::Lock16 ? 0x10000 : 0x100;
                // Stepping by 0x0101 walks 0x0000, 0x0101, up to 0xFFFF: 256 values in which both
                // halves are equal. Each half still takes all its values, without 65,536 loads per
                // variant.
                const std::uint32_t step = CfgByte(b) == CfgByte::Lock16 ? 0x0101 : 1;
                for (std::uint32_t v = 0; v < limit; v += step) {
                    // Rebuilt for each value so that only field b departs from the pattern.
                    CfgRecord in = Patterned();
                    in[b] = v;
                    m.Load(in, facts);
                    const auto out = m.Commit();
                    // Plain comparisons come first and the assertions run only after a mismatch,
                    // which spares the passing cases the cost of building labels.
                    bool same = !out.badNumber && out.written == forced.edits;
                    for (std::size_t k = 0; same && k < kCfgByteCount; ++k) {
                        // A field the dialog does not edit is judged by the written mask alone;
                        // its content in the returned record is not compared here.
                        if (!((forced.edits >> k) & 1u)) continue;
                        const std::uint32_t want = (((forced.cleared >> k) & 1u) ? 0 : in[k]) | setBits[k];
                        same = out.record[k] == want;
                    }
                    if (same) continue;
                    // From here on the same checks are repeated as assertions to name the culprit.
                    // The first one that fails ends the whole test, so later dialogs are not
                    // reported in that run.
                    ASSERT_FALSE(out.badNumber);
                    for (std::size_t k = 0; k < kCfgByteCount; ++k) {
                        const bool edits = (forced.edits >> k) & 1u;
                        ASSERT_EQ(((out.written >> k) & 1u) != 0, edits) << Label(d, facts) << " field " << k;
                        if (!edits) continue;
                        const std::uint32_t want = (((forced.cleared >> k) & 1u) ? 0 : in[k]) | setBits[k];
                        ASSERT_EQ(out.record[k], want) << Label(d, facts) << " field " << CfgByteName(CfgByte(k))
                                                       << " loaded " << in[k];
                    }
                }
            }
        }
    }
}

// Setting one control to one item changes only that control's bits, and a
// reload shows the item again.
TEST(ConfigModel, EachItemChangesOnlyItsFieldAndReadsBack) {
    for (ConfigDialog d : ClassicAvrDialogsInCreationOrder()) {
        const CfgDialogTable& t = *ClassicAvrDialogTable(d);
        for (const CfgChipFacts& facts : AllVariants()) {
            // All zeros, all ones and two alternating patterns let fields start from different
            // codes, so a stray change in either direction is visible against at least one base.
            for (std::uint32_t base : {0x00u, 0xFFu, 0xA5u, 0x5Au}) {
                // Low and high fuse are derived by flipping one nibble, so they differ from the
                // lock byte and from each other: base 0xA5 gives 0xAA and 0x55.
                const CfgRecord in = {base, base ^ 0x0F, base ^ 0xF0, base, base, 0x96, 0x1234};
                ConfigDialogModel m(t);
                m.Load(in, facts);
                // The reference is a commit without edits rather than the input record, so the
                // forced bits appear on both sides and cancel out of the comparison.
                const CfgRecord plain = m.Commit().record;
                for (std::size_t i = 0; i < t.fields.size(); ++i) {
                    const CfgField& f = t.fields[i];
                    // Inactive controls do not belong to this variant, and an edit box has no item
                    // list to step through.
                    if (!m.Active(i) || f.control == CfgControl::Edit) continue;
                    // A check box is stepped through unchecked and checked, without using its item
                    // list for the count.
                    const int count = f.control == CfgControl::CheckBox ? 2 : int(f.items.size());
                    for (int item = 0; item < count; ++item) {
                        // Loading again drops the previous item's edit, so each pass differs from
                        // the reference by a single choice.
                        m.Load(in, facts);
                        // The item shown before the edit decides which rule applies further down:
                        // keep the raw code, or store the item's own code.
                        const int loaded = m.Item(i);
                        m.SetItem(i, item);
                        const auto out = m.Commit();
                        // FieldMask is unshifted. Moved to the field's place, its complement
                        // covers the neighbouring bits of the same byte, which must match the
                        // reference; the other fields are compared in full.
                        const std::uint32_t mask = ConfigDialogModel::FieldMask(f) << f.shift;
                        const std::size_t b = std::size_t(f.byte);
                        for (std::size_t k = 0; k < kCfgByteCount; ++k)
                            ASSERT_EQ(out.record[k] & (k == b ? ~mask : ~0u), plain[k] & (k == b ? ~mask : ~0u))
                                << Label(d, facts) << " " << f.name << " item " << item;
                        const std::uint32_t raw = (out.record[b] >> f.shift) & ConfigDialogModel::FieldMask(f);
                        // Several codes can show the same item. Choosing the item already shown
                        // must keep the loaded code, so lock bits 01 stay 01 even though that item
                        // stores 00 when picked from another state.
                        if (item == loaded)
                            EXPECT_EQ(raw, (in[b] >> f.shift) & ConfigDialogModel::FieldMask(f)) << f.name;
                        else if (f.control != CfgControl::CheckBox)
                            EXPECT_EQ(raw, f.items[std::size_t(item)].storeCode) << f.name;
                        // The committed record goes back in to prove that the stored code maps to
                        // the chosen item and not to a neighbour in the list.
                        m.Load(out.record, facts);
                        EXPECT_EQ(m.Item(i), item) << Label(d, facts) << " " << f.name;
                    }
                }
            }
        }
    }
}

// The worked examples, one row each: a record, what the dialog shows, the
// operator's edits and what OK stores.
struct Vector {
    // Goes into the trace of a failing row, so it should identify the row by itself.
    const char* what;
    ConfigDialog dialog;
    // Passed to Load with the record; it selects the variant, so a control named in the row has to
    // be active under these facts to pass the shows check.
    CfgChipFacts facts;
    CfgRecord in;
    // Checked after Load and before the edits. An empty list means that only the stored result
    // matters.
    std::vector<std::pair<const char*, int>> shows;     // control, item (check boxes: 1 checked)
    // Applied in order by ApplyEdit, which tells the three forms apart by their prefix.
    std::vector<std::pair<const char*, std::string>> edits;  // control, "item N", "check N" or text
    // Lists only the fields of interest; a field that is not named here is not compared for the
    // row.
    std::vector<std::pair<CfgByte, std::uint32_t>> stores;
};

// Fuse5 is fixed at 0x77 so that the TPI rows, which expect 0 there, prove that the field is
// cleared. The default flags 0x10 leave the calibration box unticked.
CfgRecord Rec(std::uint32_t lock, std::uint32_t low, std::uint32_t high, std::uint32_t ext,
              std::uint32_t flags = 0x10, std::uint32_t lock16 = 0) {
    return {lock, low, high, ext, 0x77, flags, lock16};
}

using C = ConfigDialog;
using B = CfgByte;

// Ticks do not share one polarity. From 0xF9, ticking ChkBoxBOTRST clears bit 0 while ticking
// ChkBoxBOTSZ1 sets bit 2, which gives 0xFC; ticking ChkBoxPSC2RB clears bit 7 and gives 0x79. In
// the flags, unticking CheckBoxClb clears bit 5 (0x71 to 0x51), and item 0 of RadioBtnClb clears
// bit 6 (0x71 to 0x31).
const std::vector<Vector>& Vectors() {
    // Built once, on the first call. The same choice can store different codes per dialog: item 6
    // turns low fuse 0x62 into 0x68 for Cfg05Atmg164x, 0x6F for Cfg19Atmg640x and 0x6A for
    // Cfg03ATmg48x, with the upper nibble kept. An address wider than 16 bits loses its top
    // digits, so 0x12345 is stored as 0x2345.
    static const std::vector<Vector> v = {
        // Lock groups. The 01 combination is kept while the operator leaves the item alone.
        {"LB 01 shows mode 3 and is kept", C::Cfg05Atmg164x, Facts(), Rec(0xFD, 0x62, 0x99, 0xFF),
         {{"RadioGroupLB", 2}}, {}, {{B::LockByte, 0xFD}}},
        {"LB mode 3 chosen stores 00", C::Cfg05Atmg164x, Facts(), Rec(0xFF, 0x62, 0x99, 0xFF), {}, {{"RadioGroupLB", "item 2"}},
         {{B::LockByte, 0xFC}}},
        {"BLB 01 shows mode 4", C::Cfg05Atmg164x, Facts(), Rec(0xF7, 0x62, 0x99, 0xFF), {{"RadioGroupBLB0", 3}}, {},
         {{B::LockByte, 0xF7}}},
        {"ATmega8 lock 3F", C::Cfg00Atmg8x, Facts(), Rec(0x3F, 0xE1, 0xD9, 0x00), {}, {}, {{B::LockByte, 0xFF}}},
        {"ATmega8 lock 0F", C::Cfg00Atmg8x, Facts(), Rec(0x0F, 0xE1, 0xD9, 0x00), {}, {}, {{B::LockByte, 0xCF}}},
        {"ATmega16 lock 0F", C::Cfg09Atmg16x, Facts(), Rec(0x0F, 0xE1, 0xD9, 0xFF), {}, {}, {{B::LockByte, 0xCF}}},
        {"generic lock 3F", C::CfgATMegaXx, Facts(), Rec(0x3F, 0xE1, 0xD9, 0xFF), {}, {}, {{B::LockByte, 0xFF}}},
        {"ATmega164x lock 3F", C::Cfg05Atmg164x, Facts(), Rec(0x3F, 0x62, 0x99, 0xFF), {}, {}, {{B::LockByte, 0x3F}}},
        {"tinyAVR lock 3F", C::CfgATtinyXx, Facts(), Rec(0x3F, 0x62, 0xDF, 0xFF), {}, {}, {{B::LockByte, 0x3F}}},
        {"AT90PWM lock CF", C::LPAvrCfgSet, Facts(), Rec(0xCF, 0x62, 0xDF, 0xF9), {}, {}, {{B::LockByte, 0xCF}}},
        {"AT90PWM BLB1 mode 1", C::LPAvrCfgSet, Facts(), Rec(0xCF, 0x62, 0xDF, 0xF9), {}, {{"RadioGroupBLB1", "item 0"}},
         {{B::LockByte, 0xFF}}},
        // TPI dialog.
        {"TPI lock 00 shows mode 3", C::CfgATtinyX0, Facts(), Rec(0x00, 0xFF, 0x12, 0x34), {{"RdoGrpLBM", 0}}, {},
         {{B::LockByte, 0xFC}, {B::FuseHigh, 0}, {B::FuseExt, 0}, {B::Fuse5, 0}}},
        {"TPI lock FC", C::CfgATtinyX0, Facts(), Rec(0xFC, 0xFF, 0, 0), {{"RdoGrpLBM", 0}}, {}, {{B::LockByte, 0xFC}}},
        {"TPI lock mode 1 chosen", C::CfgATtinyX0, Facts(), Rec(0x00, 0xFF, 0, 0), {}, {{"RdoGrpLBM", "item 2"}},
         {{B::LockByte, 0xFF}}},
        {"TPI reserved BOD kept", C::CfgATtinyX0, Facts(), Rec(0xFF, 0x27, 0, 0), {{"ComboBoxBOD", 0}, {"ComboBoxSCO", 1}}, {},
         {{B::FuseLow, 0xAF}}},
        {"TPI reserved BOD chosen", C::CfgATtinyX0, Facts(), Rec(0xFF, 0xF7, 0, 0), {{"ComboBoxBOD", 4}},
         {{"ComboBoxBOD", "item 0"}, {"ComboBoxERD", "item 0"}}, {{B::FuseLow, 0x8E}}},
        {"TPI BOD level 2", C::CfgATtinyX0, Facts(), Rec(0xFF, 0x88, 0, 0), {{"ComboBoxBOD", 0}}, {{"ComboBoxBOD", "item 2"}},
         {{B::FuseLow, 0xD8}}},
        // Bit-by-bit dialogs.
        {"tinyAVR high DF", C::CfgATtinyXx, Facts(), Rec(0xFF, 0x08, 0xDF, 0xFF),
         {{"RdoRgpFHB5", 0}, {"RdoRgpFHB7", 1}, {"RdoRgpFHB0", 1}, {"RdoRgpFLB3", 1}, {"RdoRgpFLB2", 0}}, {},
         {{B::FuseHigh, 0xDF}, {B::FuseLow, 0x08}}},
        {"tinyAVR without extended fuse", C::CfgATtinyXx, Facts(0x10), Rec(0xFF, 0x62, 0xDF, 0x5A), {}, {},
         {{B::FuseExt, 0x5A}}},
        {"tinyAVR bit edits", C::CfgATtinyXx, Facts(), Rec(0xFF, 0x62, 0xDF, 0xFF), {},
         {{"RdoRgpFLB7", "item 1"}, {"RdoRgpExFB0", "item 0"}}, {{B::FuseLow, 0xE2}, {B::FuseExt, 0xFE}}},
        {"generic fuses back", C::CfgATMegaXx, Facts(0x11, 16, 0, "ATmega103", 2), Rec(0x3C, 0x12, 0x34, 0x56), {}, {},
         {{B::LockByte, 0xFC}, {B::FuseLow, 0x12}, {B::FuseHigh, 0x34}, {B::FuseExt, 0x56}}},
        // Clock-source lists.
        {"ATmega164x low 62", C::Cfg05Atmg164x, Facts(), Rec(0xFF, 0x62, 0x99, 0xFF),
         {{"RdoGrpSelCLK", 2}, {"RdoGrpStrUpTim", 2}, {"RadioGrpCKOUT", 1}, {"RadioGrpCKDV", 0}}, {}, {{B::FuseLow, 0x62}}},
        {"ATmega164x CKSEL 0101 kept", C::Cfg05Atmg164x, Facts(), Rec(0xFF, 0x65, 0x99, 0xFF), {{"RdoGrpSelCLK", 4}}, {},
         {{B::FuseLow, 0x65}}},
        {"ATmega164x CKSEL 1101 kept", C::Cfg05Atmg164x, Facts(), Rec(0xFF, 0x6D, 0x99, 0xFF), {{"RdoGrpSelCLK", 6}}, {},
         {{B::FuseLow, 0x6D}}},
        {"ATmega164x crystal chosen", C::Cfg05Atmg164x, Facts(), Rec(0xFF, 0x62, 0x99, 0xFF), {}, {{"RdoGrpSelCLK", "item 6"}},
         {{B::FuseLow, 0x68}}},
        {"ATmega640 crystal chosen", C::Cfg19Atmg640x, Facts(), Rec(0xFF, 0x62, 0x99, 0xFF), {}, {{"RdoGrpSelCLK", "item 6"}},
         {{B::FuseLow, 0x6F}}},
        {"ATmega48 low-power crystal chosen", C::Cfg03ATmg48x, Facts(), Rec(0xFF, 0x62, 0xDF, 0xF9), {},
         {{"RadioGrpSelCLK", "item 6"}}, {{B::FuseLow, 0x6A}}},
        {"ATmega48 CKSEL 1111", C::Cfg03ATmg48x, Facts(), Rec(0xFF, 0x6F, 0xDF, 0xF9), {{"RadioGrpSelCLK", 7}}, {},
         {{B::FuseLow, 0x6F}}},
        {"ATmega165x CKSEL 0100", C::Cfg07Atmg165x, Facts(), Rec(0xFF, 0x64, 0x99, 0xFF), {{"RdoGrpSelCLK", 3}}, {},
         {{B::FuseLow, 0x64}}},
        {"M1 high D9 low 62", C::Cfg13ATmgXxM1, Facts(), Rec(0xFF, 0x62, 0xD9, 0xFF),
         {{"RadioGrpRSTDI", 1}, {"RadioGrpDWEN", 1}, {"RadioGrpSPIE", 0}, {"RadioGrpBootSZ", 0}, {"RadioGrpBootRST", 1}}, {},
         {{B::FuseHigh, 0xD9}, {B::FuseLow, 0x62}, {B::FuseExt, 0xFF}}},
        {"128RFA1 high 99", C::Cfg21AtmgxXRF, Facts(), Rec(0xFF, 0x62, 0x99, 0xFF), {{"RadioGrpJTAG", 0}}, {},
         {{B::FuseHigh, 0x99}}},
        {"128RFA1 JTAG disabled", C::Cfg21AtmgxXRF, Facts(), Rec(0xFF, 0x62, 0x99, 0xFF), {}, {{"RadioGrpJTAG", "item 1"}},
         {{B::FuseHigh, 0xD9}}},
        {"AT90PWM index 2 CKSEL 0111", C::LPAvrCfgSet, Facts(0x11, 16, 2), Rec(0xFF, 0x67, 0xDF, 0xF9),
         {{"RadioGrpSelCLKB", 6}}, {}, {{B::FuseLow, 0x67}}},
        {"AT90PWM index 2 reserved chosen", C::LPAvrCfgSet, Facts(0x11, 16, 2), Rec(0xFF, 0x62, 0xDF, 0xF9), {},
         {{"RadioGrpSelCLKB", "item 6"}}, {{B::FuseLow, 0x66}}},
        {"AT90PWM index 0 list", C::LPAvrCfgSet, Facts(0x11, 16, 0), Rec(0xFF, 0x65, 0xDF, 0xF9), {{"RadioGrpSelCLK", 4}},
         {{"RadioGrpSelCLK", "item 3"}}, {{B::FuseLow, 0x63}}},
        // Extended fuses.
        {"ATmega48 small flash FF", C::Cfg03ATmg48x, Facts(0x11, 4), Rec(0xFF, 0x62, 0xDF, 0xFF), {{"ChkBoxSfPgEn", 0}}, {},
         {{B::FuseExt, 0xFF}}},
        {"ATmega48 small flash FE", C::Cfg03ATmg48x, Facts(0x11, 4), Rec(0xFF, 0x62, 0xDF, 0xFE), {{"ChkBoxSfPgEn", 1}}, {},
         {{B::FuseExt, 0xFE}}},
        {"ATmega48 small flash ticked", C::Cfg03ATmg48x, Facts(0x11, 4), Rec(0xFF, 0x62, 0xDF, 0xFF), {},
         {{"ChkBoxSfPgEn", "check 1"}}, {{B::FuseExt, 0xFE}}},
        {"ATmega48 large flash F9", C::Cfg03ATmg48x, Facts(0x11, 8), Rec(0xFF, 0x62, 0xDF, 0xF9),
         {{"ChkBoxBOTSZ1", 0}, {"ChkBoxBOTSZ0", 0}, {"ChkBoxBOTRST", 0}}, {}, {{B::FuseExt, 0xF9}}},
        {"ATmega48 large flash boot reset", C::Cfg03ATmg48x, Facts(0x11, 8), Rec(0xFF, 0x62, 0xDF, 0xF9), {},
         {{"ChkBoxBOTRST", "check 1"}, {"ChkBoxBOTSZ1", "check 1"}}, {{B::FuseExt, 0xFC}}},
        {"ATmega165x ext FF", C::Cfg07Atmg165x, Facts(), Rec(0xFF, 0x62, 0x99, 0xFF), {{"RadioGrpBLV", 7}, {"RadioGrpExtRst", 1}},
         {}, {{B::FuseExt, 0xFF}}},
        {"ATmega165x ext 01", C::Cfg07Atmg165x, Facts(), Rec(0xFF, 0x62, 0x99, 0x01), {}, {}, {{B::FuseExt, 0xF1}}},
        {"AT90PWM ext F9", C::LPAvrCfgSet, Facts(), Rec(0xFF, 0x62, 0xDF, 0xF9), {{"ChkBoxPSC2RB", 0}, {"ChkBoxBOTRST", 0}}, {},
         {{B::FuseExt, 0xF9}}},
        {"AT90PWM ext F1", C::LPAvrCfgSet, Facts(), Rec(0xFF, 0x62, 0xDF, 0xF1), {}, {}, {{B::FuseExt, 0xF9}}},
        {"AT90PWM PSC2RB ticked", C::LPAvrCfgSet, Facts(), Rec(0xFF, 0x62, 0xDF, 0xF9), {}, {{"ChkBoxPSC2RB", "check 1"}},
         {{B::FuseExt, 0x79}}},
        {"ATmega8U2 ext", C::Cfg11AtmgXxU2, Facts(), Rec(0xFF, 0x62, 0xD9, 0x04), {{"RdoGrpHWBE", 0}, {"RadioGrpBLV", 4}}, {},
         {{B::FuseExt, 0xF4}}},
        {"M1 ext", C::Cfg13ATmgXxM1, Facts(), Rec(0xFF, 0x62, 0xD9, 0x00), {}, {{"RdoGrpPSCRB", "item 1"}},
         {{B::FuseExt, 0xE0}}},
        // Fixed bit fields.
        {"ATmega8 D9 E1", C::Cfg00Atmg8x, Facts(), Rec(0xFF, 0xE1, 0xD9, 0x5A),
         {{"RadioGrpRSTDI", 1}, {"RadioGrpWDTON", 1}, {"RadioGrpSPIE", 0}, {"RadioGrpCKOPT", 1}, {"RadioGrpEESAV", 1},
          {"RadioGrpBootSZ", 0}, {"RadioGrpBootRST", 1}, {"RadioGrpBODL", 1}, {"RadioGrpBDEN", 1}, {"RadioGrpStrUpTim", 2},
          {"RadioGrpCkSel3", 0}, {"RadioGrpCkSel2", 0}, {"RadioGrpCkSel1", 0}, {"RadioGrpCkSel0", 1}},
         {}, {{B::FuseHigh, 0xD9}, {B::FuseLow, 0xE1}}},
        {"ATmega8515 compatibility group", C::Cfg00Atmg8x, Facts(0x11, 8, 0, "ATmega8515"), Rec(0xFF, 0xE1, 0xD9, 0),
         {{"RdoGrpS8515C", 1}}, {{"RdoGrpS8515C", "item 0"}}, {{B::FuseHigh, 0x59}}},
        {"atmega85 in lower case is not the S8515", C::Cfg00Atmg8x, Facts(0x11, 8, 0, "atmega8515"), Rec(0xFF, 0xE1, 0xD9, 0),
         {{"RadioGrpRSTDI", 1}}, {{"RadioGrpRSTDI", "item 0"}}, {{B::FuseHigh, 0x59}}},
        {"ATmega16 without ext fuse FF", C::Cfg09Atmg16x, Facts(0x10), Rec(0xFF, 0xE1, 0x99, 0xFF), {}, {}, {{B::FuseExt, 0xFF}}},
        {"ATmega16 without ext fuse 00", C::Cfg09Atmg16x, Facts(0x10), Rec(0xFF, 0xE1, 0x99, 0x00), {}, {}, {{B::FuseExt, 0xFC}}},
        {"ATmega406 CD FE", C::Cfg17Atmg406, Facts(), Rec(0xFF, 0xCD, 0xFE, 0),
         {{"RadioGrpWDTON", 1}, {"RadioGrpEESAV", 1}, {"RadioGrpBTSZ", 0}, {"RadioGrpBRST", 1}, {"RdoGrpStrUpTim", 2},
          {"RadioGrpCKSEL", 1}},
         {}, {{B::FuseLow, 0xCD}, {B::FuseHigh, 0xFE}}},
        {"HVB high 00", C::Cfg15AtmgXHB, Facts(), Rec(0xFF, 0x00, 0x00, 0x33), {}, {{"RadioGrpSPIE", "item 1"}},
         {{B::FuseHigh, 0xE0}, {B::FuseLow, 0x20}}},
        // Calibration page.
        {"calibration address shows", C::Cfg00Atmg8x, Facts(), Rec(0xFF, 0xE1, 0xD9, 0, 0x70, 0x1F00),
         {{"CheckBoxClb", 1}, {"RadioBtnClb", 1}}, {}, {{B::ChipFlags, 0x70}, {B::Lock16, 0x1F00}}},
        {"calibration 256", C::Cfg09Atmg16x, Facts(), Rec(0xFF, 0xE1, 0x99, 0xFF, 0x10, 0x1F00), {},
         {{"EditCalbAddr", "256"}}, {{B::Lock16, 0x0100}}},
        {"calibration 0x12345", C::CfgATMegaXx, Facts(0x11, 16, 0, "ATmega103", 2), Rec(0xFF, 0xE1, 0x99, 0xFF, 0x10, 0),
         {}, {{"EditCalbAddr", "0x12345"}}, {{B::Lock16, 0x2345}}},
        {"calibration unticked keeps the EEPROM choice", C::Cfg00Atmg8x, Facts(), Rec(0xFF, 0xE1, 0xD9, 0, 0x71, 0x1F00), {},
         {{"CheckBoxClb", "check 0"}}, {{B::ChipFlags, 0x51}}},
        {"calibration to flash", C::Cfg00Atmg8x, Facts(), Rec(0xFF, 0xE1, 0xD9, 0, 0x71, 0x1F00), {},
         {{"RadioBtnClb", "item 0"}}, {{B::ChipFlags, 0x31}}},
    };
    return v;
}

// The prefix must stand at the very start: "item 6" selects item 6, "check 1" ticks and any other
// "check" value unticks. Everything else, such as "256", is typed as text, so a text beginning
// with one of these prefixes cannot be expressed in a row. A non-number after "item " makes
// std::stoi throw.
void ApplyEdit(ConfigDialogModel& m, std::size_t i, const std::string& e) {
    if (e.rfind("item ", 0) == 0)
        m.SetItem(i, std::stoi(e.substr(5)));
    else if (e.rfind("check ", 0) == 0)
        m.SetChecked(i, e.substr(6) == "1");
    else
        m.SetText(i, e);
}

TEST(ConfigModel, WorkedExamples) {
    for (const Vector& v : Vectors()) {
        // Adds the row's description to failures inside this iteration, as the rows share the same
        // assertion lines.
        SCOPED_TRACE(v.what);
        ConfigDialogModel m(*ClassicAvrDialogTable(v.dialog));
        m.Load(v.in, v.facts);
        for (const auto& [name, item] : v.shows) {
            // Find may come back empty, so the result is asserted before use; a misspelt control
            // name then fails with that name instead of dereferencing nothing.
            const auto i = m.Find(name);
            ASSERT_TRUE(i) << name;
            ASSERT_TRUE(m.Active(*i)) << name;
            // Check boxes are read through Checked, with the row's 1 standing for ticked; the
            // other controls compare the item index.
            if (m.Table().fields[*i].control == CfgControl::CheckBox)
                EXPECT_EQ(m.Checked(*i), item == 1) << name;
            else
                EXPECT_EQ(m.Item(*i), item) << name;
        }
        for (const auto& [name, edit] : v.edits) {
            const auto i = m.Find(name);
            ASSERT_TRUE(i) << name;
            ApplyEdit(m, *i, edit);
        }
        const auto out = m.Commit();
        ASSERT_FALSE(out.badNumber);
        for (const auto& [byte, value] : v.stores) {
            // The written bit is checked along with the value, since a field could hold the right
            // number merely because it was loaded with it.
            EXPECT_TRUE((out.written >> unsigned(byte)) & 1u) << CfgByteName(byte);
            EXPECT_EQ(out.record[std::size_t(byte)], value) << CfgByteName(byte);
        }
    }
}

TEST(ConfigModel, CalibrationAddressShowsFourUpperCaseDigits) {
    ConfigDialogModel m(*ClassicAvrDialogTable(ConfigDialog::Cfg00Atmg8x));
    // The trailing A shows the letter case, and the second load, 0x0005, shows the zero padding as
    // well as the replacement of the earlier text.
    m.Load(Rec(0xFF, 0xE1, 0xD9, 0, 0x10, 0x1F0A), Facts());
    EXPECT_EQ(m.Text(*m.Find("EditCalbAddr")), "0x1F0A");
    m.Load(Rec(0xFF, 0xE1, 0xD9, 0, 0x10, 0x0005), Facts());
    EXPECT_EQ(m.Text(*m.Find("EditCalbAddr")), "0x0005");
}

// A text that is not a number stores nothing at all: no lock or fuse byte,
// no flag, no address.
TEST(ConfigModel, BadAddressStoresNothing) {
    // These are the three dialogs whose expected edits include the flags and the 16-bit field,
    // which makes them the ones with an address to type.
    for (ConfigDialog d : {ConfigDialog::Cfg00Atmg8x, ConfigDialog::Cfg09Atmg16x, ConfigDialog::CfgATMegaXx}) {
        // Covers digits followed by a letter, a prefix without digits, hex letters without the 0x
        // prefix, and blank input.
        for (const char* text : {"12a", "", "0x", "abc", " "}) {
            ConfigDialogModel m(*ClassicAvrDialogTable(d));
            m.Load(Rec(0xFF, 0xE1, 0xD9, 0xFF, 0x10, 0x1F00), Facts());
            // A lock choice and a tick are made first, so valid changes are pending when the
            // address is refused; without them an empty written mask would prove less. The generic
            // dialog has its own name for the lock group.
            m.SetItem(*m.Find(d == ConfigDialog::CfgATMegaXx ? "RdoGrpLBM" : "RadioGroupLB"), 2);
            m.SetChecked(*m.Find("CheckBoxClb"), true);
            m.SetText(*m.Find("EditCalbAddr"), text);
            const auto out = m.Commit();
            ASSERT_TRUE(out.badNumber) << text;
            // The refused text is handed back exactly as typed.
            EXPECT_EQ(*out.badNumber, text);
            EXPECT_EQ(out.written, 0u);
        }
    }
}

TEST(ConfigModel, TitlesAndVariants) {
    ConfigDialogModel pwm(*ClassicAvrDialogTable(ConfigDialog::LPAvrCfgSet));
    // Chip index 1 uses the same clock list as index 0; the worked rows show that index 2 switches
    // to RadioGrpSelCLKB. The title keeps its fixed AT90PWMx although the chip name is AT90PWM3.
    pwm.Load(Rec(0xFF, 0x62, 0xDF, 0xF9), Facts(0x11, 16, 1, "AT90PWM3"));
    EXPECT_EQ(pwm.Title(), "Configuration Setting- AT90PWMx");
    EXPECT_TRUE(pwm.Active(*pwm.Find("RadioGrpSelCLK")));
    EXPECT_FALSE(pwm.Active(*pwm.Find("RadioGrpSelCLKB")));

    ConfigDialogModel m48(*ClassicAvrDialogTable(ConfigDialog::Cfg03ATmg48x));
    // A flash size of 4 selects the small-flash layout: the single ChkBoxSfPgEn replaces the boot
    // controls and box 0 is hidden. Unlike the AT90PWM dialog, this title carries the chip's name.
    m48.Load(Rec(0xFF, 0x62, 0xDF, 0xF9), Facts(0x11, 4, 0, "ATmega48"));
    EXPECT_EQ(m48.Title(), "Configuration Setting for ATmega48");
    EXPECT_TRUE(m48.Active(*m48.Find("ChkBoxSfPgEn")));
    EXPECT_FALSE(m48.Active(*m48.Find("ChkBoxBOTRST")));
    EXPECT_FALSE(m48.BoxVisible(0));

    ConfigDialogModel generic(*ClassicAvrDialogTable(ConfigDialog::CfgATMegaXx));
    // Flags 0x10 lack bit 0 and Fuse8 is 1, so pages 1 and 4 are both hidden for separate reasons.
    generic.Load(Rec(0xFF, 0x62, 0xDF, 0xF9), Facts(0x10, 16, 0, "ATmega103", 1));
    EXPECT_FALSE(generic.PageVisible(1));  // no extended fuse
    EXPECT_FALSE(generic.PageVisible(4));  // one calibration byte
    // The same model is loaded again with both facts changed, which shows that page visibility
    // follows the latest Load and is not fixed at construction.
    generic.Load(Rec(0xFF, 0x62, 0xDF, 0xF9), Facts(0x11, 16, 0, "ATmega103", 2));
    EXPECT_TRUE(generic.PageVisible(1));
    EXPECT_TRUE(generic.PageVisible(4));
}

}  // namespace
}  // namespace dvt
