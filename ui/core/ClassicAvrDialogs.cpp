/*
 * Describes the lock, fuse and calibration dialogs of classic AVR chips as data: pages, boxes,
 * fields bound to bits of a settings byte, and one rule or more per byte. Small helpers make
 * single fields, group helpers append the runs of fields that several dialogs share, and one
 * builder per dialog or dialog family puts a table together. ClassicAvrDialogTable builds the
 * whole set on its first call and hands out pointers into it. Within a builder the page numbers
 * given to the fields must match the order of t.pages, and the bits its fields cover must agree
 * with the masks in its rules.
 */
#include "ClassicAvrDialogs.h"

#include <map>
#include <string>

namespace dvt {

const char* const kSpienWarningZh = "警告：选择此设置，串行编程将不再可用！";
const char* const kSpienWarningEn = "Warning : Use this Setting, SPI Programming will not be used again!";

namespace {

using B = CfgByte;
// The three numbers after a caption are the lowest and highest field value that the item stands
// for and the value it stores. Range("011x", 6, 7, 6) therefore stands for 6 and 7 and stores 6.
constexpr auto Range = CfgRange;

// Makes a radio group over width bits of byte, starting at bit shift: shift 1 with width 2 covers
// bits 2:1. The page argument is an index into the table's pages, so reordering the pages means
// renumbering the fields.
CfgField Radio(std::string name, CfgByte byte, int shift, int width, std::string caption,
               std::vector<CfgItem> items, int page, int columns = 1) {
    CfgField f = MakeCfgField(std::move(name), CfgControl::RadioGroup, {{byte, shift, width}}, std::move(caption),
                              std::move(items));
    f.labelName.clear();  // a radio group carries its caption itself
    f.page = page;
    f.columns = columns;
    return f;
}

// A one-bit field whose checkedValue is the bit value a tick stands for. Many fuse captions read
// "= 0" when ticked, so those pass 0, while the BOOTSZ boxes pass 1.
CfgField Check(std::string name, CfgByte byte, int shift, std::string caption, int checkedValue, int page) {
    CfgField f;
    f.name = std::move(name);
    f.control = CfgControl::CheckBox;
    f.byte = byte;
    f.shift = shift;
    f.caption = std::move(caption);
    f.checkedValue = checkedValue;
    f.page = page;
    return f;
}

CfgPage Page(std::string name, std::string caption, CfgCondition visible = {}) {
    return {std::move(name), std::move(caption), std::move(visible)};
}

// Bit 0 of ChipFlags marks a chip with an extended fuse; used as the visibility condition of the
// extended fuse page in dialogs that serve chips with and without one.
bool HasExtFuse(const CfgChipFacts& f) { return (f.ChipFlags & 0x01) != 0; }

// Attaches the SPI warning to item 1, which in the list built by Spien is "1 : Disabled". It
// changes the field in place and returns the same one, so a caller can go on to push it; call it
// before the field is copied into the table.
CfgField& Warn(CfgField& f) {
    f.warnItem = 1;
    f.warnZh = kSpienWarningZh;
    f.warnEn = kSpienWarningEn;
    return f;
}

// The lock groups of the ATmega and AT90PWM dialogs (bits 5:0 of LockByte);
// bitwise names the bit-by-bit dialogs' groups.
void AddLockGroups(CfgDialogTable& t, int page, bool bitwise, bool withBootLocks = true) {
    // Values 0 and 1 of the two lock bits both map to Mode 3, which stores 0. The items run from
    // mode 1 to mode 3, so an item's position is not its field value: the first item stores 3.
    std::vector<CfgItem> lb = {Range("LB Mode 1 = 1 1 : 存储器未被保护", 3, 3, 3),
                               Range("LB Mode 2 = 1 0 : 熔丝位被保护", 2, 2, 2),
                               Range("LB Mode 3 = 0 0 : 锁定位和熔丝位被保护", 0, 1, 0)};
    // The captions come in mode order, but the values behind them are 3, 2, 0, 1. Mode 3 is 00 and
    // mode 4 is 01, so the last two are not in descending order.
    auto blb = [](const char* m1, const char* m2, const char* m3, const char* m4) {
        return std::vector<CfgItem>{Range(m1, 3, 3, 3), Range(m2, 2, 2, 2), Range(m3, 0, 0, 0), Range(m4, 1, 1, 1)};
    };
    // The three groups split the low six bits of the lock byte: LB in 1:0, BLB0 in 3:2 and BLB1 in
    // 5:4. Bits 7:6 have no control and are left to each table's LockByte rule.
    CfgField lbGroup = Radio(bitwise ? "RdoGrpLBM" : "RadioGroupLB", B::LockByte, 0, 2, "锁定位保护", lb, page);
    CfgField blb0 = Radio(bitwise ? "RdoGrpBLB0" : "RadioGroupBLB0", B::LockByte, 2, 2, "Boot锁定位0",
                          blb("BLB0 : 1 1 - Mode 1", "BLB0 : 1 0 - Mode 2", "BLB0 : 0 0 - Mode 3", "BLB0 : 0 1 - Mode 4"),
                          page);
    CfgField blb1 = Radio(bitwise ? "RdoGrpBLB1" : "RadioGroupBLB1", B::LockByte, 4, 2, "Boot锁定位1",
                          blb("BLB1 : 1 1 - Mode 1", "BLB2 : 1 0 - Mode 2", "BLB3 : 0 0 - Mode 3", "BLB4 : 0 1 - Mode 4"),
                          page);
    // The choice here affects which groups are added and in what order, not which bits they use.
    // Chips without boot locks get the LB group alone, and then bits 7:2 are all left to the rule.
    if (!withBootLocks) {
        t.fields.push_back(lbGroup);
    } else if (bitwise) {
        t.fields.push_back(blb0);
        t.fields.push_back(lbGroup);
        t.fields.push_back(blb1);
    } else {
        t.fields.push_back(lbGroup);
        t.fields.push_back(blb0);
        t.fields.push_back(blb1);
    }
}

// The serial programming fuse, whose bit position and byte differ between chips. Most builders
// pass enabled as false, so the bit is shown but the control starts disabled; the AT90PWM and
// TCfg15AtmgXHBForm dialogs pass true.
CfgField Spien(CfgByte byte, int shift, int page, bool enabled) {
    CfgField f = Radio("RadioGrpSPIE", byte, shift, 1, "Serial Program/Data Download",
                       CfgItems({"0 : Enabled", "1 : Disabled"}), page);
    f.enabled = enabled;
    return f;
}

// The calibration-save page: ChipFlags bits 5 and 6 and the address Lock16.
void AddCalibrationPage(CfgDialogTable& t, int page) {
    t.boxes.push_back({"GroupBoxCalb", "保存校验数据", page, {}, true, true, {}, {}});
    CfgField clb = Check("CheckBoxClb", B::ChipFlags, 5, "保存校验数据到Flash或EEP Memory", 1, page);
    // Names the controls that depend on this check box. They must match the box, edit and button
    // names given below, and those fields start with enabled false so that they agree with an
    // unticked box.
    clb.enables = {"GroupBoxCalb", "EditCalbAddr", "RadioBtnClbEM", "RadioBtnClbFM"};
    t.fields.push_back(clb);

    CfgField addr;
    addr.name = "EditCalbAddr";
    addr.control = CfgControl::Edit;
    // The address takes the full 16 bits of Lock16, unlike the other fields here, which use a few
    // bits of one byte.
    addr.byte = B::Lock16;
    addr.width = 16;
    addr.caption = "地址： ";
    addr.labelName = "Label1";
    addr.page = page;
    addr.box = "GroupBoxCalb";
    addr.enabled = false;
    t.fields.push_back(addr);

    // One field shown as two separate buttons over bit 6 of ChipFlags: 0 for Flash, 1 for EEPROM.
    // The last member of each item is the button's own name, which is what the check box's enables
    // list refers to.
    CfgField where;
    where.name = "RadioBtnClb";
    where.control = CfgControl::RadioButtons;
    where.byte = B::ChipFlags;
    where.shift = 6;
    where.items = {{"保存到Flash数据区    ", 0, 0, 0, "RadioBtnClbFM"}, {"保存到EEP数据区    ", 1, 1, 1, "RadioBtnClbEM"}};
    where.page = page;
    where.box = "GroupBoxCalb";
    where.enabled = false;
    t.fields.push_back(where);

    // 0x9F is 1001 1111: it keeps the other flags and clears bits 5 and 6, the two that this
    // page's controls fill. Lock16 is cleared whole because the address field covers all of it.
    // These rules are appended, so a builder must assign t.rules before it calls this function; a
    // later assignment would drop them.
    t.rules.push_back({B::ChipFlags, 0x9F, 0, {}});
    t.rules.push_back({B::Lock16, 0, 0, {}});
}

// Starts a table from its class name. The form name is the class name without its first letter, so
// "TCfg00Atmg8xForm" gives "Cfg00Atmg8xForm"; cls must not be empty, since substr(1) would throw.
// The %s in the default title is a place for text that is filled in elsewhere.
CfgDialogTable Base(const char* cls, std::string title = "Configuration Setting for %s") {
    CfgDialogTable t;
    t.className = cls;
    t.formName = std::string(cls).substr(1);
    t.title = std::move(title);
    return t;
}

// ---- Bit by bit ----

void AddBitGroups(CfgDialogTable& t, CfgByte byte, const char* prefix, int page, int spienBit) {
    // Adds one two-item group per bit, from bit 7 down to bit 0, named by the prefix and the bit
    // number: prefix "RdoRgpFLB" gives "RdoRgpFLB7" to "RdoRgpFLB0". Together the groups cover the
    // whole byte, so its rule can clear it first.
    for (int bit = 7; bit >= 0; --bit) {
        const std::string n = std::to_string(bit);
        CfgField f = Radio(prefix + n, byte, bit, 1, "Bit" + n,
                           {Range(("0 : Bit" + n + " = 0").c_str(), 0, 0, 0),
                            Range(("1 : Bit" + n + " = 1").c_str(), 1, 1, 1)},
                           page);
        // A spienBit of -1 matches no bit. On a match the group gets the serial programming
        // caption in place of "Bit5" and the like, and starts disabled; its name and items stay
        // the same.
        if (bit == spienBit) {
            f.caption = "Serial Program/Data Download";
            f.enabled = false;
        }
        t.fields.push_back(std::move(f));
    }
}

CfgDialogTable TinyXx() {
    CfgDialogTable t = Base("TCfgATtinyXxForm");
    t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetExFS", "Extended Fuse", HasExtFuse),
               Page("TabSheetFHB", "Fuse Hi-Byte"), Page("TabSheetFLB", "Fuse Low-Byte")};
    // Bitwise names without boot locks, so bits 1:0 are the part of the lock byte this dialog
    // edits.
    AddLockGroups(t, 0, true, false);
    AddBitGroups(t, B::FuseExt, "RdoRgpExFB", 1, -1);
    AddBitGroups(t, B::FuseHigh, "RdoRgpFHB", 2, 5);
    AddBitGroups(t, B::FuseLow, "RdoRgpFLB", 3, -1);
    // A rule gives a mask of bits to keep, then bits to set, before the fields are put in.
    // LockByte keeps 0xFC, the six bits without a control here; the three fuse bytes keep nothing
    // because their bit groups cover all eight bits.
    t.rules = {{B::LockByte, 0xFC, 0, {}}, {B::FuseHigh, 0, 0, {}}, {B::FuseLow, 0, 0, {}}, {B::FuseExt, 0, 0, {}}};
    return t;
}

// The bit-by-bit dialog for chips with boot lock bits. It has the same four pages as TinyXx and a
// fifth for calibration, which is visible when Fuse8 is above 1.
CfgDialogTable MegaXx() {
    CfgDialogTable t = Base("TCfgATMegaXxForm");
    t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetExFS", "Extended Fuse", HasExtFuse),
               Page("TabSheetFHB", "Fuse Hi-Byte"), Page("TabSheetFLB", "Fuse Low-Byte"),
               Page("TabSheetCLB", "Calibration Byte", [](const CfgChipFacts& f) { return f.Fuse8 > 1; })};
    AddLockGroups(t, 0, true);
    AddBitGroups(t, B::FuseExt, "RdoRgpExFB", 1, 5);
    AddBitGroups(t, B::FuseHigh, "RdoRgpFHB", 2, -1);
    AddBitGroups(t, B::FuseLow, "RdoRgpFLB", 3, -1);
    // Here the lock byte is rebuilt rather than kept: the groups fill bits 5:0 and 0xC0 sets the
    // two bits above them to 1.
    t.rules = {{B::LockByte, 0, 0xC0, {}}, {B::FuseHigh, 0, 0, {}}, {B::FuseLow, 0, 0, {}}, {B::FuseExt, 0, 0, {}}};
    // Must stay after the assignment of t.rules, because it appends two rules of its own. Page 4
    // is the calibration page at the end of the list above.
    AddCalibrationPage(t, 4);
    return t;
}

