// The SAM user-row dialog tables through the model: the row round trip,
// change rules with their constants, the hexadecimal line, the dirty flag.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SamUserRowDialogs.h"

namespace dvt {
namespace {

// Values go to the row from byte 0 upwards, and the rest of the row becomes 0xFF like erased
// flash. Entries outside the row stay zero. The list may hold at most kCfgRowBytes values.
CfgRecord Row(std::initializer_list<std::uint32_t> bytes) {
    CfgRecord r{};
    std::size_t n = 0;
    for (std::uint32_t b : bytes) r[std::size_t(CfgRow(n++))] = b;
    for (; n < kCfgRowBytes; ++n) r[std::size_t(CfgRow(n))] = 0xFF;
    return r;
}

std::uint32_t RowByte(const CfgRecord& r, int n) { return r[std::size_t(CfgRow(std::size_t(n)))]; }

// Each test runs once for every dialog in the list given at the instantiation. T() dereferences
// the lookup result, so a dialog may be listed only if it has a user-row table.
class SamTables : public ::testing::TestWithParam<ConfigDialog> {
protected:
    const CfgDialogTable& T() const { return *SamUserRowDialogTable(GetParam()); }
};

TEST_P(SamTables, OkWithoutChangesIsIdentityOnTheRowAndLeavesItClean) {
    std::mt19937 rng(3);
    for (int n = 0; n < 200; ++n) {
        CfgRecord r{};
        // Every entry is random, also those outside the user row, so a stray write to an unrelated
        // byte shows up in the full comparison below.
        for (auto& v : r) v = rng() & 0xFF;
        ConfigDialogModel m(T());
        m.Load(r, {});
        const auto out = m.Commit();
        for (std::size_t b = 0; b < kCfgByteCount; ++b) EXPECT_EQ(out.record[b], r[b]) << CfgByteName(CfgByte(b));
        EXPECT_FALSE(out.userRowDirty);
        // The expected line comes from the table's own formatter applied to the loaded record.
        // This ties the model's text to the loaded bytes without repeating each dialog's format.
        EXPECT_EQ(m.LineText(0), ConfigDialogModel(T()).Table().lines[0].text(r));
    }
}

// A change moves its own field and, where its rule rebuilds a byte, only the
// bits that the rule takes from its constant.
TEST_P(SamTables, AChangeMovesItsFieldAndItsRulesConstantsOnly) {
    std::mt19937 rng(5);
    const CfgDialogTable& t = T();
    // Collects, for each byte, the bits that belong to some field of the dialog. A rule's constant
    // may not alter these, even when the rule rebuilds the byte they are in.
    std::array<std::uint32_t, kCfgByteCount> covered{};
    for (const CfgField& f : t.fields)
        for (const CfgBits& p : ConfigDialogModel::Parts(f)) covered[std::size_t(p.byte)] |= ((1u << p.width) - 1u) << p.shift;
    for (int n = 0; n < 10; ++n) {
        CfgRecord r{};
        for (auto& v : r) v = rng() & 0xFF;
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
            const CfgField& f = t.fields[i];
            std::array<std::uint32_t, kCfgByteCount> allowed{};
            for (const CfgBits& p : ConfigDialogModel::Parts(f)) allowed[std::size_t(p.byte)] |= ((1u << p.width) - 1u) << p.shift;
            // A rule counts only if its list names the changed field. The bits it may then alter
            // are those that no field covers and that it does not keep: with covered 0x1F and keep
            // 0x20, that is 0xC0.
            for (const CfgByteRule& rule : t.rules)
                if (std::find(rule.after.begin(), rule.after.end(), f.name) != rule.after.end())
                    allowed[std::size_t(rule.byte)] |= ~covered[std::size_t(rule.byte)] & ~rule.keep & 0xFF;
            // A spin box accepts hi itself, hence the extra one; lists are bounded by their items.
            const int count = f.control == CfgControl::SpinBox ? f.hi + 1 : int(f.items.size());
            // Long ranges are sampled to keep the run short. With 256 values, the step of 29 tries
            // 0, 29, 58 and so on up to 232.
            for (int item = 0; item < count; item += count > 16 ? 29 : 1) {
                ConfigDialogModel m(t);
                m.Load(r, {});
                m.Change(i, item);
                const auto out = m.Commit();
                // The loop also picks the item the record already holds, so the flag follows the
                // call to Change and not a difference in the bytes.
                EXPECT_TRUE(out.userRowDirty);
                for (std::size_t b = 0; b < kCfgByteCount; ++b)
                    EXPECT_EQ(out.record[b] & ~allowed[b], r[b] & ~allowed[b]) << f.name << " " << CfgByteName(CfgByte(b));
                // In these tables the item index is also the raw code, so the field read back from
                // the record must equal the item.
                EXPECT_EQ(ConfigDialogModel::RawOf(f, out.record), std::uint32_t(item)) << f.name;
            }
        }
    }
}

// The generator drops the first letter of the class name and uses the rest as the test suffix.
// GoogleTest needs these suffixes to be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(All, SamTables, ::testing::ValuesIn(SamUserRowDialogsInCreationOrder()),
                         [](const auto& info) { return std::string(ConfigDialogClassName(info.param)).substr(1); });

