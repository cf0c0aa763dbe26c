#include "ConfigDialogModel.h"

#include <cstdio>
#include <stdexcept>

#include "NumberText.h"

namespace dvt {
namespace {

bool Holds(const CfgCondition& c, const CfgChipFacts& f) { return !c || c(f); }

std::string HexText(std::uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", (width + 3) / 4, unsigned(v));
    return buf;
}

// Identity mapping for a check box or a field without an item list.
bool Identity(const CfgField& f) {
    return f.control == CfgControl::CheckBox || f.control == CfgControl::SpinBox || f.items.empty();
}

std::uint32_t PartMask(int width) { return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u); }

}  // namespace

std::string_view CfgByteName(CfgByte b) {
    static constexpr std::string_view names[kCfgByteCount] = {
        "LockByte", "FuseLow", "FuseHigh", "FuseExt", "Fuse5", "ChipFlags", "Lock16", "Fuse6", "Fuse7",
        "Fuse8",    "Row0",    "Row1",     "Row2",    "Row3",  "Row4",      "Row5",   "Row6",  "Row7",
        "Row8",     "Row9",    "Row10",    "Row11",   "Row12", "Row13",     "Row14",  "Row15"};
    return names[std::size_t(b)];
}

CfgRecord ReadCfgRecord(const TChipSettings& s) {
    return {s.LockByte, s.FuseLow, s.FuseHigh, s.FuseExt, s.Fuse5, s.ChipFlags, s.Lock16, s.Fuse6, s.Fuse7, s.Fuse8};
}

CfgRecord ReadCfgRecord(const DvtContext& ctx) {
    CfgRecord r = ReadCfgRecord(ctx.ChipSettings);
    for (std::size_t n = 0; n < kCfgRowBytes; ++n) r[std::size_t(CfgRow(n))] = ctx.UserRowImage[n];
    return r;
}

void WriteCfgRecord(DvtContext& ctx, const CfgRecord& r, std::uint32_t written) {
    WriteCfgRecord(ctx.ChipSettings, r, written);
    for (std::size_t n = 0; n < kCfgRowBytes; ++n) {
        const std::size_t b = std::size_t(CfgRow(n));
        if ((written >> b) & 1u) ctx.UserRowImage[n] = std::uint8_t(r[b]);
    }
}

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

std::vector<CfgItem> CfgItems(std::initializer_list<const char*> captions) {
    std::vector<CfgItem> items;
    std::uint32_t n = 0;
    for (const char* c : captions) {
        items.push_back({c, n, n, n, {}});
        ++n;
    }
    return items;
}

ConfigDialogModel::ConfigDialogModel(const CfgDialogTable& table) : table_(table), state_(table.fields.size()) {}

int ConfigDialogModel::ItemForRaw(const CfgField& f, std::uint32_t raw) {
    if (Identity(f)) return int(raw);
    for (std::size_t i = 0; i < f.items.size(); ++i)
        if (raw >= f.items[i].showLo && raw <= f.items[i].showHi) return int(i);
    return -1;
}

std::vector<CfgBits> ConfigDialogModel::Parts(const CfgField& f) {
    if (!f.split.empty()) return f.split;
    return {CfgBits{f.byte, f.shift, f.width}};
}

std::uint32_t ConfigDialogModel::RawOf(const CfgField& f, const CfgRecord& r) {
    std::uint32_t raw = 0;
    int at = 0;
    for (const CfgBits& p : Parts(f)) {
        raw |= ((r[std::size_t(p.byte)] >> p.shift) & PartMask(p.width)) << at;
        at += p.width;
    }
    return raw & FieldMask(f);
}

void ConfigDialogModel::Load(const CfgRecord& record, const CfgChipFacts& facts) {
    working_ = record;
    facts_ = facts;
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
        const CfgField& f = table_.fields[i];
        FieldState& st = state_[i];
        if (!Holds(f.active, facts_)) continue;  // a hidden variant keeps its last state
        const std::uint32_t raw = RawOf(f, working_);
        st.touched = false;
        st.loaded = true;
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

bool ConfigDialogModel::Active(std::size_t field) const { return Holds(table_.fields.at(field).active, facts_); }
bool ConfigDialogModel::PageVisible(std::size_t page) const { return Holds(table_.pages.at(page).visible, facts_); }
bool ConfigDialogModel::BoxVisible(std::size_t box) const { return Holds(table_.boxes.at(box).visible, facts_); }

void ConfigDialogModel::SetItem(std::size_t field, int item) {
    const CfgField& f = table_.fields.at(field);
    if (f.control == CfgControl::SpinBox) {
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

bool ConfigDialogModel::RuleRan(const CfgByteRule& r) const {
    if (r.after.empty()) return true;
    for (const std::string& name : r.after)
        if (const auto i = Find(name); i && state_[*i].touched) return true;
    return false;
}

std::string ConfigDialogModel::BoxTitle(std::size_t box) const {
    const CfgBox& b = table_.boxes.at(box);
    return b.live ? b.live(Preview()) : b.caption;
}

std::string ConfigDialogModel::LineText(std::size_t line) const { return table_.lines.at(line).text(Preview()); }

ConfigDialogModel::Stored ConfigDialogModel::Commit() const {
    Stored out;
    out.record = working_;
    // Every field's value first, so that a bad number stores nothing at all.
    std::vector<std::optional<std::uint32_t>> values(table_.fields.size());
    for (std::size_t i = 0; i < table_.fields.size(); ++i) {
        const CfgField& f = table_.fields[i];
        const FieldState& st = state_[i];
        if (!Holds(f.active, facts_)) continue;
        std::uint32_t v = 0;
        if (f.control == CfgControl::Edit) {
            if (st.loaded && st.text == st.loadedText) {
                v = st.loadedRaw;
            } else {
                const auto n = TryStrToInt(st.text);
                if (!n) {
                    out.badNumber = st.text;
                    out.written = 0;
                    out.record = working_;
                    return out;
                }
                v = std::uint32_t(*n);
            }
        } else if (st.loaded && st.item == st.loadedItem && !(f.normalise && st.item >= 0)) {
            v = st.loadedRaw;
        } else if (st.item >= 0) {
            v = Identity(f) ? std::uint32_t(st.item) : f.items[std::size_t(st.item)].storeCode;
        }
        values[i] = v & FieldMask(f);
    }

    for (std::size_t b = 0; b < kCfgByteCount; ++b) {
        const CfgByteRule* rule = nullptr;
        for (const CfgByteRule& r : table_.rules)
            if (std::size_t(r.byte) == b && Holds(r.when, facts_) && RuleRan(r)) {
                rule = &r;
                break;
            }
        if (!rule) continue;
        std::uint32_t fieldBits = 0, fieldValue = 0;
        for (std::size_t i = 0; i < table_.fields.size(); ++i) {
            if (!values[i]) continue;
            int at = 0;
            for (const CfgBits& p : Parts(table_.fields[i])) {
                if (std::size_t(p.byte) == b) {
                    fieldBits |= PartMask(p.width) << p.shift;
                    fieldValue |= ((*values[i] >> at) & PartMask(p.width)) << p.shift;
                }
                at += p.width;
            }
        }
        out.record[b] = (working_[b] & rule->keep & ~fieldBits) | rule->set | fieldValue;
        out.written |= 1u << b;
    }
    if (table_.adjustStore) table_.adjustStore(facts_, out.record, out.written);
    out.userRowDirty = table_.marksUserRowDirty && AnyTouched();
    return out;
}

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