// ---- TPI tinyAVR ----

CfgDialogTable TinyX0() {
    // This dialog has no page list; its fields and its box all use page 0. The lock items run in
    // ascending value order here, the reverse of AddLockGroups, so the same item position means a
    // different mode.
    CfgDialogTable t = Base("TCfgATtinyX0Form");
    t.fields.push_back(Radio("RdoGrpLBM", B::LockByte, 0, 2, "锁定位保护",
                             {Range("NVLB Mode 3 = 0 0 : 锁定位和熔丝位被保护", 0, 1, 0),
                              Range("NVLB Mode 2 = 1 0 : 熔丝位被保护", 2, 2, 2),
                              Range("NVLB Mode 1 = 1 1 : 存储器未被保护", 3, 3, 3)},
                             0));
    t.boxes.push_back({"GroupBoxCWF", "Configuration Word", 0, {}, true, true, {}, {}});
    // Adds a combo box over part of FuseLow, which holds the configuration byte for these chips.
    // It captures the table by reference and appends at once, so the order of the calls is the
    // order of the fields. The box name must match the one pushed just above.
    auto combo = [&t](const char* name, const char* label, const char* labelName, int shift, int width,
                      std::vector<CfgItem> items) {
        CfgField f;
        f.name = name;
        f.control = CfgControl::ComboBox;
        f.byte = B::FuseLow;
        f.shift = shift;
        f.width = width;
        f.caption = label;
        f.labelName = labelName;
        f.items = std::move(items);
        f.box = "GroupBoxCWF";
        t.fields.push_back(std::move(f));
    };
    // Bits 6:4. The four values with a leading 0 share one reserved item that stores 0, so eight
    // values need five items.
    combo("ComboBoxBOD", "Brown-Out Detector : ", "LabelBOD", 4, 3,
          {Range("0xx : Reserved", 0, 3, 0), Range("100 : BOD Level 4.1~4.5V", 4, 4, 4),
           Range("101 : BOD Level 2.5~2.9V", 5, 5, 5), Range("110 : BOD Level 1.7~2.0V", 6, 6, 6),
           Range("111 : BOD Bod Disabled.", 7, 7, 7)});
    // Bits 2, 1 and 0 follow. With 6:4 above they cover 0x77 of the byte, which leaves bits 7 and
    // 3, the 0x88 that the FuseLow rule sets.
    combo("ComboBoxSCO", "System Clock Output:  ", "LabelSCO", 2, 1, CfgItems({"0 : Disabled", "1 : Enabled"}));
    combo("ComboBoxWDT", "Watchdog Timer always On: ", "LabelWDT", 1, 1, CfgItems({"0 : Disabled", "1 : Enabled"}));
    combo("ComboBoxERD", "External Reset Disable : ", "LabelERD", 0, 1, CfgItems({"0 : Disabled", "1 : Enabled"}));
    // The whole lock byte and configuration byte are rebuilt; the bytes a TPI
    // chip does not have are cleared.
    t.rules = {{B::LockByte, 0, 0xFC, {}}, {B::FuseLow, 0, 0x88, {}}, {B::FuseHigh, 0, 0, {}},
               {B::FuseExt, 0, 0, {}},     {B::Fuse5, 0, 0, {}}};
    return t;
}