// A row, one change, and the bytes and line that follow.
struct RuleCase {
    ConfigDialog dialog;
    CfgRecord row;
    const char* control;
    int value;  // -1: no change
    // Compared character by character, so the trailing space belongs to the expected text.
    const char* line;
    std::vector<std::pair<int, std::uint32_t>> bytes;  // row byte, value after the change
};

class SamRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SamRules, RebuildBytesAndLine) {
    const RuleCase& c = GetParam();
    ConfigDialogModel m(*SamUserRowDialogTable(c.dialog));
    m.Load(c.row, {});
    // With -1 the control name is not even looked up; such a case checks the loaded row alone.
    if (c.value >= 0) m.Change(m.At(c.control), c.value);
    // The line is read before Commit, so the rules must have rebuilt their bytes during Change
    // already.
    EXPECT_EQ(m.LineText(0), c.line);
    const auto out = m.Commit();
    for (const auto& [n, v] : c.bytes) EXPECT_EQ(RowByte(out.record, n), v) << "byte " << n;
    EXPECT_EQ(out.userRowDirty, c.value >= 0);
}

using C = ConfigDialog;
// Start rows for the four dialogs. Just the first eight bytes are given, and Row fills the others
// with 0xFF, which is why the SAMEx line ends in eight FF.
const CfgRecord kSamC = Row({0xFF, 0x88, 0xA0, 0xB2, 0xBB, 0xF8, 0xFF, 0xFF});
const CfgRecord kSamD = Row({0xFF, 0xC7, 0xE0, 0xD8, 0x5D, 0xFC, 0xFF, 0xFF});
const CfgRecord kL22 = Row({0x47, 0x9A, 0x00, 0xA0, 0x9B, 0x02, 0xFF, 0xFF});
const CfgRecord kE5x = Row({0x39, 0x92, 0x9A, 0xFE, 0x80, 0xFF, 0xEC, 0xAE});

// Some cases load odd bytes to show what a rule rebuilds. With SpinEditBOD at 9, row byte 2 goes
// from 0x5B to 0xA1: bit 0 is kept and the upper bits come from the constant. SpinEditBODL crosses
// a byte border: 200 << 1 = 0x190, so byte 0 becomes 0x90 plus its old bit 0, 0x91, and the carry
// sets bit 0 of byte 1, 0x92 to 0x93.
INSTANTIATE_TEST_SUITE_P(
    Parts, SamRules,
    ::testing::Values(
        RuleCase{C::SAMCxCfg, kSamC, "ComBoVDDEN", -1, "0xFF 0x88 0xA0 0xB2 0xBB 0xF8 0xFF 0xFF ", {{1, 0x88}}},
        RuleCase{C::SAMCxCfg, kSamC, "ComBoVDDEN", 1, "0xFF 0xC8 0xA0 0xB2 0xBB 0xF8 0xFF 0xFF ",
                 {{1, 0xC8}, {2, 0xA0}, {5, 0xF8}}},
        RuleCase{C::SAMCxCfg, Row({0xFF, 0x88, 0x5B, 0xB2, 0xBB, 0xF8, 0xFF, 0xFF}), "SpinEditBOD", 9,
                 "0xFF 0x89 0xA1 0xB2 0xBB 0xF8 0xFF 0xFF ", {{2, 0xA1}}},
        RuleCase{C::SAMCxCfg, Row({0x00, 0x88, 0xA0, 0xB2, 0xBB, 0xF8, 0xFF, 0xFF}), "ComBoxBOTPRT", 1,
                 "0x89 0x88 0xA0 0xB2 0xBB 0xF8 0xFF 0xFF ", {{0, 0x89}}},
        RuleCase{C::SAMCxCfg, Row({0xFF, 0x88, 0xA0, 0xB1, 0xBB, 0x00, 0xFF, 0xFF}), "ComBoxWWEN", 1,
                 "0xFF 0x88 0xA0 0xB2 0xBB 0x01 0xFF 0xFF ", {{3, 0xB2}, {5, 0x01}}},
        RuleCase{C::SAMCxCfg, kSamC, "SpinEditLCK0", 0, "0xFF 0x88 0xA0 0xB2 0xBB 0xF8 0x00 0xFF ", {{6, 0x00}}},
        RuleCase{C::SAMDxCfg, kSamD, "ComBoxWDTAL", 1, "0xFF 0xC7 0xE0 0xDC 0x5D 0xFC 0xFF 0xFF ",
                 {{3, 0xDC}, {4, 0x5D}}},
        RuleCase{C::SAML2xCfg, kL22, "ComBoxWDTEN", 1, "0x47 0x9A 0x00 0xA5 0x9B 0xFA 0xFF 0xFF ",
                 {{3, 0xA5}, {5, 0xFA}}},
        RuleCase{C::SAMExCfg, kE5x, "ComBoxWDTEN", -1, "39 92 9A FE 80 FF EC AE FF FF FF FF FF FF FF FF ", {}},
        RuleCase{C::SAMExCfg, kE5x, "SpinEditBODL", 200, "91 93 9A FE 80 FF EC AE FF FF FF FF FF FF FF FF ",
                 {{0, 0x91}, {1, 0x93}}}));

