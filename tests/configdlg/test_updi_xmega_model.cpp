// The UPDI and XMEGA dialog tables through the model, without widgets: the
// record round trip, field isolation and the dialogs' own vectors.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "UpdiXmegaDialogs.h"

namespace dvt {
namespace {

using B = CfgByte;

// Load needs chip facts besides the record. Just the name is set, and the other members keep their
// defaults.
CfgChipFacts Facts() {
    CfgChipFacts f;
    f.ChipName = "ATtiny1614";
    return f;
}

CfgRecord RandomRecord(std::mt19937& rng) {
    CfgRecord r{};
    for (auto& v : r) v = rng() & 0xFF;
    // Lock16 is the one entry filled with 16 bits here. It is drawn again after the loop, which
    // gave it a single byte like the rest.
    r[std::size_t(B::Lock16)] = rng() & 0xFFFF;
    return r;
}

std::uint32_t At(const CfgRecord& r, CfgByte b) { return r[std::size_t(b)]; }

// Bits OK forces whatever the record holds, and the fields OK normalises.
std::uint32_t ForcedMask(const CfgDialogTable& t, CfgByte b) {
    std::uint32_t m = 0;
    // A rule with an empty list of trigger fields applies at every OK, so its set bits appear
    // without any change by the user. Rules that name fields are left out, because they do not act
    // on an untouched dialog.
    for (const CfgByteRule& r : t.rules)
        if (r.byte == b && r.after.empty()) m |= r.set;
    // A normalising field may replace the whole value, not just its own bits: lock 0x12C5 is
    // stored as 0xFFC5. The mask therefore becomes all 16 bits, and the round trip checks nothing
    // in that entry.
    for (const CfgField& f : t.fields)
        if (f.normalise && f.byte == b) m = 0xFFFF;
    return m;
}

// The suite runs over every dialog listed at the instantiation. The lookup result is dereferenced
// unchecked, so each listed dialog needs a table.
class UpdiXmegaTables : public ::testing::TestWithParam<ConfigDialog> {
protected:
    const CfgDialogTable& T() const { return *UpdiXmegaDialogTable(GetParam()); }
};

TEST_P(UpdiXmegaTables, OkWithoutChangesKeepsEveryUnforcedBit) {
    std::mt19937 rng(7);
    for (int n = 0; n < 200; ++n) {
        const CfgRecord r = RandomRecord(rng);
        ConfigDialogModel m(T());
        m.Load(r, Facts());
        const auto out = m.Commit();
        // A random byte shown in an edit field must parse again when it is committed. Otherwise
        // the record comparison below would say nothing about the round trip.
        ASSERT_FALSE(out.badNumber);
        for (std::size_t b = 0; b < kCfgByteCount; ++b) {
            const std::uint32_t forced = ForcedMask(T(), B(b));
            EXPECT_EQ(out.record[b] & ~forced, r[b] & ~forced) << CfgByteName(B(b)) << " of " << T().className;
        }
        EXPECT_FALSE(out.userRowDirty);
    }
}

TEST_P(UpdiXmegaTables, PickingAnItemChangesOnlyItsField) {
    std::mt19937 rng(11);
    for (int n = 0; n < 20; ++n) {
        const CfgRecord r = RandomRecord(rng);
        // The baseline is an unchanged OK and not the loaded record. Bits forced at OK are then
        // equal on both sides, and the difference left is due to the picked item.
        ConfigDialogModel base(T());
        base.Load(r, Facts());
        const CfgRecord before = base.Commit().record;
        for (std::size_t i = 0; i < T().fields.size(); ++i) {
            const CfgField& f = T().fields[i];
            // Edit fields take text and have no items to pick. Normalising fields write outside
            // their own bits by design, so the isolation check does not fit them.
            if (f.control == CfgControl::Edit || f.normalise) continue;
            // A spin box is taken as a full byte here, whatever its table says, and a check box as
            // the two states 0 and 1.
            const int count = f.control == CfgControl::SpinBox ? 256
                              : f.control == CfgControl::CheckBox ? 2 : int(f.items.size());
            // Ranges above 16 are sampled: a step of 37 over 256 values tries 0, 37, 74 and so on
            // up to 222.
            for (int item = 0; item < count; item += (count > 16 ? 37 : 1)) {
                ConfigDialogModel m(T());
                m.Load(r, Facts());
                m.Change(i, item);
                const CfgRecord after = m.Commit().record;
                const std::uint32_t bits = ConfigDialogModel::FieldMask(f) << f.shift;
                for (std::size_t b = 0; b < kCfgByteCount; ++b) {
                    // In the field's own byte just the bits outside the field must match; every
                    // other byte must match in full.
                    const std::uint32_t outside = b == std::size_t(f.byte) ? ~bits : ~0u;
                    EXPECT_EQ(after[b] & outside, before[b] & outside) << f.name << " item " << item;
                }
                const std::uint32_t stored = (At(after, f.byte) >> f.shift) & ConfigDialogModel::FieldMask(f);
                // A list stores the code of its item, which need not be the item's index. Without
                // items, as in a spin box, the number goes in unchanged.
                const std::uint32_t want = f.items.empty() ? std::uint32_t(item) : f.items[std::size_t(item)].storeCode;
                EXPECT_EQ(stored, want) << f.name << " item " << item;
            }
        }
    }
}

// The class name without its first letter becomes the test suffix, so a failure names the dialog.
INSTANTIATE_TEST_SUITE_P(All, UpdiXmegaTables, ::testing::ValuesIn(UpdiXmegaDialogsInCreationOrder()),
                         [](const auto& info) { return std::string(ConfigDialogClassName(info.param)).substr(1); });

// One operator step and what the model shows or stores after it.
struct Step {
    const char* control;
    int item;  // -1: no change, only a look
};
// One case sets a single byte, looks at one control after loading, makes one step, then checks a
// box title and the stored byte. Each part except the stored byte can be left out: a null pointer
// skips a look, and item -1 skips the step.
struct Vector {
    ConfigDialog dialog;
    CfgByte byte;
    std::uint32_t loaded;
    Step step;
    const char* box;        // a live box title to check, or nullptr
    const char* title;      // that title after the step
    std::uint32_t stored;   // the byte OK stores
    const char* shown = nullptr;  // control whose item caption to check after loading
    // Must be set whenever shown is set. An empty text means that no item may be selected, because
    // the loaded value has no match in the list.
    const char* caption = nullptr;
};

class UpdiVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(UpdiVectors, ShowTitleAndStore) {
    const Vector& v = GetParam();
    const CfgDialogTable& t = *UpdiXmegaDialogTable(v.dialog);
    ConfigDialogModel m(t);
    CfgRecord r{};
    r.fill(0xFF);
    // The fill leaves 0xFF in this 16-bit entry, so it gets a full lock value. The byte under test
    // is written last, because it may be Lock16 itself.
    r[std::size_t(B::Lock16)] = 0xFFC5;
    r[std::size_t(v.byte)] = v.loaded;
    m.Load(r, Facts());
    if (v.shown) {
        const CfgField& f = t.fields[m.At(v.shown)];
        const int item = m.Item(m.At(v.shown));
        // The caption is checked before the step, so it describes the loaded value and not the
        // changed one.
        if (v.caption[0] == 0) {
            EXPECT_EQ(item, -1) << v.shown;
        } else {
            ASSERT_GE(item, 0) << v.shown;
            EXPECT_EQ(f.items[std::size_t(item)].caption, v.caption);
        }
    }
    if (v.step.item >= 0) m.Change(m.At(v.step.control), v.step.item);
    if (v.box) {
        // BoxTitle takes an index, so the box is searched by name. The title is read before Commit
        // and must therefore follow the change at once.
        for (std::size_t b = 0; b < t.boxes.size(); ++b)
            if (t.boxes[b].name == v.box) {
                EXPECT_EQ(m.BoxTitle(b), v.title);
            }
    }
    const auto out = m.Commit();
    EXPECT_EQ(out.record[std::size_t(v.byte)], v.stored);
}

using C = ConfigDialog;
// The stored values show where each field lies. In WDTCFG 0x5A, ComBoxWDTP item 3 replaces the low
// half and gives 0x53. In SYSCFG0 0xF6, ComBoxRSTP item 2 puts 10 in bits 3:2 and gives 0xFA. For
// CfgXTinyXxx, lock 0x1234 matches no open key and becomes 0xFF00, while CfgUpdiAVRxDA turns an
// unmatched 0x00C5 into 0x3AA3. XMEGA FuseExt 0x02 gains the bits 0xBC at OK and becomes 0xBE,
// with bit 6 left clear.
INSTANTIATE_TEST_SUITE_P(
    Parts, UpdiVectors,
    ::testing::Values(
        Vector{C::CfgXTinyXxx, B::FuseLow, 0x5A, {"ComBoxWDTP", 3}, "GroupBoxWDT", "WDTCFG=0x53", 0x53, "ComBoxWDWTP",
               "0x5 : 128CLK - 0.128s"},
        Vector{C::CfgXTinyXxx, B::FuseLow, 0x5A, {"ComBoxWDTP", -1}, "GroupBoxWDT", "WDTCFG=0x5A", 0x5A, "ComBoxWDTP",
               "0xA : 4KCLK - 4.096s"},
        Vector{C::CfgXTinyXxx, B::FuseHigh, 0x00, {"ComBoxBMA", 2}, "GroupBoxBOD", "BODCFG=0x08", 0x08},
        Vector{C::CfgXTinyXxx, B::LockByte, 0x7E, {"ComBoxFreq", 1}, "GroupBoxOSC", "OSCCFG=0x7D", 0x7D},
        Vector{C::CfgXTinyXxx, B::LockByte, 0x7E, {"ComBoxOSCL", 1}, "GroupBoxOSC", "OSCCFG=0xFE", 0xFE},
        Vector{C::CfgUpdiMega, B::LockByte, 0x7E, {"ComBoxFreq", 0}, "GroupBoxOSC", "OSCCFG=0x7C", 0x7C},
        Vector{C::CfgXTinyXxx, B::Fuse5, 0xF6, {"ComBoxRSTP", 2}, "GroupBoxSYS0", "SYSCFG0=0xFA", 0xFA, "ComBoxCRCS",
               "11 : No CRC"},
        Vector{C::CfgXTinyXxx, B::Fuse5, 0xF6, {"ComBoxRSTP", -1}, nullptr, nullptr, 0xF6, "ComBoxRSTP", "01 : UPDI"},
        Vector{C::CfgXTinyXxx, B::Fuse5, 0xF6, {"ComBoxRSTP", -1}, nullptr, nullptr, 0xF6, "ComBoxEESAV",
               "0 : EEPROM erased during chip erase"},
        Vector{C::CfgUpdiMega, B::Fuse5, 0xFE, {"ComBoxRSTP", 0}, "GroupBoxSYS0", "SYSCFG0=0xF6", 0xF6, "ComBoxRSTP",
               "1 : RESET"},
        Vector{C::CfgUpdiAVRxDA, B::Fuse5, 0xC8, {"ComBoxRSTP", -1}, nullptr, nullptr, 0xC8, "ComBoxRSTP", "10 : RESET"},
        Vector{C::CfgUpdiAVRxDA, B::Fuse5, 0xC0, {"ComBoxRSTP", -1}, nullptr, nullptr, 0xC0, "ComBoxRSTP", "00 : GPIO"},
        // The CRC selection loads with the record at every showing.
        Vector{C::CfgUpdiAVRxDA, B::Fuse5, 0x20, {"ComBoxCRCSL", -1}, nullptr, nullptr, 0x20, "ComBoxCRCSL", "1 : CRC32"},
        Vector{C::CfgUpdiAVRxDA, B::Fuse5, 0x20, {"ComBoxCRCSL", 0}, "GroupBoxSYS0", "SYSCFG0=0x00", 0x00},
        // The clock list writes the four bits it shows.
        Vector{C::CfgUpdiAVRxDA, B::LockByte, 0x05, {"ComBoxFreq", 1}, "GroupBoxOSC", "OSCCFG=0x01", 0x01,
               "ComBoxFreq", ""},
        Vector{C::CfgUpdiAVRxDA, B::LockByte, 0x05, {"ComBoxFreq", 0}, "GroupBoxOSC", "OSCCFG=0x00", 0x00},
        Vector{C::CfgUpdiAVRxDA, B::LockByte, 0x85, {"ComBoxFreq", -1}, "GroupBoxOSC", "OSCCFG=0x85", 0x85},
        Vector{C::CfgXTinyXxx, B::Fuse7, 0x80, {"SpinEditACSE", -1}, nullptr, nullptr, 0x80},
        Vector{C::CfgXTinyXxx, B::Fuse8, 0x80, {"SpinEditBSE", 0x11}, nullptr, nullptr, 0x11},
        // Lock keys: the UPDI lock normalises.
        Vector{C::CfgUpdiMega, B::Lock16, 0x00C5, {"ComBoxLock", -1}, nullptr, nullptr, 0xFFC5, "ComBoxLock",
               "0xC5 : The Device is Open"},
        Vector{C::CfgXTinyXxx, B::Lock16, 0x12C5, {"ComBoxLock", -1}, nullptr, nullptr, 0xFFC5, "ComBoxLock",
               "0xC5 : The Device is Open"},
        Vector{C::CfgXTinyXxx, B::Lock16, 0x1234, {"ComBoxLock", -1}, nullptr, nullptr, 0xFF00},
        Vector{C::CfgXTinyXxx, B::Lock16, 0xFFC5, {"ComBoxLock", 1}, nullptr, nullptr, 0xFF00},
        Vector{C::CfgUpdiAVRxDA, B::Lock16, 0xC55C, {"ComBoxLock", -1}, nullptr, nullptr, 0xC55C, "ComBoxLock",
               "0x5CC5C55C : The Device is Open"},
        Vector{C::CfgUpdiAVRxDA, B::Lock16, 0x00C5, {"ComBoxLock", -1}, nullptr, nullptr, 0x3AA3, "ComBoxLock",
               "Other : the Device is locked"},
        Vector{C::CfgUpdiAVRxDA, B::Lock16, 0x3AA3, {"ComBoxLock", 0}, nullptr, nullptr, 0xC55C},
        // XMEGA: bits without a field are set.
        Vector{C::XMegaXx, B::FuseExt, 0x02, {"ComBoxBODPD", -1}, nullptr, nullptr, 0xBE, "ComBoxBOTRST",
               "0:Boot Loader Reset"},
        Vector{C::XMegaXx, B::FuseExt, 0x02, {"ComBoxBODPD", -1}, nullptr, nullptr, 0xBE, "ComBoxBODPD",
               "10:BOD enabled continously"},
        Vector{C::XMegaXx, B::Fuse6, 0x00, {"ComBoxSTUPT", -1}, nullptr, nullptr, 0xE0, "ComBoxSTUPT",
               "00:64 OSC cycles"},
        Vector{C::XMegaXx, B::Fuse7, 0x00, {"ComBoxBODLVL", -1}, nullptr, nullptr, 0xC0},
        Vector{C::XMegaXx, B::LockByte, 0x5B, {"RadioGrpLB", -1}, nullptr, nullptr, 0x5B, "RdoGrpBLBB",
               "BLBB = 0 1 : RLOCK"},
        Vector{C::XMegaXx, B::LockByte, 0x5B, {"RadioGrpLB", -1}, nullptr, nullptr, 0x5B, "RdoGrpBLBAT",
               "BLBAT = 1 0 : WLOCK"},
        Vector{C::XMegaXx, B::LockByte, 0x5B, {"RadioGrpLB", -1}, nullptr, nullptr, 0x5B, "RadioGrpLB",
               "LB = 1 1 : NOLOCK3"}));

TEST(UpdiTitle, FollowsTheChipNameWhereTheDialogSetsIt) {
    // Both dialogs get the same facts with the same chip name, so the different titles come from
    // their tables. The first puts the name in its title and the second keeps fixed text.
    CfgChipFacts f = Facts();
    f.ChipName = "AVR128DA64";
    ConfigDialogModel da(*UpdiXmegaDialogTable(ConfigDialog::CfgUpdiAVRxDA));
    da.Load(CfgRecord{}, f);
    EXPECT_EQ(da.Title(), "AVR128DA64 Config Setup.");
    ConfigDialogModel mega(*UpdiXmegaDialogTable(ConfigDialog::CfgUpdiMega));
    mega.Load(CfgRecord{}, f);
    EXPECT_EQ(mega.Title(), "Mega AVR0 Series Family Fuse Configuration");
}

TEST(XmegaJtagUserId, NumberFormsAndABadText) {
    const CfgDialogTable& t = *UpdiXmegaDialogTable(ConfigDialog::XMegaXx);
    struct Case {
        const char* text;
        int stored;  // -1: not a number
    };
    // The prefixes $, 0x and x select hexadecimal, in either letter case; without one the text is
    // decimal, which is why 12a fails. A bare prefix or an empty text is no number. Larger values
    // keep their low byte: 300 is 0x12C and is stored as 0x2C.
    for (const Case c : {Case{"255", 0xFF}, Case{"$FF", 0xFF}, Case{"0xff", 0xFF}, Case{"xFF", 0xFF},
                         Case{"300", 0x2C}, Case{"0x12", 0x12}, Case{"12a", -1}, Case{"", -1}, Case{"0x", -1}}) {
        ConfigDialogModel m(t);
        CfgRecord r{};
        // The loaded 0x33 equals none of the expected results, so a text that was silently ignored
        // could not pass.
        r[std::size_t(B::FuseLow)] = 0x33;
        r[std::size_t(B::LockByte)] = 0x00;
        m.Load(r, Facts());
        // A second, valid change is made next to the text. It shows whether a bad number stops the
        // whole OK or just its own field.
        m.Change(m.At("RadioGrpLB"), 3);
        m.SetText(m.At("EditFBID"), c.text);
        const auto out = m.Commit();
        if (c.stored < 0) {
            ASSERT_TRUE(out.badNumber) << c.text;
            // No field is stored once one text fails to parse, so a caller has to test badNumber
            // before using the record.
            EXPECT_EQ(out.written, 0u) << "nothing is stored, not even the lock byte";
        } else {
            ASSERT_FALSE(out.badNumber) << c.text;
            EXPECT_EQ(At(out.record, B::FuseLow), std::uint32_t(c.stored)) << c.text;
            // Item 3 sets the low two bits of the zero lock byte, and the other lock fields stay
            // at zero.
            EXPECT_EQ(At(out.record, B::LockByte), 0x03u);
        }
    }
}

}  // namespace
}  // namespace dvt
