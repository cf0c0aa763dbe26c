/*
 * Describes the fuse and lock dialogs of three UPDI families and of XMEGA as tables. Small helpers
 * turn a control name, a byte slot and a bit range into a field; the two builders collect these
 * fields, group them into boxes and add one rule per byte that says what happens to bits without a
 * control. The UPDI builder makes three variants from one body, so a change there can affect all
 * three. Tables are created together at the first lookup and then shared through pointers.
 */
#include "UpdiXmegaDialogs.h"

#include <cstdio>
#include <map>
#include <string>

namespace dvt {
namespace {

using B = CfgByte;
constexpr auto Range = CfgRange;

// Derives the label's name from what follows the last "Box": ComBoxWDTP gives LabelWDTP, and a
// name without "Box" is used whole. This has to happen before name is moved into the field, since
// a moved-from string no longer has a reliable value.
CfgField Combo(std::string name, CfgByte byte, int shift, int width, std::string label, std::vector<CfgItem> items,
               std::string box = {}, int page = 0) {
    const std::string labelName =
        "Label" + name.substr(name.rfind("Box") == std::string::npos ? 0 : name.rfind("Box") + 3);
    CfgField f = MakeCfgField(std::move(name), CfgControl::ComboBox, {{byte, shift, width}}, std::move(label),
                              std::move(items));
    f.labelName = labelName;
    f.box = std::move(box);
    f.page = page;
    return f;
}

CfgField Spin(std::string name, CfgByte byte, std::string label) {
    CfgField f;
    f.name = std::move(name);
    f.labelName = "Label" + f.name.substr(8);
    f.control = CfgControl::SpinBox;
    f.byte = byte;
    f.width = 8;
    f.caption = std::move(label);
    return f;
}

// Builds a text function that reads the record each time it is called, giving for example
// WDTCFG=0x0B. The closure stores the name pointer alone, so the text behind it must live as long
// as the table; the callers pass literals.
std::function<std::string(const CfgRecord&)> Live(const char* name, CfgByte b) {
    return [name, b](const CfgRecord& r) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s=0x%02X", name, unsigned(r[std::size_t(b)] & 0xFF));
        return std::string(buf);
    };
}

// Code 0 switches the period off, and code n from 1 to 11 means 8 shifted left by n - 1 clocks, so
// code 4 is 64. The XMEGA list starts at 8 clocks for code 0 and cannot share this one.
const std::vector<CfgItem>& WdtPeriods() {
    static const std::vector<CfgItem> items = CfgItems(
        {"0x0 : OFF", "0x1 : 8CLK  - 0.008s", "0x2 : 16CLK - 0.016s", "0x3 : 32CLK - 0.032s", "0x4 : 64CLK - 0.064s",
         "0x5 : 128CLK - 0.128s", "0x6 : 256CLK - 0.256s", "0x7 : 512CLK - 0.512s", "0x8 : 1KCLK - 1.024s",
         "0x9 : 2KCLK - 2.048s", "0xA : 4KCLK - 4.096s", "0xB : 8KCLK - 8.192s", "0xC : Reserved", "0xD : Reserved",
         "0xE : Reserved", "0xF : Reserved"});
    return items;
}

enum class Updi { Tiny, Mega, Da };

// The byte slots are storage places, and their names do not describe the content here: FuseLow
// holds WDTCFG, LockByte holds OSCCFG, and the real lock value sits in Lock16. Check the box calls
// below for the mapping before moving a field.
CfgDialogTable UpdiTable(Updi kind) {
    const bool tiny = kind == Updi::Tiny, da = kind == Updi::Da;
    CfgDialogTable t;
    switch (kind) {
        case Updi::Tiny:
            t.className = "TFormCfgXTinyXxx";
            t.formName = "FormCfgXTinyXxx";
            t.title = "%s Config Setup.";
            break;
        case Updi::Mega:
            t.className = "TFormCfgUpdiMega";
            t.formName = "FormCfgUpdiMega";
            t.title = "Mega AVR0 Series Family Fuse Configuration";
            break;
        case Updi::Da:
            t.className = "TFormCfgUpdiAVRxDA";
            t.formName = "FormCfgUpdiAVRxDA";
            t.title = "%s Config Setup.";
            break;
    }
    // The caption serves twice, as the box's fixed text and as the register name in its live text,
    // so both show the same name.
    auto box = [&t](const char* name, const char* caption, CfgByte b) {
        CfgBox x{name, caption, 0, {}, true, true, {}, Live(caption, b)};
        t.boxes.push_back(x);
    };
    box("GroupBoxWDT", "WDTCFG", B::FuseLow);
    box("GroupBoxBOD", "BODCFG", B::FuseHigh);
    box("GroupBoxOSC", "OSCCFG", B::LockByte);
    if (tiny) box("GroupBoxCMP", "TCD0CFG", B::FuseExt);
    box("GroupBoxSYS0", "SYSCFG0", B::Fuse5);
    box("GroupBoxSYS1", "SYSCFG1", B::Fuse6);

    auto& f = t.fields;
    f.push_back(Combo("ComBoxWDTP", B::FuseLow, 0, 4, "Watchdog Timeout Period:   ", WdtPeriods(), "GroupBoxWDT"));
    f.push_back(Combo("ComBoxWDWTP", B::FuseLow, 4, 4, "Watchdog Window Timeout Period:   ", WdtPeriods(), "GroupBoxWDT"));
    // The code is the same three bits on each kind, but the voltages differ, and da has four
    // reserved codes where the others have levels. With the next three lists these bits fill the
    // whole byte.
    f.push_back(Combo("ComBoxBODLVL", B::FuseHigh, 5, 3, "BODLEVEL: ",
                      da ? CfgItems({"000:BOD Level=1.9V", "001:BOD Level=2.45V", "010:BOD Level=2.70V",
                                     "011:BOD Level=2.85V", "100:Reserved", "101:Reserved", "110:Reserved",
                                     "111:Reserved"})
                         : CfgItems({"000:BOD Level=1.8V", "001:BOD Level=2.15V", "010:BOD Level=2.6V",
                                     "011:BOD Level=2.95V", "100:BOD Level=3.3V", "101:BOD Level=3.7V",
                                     "110:BOD Level=4.00V", "111:BOD Level=4.30V"}),
                      "GroupBoxBOD"));
    f.push_back(Combo("ComBoxBSF", B::FuseHigh, 4, 1, "BOD Sample Frequency: ",
                      da ? CfgItems({"0 : Sample frequency is 128Hz", "1 : Sample frequency is 32Hz"})
                         : CfgItems({"0 : Sample frequency is 1kHz", "1 : Sample frequency is 125Hz"}),
                      "GroupBoxBOD"));
    f.push_back(Combo("ComBoxBMA", B::FuseHigh, 2, 2, "BOD Operation Mode in Active : ",
                      CfgItems({"00 : Disabled", "01 : Enabled", "10 : Sampled",
                                da ? "11 : Enabled in Continue Mode"
                                   : "11 : Enabled wirh wake-up halted until BOD is ready"}),
                      "GroupBoxBOD"));
    f.push_back(Combo("ComBoxBMS", B::FuseHigh, 0, 2, "BOD Operation Mode in Sleep : ",
                      CfgItems({"00 : Disabled", "01 : Enabled", "10 : Sampled", "11 : Reserved"}), "GroupBoxBOD"));
    if (da) {
        // The list shows the low nibble and writes what it shows.
        f.push_back(Combo("ComBoxFreq", B::LockByte, 0, 4, "Clock Select: ",
                          CfgItems({"000 : Device running on internal high-frequency oscillator.",
                                    "001 : Device running on internal 32.768 kHz oscillator.", "others : Reserved"}),
                          "GroupBoxOSC"));
    } else {
        // Bits 0 and 1 select the frequency and bit 7 is the oscillator lock. Bits 2 to 6 have no
        // control and are preserved through oscKeep.
        f.push_back(Combo("ComBoxFreq", B::LockByte, 0, 2, "Frequecy Select: ",
                          CfgItems({"00 : Reserved", "01 : Run at 16MHz with corresponding factory calibration",
                                    "10 : Run at 20MHz with corresponding factory calibration", "11 : Reserved"}),
                          "GroupBoxOSC"));
        f.push_back(Combo("ComBoxOSCL", B::LockByte, 7, 1, "Oscillator Lock: ",
                          CfgItems({"0 : Calibration registers of the 20 MHz oscillator are accessible",
                                    "1 : Calibration registers of the 20 MHz oscillator are locked"}),
                          "GroupBoxOSC"));
    }
    if (tiny) {
        const char* const letters = "ABCD";
        // The two loops share one byte: the first takes bits 0 to 3 and the second bits 4 to 7.
        // Letter C, with k = 2, gets bit 2 in ComBoxCMPC and bit 6 in ComBoxCPCE.
        for (int k = 0; k < 4; ++k) {
            const std::string x(1, letters[k]);
            f.push_back(Combo("ComBoxCMP" + x, B::FuseExt, k, 1, "CMP" + x + ":  ",
                              CfgItems({"0 : Compare x output on Pin is disabled", "1 : Compare x output on Pin is Enabled"}),
                              "GroupBoxCMP"));
        }
        for (int k = 0; k < 4; ++k) {
            const std::string x(1, letters[k]);
            f.push_back(Combo("ComBoxCP" + x + "E", B::FuseExt, 4 + k, 1, "CMP" + x + "EN:  ",
                              CfgItems({"0 : Compare x default state is 0", "1 : Compare x default state is 1"}),
                              "GroupBoxCMP"));
        }
    }
    f.push_back(Combo("ComBoxEESAV", B::Fuse5, 0, 1, tiny ? "EESAVE : " : "EEPROM SAVE : ",
                      CfgItems({"0 : EEPROM erased during chip erase", "1 : EEPROM not erased during chip erase"}),
                      "GroupBoxSYS0"));
    // Mega has a single reset bit at position 3, while the other two use a two-bit code at
    // positions 2 and 3. The value 1 therefore means RESET on Mega, whereas the others need 10.
    // This is also why sys0Keep differs.
    if (kind == Updi::Mega)
        f.push_back(Combo("ComBoxRSTP", B::Fuse5, 3, 1, "Reset Configuration: ", CfgItems({"0 : GPIO", "1 : RESET"}),
                          "GroupBoxSYS0"));
    else
        f.push_back(Combo("ComBoxRSTP", B::Fuse5, 2, 2, "Reset Configuration: ",
                          CfgItems({"00 : GPIO", da ? "01 : Reserved" : "01 : UPDI", "10 : RESET", "11 : Reserved"}),
                          "GroupBoxSYS0"));
    if (da)
        f.push_back(Combo("ComBoxCRCSL", B::Fuse5, 5, 1, "CRC SEL: ", CfgItems({"0 : CRC16", "1 : CRC32"}),
                          "GroupBoxSYS0"));
    f.push_back(Combo("ComBoxCRCS", B::Fuse5, 6, 2, "CRC Source: ",
                      CfgItems({"00 : CRC of full Flash (boot, application code and application data)",
                                "01 : CRC of boot section", "10 : CRC of application code and boot sections",
                                "11 : No CRC"}),
                      "GroupBoxSYS0"));
    f.push_back(Combo("ComBoxSUTS", B::Fuse6, 0, 3, "Start Up Setting: ",
                      CfgItems({"000 : 0ms", "001 : 1ms", "010 : 2ms", "011 : 4ms", "100 : 8ms", "101 : 16ms",
                                "110 : 32ms", "111 : 64ms"}),
                      "GroupBoxSYS1"));
    f.push_back(Spin("SpinEditACSE", B::Fuse7,
                     tiny ? "Application Code Section End:   " : da ? "Code Size:   " : "Application Code End:   "));
    f.push_back(Spin("SpinEditBSE", B::Fuse8, tiny ? "Boot Code Section End:   " : da ? "Boot Size:   " : "Boot Section End:   "));
    // The lock list normalises: OK always stores the open or the locked key.
    CfgField lock = da ? Combo("ComBoxLock", B::Lock16, 0, 16, "Lock Bits: ",
                               {Range("0x5CC5C55C : The Device is Open", 0xC55C, 0xC55C, 0xC55C),
                                Range("Other : the Device is locked", 0, 0xFFFF, 0x3AA3)})
                       : Combo("ComBoxLock", B::Lock16, 0, 8, "Lock Bits: ",
                               {Range("0xC5 : The Device is Open", 0xC5, 0xC5, 0xC5),
                                Range("Other : the Device is locked", 0, 0xFF, 0x00)});
    // In both lists the second range spans the full field and so includes the open key, which is
    // why the exact entry stands ahead of it. A da value of 0x1234 counts as locked and is stored
    // as 0x3AA3. The da text quotes a 32-bit key, of which the field holds the low 16 bits.
    lock.normalise = true;
    f.push_back(lock);

    // Each mask is the complement of the fields defined above, so bits without a control keep
    // their value. For tiny, byte Fuse5 has fields at bits 0, 2, 3, 6 and 7, which leaves bits 1,
    // 4 and 5, or 0x32. Mega also leaves bit 2 free and gets 0x36; da uses bit 5 for the CRC
    // choice and gets 0x12. Adding or moving a field means changing its mask too.
    const std::uint32_t oscKeep = da ? 0xF0 : 0x7C;
    const std::uint32_t sys0Keep = tiny ? 0x32 : da ? 0x12 : 0x36;
    // The lock rule differs by width. The da key fills all 16 bits, while the other kinds use the
    // low byte and have the high byte set to ones, so an open device gives 0xFFC5.
    t.rules = {{B::FuseLow}, {B::FuseHigh}, {B::LockByte, oscKeep}, {B::Fuse5, sys0Keep}, {B::Fuse6, 0xF8},
               {B::Fuse7}, {B::Fuse8}, {B::Lock16, 0, da ? 0u : 0xFF00u}};
    // The rule exists just for tiny because the other kinds have no field or box on this byte. The
    // eight compare bits fill it, so no mask is needed.
    if (tiny) t.rules.push_back({B::FuseExt});
    return t;
}

// The first page holds the lock bits as four radio groups and the second the fuse bytes, so boxes
// and fuse fields carry page 1. Slots and fuse numbers do not match by name: fuse bytes 0, 1, 2, 4
// and 5 live in FuseLow, FuseHigh, FuseExt, Fuse6 and Fuse7.
CfgDialogTable Xmega() {
    CfgDialogTable t;
    t.className = "TFormXMegaXx";
    t.formName = "FormXMegaXx";
    t.title = "AT XMEGAx Config";
    t.pages = {{"TabSheet1", "Lock Bits", {}}, {"TabSheetExFS", "Fuse Byte", {}}};
    t.keepPage = true;
    // Adds one two-bit group with four choices, each matching and writing exactly its own index.
    // Shifts 0, 2, 4 and 6 together fill LockByte. The last argument is the text for value 1,
    // which is reserved for LB but a read lock for the others.
    auto radio = [&t](const char* name, const char* caption, int shift, const char* prefix, const char* m0) {
        CfgField f;
        f.name = name;
        f.control = CfgControl::RadioGroup;
        f.byte = B::LockByte;
        f.shift = shift;
        f.width = 2;
        f.caption = caption;
        const std::string p = prefix;
        f.items = CfgItems({});
        // The fourth entry is null because its text depends on the prefix: the conditional below
        // picks a literal for i == 3 and does not touch the array. Appending the null pointer to a
        // string would be undefined behaviour.
        const char* tails[4] = {" = 0 0 : RWLOCK", m0, " = 1 0 : WLOCK", nullptr};
        for (int i = 0; i < 4; ++i) {
            std::string c = p + (i == 3 ? (p == "LB" ? " = 1 1 : NOLOCK3" : " = 1 1 : NOLOCK") : tails[i]);
            f.items.push_back({c, std::uint32_t(i), std::uint32_t(i), std::uint32_t(i), {}});
        }
        t.fields.push_back(f);
    };
    radio("RadioGrpLB", "LB", 0, "LB", " = 0 1 : Reserved.");
    radio("RdoGrpBLBAT", "BLBAT", 2, "BLBAT", " = 0 1 : RLOCK");
    radio("RdoGrpBLBA", "BLBA", 4, "BLBA", " = 0 1 : RLOCK");
    radio("RdoGrpBLBB", "BLBB", 6, "BLBB", " = 0 1 : RLOCK");

    t.boxes = {{"GroupBox5", "Fuse Byte 0", 1, {}, true, true, {}, {}},
               {"GroupBox1", "Fuse Byte 1", 1, {}, true, true, {}, {}},
               {"GroupBox2", "Fuse Byte 2", 1, {}, true, true, {}, {}},
               {"GroupBox3", "Fuse Byte 4", 1, {}, true, true, {}, {}},
               {"GroupBox4", "Fuse Byte 5", 1, {}, true, true, {}, {}}};
    CfgField id;
    id.name = "EditFBID";
    id.labelName = "Label1";
    id.control = CfgControl::Edit;
    id.byte = B::FuseLow;
    id.width = 8;
    id.caption = "JTAG User ID:  ";
    id.maxLength = 4;
    id.box = "GroupBox5";
    id.page = 1;
    t.fields.push_back(id);
    const std::vector<CfgItem> per = CfgItems({"8CLK", "16CLK", "32CLK", "64CLK", "128CLK", "256CLK", "512CLK", "1KCLK",
                                               "2KCLK", "4KCLK", "8KCLK", "Reserved", "Reserved", "Reserved",
                                               "Reserved", "Reserved"});
    t.fields.push_back(Combo("ComBoxWDPER", B::FuseHigh, 0, 4, "WDPER: ", per, "GroupBox1", 1));
    t.fields.push_back(Combo("ComBoxWDWPER", B::FuseHigh, 4, 4, "WDWPER: ", per, "GroupBox1", 1));
    t.fields.push_back(Combo("ComBoxBOTRST", B::FuseExt, 6, 1, "BOOTRST: ",
                             CfgItems({"0:Boot Loader Reset", "1:Application Reset "}), "GroupBox2", 1));
    t.fields.push_back(Combo("ComBoxBODPD", B::FuseExt, 0, 2, "BODPD: ",
                             CfgItems({"00:Reserved", "01:BOD enabled in sampled mode", "10:BOD enabled continously",
                                       "11:BOD disable"}),
                             "GroupBox2", 1));
    // These single bits share Fuse6 with the start-up list: they take bits 0, 1 and 4, and the
    // list takes bits 2 and 3 between them.
    auto check = [&t](const char* name, const char* caption, int shift) {
        CfgField f;
        f.name = name;
        f.control = CfgControl::CheckBox;
        f.byte = B::Fuse6;
        f.shift = shift;
        f.caption = caption;
        f.checkedValue = 1;
        f.box = "GroupBox3";
        f.page = 1;
        t.fields.push_back(f);
    };
    check("CheckBoxJID", "JTAG EN", 0);
    check("CheckBoxWDLOCK", "WDLOCK", 1);
    check("CheckBoxRSTDIS", "RSTDISBL", 4);
    t.fields.push_back(Combo("ComBoxSTUPT", B::Fuse6, 2, 2, "STARTUOTUNE: ",
                             CfgItems({"00:64 OSC cycles", "01:4 OSC cycles", "10:Reserved", "11:0 OSC cycles"}),
                             "GroupBox3", 1));
    // The levels fall as the code rises, from 3.4V at 000 to 1.6V at 111, the reverse of the UPDI
    // lists.
    t.fields.push_back(Combo("ComBoxBODLVL", B::Fuse7, 0, 3, "BODLEVEL: ",
                             CfgItems({"000:BOD Level=3.4V", "001:BOD Level=3.2V", "010:BOD Level=2.9V",
                                       "011:BOD Level=2.6V", "100:BOD Level=2.4V", "101:BOD Level=2.1V",
                                       "110:BOD Level=1.9V", "111:BOD Level=1.6V"}),
                             "GroupBox4", 1));
    // The meaning is opposite to the UPDI control of the same name: here 0 preserves the EEPROM,
    // there 1 does. The two item lists must not be merged.
    t.fields.push_back(Combo("ComBoxEESAV", B::Fuse7, 3, 1, "EESAVE : ",
                             CfgItems({"0 : EEPROM is preserved during chip erase",
                                       "1 : EEPROM is erased during chip erase"}),
                             "GroupBox4", 1));
    t.fields.push_back(Combo("ComBoxBODACT", B::Fuse7, 4, 2, "BODACT:  ",
                             CfgItems({"00 : Reserved", "01 : BOD Enabled in sampled mode",
                                       "10 : BOD enabled continuously", "11 : BOD disabled"}),
                             "GroupBox4", 1));
    // Every bit without a field is set.
    t.rules = {{B::LockByte}, {B::FuseLow}, {B::FuseHigh}, {B::FuseExt, 0, 0xBC}, {B::Fuse6, 0, 0xE0},
               {B::Fuse7, 0, 0xC0}};
    return t;
}

}  // namespace

// The first call builds all four tables. The result points into the static map, so the caller must
// not free it, and it is null for dialogs of other groups.
const CfgDialogTable* UpdiXmegaDialogTable(ConfigDialog d) {
    static const std::map<ConfigDialog, CfgDialogTable> tables = {
        {ConfigDialog::CfgXTinyXxx, UpdiTable(Updi::Tiny)},
        {ConfigDialog::CfgUpdiMega, UpdiTable(Updi::Mega)},
        {ConfigDialog::CfgUpdiAVRxDA, UpdiTable(Updi::Da)},
        {ConfigDialog::XMegaXx, Xmega()},
    };
    const auto it = tables.find(d);
    return it == tables.end() ? nullptr : &it->second;
}

// Holds the same four keys as the map, but in an order that does not depend on enum values.
const std::vector<ConfigDialog>& UpdiXmegaDialogsInCreationOrder() {
    static const std::vector<ConfigDialog> order = {ConfigDialog::CfgXTinyXxx, ConfigDialog::CfgUpdiMega,
                                                    ConfigDialog::CfgUpdiAVRxDA, ConfigDialog::XMegaXx};
    return order;
}

}  // namespace dvt