TEST(SamShow, DefaultRowsShowThePartsItems) {
    struct Look {
        ConfigDialog dialog;
        CfgRecord row;
        const char* control;
        const char* caption;  // or the number of a spin box
    };
    // Captions are compared exactly, trailing spaces included. SpinEditBODL shows 28 because 0x39
    // >> 1 is 28 and bit 0 of the next byte, its ninth bit, is clear.
    for (const Look& l : {Look{C::SAMCxCfg, kSamC, "ComBoxBOTPRT", "111: BootLoader=0B "},
                          Look{C::SAMCxCfg, kSamC, "ComBoxEEPPRT", "111: EEP Size 0 Bytes."},
                          Look{C::SAMCxCfg, kSamC, "SpinEditBOD", "8"},
                          Look{C::SAMCxCfg, kSamC, "ComBoxVDDACT", "01:BOD Generate Reset"},
                          Look{C::SAMCxCfg, kSamC, "ComBoxWTPER", "1011 : 16384 Clock Cycles"},
                          Look{C::SAMCxCfg, kSamC, "ComBoxWWMPER", "1011 : 16384 Clock Cycles"},
                          Look{C::SAMCxCfg, kSamC, "ComBoxEWOF", "1011 : 16384 Clock Cycles"},
                          Look{C::SAMCxCfg, kSamC, "ComBoxSYSHYST", "0:BOD Hysteresis Disabled"},
                          Look{C::SAMCxCfg, kSamC, "SpinEditLCK1", "255"},
                          Look{C::SAMDxCfg, kSamD, "ComBoxWWMPER", "1011 : 16384 Clock Cycles"},
                          Look{C::SAML2xCfg, kL22, "ComBox33HYST", "1:BOD Hysteresis Enabled"},
                          Look{C::SAML2xCfg, kL22, "ComBoxWWEN", "0:Window Mode Disabled."},
                          Look{C::SAMExCfg, kE5x, "SpinEditBODL", "28"},
                          Look{C::SAMExCfg, kE5x, "ComBox33ACT", "01:BOD Generate Reset"},
                          Look{C::SAMExCfg, kE5x, "ComBox33HYST", "0010:BOD Hysteresis Level 2"},
                          Look{C::SAMExCfg, kE5x, "ComBoxNVMBT", "1111:Bootload Size 0KB"},
                          Look{C::SAMExCfg, kE5x, "ComBoxSEEPSZ", "000 : EEP Page Size 8-Bytes"},
                          Look{C::SAMExCfg, kE5x, "ComBoxECCDIS", "1 : ECC errors are Masked."},
                          Look{C::SAMExCfg, kE5x, "ComBoxWDTW", "1011 : 16384 Clock Cycles"}}) {
        const CfgDialogTable& t = *SamUserRowDialogTable(l.dialog);
        ConfigDialogModel m(t);
        m.Load(l.row, {});
        const std::size_t i = m.At(l.control);
        const int item = m.Item(i);
        // A spin box has no captions; its item is the number itself, so it is compared as text.
        if (t.fields[i].control == CfgControl::SpinBox) {
            EXPECT_EQ(std::to_string(item), l.caption) << l.control;
        } else {
            // A negative item would index outside the list, so the test stops here instead of
            // going on.
            ASSERT_GE(item, 0) << l.control;
            EXPECT_EQ(t.fields[i].items[std::size_t(item)].caption, l.caption) << l.control;
        }
    }
}

}  // namespace
}  // namespace dvt