// ---- ATmega and AT90PWM dialogs with clock-source lists ----

bool NameIsMega85(const CfgChipFacts& f) { return f.ChipName.compare(0, 8, "ATmega85") == 0; }

// These shared lists are filled during static initialisation. ClassicAvrDialogTable must therefore
// not be first called from another file's static initialiser, where they might not exist yet when
// the builders copy them.
const std::vector<CfgItem> kEnabledDisabled = CfgItems({"0 : Enabled", "1 : Disabled"});
const std::vector<CfgItem> kPreserved = CfgItems({"0 : Preserved", "1 : Not Preserved"});
const std::vector<CfgItem> kBootRst = CfgItems({"0 : BOOTRST = 0", "1 : BOOTRST = 1"});

struct ClockListSpec {
    const char* cls;
    bool debugWire;      // debugWIRE high-fuse layout and short control names
    bool warn;
    std::vector<CfgItem> startUp;
    std::vector<CfgItem> bootSize;  // JTAG layout
    std::vector<CfgItem> clock;
};

// Builds the four items of the two-bit start-up field. The prefix "14CK" gives "00 : 14CK", "01 :
// 14CK+4.1ms", "10 : 14CK+65ms" and "11 : Reserved", with each item standing for and storing its
// own value.
std::vector<CfgItem> StartUp(const char* prefix) {
    const std::string p = prefix;
    std::vector<CfgItem> items;
    const char* tails[] = {"", "+4.1ms", "+65ms"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::string code = i == 0 ? "00" : i == 1 ? "01" : "10";
        items.push_back({code + " : " + p + tails[i], i, i, i, {}});
    }
    items.push_back({"11 : Reserved", 3, 3, 3, {}});
    return items;
}

// Folds the sixteen values of the clock field into seven items: 0 to 3 singly, then 4-5, 6-7 and
// 8-15. The families that share this split differ in the last four captions and in item6Store, the
// value written for the whole range 8-15.
std::vector<CfgItem> Clock164(const char* c3, const char* c4, const char* c5, const char* c6,
                              std::uint32_t item6Store) {
    return {Range("0000 : External Clock", 0, 0, 0),
            Range("0001 : Reserved", 1, 1, 1),
            Range("0010 : Calibrated Internal RC Oscillator", 2, 2, 2),
            Range(c3, 3, 3, 3),
            Range(c4, 4, 5, 4),
            Range(c5, 6, 7, 6),
            Range(c6, 8, 15, item6Store)};
}

// Captions must be listed in value order from 0, because no explicit values are passed with them.
std::vector<CfgItem> BodItems(std::initializer_list<const char*> captions) { return CfgItems(captions); }

