/*
 * Describes four user-row dialogs as tables whose fields are bit ranges of the row's bytes. One
 * builder covers three families that share an eight-byte layout with shifted bits, and a second
 * builds the larger SAMEx layout. In each table the fields say where a control's value goes, the
 * rules say how a byte is put together around them, and a text line prints the resulting bytes in
 * hex. The tables are built together on the first lookup and then stay in place, so callers can
 * hold the returned pointer.
 */
#include "SamUserRowDialogs.h"

#include <cstdio>
#include <map>
#include <string>

namespace dvt {
namespace {

// The bN numbers in the labels count through the whole row: eight times the byte number plus the
// shift. R(3) with shift 2 is therefore b26.
CfgByte R(int n) { return CfgRow(std::size_t(n)); }

CfgField Field(std::string name, CfgControl c, std::vector<CfgBits> parts, std::string label,
               std::vector<CfgItem> items = {}, int hi = 255) {
    CfgField f = MakeCfgField(std::move(name), c, std::move(parts), std::move(label), std::move(items));
    f.hi = hi;
    return f;
}
CfgField List(std::string name, std::vector<CfgBits> parts, std::string label, std::vector<CfgItem> items) {
    return Field(std::move(name), CfgControl::ComboBox, std::move(parts), std::move(label), std::move(items));
}
// hi has to fit the total width of the parts: 63 for the six-bit level, 255 for eight bits. A
// larger limit would admit values the field cannot hold.
CfgField Spin(std::string name, std::vector<CfgBits> parts, std::string label, int hi = 255) {
    return Field(std::move(name), CfgControl::SpinBox, std::move(parts), std::move(label), {}, hi);
}

// The position is the four-bit code: code n up to 11 means 8 shifted left by n cycles, so code 5
// is 256. The four reserved codes stay listed so that each nibble value has a text.
const std::vector<CfgItem>& Periods() {
    static const std::vector<CfgItem> p = CfgItems(
        {"0000 : 8 Clock Cycles", "0001 : 16 Clock Cycles", "0010 : 32 Clock Cycles", "0011 : 64 Clock Cycles",
         "0100 : 128 Clock Cycles", "0101 : 256 Clock Cycles", "0110 : 512 Clock Cycles", "0111 : 1024 Clock Cycles",
         "1000 : 2048 Clock Cycles", "1001 : 4096 Clock Cycles", "1010 : 8192 Clock Cycles",
         "1011 : 16384 Clock Cycles", "1100 : Reserved", "1101 : Reserved", "1110 : Reserved", "1111 : Reserved"});
    return p;
}

// Prints count row bytes in order, byte 0 first. The closure copies the format pointer, not the
// text, so format must outlive the table, as the string literals passed here do. With "0x%02X " a
// byte takes five characters plus the terminator, which fits b; a longer format would be cut off.
CfgLine HexLine(std::size_t count, const char* format) {
    CfgLine l;
    l.name = "EditUSRB";
    l.labelName = "LabelUSRB";
    l.caption = "Show NVM User Byte(B7-B0) : ";
    l.text = [count, format](const CfgRecord& r) {
        std::string s;
        for (std::size_t n = 0; n < count; ++n) {
            char b[8];
            std::snprintf(b, sizeof b, format, unsigned(r[std::size_t(CfgRow(n))] & 0xFF));
            s += b;
        }
        return s;
    };
    return l;
}

enum class Kind { C, D, L22 };

// The three kinds differ in control names, in where the watchdog bits start and in the constant
// bits of the rules. The names chosen for en, act and hyst serve both the fields and the rule
// lists, so the two stay in step.
CfgDialogTable EightByte(Kind k) {
    const bool c = k == Kind::C, d = k == Kind::D;
    CfgDialogTable t;
    t.className = c ? "TSAMCxCfgForm" : d ? "TSAMDxCfgForm" : "TSAML2xCfgForm";
    t.formName = t.className.substr(1);
    t.title = t.formName;
    t.cancelName = "BitBtn2";
    t.marksUserRowDirty = true;
    const std::string en = c ? "ComBoVDDEN" : "ComBox33EN", act = c ? "ComBoxVDDACT" : "ComBox33ACT",
                      hyst = c ? "ComBoxSYSHYST" : "ComBox33HYST";
    auto& f = t.fields;
    f.push_back(List("ComBoxBOTPRT", {{R(0), 0, 3}}, "BOOTPORT(b2-b0):  ",
                     CfgItems({"000: BootLoader=32768B ", "001: BootLoader=16384B ", "010: BootLoader=8192B ",
                               "011: BootLoader=4096B ", "100: BootLoader=2048B ", "101: BootLoader=1024B ",
                               "110: BootLoader=512B ", "111: BootLoader=0B "})));
    f.push_back(List("ComBoxEEPPRT", {{R(0), 4, 3}}, "EEPROM(b6-b4):  ",
                     CfgItems({"000: EEP Size 16384 Bytes.", "001: EEP Size 8192 Bytes. ", "010: EEP Size 4096 Bytes.",
                               "011: EEP Size 2048 Bytes.", "100: EEP Size 1024 Bytes.", "101: EEP Size 512 Bytes.",
                               "110: EEP Size 256 Bytes.", "111: EEP Size 0 Bytes."})));
    f.push_back(Spin("SpinEditBOD", {{R(1), 0, 6}}, c ? "BODVDD LEVEL(b13-b8): " : "BOD33LEVEL(b13-b8): ", 63));
    f.push_back(List(en, {{R(1), 6, 1}}, c ? "BODVDD(b14):" : "BOD33EN(b14):", CfgItems({"0:BOD Disabled.", "1:BOD Enabled."})));
    // The two bits straddle a byte boundary, low bit first: choice 10 clears bit 7 of byte 1 and
    // sets bit 0 of byte 2.
    f.push_back(List(act, {{R(1), 7, 1}, {R(2), 0, 1}}, c ? "BODVDD ACTION(b16-b15):" : "BOD33 ACTION(b16-b15):",
                     CfgItems({"00:No Action", "01:BOD Generate Reset", "10:BOD Generate Interrupt", "11:No Action"})));
    const auto wdten = CfgItems({"0:WDT Disabled.", "1:WDT Enabled."});
    const auto wdtal = CfgItems({"0:WDT OFF on Power", "1:WDT ON on Power"});
    const auto wwen = CfgItems({"0:Window Mode Disabled.", "1:Window Mode Enabled."});
    const auto hyItems = CfgItems({"0:BOD Hysteresis Disabled", "1:BOD Hysteresis Enabled"});
    // On this kind the watchdog fields start at b25, one bit lower than on the other two, which
    // pushes the window period across bytes 3 and 4. Window code 0101 puts its lowest 1 into b31
    // and the remaining 010 into bits 0 to 2 of byte 4.
    if (d) {
        f.push_back(List("ComBoxWDTEN", {{R(3), 1, 1}}, "WDT Enable(b25):", wdten));
        f.push_back(List("ComBoxWDTAL", {{R(3), 2, 1}}, "WDT Always ON(b26):", wdtal));
        f.push_back(List("ComBoxWTPER", {{R(3), 3, 4}}, "WDTPeriod(b30-b27):  ", Periods()));
        f.push_back(List("ComBoxWWMPER", {{R(3), 7, 1}, {R(4), 0, 3}}, "WDT Window Mode(b34-b31):  ", Periods()));
        f.push_back(List("ComBoxEWOF", {{R(4), 3, 4}}, "WDT EWOFFSET(b38-b35): ", Periods()));
        f.push_back(List("ComBoxWWEN", {{R(4), 7, 1}}, "WDT WEN(b39): ", wwen));
        f.push_back(List(hyst, {{R(5), 0, 1}}, "BOD33HYST(b40): ", hyItems));
    } else {
        // Starting at b26 lets both four-bit fields of byte 4 fill a nibble each, but moves the
        // window enable into byte 5, next to the hysteresis bit.
        f.push_back(List("ComBoxWDTEN", {{R(3), 2, 1}}, "WDT Enable(b26):", wdten));
        f.push_back(List("ComBoxWDTAL", {{R(3), 3, 1}}, "WDT Always ON(b27):", wdtal));
        f.push_back(List("ComBoxWTPER", {{R(3), 4, 4}}, "WDTPeriod(b31-b28):  ", Periods()));
        f.push_back(List("ComBoxWWMPER", {{R(4), 0, 4}}, "WDT Window Mode(b35-b32):  ", Periods()));
        f.push_back(List("ComBoxEWOF", {{R(4), 4, 4}}, "WDT EWOFFSET(b39-b36): ", Periods()));
        f.push_back(List("ComBoxWWEN", {{R(5), 0, 1}}, "WDT WEN(b40): ", wwen));
        f.push_back(List(hyst, {{R(5), 1, 1}}, c ? "BODSYST(b41): " : "BOD33HYST(b41): ", hyItems));
    }
    f.push_back(Spin("SpinEditLCK0", {{R(6), 0, 8}}, "Lock Byte 0 :"));
    f.push_back(Spin("SpinEditLCK1", {{R(7), 0, 8}}, "Lock Byte 1: "));

    const std::vector<std::string> boot = {"ComBoxBOTPRT", "ComBoxEEPPRT"};
    const std::vector<std::string> bod = {en, act, hyst, "SpinEditBOD"};
    const std::vector<std::string> wdt = {"ComBoxWDTEN", "ComBoxWDTAL", "ComBoxWTPER",
                                          "ComBoxWWMPER", "ComBoxEWOF", "ComBoxWWEN"};
    std::vector<std::string> b5 = bod;  // SAM C and L22 rebuild byte 5 from both rules
    b5.insert(b5.end(), wdt.begin(), wdt.end());
    // The third value holds the constant ones for bits that no field owns. In byte 0 the fields
    // take bits 0 to 2 and 4 to 6, so 0x88 sets bits 3 and 7. Bytes 1 and 4 are filled by fields
    // and need no constant. A constant must not overlap a field, or that field could not store a
    // zero there. The name lists tie a byte to the controls whose change rebuilds it.
    t.rules = {{R(0), 0, 0x88, {}, boot},
               {R(1), 0, 0, {}, bod},
               {R(2), 0, c ? 0xA0u : d ? 0xE0u : 0x1Eu, {}, bod},
               {R(3), 0, c ? 0x02u : d ? 0x00u : 0x01u, {}, wdt},
               {R(4), 0, 0, {}, wdt},
               {R(6)},
               {R(7)}};
    // Byte 5 mixes brown-out and watchdog bits on two kinds. For C the watchdog rule keeps 0xFE,
    // so it rewrites just bit 0, while the brown-out rule also sets bits 3 to 7. L22 has one rule
    // that both groups trigger. On D the watchdog ends in byte 4, so the brown-out list is enough.
    if (d)
        t.rules.push_back({R(5), 0, 0xFC, {}, bod});
    else if (c)
        t.rules.insert(t.rules.end(), {{R(5), 0, 0xF8, {}, bod}, {R(5), 0xFE, 0, {}, wdt}});
    else
        t.rules.push_back({R(5), 0, 0xF8, {}, b5});
    t.lines.push_back(HexLine(8, "0x%02X "));
    return t;
}

CfgDialogTable Ex() {
    CfgDialogTable t;
    t.className = "TSAMExCfgForm";
    t.formName = "SAMExCfgForm";
    t.title = t.formName;
    t.cancelName = "BitBtn2";
    t.marksUserRowDirty = true;
    auto& f = t.fields;
    f.push_back(List("ComBox33EN", {{R(0), 0, 1}}, "BOD33EN(b0):", CfgItems({"0:BOD33 is Disabled.", "1:BOD33 is Enabled."})));
    // The eight-bit level starts at bit 1, so its top bit spills over: 200 is 0xC8, whose low
    // seven bits 0x48 go to bits 1 to 7 of byte 0 and whose top 1 goes to bit 0 of byte 1.
    f.push_back(Spin("SpinEditBODL", {{R(0), 1, 7}, {R(1), 0, 1}}, "BOD33LEVEL(b8-b1): "));
    f.push_back(List("ComBox33ACT", {{R(1), 1, 2}}, "BOD33 ACTION(b10-b9):",
                     CfgItems({"00:No Action", "01:BOD Generate Reset", "10:BOD Generate Interrupt",
                               "11:BOD Backup Sleep Mode"})));
    // Code 0 has its own wording, so the loop adds hysteresis entries from 1 on.
    std::vector<CfgItem> hy{{"0000:BOD Hysteresis Disabled", 0, 0, 0, {}}};
    std::vector<CfgItem> boot, blk;
    // Builds three lists over the same sixteen codes. Code 10 gives the text 1010 and a boot size
    // of 120 - 80 = 40 KB. The subtraction is unsigned and reaches exactly 0 at code 15; a higher
    // bound would wrap around.
    for (std::uint32_t n = 0; n < 16; ++n) {
        char bits[8];
        std::snprintf(bits, sizeof bits, "%u%u%u%u", (n >> 3) & 1, (n >> 2) & 1, (n >> 1) & 1, n & 1);
        if (n) hy.push_back({std::string(bits) + ":BOD Hysteresis Level " + std::to_string(n), n, n, n, {}});
        boot.push_back({std::string(bits) + ":Bootload Size " + std::to_string(120 - 8 * n) + "KB", n, n, n, {}});
        blk.push_back({std::string(bits) + " : " + std::to_string(n) + (n < 2 ? " NVM Block" : " NVM Blocks"), n, n, n, {}});
    }
    f.push_back(List("ComBox33HYST", {{R(1), 3, 4}}, "BOD33HYST(b14-b11): ", hy));
    f.push_back(List("ComBoxNVMBT", {{R(3), 2, 4}}, "NVM BOOT: ", boot));
    f.push_back(List("ComBoxSEESBLK", {{R(4), 0, 4}}, "SEESBLK: ", blk));
    f.push_back(List("ComBoxSEEPSZ", {{R(4), 4, 3}}, "SEEPSZ: ",
                     CfgItems({"000 : EEP Page Size 8-Bytes", "001 : EEP Page Size 16-Bytes", "010 : EEP Page Size 32 Bytes",
                               "011 : EEP Page Size 64-Bytes", "100 : EEP Page Size 128-Bytes",
                               "101 : EEP Page Size 256-Bytes", "110 : EEP Page Size 512-Bytes",
                               "111 : EEP Page Size 1024-Bytes"})));
    f.push_back(List("ComBoxECCDIS", {{R(4), 7, 1}}, "RAM ECCDIS: ",
                     CfgItems({"0 : ECC errors are corrected.", "1 : ECC errors are Masked."})));
    f.push_back(List("ComBoxWDTEN", {{R(6), 0, 1}}, "WDT Enable(b48):", CfgItems({"0:WDT Disabled.", "1:WDT Enabled."})));
    f.push_back(List("ComBoxWDTAL", {{R(6), 1, 1}}, "WDT Always ON(b49):", CfgItems({"0:WDT OFF on Power", "1:WDT ON on Power"})));
    f.push_back(List("ComBoxWDTP", {{R(6), 2, 4}}, "WDTPeriod(b53-b50):  ", Periods()));
    f.push_back(List("ComBoxWDTW", {{R(6), 6, 2}, {R(7), 0, 2}}, "WDT Window(b57-b54):  ", Periods()));
    f.push_back(List("ComBoxEWOF", {{R(7), 2, 4}}, "WDT EWOFFSET(b61-b58): ", Periods()));
    f.push_back(List("ComBoxWWEN", {{R(7), 6, 1}}, "WDT WEN(b62): ",
                     CfgItems({"0:Window Mode Disabled.", "1:Window Mode Enabled."})));
    f.push_back(Spin("SpinEditLCK0", {{R(8), 0, 8}}, "NVM Lock Bit 0-7 :"));
    f.push_back(Spin("SpinEditLCK1", {{R(9), 0, 8}}, "NVM Lock Bit 8-15 :"));
    f.push_back(Spin("SpinEditLCK2", {{R(10), 0, 8}}, "NVM Lock Bit 23-16 :"));
    f.push_back(Spin("SpinEditLCK3", {{R(11), 0, 8}}, "NVM Lock Bit 31-24 :"));
    // Here the second value keeps unowned bits as they are instead of forcing constants. The boot
    // field covers 0x3C of byte 3, so 0xC3 is kept. Bytes 2 and 5 have neither field nor rule, yet
    // the hex line shows them among its 16 bytes.
    t.rules = {{R(0)}, {R(1), 0x80}, {R(3), 0xC3}, {R(4)}, {R(6)}, {R(7), 0x80}, {R(8)}, {R(9)}, {R(10)}, {R(11)}};
    t.lines.push_back(HexLine(16, "%02X "));
    return t;
}

}  // namespace

// Returns null for a dialog outside this group. Otherwise the pointer leads into the static map,
// which keeps ownership.
const CfgDialogTable* SamUserRowDialogTable(ConfigDialog d) {
    static const std::map<ConfigDialog, CfgDialogTable> tables = {
        {ConfigDialog::SAMExCfg, Ex()},
        {ConfigDialog::SAMCxCfg, EightByte(Kind::C)},
        {ConfigDialog::SAML2xCfg, EightByte(Kind::L22)},
        {ConfigDialog::SAMDxCfg, EightByte(Kind::D)},
    };
    const auto it = tables.find(d);
    return it == tables.end() ? nullptr : &it->second;
}

// The map sorts by enum value, so the creation order needs its own list. A new dialog has to be
// entered in both.
const std::vector<ConfigDialog>& SamUserRowDialogsInCreationOrder() {
    static const std::vector<ConfigDialog> order = {ConfigDialog::SAMExCfg, ConfigDialog::SAMCxCfg,
                                                    ConfigDialog::SAML2xCfg, ConfigDialog::SAMDxCfg};
    return order;
}

}  // namespace dvt
