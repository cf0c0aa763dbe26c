/*
 * Builds the SAM4L configuration dialog once as data: fields map controls to bit ranges of a
 * record, rules rebuild the record's bytes, and a store step copies three edited bytes into the
 * user row. Rules and buttons refer to controls by name, so the names hold the table together. The
 * lock-region grid is separate and works on its own copy of the bits: Load comes first, then Cell
 * and Toggle, and Committed hands the edited copy back.
 */
#include "Sam4Dialogs.h"

#include <cstdio>

namespace dvt {
namespace {

using B = CfgByte;

// The masks keep each argument to one byte, so %02X prints exactly two digits. A format with two
// conversions ignores c.
std::string Hex(const char* format, unsigned a, unsigned b, unsigned c = 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, a & 0xFF, b & 0xFF, c & 0xFF);
    return buf;
}

CfgField List(std::string name, std::vector<CfgBits> parts, std::string label, std::vector<CfgItem> items) {
    CfgField f = MakeCfgField(std::move(name), CfgControl::ComboBox, std::move(parts), std::move(label),
                              std::move(items));
    f.box = "GroupBoxUser";
    return f;
}

// Each entry has a lowest and highest matching value and the value it writes. Level 20 lies in 1
// to 31 and shows as 1V56, while choosing that entry writes 31. The ranges cover 0 to 63 without a
// gap.
std::vector<CfgItem> Levels() {
    return {{"000 000 : BOD OFF.", 0, 0, 0, {}},
            {"011 111 : BOD 1V56", 1, 31, 31, {}},
            {"100 111 : BOD 1V65", 32, 62, 39, {}},
            {"111 111 : Reserved ", 63, 63, 63, {}}};
}

CfgDialogTable Sam4l() {
    CfgDialogTable t;
    t.className = "TSAM4LxCfgFrm";
    t.formName = "SAM4LxCfgFrm";
    t.title = "%s Configure Setting";
    t.cancelName = "BitBtn2";
    t.boxes = {{"GroupBoxLock", "Fuse Lock Bit", 0, {}, true, true, {}, {}},
               {"GroupBoxUser", "First Word User Page", 0, {}, true, true, {}, {}}};
    // Box 11 becomes bit 3 of FuseHigh. The two buttons look the boxes up by these names, so the
    // loop in all must use the same names and count.
    for (int n = 0; n < 16; ++n) {
        CfgField f;
        f.name = "ChkBoxLock" + std::to_string(n);
        f.control = CfgControl::CheckBox;
        f.byte = n < 8 ? B::FuseLow : B::FuseHigh;
        f.shift = n % 8;
        f.caption = "LOCK " + std::to_string(n);
        f.checkedValue = 0;  // a cleared bit locks the region
        f.box = "GroupBoxLock";
        t.fields.push_back(f);
    }
    const auto enable = CfgItems({"0:BOD Disabled.", "1:BOD Enabled."});
    const auto action = CfgItems({"00:No Action", "01:BOD Generate Reset", "10:BOD Generate Interrupt", "11:No Action"});
    const auto hyst = CfgItems({"0:BOD Hysteresis Disabled", "1:BOD Hysteresis Enabled"});
    auto& f = t.fields;
    f.push_back(List("ComBoxWDT", {{B::LockByte, 0, 1}}, "WDTAUTO: ",
                     CfgItems({"0: The WDT is automatically enabled at startup.",
                               "1: The WDT is not automatically enabled at startup."})));
    f.push_back(List("ComBox33LVL", {{B::LockByte, 1, 6}}, "BOD33LEVEL: ", Levels()));
    f.push_back(List("ComBox33EN", {{B::LockByte, 7, 1}}, "BOD33EN:", enable));
    f.push_back(List("ComBox33ACT", {{B::FuseExt, 0, 2}}, "BOD33ACTION:", action));
    f.push_back(List("ComBox33HYST", {{B::FuseExt, 2, 1}}, "BOD33HYST: ", hyst));
    // Six bits over two bytes, low part first: 39 is 100 111, so 00111 goes to bits 3 to 7 of
    // FuseExt and the top 1 to bit 0 of Fuse5.
    f.push_back(List("ComBox18LVL", {{B::FuseExt, 3, 5}, {B::Fuse5, 0, 1}}, "BOD18LEVEL: ", Levels()));
    f.push_back(List("ComBox18EN", {{B::Fuse5, 1, 1}}, "BOD18EN:", enable));
    f.push_back(List("ComBox18ACT", {{B::Fuse5, 2, 2}}, "BOD18ACTION:", action));
    f.push_back(List("ComBox18HYST", {{B::Fuse5, 4, 1}}, "BOD18HYST: ", hyst));
    const std::vector<std::string> lists = {"ComBoxWDT",  "ComBox33LVL", "ComBox33EN", "ComBox33ACT", "ComBox33HYST",
                                            "ComBox18LVL", "ComBox18EN", "ComBox18ACT", "ComBox18HYST"};
    // Any list change sets the word's bits 23:21; each list writes only its own field.
    t.rules = {{B::FuseLow}, {B::FuseHigh}, {B::LockByte}, {B::FuseExt}, {B::Fuse5, 0, 0xE0, {}, lists},
               {B::Fuse5, 0xE0}};
    // Row bytes 4 to 6 take the three edited bytes and byte 7 becomes 0xFF, as the EditFWUB line
    // shows it. Each byte's bit is added to written. The test n < 3 also keeps from[] within its
    // three entries.
    t.adjustStore = [](const CfgChipFacts&, CfgRecord& r, std::uint32_t& written) {
        const CfgByte from[3] = {B::LockByte, B::FuseExt, B::Fuse5};
        for (std::size_t n = 0; n < 4; ++n) {
            r[std::size_t(CfgRow(4 + n))] = n < 3 ? r[std::size_t(from[n])] & 0xFF : 0xFF;
            written |= 1u << unsigned(CfgRow(4 + n));
        }
    };
    t.lines = {{"EditLock", "LabelLock", "Lock Bits: ",
                [](const CfgRecord& r) {
                    return Hex("0xFFFF %02X%02X", r[std::size_t(B::FuseHigh)], r[std::size_t(B::FuseLow)]);
                },
                "GroupBoxLock", 0},
               {"EditFWUB", "LabelFWUB", "First Word User Page:  ",
                [](const CfgRecord& r) {
                    return Hex("0xFF%02X %02X%02X", r[std::size_t(B::Fuse5)], r[std::size_t(B::FuseExt)],
                               r[std::size_t(B::LockByte)]);
                },
                "GroupBoxUser", 0}};
    // The handler holds its own copy of lock because it runs after this function has returned.
    auto all = [](bool lock) {
        return [lock](ConfigDialogModel& m) {
            for (int n = 0; n < 16; ++n) m.SetChecked(m.At("ChkBoxLock" + std::to_string(n)), lock);
        };
    };
    t.buttons = {{"BtnLock", "Lock ALL", all(true), "GroupBoxLock", 0},
                 {"BtnUnLock", "Unlock ALL", all(false), "GroupBoxLock", 0}};
    return t;
}

}  // namespace