// Builds eight related dialogs from one body. Each fuse byte is handled in turn: the bits common
// to the family are added directly, and the rest are chosen by d. For each choice the fields must
// end up covering the bits that the rules at the end leave to them, so a new variant has to be
// checked against both.
CfgDialogTable ClockListDialog(ConfigDialog d) {
    // dw selects the layout with RSTDISBL and debugWIRE in the high fuse; otherwise it is OCD and
    // JTAG. The AT90PWM dialog counts as dw too, so a test of dw includes pwm.
    const bool dw = d == ConfigDialog::Cfg03ATmg48x || d == ConfigDialog::Cfg13ATmgXxM1 ||
                    d == ConfigDialog::LPAvrCfgSet;
    const bool pwm = d == ConfigDialog::LPAvrCfgSet;
    // The last name in this chain is the fallback, so a new dialog sent to this builder needs its
    // own branch or it takes over the TCfg21AtmgxXRFForm class name.
    CfgDialogTable t = Base(pwm                                   ? "TLPAvrCfgSetForm"
                            : d == ConfigDialog::Cfg03ATmg48x     ? "TCfg03ATmg48xForm"
                            : d == ConfigDialog::Cfg05Atmg164x    ? "TCfg05Atmg164xForm"
                            : d == ConfigDialog::Cfg07Atmg165x    ? "TCfg07Atmg165xForm"
                            : d == ConfigDialog::Cfg11AtmgXxU2    ? "TCfg11AtmgXxU2Form"
                            : d == ConfigDialog::Cfg13ATmgXxM1    ? "TCfg13ATmgXxM1Form"
                            : d == ConfigDialog::Cfg19Atmg640x    ? "TCfg19Atmg640xForm"
                                                                  : "TCfg21AtmgxXRFForm",
                            pwm ? "Configuration Setting- AT90PWMx" : "Configuration Setting for %s");
    // Page indexes used by the fields below. The extended fuse page is last in the dw layout and
    // second in the other, so each branch must set them in step with its own page list.
    int lock = 0, ext, high, low;
    if (dw) {
        t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetFHB", "Fuse High Byte"),
                   Page("TabSheetFLB", "Fuse Low Byte"), Page("TabSheetExFS", "Extend Fuse Byte")};
        high = 1, low = 2, ext = 3;
    } else {
        t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetExFS", "Extended Fuse"),
                   Page("TabSheetFHB", "Fuse Hi-Byte"), Page("TabSheetFLB", "Fuse Low-Byte")};
        ext = 1, high = 2, low = 3;
    }
    // Needs low to be set already: the AT90PWM dialog opens on the low fuse page, index 2 in the
    // dw layout.
    if (pwm) {
        t.okName = "BitBtn1";
        t.keepPage = true;
        t.initialPage = low;
    }
    // The dialogs that attach the SPI warning to the serial programming group; the AT90PWM,
    // TCfg19Atmg640xForm and TCfg21AtmgxXRFForm tables go without it.
    const bool warns = d == ConfigDialog::Cfg03ATmg48x || d == ConfigDialog::Cfg05Atmg164x ||
                       d == ConfigDialog::Cfg07Atmg165x || d == ConfigDialog::Cfg11AtmgXxU2 ||
                       d == ConfigDialog::Cfg13ATmgXxM1;
    AddLockGroups(t, lock, false);

    // High fuse.
    if (dw) {
        // Bits 7 and 6 are where the two high fuse layouts differ in meaning; bits 5 to 3 are the
        // same in both.
        t.fields.push_back(Radio("RadioGrpRSTDI", B::FuseHigh, 7, 1, "RSTDISBL", CfgItems({"0 : I/O Pin", "1 : Reset Pin"}), high));
        t.fields.push_back(Radio("RadioGrpDWEN", B::FuseHigh, 6, 1, "DebugWIRE Enable", CfgItems({"0 : Disabled", "1 : Enabled"}), high));
    } else {
        t.fields.push_back(Radio("RadioGrpOCDEN", B::FuseHigh, 7, 1, "OCD Enable", CfgItems({"0 : OCD Enabled", "1 : OCD Disbaled"}), high));
        t.fields.push_back(Radio("RadioGrpJTAG", B::FuseHigh, 6, 1, "JTAG Enabled", CfgItems({"0 : JTAG Enabled", "1 : JTAG Disabled"}), high));
    }
    // pwm doubles as the enabled argument, so the group can be changed in the AT90PWM dialog and
    // starts disabled in the other seven.
    CfgField spien = Spien(B::FuseHigh, 5, high, pwm);
    if (warns) Warn(spien);
    t.fields.push_back(spien);
    t.fields.push_back(Radio("RadioGrpWDTON", B::FuseHigh, 4, 1, "WDT Alway On", kEnabledDisabled, high));
    t.fields.push_back(Radio("RadioGrpEESAV", B::FuseHigh, 3, 1, dw ? "EESAVE" : "EESAVE Fuse", kPreserved, high));
    // Bits 2:0 have two uses. Here they are one brown-out level; in the branches below they are a
    // boot size in 2:1 and a boot reset bit in 0. Either way all eight bits of the high fuse have
    // a control, which is why its rule keeps and sets nothing.
    if (d == ConfigDialog::Cfg03ATmg48x || pwm) {
        const std::vector<CfgItem> bod =
            pwm ? BodItems({"000 : BOD Level  = 2.6V", "001 : BOD Level  = 2.8V", "010 : BOD Level  = 4.2V",
                            "011 : BOD Level  = 4.4V", "100 : BOD Level  = 4.3V", "101 : BOD Level  = 2.7V",
                            "110 : BOD Level  = 4.5V", "111 : BOD Level Disabled"})
                : BodItems({"000 : Reserved", "001 : Reserved", "010 : Reserved", "011 : Reserved",
                            "100 : BOD Level  = 4.3V", "101 : BOD Level  = 2.7V", "110 : BOD Level  = 1.8V",
                            "111 : BOD Level Disabled"});
        t.fields.push_back(Radio("RadioGrpBODL", B::FuseHigh, 0, 3, "Brown-Out Detector Level", bod, high));
    } else if (d == ConfigDialog::Cfg13ATmgXxM1) {
        // The same bits as in the last branch, but under the control names RadioGrpBootSZ and
        // RadioGrpBootRST instead of RadioGrpBTSZ and RadioGrpBRST.
        t.fields.push_back(Radio("RadioGrpBootSZ", B::FuseHigh, 1, 2, "BOOTSZ1/0 - Boot Size",
                                 CfgItems({"00 : 2048 words", "01 : 1024 words", "10 : 512 words", "11 : 256 words"}), high));
        t.fields.push_back(Radio("RadioGrpBootRST", B::FuseHigh, 0, 1, "Boot Reset", kBootRst, high));
    } else {
        // Just the captions depend on the chip family; the field stays at bits 2:1. Where one
        // dialog serves chips of two sizes, a caption gives both word counts. The last list is
        // used for TCfg19Atmg640xForm and TCfg21AtmgxXRFForm.
        std::vector<CfgItem> boot =
            d == ConfigDialog::Cfg05Atmg164x
                ? CfgItems({"00 : 1024 words", "01 : 512 words", "10 : 256 words", "11 : 128 words"})
            : d == ConfigDialog::Cfg07Atmg165x || d == ConfigDialog::Cfg11AtmgXxU2
                ? CfgItems({"00 : 1024/2048 words", "01 : 512/1024 words", "10 : 256/512 words", "11 : 128/256 words"})
                : CfgItems({"00 : 4096 words", "01 : 2048 words", "10 : 1024 words", "11 : 512 words"});
        t.fields.push_back(Radio("RadioGrpBTSZ", B::FuseHigh, 1, 2, "BOOTSZ1/0 - Boot Size", boot, high));
        t.fields.push_back(Radio("RadioGrpBRST", B::FuseHigh, 0, 1, "Boot Reset", kBootRst, high));
    }

    // Low fuse.
    t.fields.push_back(Radio("RadioGrpCKDV", B::FuseLow, 7, 1, "Clock Divider", CfgItems({"0 : No Clock Divider", "1 : Divide clock by 8"}), low));
    // The low fuse has the same split in all eight dialogs: bit 7, bit 6, start-up time in 5:4 and
    // clock source in 3:0. Names, captions and the clock list vary, the bits do not.
    t.fields.push_back(Radio("RadioGrpCKOUT", B::FuseLow, 6, 1, "Clock Out", CfgItems({"0 : Enabled Clock Out", "1 : Disabled Clock Out"}), low));
    // Goes in front of the start-up delays, so the TCfg07Atmg165xForm list reads "01 :
    // 4CK/14CK+4.1ms".
    const char* sutPrefix = dw ? "6 CK/14CK" : d == ConfigDialog::Cfg07Atmg165x ? "4CK/14CK" : "14CK";
    t.fields.push_back(Radio(dw ? "RadioGrpStrUpTim" : "RdoGrpStrUpTim", B::FuseLow, 4, 2, "Select Start-Up Time", StartUp(sutPrefix), low));
    const char* clkName = dw ? "RadioGrpSelCLK" : "RdoGrpSelCLK";
    std::vector<CfgItem> clock;
    switch (d) {
        case ConfigDialog::Cfg03ATmg48x:
            // The range 8-14 stores 10 (1010), a value inside it rather than its lowest one. 15
            // has an item of its own and so is left out of that range.
            clock = {Range("0000 : External Clock(0-16Mhz)", 0, 0, 0), Range("0001 : Reserved", 1, 1, 1),
                     Range("0010 : Calibrated Internal RC Oscillator", 2, 2, 2),
                     Range("0011 : Internal 128KHz RC Oscillator", 3, 3, 3),
                     Range("010x : Low Frequency Crystal Oscillator", 4, 5, 4),
                     Range("011x : Full Swing Crystal Oscillator", 6, 7, 6),
                     Range("1xx0 : Low Power Crystal Oscillator", 8, 14, 10),
                     Range("1111 : 0-16Mhz Crystal Oscillator", 15, 15, 15)};
            break;
        case ConfigDialog::Cfg05Atmg164x:
        case ConfigDialog::Cfg19Atmg640x:
            // Both dialogs share the captions but not the value for the last item: choosing the
            // low power crystal stores 15 for TCfg19Atmg640xForm and 8 for TCfg05Atmg164xForm.
            clock = Clock164("0011 : Internal 128KHz RC Oscillator", "010x : Low-frequency Crystal Oscillator",
                             "011x : Full Swing Crystal Oscillator", "1xxx : Low Power Crystal Oscillator",
                             d == ConfigDialog::Cfg19Atmg640x ? 15 : 8);
            break;
        case ConfigDialog::Cfg11AtmgXxU2:
            clock = Clock164("0011 : Reserved", "010x : Reserved(xxU2)/Low frequency Crystal Oscillator(xxU4x)",
                             "011x : Full Swing Crystal Oscillator(xxU2)/Reserved(xxU4xx)",
                             "1xxx : Low Power Crystal Oscillator", 8);
            break;
        case ConfigDialog::Cfg21AtmgxXRF:
            clock = Clock164("0011 : Internal 128KHz RC Oscillator", "010x : Reserved", "011x : Transceiver clock",
                             "1xxx : Transceiver clock", 8);
            break;
        case ConfigDialog::Cfg07Atmg165x:
            // Written out rather than made by Clock164 because the reserved range is 3-5 here,
            // which cuts across that function's split at 4.
            clock = {Range("0000 : External Clock", 0, 0, 0), Range("0001 : Reserved", 1, 1, 1),
                     Range("0010 : Calibrated Internal RC Oscillator", 2, 2, 2),
                     Range("0011-0101 : Reserved", 3, 5, 3),
                     Range("0110-0111 : External low-frequency XTAL", 6, 7, 6),
                     Range("1000-1111 : Extrnal XTAL/Ceramic Resonator", 8, 15, 8)};
            break;
        case ConfigDialog::Cfg13ATmgXxM1:
            // Values 4 and 5 have the same caption but stay separate items, so each keeps its own
            // stored value instead of being folded into one.
            clock = {Range("0000 : External Clock(0-16Mhz)", 0, 0, 0),
                     Range("0001 : PLL output divided by 4: 16MHz/PLL driven by external clock", 1, 1, 1),
                     Range("0010 : Calibrated Internal RC Oscillator", 2, 2, 2),
                     Range("0011 : PLL output divided by 4: 16MHz", 3, 3, 3),
                     Range("0100 : PLL output divided by 4: 16MHz / PLL driven by external crystal/ceramic resonator", 4, 4, 4),
                     Range("0101 : PLL output divided by 4: 16MHz / PLL driven by external crystal/ceramic resonator", 5, 5, 5),
                     Range("011x : Reserved", 6, 7, 6),
                     Range("1xxx : External crystal/ceramic resonator", 8, 15, 8)};
            break;
        default:  // AT90PWM: two lists by ChipIndex
            // The list for ChipIndex 0 and 1. It treats 4-7 as one reserved range, while the
            // second list below gives 4 and 5 meanings of their own.
            clock = {Range("0000 : External Clock(0-16Mhz)", 0, 0, 0), Range("0001 : Reserved", 1, 1, 1),
                     Range("0010 : Calibrated Internal RC Oscillator", 2, 2, 2),
                     Range("0011 : PLL output divided by 4:16MHz", 3, 3, 3),
                     Range("01xx : Reserved", 4, 7, 4),
                     Range("1xxx : ExternalCrysta/Ceramic Resonator", 8, 15, 8)};
            break;
    }
    CfgField clk = Radio(clkName, B::FuseLow, 0, 4, "Select Clock Source", clock, low);
    if (pwm) {
        // Two groups cover the same bits 3:0 of the low fuse. Their conditions, below 2 and from 2
        // up, are exact opposites, so one of them is active for a given chip. If a limit changes,
        // change both, or the two could both apply or neither.
        clk.active = [](const CfgChipFacts& f) { return f.ChipIndex < 2; };
        t.fields.push_back(clk);
        CfgField clkB = Radio("RadioGrpSelCLKB", B::FuseLow, 0, 4, "Select Clock Source",
                              {Range("0000 : External Clock(0-16Mhz)", 0, 0, 0),
                               Range("0001 : PLL output divided by 4:16Mhz/Pll driven by external clock", 1, 1, 1),
                               Range("0010 : Calibrated Internal RC Oscillator", 2, 2, 2),
                               Range("0011 : PLL output divided by 4:16MHz.", 3, 3, 3),
                               Range("0100 : Pll Output divided and driven by 4:16Mhz/External OSC", 4, 4, 4),
                               Range("0101 : PLL output divided by 4:16Mhz/Pll driven by Ext. OSC.", 5, 5, 5),
                               Range("0110-0111 : Reserved.", 6, 7, 6),
                               Range("1xxx : ExternalCrysta/Ceramic Resonator", 8, 15, 8)},
                              low);
        clkB.active = [](const CfgChipFacts& f) { return f.ChipIndex >= 2; };
        t.fields.push_back(clkB);
    } else {
        t.fields.push_back(clk);
    }

    // Extended fuse.
    const std::vector<CfgItem> bod164 = BodItems({"000 : Reserved", "001 : Reserved", "010 : Reserved", "011 : Reserved",
                                                  "100 : BOD Level=4.1~4.5V", "101 : BOD Level=2.5~2.9V",
                                                  "110 : BOD Level=1.7~2.0V", "111 : BOD Disabled"});
    // Collects the extended fuse bits that have no control, which the rule then sets to 1. 0xF8
    // fits a field in bits 2:0; the cases below that use other bits replace it.
    std::uint32_t extSet = 0xF8;
    switch (d) {
        case ConfigDialog::Cfg05Atmg164x:
        case ConfigDialog::Cfg19Atmg640x:
            t.fields.push_back(Radio("RadioGrpBLV", B::FuseExt, 0, 3, "Bold Level Selection ", bod164, ext));
            break;
        case ConfigDialog::Cfg21AtmgxXRF:
            t.fields.push_back(Radio("RadioGrpBLV", B::FuseExt, 0, 3, "Bold Level Selection ",
                                     BodItems({"000 : BOD Level=2.4V", "001 : BOD Level=2.3V", "010 : BOD Level=2.2V",
                                               "011 : BOD Level=2.1V", "100 : BOD Level=2.0V", "101 : BOD Level=1.9V",
                                               "110 : BOD Level=1.8V", "111 : BOD Disabled"}),
                                     ext));
            break;
        case ConfigDialog::Cfg07Atmg165x:
            // The brown-out level sits one bit higher here, at 3:1, because bit 0 is the external
            // reset fuse. Four bits are used, so extSet becomes 0xF0.
            t.fields.push_back(Radio("RadioGrpBLV", B::FuseExt, 1, 3, "Bold Level Selection ", bod164, ext));
            t.fields.push_back(Radio("RadioGrpExtRst", B::FuseExt, 0, 1, "External Reset", CfgItems({"0 = Disabled", "1 = Enabled "}), ext));
            extSet = 0xF0;
            break;
        case ConfigDialog::Cfg11AtmgXxU2:
            // Bit 3 is the hardware boot fuse, above the brown-out level in 2:0, so bits 7:4
            // remain to be set: 0xF0.
            t.fields.push_back(Radio("RdoGrpHWBE", B::FuseExt, 3, 1, "Hardware Boot Enable", CfgItems({"0 : HWBE Enabled", "1 : HWBE Disbaled"}), ext));
            t.fields.push_back(Radio("RadioGrpBLV", B::FuseExt, 0, 3, "Bold Level Selection ",
                                     BodItems({"000 : 4.1~4.5V(xxU2)/4.0~4.5V(xxU4x)", "000 : 4.0V(xxU2)/3.3~3.7V(xxU4x)",
                                               "010 : Reserved(xxU2)/3.2~3.6V(xxU4x)", "011 : 3.5V(xxU2)/2.4~2.8V(xxU4x)",
                                               "100 : 3.0V(xxU2)/2.2~2.6V(xxU4x)", "101 : Reserved(xxU2)/2.0~2.2V(xxU4x)",
                                               "110 : 2.5~2.9V(xxU2)/1.8~2.2V(xxU4x)", "111 : BOD Disabled"}),
                                     ext));
            extSet = 0xF0;
            break;
        case ConfigDialog::Cfg13ATmgXxM1: {
            // The three PSC fuses take bits 5, 4 and 3 and the brown-out level 2:0. That leaves
            // bits 7:6, hence 0xC0.
            const auto prog = CfgItems({"0 : Programmed", "1 : Unprogrammed"});
            t.fields.push_back(Radio("RdoGrpPSCRB", B::FuseExt, 5, 1, "PSC Reset behavior", prog, ext));
            t.fields.push_back(Radio("RdoGrpPSCOUTA", B::FuseExt, 4, 1, "PSCOUTnA reseet value", prog, ext));
            t.fields.push_back(Radio("RdoGrpPSCOUTB", B::FuseExt, 3, 1, "PSCOUTnB reset value", prog, ext));
            t.fields.push_back(Radio("RadioGrpBODL", B::FuseExt, 0, 3, "Brown-Out Detector Level",
                                     BodItems({"000 : BOD Level  = 2.6V", "001 : BOD Level  = 2.7V", "010 : BOD Level  = 2.8V",
                                               "011 : BOD Level  = 4.2V", "100 : BOD Level  = 4.3V", "101 : BOD Level  = 4.4V",
                                               "110 : BOD Level  = 4.5V", "111 : BOD Level Disabled"}),
                                     ext));
            extSet = 0xC0;
            break;
        }
        case ConfigDialog::Cfg03ATmg48x: {
            // Chips with a FlashSize below 8 use bit 0 for self-programming, the larger ones use
            // bits 2:0 for boot size and boot reset. Bit 0 thus has two controls, kept apart by
            // these opposite conditions.
            auto small = [](const CfgChipFacts& f) { return f.FlashSize < 8; };
            auto large = [](const CfgChipFacts& f) { return f.FlashSize >= 8; };
            CfgField sp = Check("ChkBoxSfPgEn", B::FuseExt, 0, "Self Programming Enabled =0  (缺省＝1)  ", 0, ext);
            sp.active = small;
            t.fields.push_back(sp);
            // The panel carries the same condition as the three check boxes inside it, so it goes
            // with them. Its name must match the box name set in the loop.
            t.boxes.push_back({"Panel88x", "", ext, {}, true, false, large, {}});
            CfgField b1 = Check("ChkBoxBOTSZ1", B::FuseExt, 2, "BOOTSZ1 = 1  (缺省 = 0)  ", 1, ext);
            CfgField b0 = Check("ChkBoxBOTSZ0", B::FuseExt, 1, "BOOTSZ0 = 1  (缺省 = 0)  ", 1, ext);
            CfgField br = Check("ChkBoxBOTRST", B::FuseExt, 0, "BOOTRST = 0  (缺省 = 1)  ", 0, ext);
            // Sets the box and condition on the local fields before they are copied into the
            // table; a change made after push_back would not reach the copy.
            for (CfgField* f : {&b1, &b0, &br}) {
                f->box = "Panel88x";
                f->active = large;
                t.fields.push_back(*f);
            }
            // For the small chips bit 0 is the one bit with a control, so the other seven are set:
            // 0xFE. This goes in ahead of the unconditional 0xF8 rule added after the switch.
            t.rules.push_back({B::FuseExt, 0, 0xFE, small});
            break;
        }
        default:  // AT90PWM
            // Ticks do not all mean the same bit value: the PSC boxes and BOOTRST stand for 0, the
            // two BOOTSZ boxes for 1. Bits 7:4 and 2:0 are covered, so bit 3 alone is left for
            // extSet, 0x08.
            t.fields.push_back(Check("ChkBoxPSC2RB", B::FuseExt, 7, "PSC2RB = 0 (缺省 = 1)", 0, ext));
            t.fields.push_back(Check("ChkBoxPSC1RB", B::FuseExt, 6, "PSC1RB = 0  (缺省 = 1)  ", 0, ext));
            t.fields.push_back(Check("ChkBoxPSC0RB", B::FuseExt, 5, "PSC0RB = 0  (缺省 = 1)  ", 0, ext));
            t.fields.push_back(Check("ChkBoxPSCRV", B::FuseExt, 4, "PSCRV = 0  (缺省 = 1)  ", 0, ext));
            t.fields.push_back(Check("ChkBoxBOTSZ1", B::FuseExt, 2, "BOOTSZ1 = 1  (缺省 = 0)  ", 1, ext));
            t.fields.push_back(Check("ChkBoxBOTSZ0", B::FuseExt, 1, "BOOTSZ0 = 1  (缺省 = 0)  ", 1, ext));
            t.fields.push_back(Check("ChkBoxBOTRST", B::FuseExt, 0, "BOOTRST = 0  (缺省 = 1)  ", 0, ext));
            extSet = 0x08;
            break;
    }
    t.rules.push_back({B::FuseExt, 0, extSet, {}});
    // Inserted at the front instead of assigned, because the extended fuse rules are already in
    // the list and would be lost. The lock rule keeps bits 7:6 as they are, where some other
    // dialogs set them to 1.
    t.rules.insert(t.rules.begin(), {{B::LockByte, 0xC0, 0, {}}, {B::FuseHigh, 0, 0, {}}, {B::FuseLow, 0, 0, {}}});
    return t;
}

