/*
 * Turns the bytes of a chip's settings into control states and back, driven by a table that
 * describes the dialog. Load takes a working copy of the record and cuts each active field's bits
 * out of it; the setters then change only the field states, and Commit rebuilds a record from the
 * working copy, those states and the table's byte rules. Nothing reaches the context until
 * WriteCfgRecord is called with Commit's record and its mask of written bytes. Live titles and
 * lines run the same Commit through Preview, so they show what OK would store.
 */
#include "ConfigDialogModel.h"

#include <cstdio>
#include <stdexcept>

#include "NumberText.h"

namespace dvt {
namespace {

bool Holds(const CfgCondition& c, const CfgChipFacts& f) { return !c || c(f); }

// Rounds the width up to whole hex digits: 8 bits give two digits, 6 bits also two, 16 bits four.
std::string HexText(std::uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", (width + 3) / 4, unsigned(v));
    return buf;
}

// Identity mapping for a check box or a field without an item list.
bool Identity(const CfgField& f) {
    // For these fields the item index is the raw value itself, so ItemForRaw, SetItem and Commit
    // skip the item list.
    return f.control == CfgControl::CheckBox || f.control == CfgControl::SpinBox || f.items.empty();
}

// Width 32 is handled apart because shifting a 32-bit value by 32 is undefined; width 3 gives 7.
std::uint32_t PartMask(int width) { return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u); }

// Calls fn with each bit run of the field, lowest bits first, without
// building a list: load and OK run this for every field.
template <typename Fn>
void ForEachPart(const CfgField& f, Fn&& fn) {
    // An empty split means one run, described by the field's own byte, shift and width.
    if (f.split.empty()) {
        fn(CfgBits{f.byte, f.shift, f.width});
        return;
    }
    for (const CfgBits& p : f.split) fn(p);
}

}  // namespace

// The names stand in the order of CfgByte, which indexes them directly; a new enumerator needs its
// name at the same position.
std::string_view CfgByteName(CfgByte b) {
    static constexpr std::string_view names[kCfgByteCount] = {
        "LockByte", "FuseLow", "FuseHigh", "FuseExt", "Fuse5", "ChipFlags", "Lock16", "Fuse6", "Fuse7",
        "Fuse8",    "Row0",    "Row1",     "Row2",    "Row3",  "Row4",      "Row5",   "Row6",  "Row7",
        "Row8",     "Row9",    "Row10",    "Row11",   "Row12", "Row13",     "Row14",  "Row15"};
    return names[std::size_t(b)];
}

CfgRecord ReadCfgRecord(const TChipSettings& s) {
    // The list follows the order of CfgByte. The row entries it leaves out become zero, and the
    // context overload fills them afterwards.
    return {s.LockByte, s.FuseLow, s.FuseHigh, s.FuseExt, s.Fuse5, s.ChipFlags, s.Lock16, s.Fuse6, s.Fuse7, s.Fuse8};
}

CfgRecord ReadCfgRecord(const DvtContext& ctx) {
    CfgRecord r = ReadCfgRecord(ctx.ChipSettings);
    for (std::size_t n = 0; n < kCfgRowBytes; ++n) r[std::size_t(CfgRow(n))] = ctx.UserRowImage[n];
    return r;
}

// The settings overload ignores the row bits of written, so the row bytes are handled here, each
// under its own bit.
void WriteCfgRecord(DvtContext& ctx, const CfgRecord& r, std::uint32_t written) {
    WriteCfgRecord(ctx.ChipSettings, r, written);
    for (std::size_t n = 0; n < kCfgRowBytes; ++n) {
        const std::size_t b = std::size_t(CfgRow(n));
        if ((written >> b) & 1u) ctx.UserRowImage[n] = std::uint8_t(r[b]);
    }
}