const CfgDialogTable& Sam4lDialogTable() {
    static const CfgDialogTable t = Sam4l();
    return t;
}

// One row per 64 units of flashSize: 512 gives 8. The cap keeps row indexes inside copy_, and
// bytes beyond the last row are still copied.
void LockRegionGrid::Load(const Bits& bits, std::uint16_t flashSize) {
    copy_ = bits;
    const int n = (flashSize >> 6) & 0xFF;
    rows_ = n > int(kLockRegionBitsSize) ? int(kLockRegionBitsSize) : n;
}

std::string LockRegionGrid::Cell(int column, int row) const {
    char buf[24];
    if (row == 0 && column == 0) return {};
    if (row == 0) {
        std::snprintf(buf, sizeof buf, "b%d", column - 1);
        return buf;
    }
    if (column == 0) {
        std::snprintf(buf, sizeof buf, "Lock B%02d", row - 1);
        return buf;
    }
    if (row > rows_ || column >= kColumns) return {};
    return (copy_[std::size_t(row - 1)] >> (column - 1)) & 1 ? "Lock" : "UnLock";
}

// Row 3, column 5 flips bit 4 of byte 2. The check comes first because header row 0 would index
// before the array.
void LockRegionGrid::Toggle(int column, int row) {
    if (row < 1 || row > rows_ || column < 1 || column >= kColumns) return;
    copy_[std::size_t(row - 1)] ^= std::uint8_t(1u << (column - 1));
}

}  // namespace dvt