// ---- ATmega dialogs with fixed bit fields ----

void AddMega8LowFuse(CfgDialogTable& t, int low) {
    // The low fuse page shared by Mega8 and Mega16, with the page index passed in because it is 2
    // in one and 3 in the other. The fields cover 7, 6, 5:4 and 3:0, so both callers can clear the
    // byte in their rules.
    t.fields.push_back(Radio("RadioGrpBODL", B::FuseLow, 7, 1, "Brown out Detector Level", CfgItems({"0 : Level 0(Hi)", "1 : Level 1(Low)"}), low));
    t.fields.push_back(Radio("RadioGrpBDEN", B::FuseLow, 6, 1, "Brown out Detector Enable", CfgItems({"0 : BOD Enabled", "1 : BOD Disabled"}), low));
    t.fields.push_back(Radio("RadioGrpStrUpTim", B::FuseLow, 4, 2, "Select Start-Up Time",
                             CfgItems({"00 : BOD Enabled", "01 : Fast Rising", "10 : Slowly Rising", "11 : Reserved"}), low));
    t.boxes.push_back({"GroupBox1", "Select Clock Source", low, {}, true, true, {}, {}});
    // The clock source is shown as four single-bit groups, CKSEL3 first, inside the box pushed
    // above, rather than as one list of sixteen values.
    for (int bit = 3; bit >= 0; --bit) {
        const std::string n = std::to_string(bit);
        CfgField f = Radio("RadioGrpCkSel" + n, B::FuseLow, bit, 1, "CKSEL-Bit" + n,
                           {Range(("0 : CKSEL" + n + " = 0").c_str(), 0, 0, 0), Range(("1 : CKSEL" + n + " = 1").c_str(), 1, 1, 1)},
                           low);
        f.box = "GroupBox1";
        t.fields.push_back(std::move(f));
    }
}

