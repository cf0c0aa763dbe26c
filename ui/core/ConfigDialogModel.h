// One mechanism for every configuration dialog: a dialog is a table of
// pages, boxes and controls, each control a bit field of a named record byte
// with its item list; the model holds the dialog's working copy and turns
// bytes into control states and back. The widget side only builds the
// controls from the table and copies states in and out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <vector>

#include "DefinDVT36.h"

namespace dvt {

// The record fields a configuration dialog may edit.
// Row0 to Row15 are the first bytes of the user row (UserRowImage).
enum class CfgByte : std::uint8_t {
    LockByte, FuseLow, FuseHigh, FuseExt, Fuse5, ChipFlags, Lock16, Fuse6, Fuse7, Fuse8,
    Row0, Row1, Row2, Row3, Row4, Row5, Row6, Row7, Row8, Row9, Row10, Row11, Row12, Row13, Row14, Row15,
};
constexpr std::size_t kCfgByteCount = 26;
constexpr std::size_t kCfgRowBytes = 16;
constexpr CfgByte CfgRow(std::size_t n) { return CfgByte(std::size_t(CfgByte::Row0) + n); }
using CfgRecord = std::array<std::uint32_t, kCfgByteCount>;
std::string_view CfgByteName(CfgByte b);  // "FuseHigh", "Row3"

// The record's bytes; the user-row bytes only from the context.
CfgRecord ReadCfgRecord(const TChipSettings& s);
CfgRecord ReadCfgRecord(const DvtContext& ctx);
// Writes the fields whose bit (1 << CfgByte) is set in written.
void WriteCfgRecord(TChipSettings& s, const CfgRecord& r, std::uint32_t written);
void WriteCfgRecord(DvtContext& ctx, const CfgRecord& r, std::uint32_t written);

// What a dialog reads of the chosen chip besides the bytes it edits.
struct CfgChipFacts {
    std::uint8_t ChipFlags = 0;
    std::uint8_t Fuse8 = 0;
    std::uint8_t ChipIndex = 0;
    std::uint16_t FlashSize = 0;
    std::string ChipName;  // the text of the main window's chip-name box
    bool Chinese = true;
};
CfgChipFacts CfgFactsOf(const DvtContext& ctx, std::string chipName);

// A variant test; an empty one always holds.
using CfgCondition = std::function<bool(const CfgChipFacts&)>;

enum class CfgControl : std::uint8_t {
    RadioGroup,    // a titled group of radio buttons, one per item
    ComboBox,      // a drop-down list with a label in front
    CheckBox,      // one bit; checked when the bit equals checkedValue
    RadioButtons,  // loose radio buttons, each item its own named button
    Edit,          // a number as "0x" + hexadecimal digits
    SpinBox,       // the field's number, from lo to hi, with a label in front
};

// Where some bits of a field lie: a field spread over bytes lists its parts,
// lowest bits first.
struct CfgBits {
    CfgByte byte;
    int shift = 0, width = 1;
};

// An item shows for every raw value from showLo to showHi and stores
// storeCode when the operator picks it.
struct CfgItem {
    std::string caption;
    std::uint32_t showLo = 0, showHi = 0, storeCode = 0;
    std::string name;  // the button's object name (RadioButtons)
};

struct CfgField {
    std::string name;  // the control's object name
    CfgControl control = CfgControl::RadioGroup;
    CfgByte byte = CfgByte::FuseLow;
    int shift = 0, width = 1;
    std::string caption;  // group title, check-box text or the label in front
    std::string labelName;  // the label's object name (ComboBox, Edit)
    std::vector<CfgItem> items;
    int checkedValue = 0;  // CheckBox
    int page = 0;          // index into the table's pages
    std::string box;       // the name of the box it stands in; empty: on the page
    bool enabled = true;
    int columns = 1;
    CfgCondition active;   // loaded, shown and stored only while it holds
    // Chosen item that raises a warning whenever the control turns to it,
    // also when loading turns it (the text follows the edition).
    int warnItem = -1;
    std::string warnZh, warnEn;
    std::vector<std::string> enables;  // CheckBox: controls enabled exactly while checked
    std::vector<CfgBits> split;  // non-empty: the field's parts (width is their sum)
    int lo = 0, hi = 255;        // SpinBox range
    int maxLength = 0;           // Edit: the most characters the operator may type; 0: no limit
    // OK stores the chosen item's code even when the control is still on the
    // item its loaded value showed.
    bool normalise = false;
};

// A field over one or more bit runs (several runs make one value, the first
// the lowest bits), labelled "Label" + its name.
CfgField MakeCfgField(std::string name, CfgControl control, std::vector<CfgBits> parts, std::string caption,
                      std::vector<CfgItem> items = {});

// An item shown for the raw values lo..hi that stores `store`.
inline CfgItem CfgRange(const char* caption, std::uint32_t lo, std::uint32_t hi, std::uint32_t store) {
    return {caption, lo, hi, store, {}};
}

struct CfgPage {
    std::string name, caption;
    CfgCondition visible;
};

struct CfgBox {
    std::string name, caption;
    int page = 0;
    std::string parent;  // an enclosing box; empty: the page
    bool enabled = true;
    bool framed = true;  // a titled group box, else a plain panel
    CfgCondition visible;
    // A title that follows the bytes OK would store at this moment.
    std::function<std::string(const CfgRecord&)> live;
};

// A read-only line that follows the bytes OK would store at this moment.
struct CfgLine {
    std::string name, labelName, caption;
    std::function<std::string(const CfgRecord&)> text;
    std::string box;
    int page = 0;
};

class ConfigDialogModel;
// A button that sets controls.
struct CfgButton {
    std::string name, caption;
    std::function<void(ConfigDialogModel&)> press;
    std::string box;
    int page = 0;
};

// How OK builds one record field: the bits in keep carry over from the
// loaded value, the bits in set are forced to 1, the active fields give the
// rest. Rules for one field: the first whose condition holds applies.
struct CfgByteRule {
    CfgByteRule(CfgByte b, std::uint32_t k = 0, std::uint32_t s = 0, CfgCondition w = {},
                std::vector<std::string> a = {})
        : byte(b), keep(k), set(s), when(std::move(w)), after(std::move(a)) {}
    CfgByte byte;
    std::uint32_t keep = 0;
    std::uint32_t set = 0;
    CfgCondition when;
    // Non-empty: the rule holds only once the operator has changed one of
    // these controls during this showing (a change rule that rebuilds bytes).
    std::vector<std::string> after;
};

struct CfgDialogTable {
    std::string className;  // "TCfg03ATmg48xForm"
    std::string formName;   // "Cfg03ATmg48xForm"
    std::string title;      // "%s" takes the chip name; without it the title is fixed
    std::vector<CfgPage> pages;  // none: the controls stand on the form
    std::string okName = "BitBtnOK";
    bool keepPage = false;  // showing keeps the page last shown instead of the first
    int initialPage = 0;
    std::vector<CfgBox> boxes;
    std::vector<CfgField> fields;
    std::vector<CfgByteRule> rules;  // the fields OK writes
    // Hand code where a dialog does not fit the table: runs after the rules.
    std::function<void(const CfgChipFacts&, CfgRecord&, std::uint32_t& written)> adjustStore;
    std::vector<CfgLine> lines;
    std::vector<CfgButton> buttons;
    // OK marks the user row for programming when the operator changed a control.
    bool marksUserRowDirty = false;
    std::string cancelName = "BitBtnCancel";
};

class ConfigDialogModel {
public:
    explicit ConfigDialogModel(const CfgDialogTable& table);