// Fields whose bit is clear keep their present value. Lock16 is the one field stored with 16 bits;
// the others are cut to 8.
void WriteCfgRecord(TChipSettings& s, const CfgRecord& r, std::uint32_t written) {
    auto has = [written](CfgByte b) { return (written >> unsigned(b)) & 1u; };
    auto byte = [&r](CfgByte b) { return std::uint8_t(r[std::size_t(b)]); };
    if (has(CfgByte::LockByte)) s.LockByte = byte(CfgByte::LockByte);
    if (has(CfgByte::FuseLow)) s.FuseLow = byte(CfgByte::FuseLow);
    if (has(CfgByte::FuseHigh)) s.FuseHigh = byte(CfgByte::FuseHigh);
    if (has(CfgByte::FuseExt)) s.FuseExt = byte(CfgByte::FuseExt);
    if (has(CfgByte::Fuse5)) s.Fuse5 = byte(CfgByte::Fuse5);
    if (has(CfgByte::ChipFlags)) s.ChipFlags = byte(CfgByte::ChipFlags);
    if (has(CfgByte::Lock16)) s.Lock16 = std::uint16_t(r[std::size_t(CfgByte::Lock16)]);
    if (has(CfgByte::Fuse6)) s.Fuse6 = byte(CfgByte::Fuse6);
    if (has(CfgByte::Fuse7)) s.Fuse7 = byte(CfgByte::Fuse7);
    if (has(CfgByte::Fuse8)) s.Fuse8 = byte(CfgByte::Fuse8);
}

CfgChipFacts CfgFactsOf(const DvtContext& ctx, std::string chipName) {
    const TChipSettings& s = ctx.ChipSettings;
    CfgChipFacts f;
    f.ChipFlags = s.ChipFlags;
    f.Fuse8 = s.Fuse8;
    f.ChipIndex = s.ChipIndex;
    f.FlashSize = s.FlashSize;
    f.ChipName = std::move(chipName);
    f.Chinese = ctx.LanguageChinese == 1;
    return f;
}

// Numbers the captions from 0, so the order of the list decides the stored codes.
std::vector<CfgItem> CfgItems(std::initializer_list<const char*> captions) {
    std::vector<CfgItem> items;
    std::uint32_t n = 0;
    for (const char* c : captions) {
        items.push_back({c, n, n, n, {}});
        ++n;
    }
    return items;
}

// The model keeps a reference to the table, so the table must outlive it and keep its fields and
// rules in place: states, runs and rules are all addressed by index.
ConfigDialogModel::ConfigDialogModel(const CfgDialogTable& table)
    : table_(table), state_(table.fields.size()), active_(table.fields.size()), ruleAfter_(table.rules.size()) {
    // The table is fixed: the fields' bit runs are laid out once in one list,
    // and the controls a change rule waits for are looked up once.
    partBegin_.reserve(table_.fields.size() + 1);
    for (const CfgField& f : table_.fields) {
        partBegin_.push_back(parts_.size());
        // Position of the next run within the field's value. A field of 2 bits followed by 1 bit
        // gets runs at 0 and 2.
        int at = 0;
        ForEachPart(f, [&](const CfgBits& p) {
            parts_.push_back({std::size_t(p.byte), p.shift, at, PartMask(p.width)});
            at += p.width;
        });
    }
    // The closing entry lets PartsOf take the length of the last field's runs as a difference,
    // like any other.
    partBegin_.push_back(parts_.size());
    // Names the table doesn't have are dropped here. RuleRan still sees a non-empty after list, so
    // a rule with none of its names found doesn't apply.
    for (std::size_t r = 0; r < table_.rules.size(); ++r)
        for (const std::string& name : table_.rules[r].after)
            if (const auto i = Find(name)) ruleAfter_[r].push_back(*i);
    // Until Load supplies a chip, the conditions are tested against default facts.
    UpdateActive();
}

void ConfigDialogModel::UpdateActive() {
    for (std::size_t i = 0; i < table_.fields.size(); ++i) active_[i] = Holds(table_.fields[i].active, facts_);
}

// The first range that contains raw wins, so overlapping items depend on their order. A value
// outside all ranges gives -1, and the control shows no choice.
int ConfigDialogModel::ItemForRaw(const CfgField& f, std::uint32_t raw) {
    if (Identity(f)) return int(raw);
    for (std::size_t i = 0; i < f.items.size(); ++i)
        if (raw >= f.items[i].showLo && raw <= f.items[i].showHi) return int(i);
    return -1;
}

std::vector<CfgBits> ConfigDialogModel::Parts(const CfgField& f) {
    std::vector<CfgBits> parts;
    ForEachPart(f, [&](const CfgBits& p) { parts.push_back(p); });
    return parts;
}