CfgDialogTable Mega8() {
    CfgDialogTable t = Base("TCfg00Atmg8xForm");
    t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetFHB", "Fuse Hi-Byte"), Page("TabSheetFLB", "Fuse Low-Byte"),
               Page("TabSheetCLB", "Calibration")};
    AddLockGroups(t, 0, false);
    // High fuse bit 7 has two meanings. For names starting with ATmega85 it is the S8515C
    // compatibility fuse, for others the reset pin fuse. The two conditions are opposites, so one
    // group is active and the bit has one source.
    CfgField rst = Radio("RadioGrpRSTDI", B::FuseHigh, 7, 1, "RSTDISBL Fuse", CfgItems({"0 : I/O Pin", "1 : Reset Pin"}), 1);
    rst.active = [](const CfgChipFacts& f) { return !NameIsMega85(f); };
    t.fields.push_back(rst);
    CfgField s85 = Radio("RdoGrpS8515C", B::FuseHigh, 7, 1, "S8515C Compatibility",
                         CfgItems({"0 : S85x5C Compatibility Mode", "1 : Not Compatibility Mode"}), 1);
    s85.active = NameIsMega85;
    t.fields.push_back(s85);
    t.fields.push_back(Radio("RadioGrpWDTON", B::FuseHigh, 6, 1, "WDT Alway On", kEnabledDisabled, 1));
    CfgField spien = Spien(B::FuseHigh, 5, 1, false);
    // Warn returns a reference to spien, and push_back copies it with the warning already set.
    t.fields.push_back(Warn(spien));
    t.fields.push_back(Radio("RadioGrpCKOPT", B::FuseHigh, 4, 1, "CKOPT Oscillator Option", CfgItems({"0 : CKOPT = 0", "1 : CKOPT = 1"}), 1));
    t.fields.push_back(Radio("RadioGrpEESAV", B::FuseHigh, 3, 1, "EESAVE Fuse", kPreserved, 1));
    t.fields.push_back(Radio("RadioGrpBootSZ", B::FuseHigh, 1, 2, "BOOTSZ1/0 - Boot Size",
                             CfgItems({"00 : 1024 words", "01 : 512 words", "10 : 256 words", "11 : 128 words"}), 1));
    t.fields.push_back(Radio("RadioGrpBootRST", B::FuseHigh, 0, 1, "Boot Reset", kBootRst, 1));
    AddMega8LowFuse(t, 2);
    // There is no extended fuse page here and no rule for that byte. The lock byte is rebuilt with
    // bits 7:6 set to 1. AddCalibrationPage has to follow, since it appends to this list.
    t.rules = {{B::LockByte, 0, 0xC0, {}}, {B::FuseHigh, 0, 0, {}}, {B::FuseLow, 0, 0, {}}};
    AddCalibrationPage(t, 3);
    return t;
}