    const CfgDialogTable& Table() const { return table_; }

    // Takes the working copy and loads every active control; loading is no edit.
    void Load(const CfgRecord& record, const CfgChipFacts& facts);
    const CfgRecord& Working() const { return working_; }
    const CfgChipFacts& Facts() const { return facts_; }
    std::string Title() const;

    bool Active(std::size_t field) const;
    bool PageVisible(std::size_t page) const;
    bool BoxVisible(std::size_t box) const;

    // List controls and check boxes: the item index, -1 for none (a check box's
    // items are its bit values 0 and 1).
    int Item(std::size_t field) const { return state_.at(field).item; }
    void SetItem(std::size_t field, int item);
    bool Checked(std::size_t field) const;
    void SetChecked(std::size_t field, bool checked);
    const std::string& Text(std::size_t field) const { return state_.at(field).text; }
    void SetText(std::size_t field, std::string text);

    std::optional<std::size_t> Find(std::string_view name) const;
    std::size_t At(std::string_view name) const;  // a name the table has

    // The operator changed a control (after its state was set).
    void Touch(std::size_t field) { state_.at(field).touched = true; }
    void Change(std::size_t field, int item) {
        SetItem(field, item);
        Touch(field);
    }
    bool Touched(std::size_t field) const { return state_.at(field).touched; }
    bool AnyTouched() const;

    // The bytes OK would store now; what live titles and lines show.
    CfgRecord Preview() const { return Commit().record; }
    std::string BoxTitle(std::size_t box) const;
    std::string LineText(std::size_t line) const;

    struct Stored {
        CfgRecord record{};
        std::uint32_t written = 0;     // bit per CfgByte
        std::optional<std::string> badNumber;  // an edit's text that is not a number: nothing to store
        bool userRowDirty = false;  // OK sets UserRowDirty
    };
    // What OK stores. A control still on the item its loaded value showed
    // gives that value back, so an OK without changes rewrites no bits.
    Stored Commit() const;

    // The item that shows raw, or -1.
    static int ItemForRaw(const CfgField& f, std::uint32_t raw);
    static std::uint32_t FieldMask(const CfgField& f) {
        return f.width >= 32 ? 0xFFFFFFFFu : ((1u << f.width) - 1u);
    }
    static std::vector<CfgBits> Parts(const CfgField& f);
    static std::uint32_t RawOf(const CfgField& f, const CfgRecord& r);

private:
    bool RuleRan(std::size_t rule) const;
    void UpdateActive();
    struct FieldState {
        bool loaded = false;
        std::uint32_t loadedRaw = 0;
        int loadedItem = -1;
        int item = -1;
        std::string loadedText, text;
        bool touched = false;
    };
    const CfgDialogTable& table_;
    CfgRecord working_{};
    CfgChipFacts facts_;
    std::vector<FieldState> state_;
    // Every field's bit runs, field after field: record byte, shift in it,
    // position in the field's value, mask of its width.
    struct PartAt {
        std::size_t byte;
        int shift, at;
        std::uint32_t mask;
    };
    std::vector<PartAt> parts_;
    std::vector<std::size_t> partBegin_;  // per field, its first run in parts_; one more at the end
    std::span<const PartAt> PartsOf(std::size_t field) const {
        return std::span<const PartAt>(parts_).subspan(partBegin_[field], partBegin_[field + 1] - partBegin_[field]);
    }
    std::vector<char> active_;  // per field, for facts_
    std::vector<std::vector<std::size_t>> ruleAfter_;  // per rule, the fields of its `after` names
};

// Identity items: item n shows and stores value n.
std::vector<CfgItem> CfgItems(std::initializer_list<const char*> captions);

}  // namespace dvt