// Gathers the runs from a given record without needing a model. Load does the same with the
// precomputed runs, so both must agree on the bit order.
std::uint32_t ConfigDialogModel::RawOf(const CfgField& f, const CfgRecord& r) {
    std::uint32_t raw = 0;
    int at = 0;
    ForEachPart(f, [&](const CfgBits& p) {
        raw |= ((r[std::size_t(p.byte)] >> p.shift) & PartMask(p.width)) << at;
        at += p.width;
    });
    return raw & FieldMask(f);
}

void ConfigDialogModel::Load(const CfgRecord& record, const CfgChipFacts& facts) {
    working_ = record;
    facts_ = facts;
    // Must follow the new facts and precede the loop, which loads only the fields active for this
    // chip.
    UpdateActive();
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
        const CfgField& f = table_.fields[i];
        FieldState& st = state_[i];
        if (!active_[i]) continue;  // a hidden variant keeps its last state
        std::uint32_t raw = 0;
        for (const PartAt& p : PartsOf(i)) raw |= ((working_[p.byte] >> p.shift) & p.mask) << p.at;
        raw &= FieldMask(f);
        st.touched = false;
        st.loaded = true;
        // The raw value is kept beside the item because several raw values can show the same item,
        // or none; Commit returns it while the control stays unchanged.
        st.loadedRaw = raw;
        if (f.control == CfgControl::Edit) {
            st.loadedText = st.text = HexText(raw, f.width);
            st.loadedItem = st.item = -1;
        } else {
            st.loadedItem = st.item = ItemForRaw(f, raw);
        }
    }
}

std::string ConfigDialogModel::Title() const {
    std::string t = table_.title;
    if (const auto at = t.find("%s"); at != std::string::npos) t.replace(at, 2, facts_.ChipName);
    return t;
}

bool ConfigDialogModel::Active(std::size_t field) const { return active_.at(field) != 0; }
bool ConfigDialogModel::PageVisible(std::size_t page) const { return Holds(table_.pages.at(page).visible, facts_); }
bool ConfigDialogModel::BoxVisible(std::size_t box) const { return Holds(table_.boxes.at(box).visible, facts_); }

void ConfigDialogModel::SetItem(std::size_t field, int item) {
    const CfgField& f = table_.fields.at(field);
    if (f.control == CfgControl::SpinBox) {
        // A spin box clamps to its range, whereas the list controls below turn an index out of
        // range into -1.
        state_.at(field).item = item < f.lo ? f.lo : item > f.hi ? f.hi : item;
        return;
    }
    const int count = Identity(f) ? int(FieldMask(f)) + 1 : int(f.items.size());
    state_.at(field).item = item >= 0 && item < count ? item : -1;
}

bool ConfigDialogModel::Checked(std::size_t field) const {
    return state_.at(field).item == table_.fields.at(field).checkedValue;
}

void ConfigDialogModel::SetChecked(std::size_t field, bool checked) {
    const int on = table_.fields.at(field).checkedValue;
    // The item is the bit value, so unchecked is the opposite bit: with checkedValue 0, checking
    // stores 0 and unchecking stores 1.
    SetItem(field, checked ? on : 1 - on);
}

void ConfigDialogModel::SetText(std::size_t field, std::string text) { state_.at(field).text = std::move(text); }

std::optional<std::size_t> ConfigDialogModel::Find(std::string_view name) const {
    for (std::size_t i = 0; i < table_.fields.size(); ++i)
        if (table_.fields[i].name == name) return i;
    return std::nullopt;
}

std::size_t ConfigDialogModel::At(std::string_view name) const {
    const auto i = Find(name);
    if (!i) throw std::logic_error("no control " + std::string(name));
    return *i;
}

bool ConfigDialogModel::AnyTouched() const {
    for (const FieldState& st : state_)
        if (st.touched) return true;
    return false;
}

// A rule without after names needs no edit; otherwise one touched control among them is enough.
bool ConfigDialogModel::RuleRan(std::size_t rule) const {
    if (table_.rules[rule].after.empty()) return true;
    for (const std::size_t i : ruleAfter_[rule])
        if (state_[i].touched) return true;
    return false;
}

std::string ConfigDialogModel::BoxTitle(std::size_t box) const {
    const CfgBox& b = table_.boxes.at(box);
    return b.live ? b.live(Preview()) : b.caption;
}

std::string ConfigDialogModel::LineText(std::size_t line) const { return table_.lines.at(line).text(Preview()); }