// Like Mega8, with an extended fuse page at index 1 that moves the later pages up by one. That
// page is visible when bit 0 of ChipFlags is set.
CfgDialogTable Mega16() {
    CfgDialogTable t = Base("TCfg09Atmg16xForm");
    t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetExFU", "Extended Fuse Byte", HasExtFuse),
               Page("TabSheetFHB", "Fuse Hi-Byte"), Page("TabSheetFLB", "Fuse Low-Byte"), Page("TabSheetCLB", "Calibration")};
    AddLockGroups(t, 0, false);
    // Bits 1 and 0 are the extended fuse bits with a control; the FuseExt rule below sets the
    // other six with 0xFC.
    t.fields.push_back(Radio("RdoGrpATCMP", B::FuseExt, 1, 1, "ATmega 103 Compatibility Mode ", kEnabledDisabled, 1));
    t.fields.push_back(Radio("RdoGrpWDTON", B::FuseExt, 0, 1, "Watchdog Timer ON", kEnabledDisabled, 1));
    t.fields.push_back(Radio("RadioGrpOCDE", B::FuseHigh, 7, 1, "OCD Enable", CfgItems({"0 : OCD Enabled", "1 : OCD Disabled"}), 2));
    t.fields.push_back(Radio("RadioGrpJTG", B::FuseHigh, 6, 1, "JTAG Enable", kEnabledDisabled, 2));
    CfgField spien = Spien(B::FuseHigh, 5, 2, false);
    t.fields.push_back(Warn(spien));
    t.fields.push_back(Radio("RadioGrpCKOPT", B::FuseHigh, 4, 1, "CKOPT Oscillator Option", CfgItems({"0 : CKOPT = 0", "1 : CKOPT = 1"}), 2));
    t.fields.push_back(Radio("RadioGrpEESAV", B::FuseHigh, 3, 1, "EESAVE Fuse", kPreserved, 2));
    // Each caption gives two word counts because the dialog serves chips of different flash size;
    // the stored value is the same for both.
    t.fields.push_back(Radio("RadioGrpBootSZ", B::FuseHigh, 1, 2, "BOOTSZ1/0 - Boot Size",
                             CfgItems({"00 : 1024/4096 words", "01 : 512/2048 words", "10 : 256/1024 words", "11 : 128/512 words"}), 2));
    t.fields.push_back(Radio("RadioGrpBootRST", B::FuseHigh, 0, 1, "Boot Reset", kBootRst, 2));
    AddMega8LowFuse(t, 3);
    t.rules = {{B::LockByte, 0, 0xC0, {}}, {B::FuseHigh, 0, 0, {}}, {B::FuseLow, 0, 0, {}}, {B::FuseExt, 0, 0xFC, {}}};
    AddCalibrationPage(t, 4);
    return t;
}