// Works in three steps: collect the field values, choose one rule per byte, then combine them. It
// changes no model state, so it can run for every preview.
ConfigDialogModel::Stored ConfigDialogModel::Commit() const {
    Stored out;
    out.record = working_;
    // Every field's value first, so that a bad number stores nothing at all;
    // the active fields' bits and values gathered per record byte.
    std::array<std::uint32_t, kCfgByteCount> fieldBits{}, fieldValue{};
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
        const CfgField& f = table_.fields[i];
        const FieldState& st = state_[i];
        if (!active_[i]) continue;
        std::uint32_t v = 0;
        if (f.control == CfgControl::Edit) {
            // Unchanged text returns the loaded value without being parsed.
            if (st.loaded && st.text == st.loadedText) {
                v = st.loadedRaw;
            } else {
                const auto n = TryStrToInt(st.text);
                if (!n) {
                    // The first bad number ends the call with an empty mask and the working copy
                    // as record, so a preview then shows the loaded bytes.
                    out.badNumber = st.text;
                    out.written = 0;
                    out.record = working_;
                    return out;
                }
                v = std::uint32_t(*n);
            }
        } else if (st.loaded && st.item == st.loadedItem && !(f.normalise && st.item >= 0)) {
            // Example: an item shows raw 2 to 3 and stores 3. Loaded with 2 and left alone, the
            // field gives 2 back; with normalise it gives 3. Without a matching item the raw value
            // survives even under normalise.
            v = st.loadedRaw;
        } else if (st.item >= 0) {
            // A control moved to no item falls through both branches and stores 0.
            v = Identity(f) ? std::uint32_t(st.item) : f.items[std::size_t(st.item)].storeCode;
        }
        // Cuts typed numbers that are too large to the field's width, so they can't spill into
        // neighbouring bits.
        v &= FieldMask(f);
        for (const PartAt& p : PartsOf(i)) {
            fieldBits[p.byte] |= p.mask << p.shift;
            fieldValue[p.byte] |= ((v >> p.at) & p.mask) << p.shift;
        }
    }

    // Per byte the first rule that holds.
    std::array<const CfgByteRule*, kCfgByteCount> rules{};
    for (std::size_t r = 0; r < table_.rules.size(); ++r) {
        const CfgByteRule& rule = table_.rules[r];
        const std::size_t b = std::size_t(rule.byte);
        // Table order matters: once a byte has a rule, later ones for it are passed over, so
        // special cases must stand before general ones.
        if (!rules[b] && Holds(rule.when, facts_) && RuleRan(r)) rules[b] = &rule;
    }
    for (std::size_t b = 0; b < kCfgByteCount; ++b) {
        const CfgByteRule* rule = rules[b];
        // Without a rule the byte keeps its working value and isn't marked as written, even if an
        // active field lies in it.
        if (!rule) continue;
        // Field bits are removed from the kept ones first, so an old 1 can't survive a new 0. With
        // working 0xFF, keep 0xF0, set 0x08 and a field on bits 0 and 1 holding 1, the result is
        // 0xF9. Bits covered by none of the three become 0, and set wins over a field's 0.
        out.record[b] = (working_[b] & rule->keep & ~fieldBits[b]) | rule->set | fieldValue[b];
        out.written |= 1u << b;
    }
    // Runs last, so it sees the finished bytes and may change both record and mask. It also runs
    // for previews.
    if (table_.adjustStore) table_.adjustStore(facts_, out.record, out.written);
    out.userRowDirty = table_.marksUserRowDirty && AnyTouched();
    return out;
}

// Needs at least one run, since the first supplies byte and shift. The width starts at 0 to
// replace the default of 1 with the sum, and split stays empty for a single run.
CfgField MakeCfgField(std::string name, CfgControl control, std::vector<CfgBits> parts, std::string caption,
                      std::vector<CfgItem> items) {
    CfgField f;
    f.name = std::move(name);
    f.labelName = "Label" + f.name;
    f.control = control;
    f.byte = parts.front().byte;
    f.shift = parts.front().shift;
    f.width = 0;
    for (const CfgBits& p : parts) f.width += p.width;
    if (parts.size() > 1) f.split = std::move(parts);
    f.caption = std::move(caption);
    f.items = std::move(items);
    return f;
}

}  // namespace dvt