// On these chips the watchdog, EEPROM-save and serial programming fuses are in the low byte, so
// the byte arguments differ from the other ATmega tables although the control names are the same.
CfgDialogTable MegaHvb() {
    CfgDialogTable t = Base("TCfg15AtmgXHBForm");
    t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetFHB", "Fuse Hi-Byte"), Page("TabSheetFLB", "Fuse Low-Byte")};
    AddLockGroups(t, 0, false);
    t.fields.push_back(Radio("RadioGrpCKDV", B::FuseHigh, 4, 1, "Clock Divider by 8", CfgItems({"0 : No Clock Divider", "1 : Divide clock by 8"}), 1));
    t.fields.push_back(Radio("RadioGrpDWEN", B::FuseHigh, 3, 1, "DWEN Enabled", CfgItems({"0 : Disable debugWire", "1 : Enable debugWire"}), 1));
    t.fields.push_back(Radio("RadioGrpBTSZ", B::FuseHigh, 1, 2, "BOOTSZ1/0 - Boot Size",
                             CfgItems({"00 : 2048 words", "01 : 1024 words", "10 : 512 words", "11 : 256 words"}), 1));
    t.fields.push_back(Radio("RadioGrpBRST", B::FuseHigh, 0, 1, "Boot Reset", kBootRst, 1));
    t.fields.push_back(Radio("RadioGrpWDTON", B::FuseLow, 7, 1, "WDT Alway On", kEnabledDisabled, 2));
    t.fields.push_back(Radio("RadioGrpEESAV", B::FuseLow, 6, 1, "EESAVE Fuse", kPreserved, 2));
    t.fields.push_back(Spien(B::FuseLow, 5, 2, true));
    // A three-bit field at 4:2, so it has eight start-up times where the other dialogs have four.
    // With bits 7, 6, 5 and the clock source in 1:0 it completes the low fuse.
    t.fields.push_back(Radio("RdoGrpStrUpTim", B::FuseLow, 2, 3, "Select Start-Up Time",
                             CfgItems({"000 : 14CK + 4ms", "001 : 14CK + 8ms", "010 : 14CK + 16ms", "011 : 14CK + 32ms",
                                       "100 : 14CK + 64ms", "101 : 14CK + 128ms", "110 : 14CK + 256ms", "111 : 14CK + 512ms"}),
                             2));
    t.fields.push_back(Radio("RdoGrpSelCLK", B::FuseLow, 0, 2, "Select Clock Source",
                             CfgItems({"00 : Reserved", "01 : Calibrated fase RC Oscillator", "10 : Ultra Low Power RC Oscillator",
                                       "11 : Slow RC Oscillator"}),
                             2));
    // The high fuse fields end at bit 4, so 0xE0 sets bits 7:5. The low fuse is fully covered and
    // needs no set bits; the lock byte keeps its bits 7:6.
    t.rules = {{B::LockByte, 0xC0, 0, {}}, {B::FuseHigh, 0, 0xE0, {}}, {B::FuseLow, 0, 0, {}}};
    return t;
}

CfgDialogTable Mega406() {
    CfgDialogTable t = Base("TCfg17Atmg406Form");
    t.pages = {Page("TabSheetLock", "Lock Bits"), Page("TabSheetFHB", "Fuse Hi-Byte"), Page("TabSheetFLB", "Fuse Low-Byte")};
    AddLockGroups(t, 0, false);
    // The high fuse has two fields, in bits 1 and 0, which matches the 0xFC in its rule. The
    // remaining fuses, boot size and boot reset included, are in the low byte.
    t.fields.push_back(Radio("RadioGrpOCDEN", B::FuseHigh, 1, 1, "OCD Enable", CfgItems({"0 : OCD Enabled", "1 : OCD Disbaled"}), 1));
    CfgField jtag = Radio("RadioGrpJTAG", B::FuseHigh, 0, 1, "JTAG Enabled", CfgItems({"0 : JTAG Enabled", "1 : JTAG Disabled"}), 1);
    // The JTAG state is shown, but its control starts disabled.
    jtag.enabled = false;
    t.fields.push_back(jtag);
    t.fields.push_back(Radio("RadioGrpWDTON", B::FuseLow, 7, 1, "WDT Alway On", kEnabledDisabled, 2));
    t.fields.push_back(Radio("RadioGrpEESAV", B::FuseLow, 6, 1, "EESAVE Fuse", kPreserved, 2));
    t.fields.push_back(Radio("RadioGrpBTSZ", B::FuseLow, 4, 2, "BOOTSZ1/0 - Boot Size",
                             CfgItems({"00 : 20484 words", "01 : 1024 words", "10 : 512 words", "11 : 256 words"}), 2));
    t.fields.push_back(Radio("RadioGrpBRST", B::FuseLow, 3, 1, "Boot Reset", kBootRst, 2));
    t.fields.push_back(Radio("RdoGrpStrUpTim", B::FuseLow, 1, 2, "Select Start-Up Time",
                             CfgItems({"00 : 14CK", "01 : 14CK+3.9ms", "10 : 14CK+62.5ms", "11 : Reserved"}), 2));
    t.fields.push_back(Radio("RadioGrpCKSEL", B::FuseLow, 0, 1, "Clock Selection", CfgItems({"0 : Reserved", "1 : Internal RC Oscillator"}), 2));
    t.rules = {{B::LockByte, 0xC0, 0, {}}, {B::FuseHigh, 0, 0xFC, {}}, {B::FuseLow, 0, 0, {}}};
    return t;
}

}  // namespace

// Returns the table for a dialog, or nullptr for one that is not described here, so callers must
// test the result. The map is built once, on the first call, and not changed afterwards; the
// pointer stays valid until static objects are destroyed at program exit.
const CfgDialogTable* ClassicAvrDialogTable(ConfigDialog d) {
    static const std::map<ConfigDialog, CfgDialogTable> tables = [] {
        std::map<ConfigDialog, CfgDialogTable> m;
        m.emplace(ConfigDialog::CfgATtinyX0, TinyX0());
        m.emplace(ConfigDialog::CfgATtinyXx, TinyXx());
        m.emplace(ConfigDialog::CfgATMegaXx, MegaXx());
        // The dialogs that share ClockListDialog. A value added here also needs its cases in that
        // function, since its default branches are the AT90PWM ones.
        for (ConfigDialog c : {ConfigDialog::LPAvrCfgSet, ConfigDialog::Cfg03ATmg48x, ConfigDialog::Cfg05Atmg164x,
                               ConfigDialog::Cfg07Atmg165x, ConfigDialog::Cfg11AtmgXxU2, ConfigDialog::Cfg13ATmgXxM1,
                               ConfigDialog::Cfg19Atmg640x, ConfigDialog::Cfg21AtmgxXRF})
            m.emplace(c, ClockListDialog(c));
        m.emplace(ConfigDialog::Cfg00Atmg8x, Mega8());
        m.emplace(ConfigDialog::Cfg09Atmg16x, Mega16());
        m.emplace(ConfigDialog::Cfg15AtmgXHB, MegaHvb());
        m.emplace(ConfigDialog::Cfg17Atmg406, Mega406());
        return m;
    }();
    const auto it = tables.find(d);
    return it == tables.end() ? nullptr : &it->second;
}

// Lists the same fifteen dialogs as the map above, in a sequence the map cannot give because it
// sorts by enum value. A new dialog has to be added in both places.
const std::vector<ConfigDialog>& ClassicAvrDialogsInCreationOrder() {
    static const std::vector<ConfigDialog> order = {
        ConfigDialog::LPAvrCfgSet,   ConfigDialog::Cfg03ATmg48x,  ConfigDialog::Cfg09Atmg16x,
        ConfigDialog::Cfg11AtmgXxU2, ConfigDialog::CfgATMegaXx,   ConfigDialog::Cfg05Atmg164x,
        ConfigDialog::Cfg07Atmg165x, ConfigDialog::CfgATtinyX0,   ConfigDialog::Cfg13ATmgXxM1,
        ConfigDialog::Cfg15AtmgXHB,  ConfigDialog::Cfg17Atmg406,  ConfigDialog::Cfg21AtmgxXRF,
        ConfigDialog::Cfg19Atmg640x, ConfigDialog::Cfg00Atmg8x,   ConfigDialog::CfgATtinyXx,
    };
    return order;
}

}  // namespace dvt
