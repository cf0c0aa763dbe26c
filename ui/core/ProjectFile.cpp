/*
 * Saves and loads project files by walking one ordered list of lines with two visitors: Writer
 * appends each field to a string, and Parser takes the next line into the same field. The parser
 * keeps the first fault and returns either a complete record or that one error; family and size
 * limits are checked after the walk succeeds. Two lists of member pairs copy between the record
 * and the chip settings in both directions. When storing, identity goes before configuration,
 * because the latter reads the family code already in the settings.
 */
#include "ProjectFile.h"

#include <algorithm>
#include <vector>

#include "ChipSelectATx.h"
#include "FamilyDispatch.h"
#include "TextCut.h"
#include "FormatText.h"
#include "MessageTexts.h"
#include "NumberText.h"

namespace dvt {

namespace {

using R = TProjectRecord;

// The file's lines in order; the writer and the parser walk the same list.
// The optional lines follow the box that the visitor has just written or read.
template <class V>
void VisitLayout(V& v) {
    // The order of these calls is the file format. Moving, adding or removing one changes what
    // existing files mean, and the line constants used by ParseProjectFile must follow any change
    // among the first ten.
    v.Literal(kProjectHeader, ProjectFault::NotProjectFile);  // 1
    v.Literal(kProjectChipTag, ProjectFault::NotChipList);    // 2
    v.Text(&R::ChipName);                                     // 3
    v.Placeholder();                                          // 4
    v.Number(&R::FamilyCode);                                 // 5
    v.Number(&R::ChipIndex);                                  // 6
    v.Placeholder();                                          // 7
    v.Number(&R::FlashSize);                                  // 8
    v.Number(&R::EepromSize);
    v.Number(&R::FlashPageSize);
    v.Number(&R::FlashPageCount);
    v.Number(&R::AppFlashSize);  // 12
    v.Number(&R::BootSizeKB);
    v.Number(&R::BootPages);
    v.Number(&R::OptionFlags);  // 15
    v.Number(&R::ChipFlags);
    v.Number(&R::LockByte);
    v.Number(&R::FuseHigh);
    v.Number(&R::FuseLow);
    v.Number(&R::FuseExt);  // 20
    v.Number(&R::Fuse5);
    v.Number(&R::Lock16);
    v.Number(&R::ControlFlags);
    v.Number(&R::Fuse6);
    v.Number(&R::Fuse7);  // 25
    v.Number(&R::Fuse8);  // 26
    for (int i = 0; i < 5; ++i) v.Placeholder();
    v.Check(&R::EnAutoProg);  // 32
    v.Number(&R::SpEditInTim);
    v.Number(&R::SpEditOfTim);
    v.Check(&R::ChkBoxVDD);
    v.Number(&R::SpinEditVddTim);
    v.Number(&R::SpinEditSclkTim);
    v.Index(&R::RadioGrpRST, kResetModeItems);
    v.Index(&R::ComBoxPDISpd, kSpeedLevelItems);  // 39
    v.Placeholder();             // 40
    v.Check(&R::EnWrtEep);
    v.Check(&R::CheckBoxSN);
    if (v.Record().CheckBoxSN) {
        v.Check(&R::SNOrderChk);
        v.NumberText(&R::SNEdit, true);
        v.NumberText(&R::GainEdit, false);
        v.NumberText(&R::AddrEdit, false);
    }
    v.Check(&R::CheckBoxCtrl);
    if (v.Record().CheckBoxCtrl) v.Number(&R::SpinEditNum);
    v.Text(&R::TargetPath);
    // The parser does not compare this text with anything, but a file that lacks the line is
    // reported as truncated.
    v.Text(&R::EndLine);
}

// Has the same method names and parameters as Parser so that VisitLayout compiles for both. The
// fault, item-count and unsigned arguments matter only when reading and are ignored here, so
// values are written without a range check. Holds a reference to the record, which must outlive
// the writer.
class Writer {
public:
    explicit Writer(const R& r) : r_(r) {}
    const R& Record() const { return r_; }
    void Literal(std::string_view text, ProjectFault) { Line(text); }
    void Text(std::string R::*m) { Line(r_.*m); }
    void NumberText(std::string R::*m, bool) { Line(r_.*m); }
    void Placeholder() { Line("0"); }
    void Check(bool R::*m) { Line(r_.*m ? "1" : "0"); }
    template <class T>
    void Number(T R::*m) {
        // The cast makes byte fields print as numbers: a family code of 0xA0 is written as 160.
        Line(std::to_string(static_cast<long long>(r_.*m)));
    }
    void Index(int R::*m, int) { Number(m); }
    // Moves the buffer out, so it is meant to be called once, after the walk.
    std::string Take() { return std::move(out_); }

private:
    void Line(std::string_view text) {
        out_.append(text);
        out_.append("\r\n");
    }
    const R& r_;
    std::string out_;
};

// Splits the text up front, then hands out one line per visit. After a fault Next returns nothing,
// so the remaining visits change neither the record nor the line number, and VisitLayout needs no
// error checks of its own.
class Parser {
public:
    explicit Parser(std::string_view text) {
        std::size_t pos = 0;
        // A final line break does not add an empty line: "a\r\nb\n" gives "a" and "b". An empty
        // line in the middle is kept and counted, so reported line numbers match the file.
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            pos = end + 1;
        }
    }
    const R& Record() const { return r_; }
    R& Mutable() { return r_; }
    const std::optional<ProjectError>& Error() const { return error_; }
    void Fail(int line, ProjectFault fault, std::string_view text) {
        // Only the first fault is kept. The text is copied because the lines are views into the
        // caller's string, while the error is returned to the caller.
        if (!error_) error_ = ProjectError{line, fault, std::string(text)};
    }

    void Literal(std::string_view expected, ProjectFault fault) {
        if (const auto line = Next(); line && *line != expected) Fail(at_, fault, *line);
    }
    void Text(std::string R::*m) {
        if (const auto line = Next()) r_.*m = std::string(*line);
    }
    // The number is only tested, and the line is stored as typed, so leading zeros survive a load
    // and save. The flag selects the unsigned test for the serial number, while the step and
    // address use the signed one.
    void NumberText(std::string R::*m, bool isUnsigned) {
        const auto line = Next();
        if (!line) return;
        const bool ok = isUnsigned ? TryStrToUInt(*line).has_value() : TryStrToInt(*line).has_value();
        if (!ok) return Fail(at_, ProjectFault::NotANumber, *line);
        r_.*m = std::string(*line);
    }
    // The value is dropped, but a line that is not an integer still fails the parse.
    void Placeholder() { Int(); }
    void Check(bool R::*m) {
        const auto line = Next();
        if (!line) return;
        if (*line != "1" && *line != "0") return Fail(at_, ProjectFault::NotACheckBox, *line);
        r_.*m = *line == "1";
    }
    template <class T>
    void Number(T R::*m) {
        // A byte or 16-bit field keeps the low bits of the number.
        if (const auto v = Int()) r_.*m = static_cast<T>(*v);
    }
    // Accepts 0 to items - 1, so the reset mode may be 0, 1 or 2. An index outside the list is a
    // fault rather than being clamped.
    void Index(int R::*m, int items) {
        const auto v = Int();
        if (!v) return;
        if (*v < 0 || *v >= items) return Fail(at_, ProjectFault::NoSuchItem, lines_[std::size_t(at_ - 1)]);
        r_.*m = *v;
    }

private:
    std::optional<std::string_view> Next() {
        if (error_) return std::nullopt;
        ++at_;
        if (std::size_t(at_) > lines_.size()) {
            Fail(at_, ProjectFault::Truncated, {});
            return std::nullopt;
        }
        const std::string_view line = lines_[std::size_t(at_ - 1)];
        // A NUL would cut the text where the system reads it (a path opens one
        // file while its extension picks the reader of another).
        if (const auto c = std::find_if(line.begin(), line.end(), IsControlChar); c != line.end()) {
            // Passes a view of length 1 instead of a C string, so that a NUL is carried into the
            // error as a character.
            Fail(at_, ProjectFault::ControlCharacter, std::string_view(&*c, 1));
            return std::nullopt;
        }
        return line;
    }
    std::optional<std::int32_t> Int() {
        const auto line = Next();
        if (!line) return std::nullopt;
        const auto v = TryStrToInt(*line);
        if (!v) Fail(at_, ProjectFault::NotANumber, *line);
        return v;
    }

    // Views into the text given to the constructor, which must stay alive as long as the parser.
    std::vector<std::string_view> lines_;
    // 1-based number of the line last taken, 0 before the first; the matching index into lines_ is
    // at_ - 1.
    int at_ = 0;
    R r_;
    std::optional<ProjectError> error_;
};

// Positions in VisitLayout of the fields checked after the parse. They are fixed because they all
// come before the first optional line.
constexpr int kFamilyLine = 5, kFlashSizeLine = 8, kEepromSizeLine = 9, kFlashPageLine = 10;

}  // namespace

namespace {

// The settings a project holds, as pairs of the record's and the settings'
// members: one list for both directions.
template <class F>
void ForEachIdentityField(F f) {
    // Passing member pointers lets one list serve both directions: the caller's lambda decides
    // which side is assigned. It is generic because the field types differ from pair to pair.
    f(&TProjectRecord::FamilyCode, &TChipSettings::FamilyCode);
    f(&TProjectRecord::ChipIndex, &TChipSettings::ChipIndex);
    f(&TProjectRecord::FlashSize, &TChipSettings::FlashSize);
    f(&TProjectRecord::EepromSize, &TChipSettings::EepromSize);
    f(&TProjectRecord::FlashPageSize, &TChipSettings::FlashPageSize);
    f(&TProjectRecord::FlashPageCount, &TChipSettings::FlashPageCount);
    f(&TProjectRecord::AppFlashSize, &TChipSettings::AppFlashSize);
    f(&TProjectRecord::BootSizeKB, &TChipSettings::BootSizeKB);
    f(&TProjectRecord::BootPages, &TChipSettings::BootPages);
}

template <class F>
void ForEachConfigurationField(F f) {
    // Fuse8 is left out because it is copied only for UPDI families; both callers of this list
    // handle it separately.
    f(&TProjectRecord::OptionFlags, &TChipSettings::OptionFlags);
    f(&TProjectRecord::ChipFlags, &TChipSettings::ChipFlags);
    f(&TProjectRecord::LockByte, &TChipSettings::LockByte);
    f(&TProjectRecord::FuseHigh, &TChipSettings::FuseHigh);
    f(&TProjectRecord::FuseLow, &TChipSettings::FuseLow);
    f(&TProjectRecord::FuseExt, &TChipSettings::FuseExt);
    f(&TProjectRecord::Fuse5, &TChipSettings::Fuse5);
    f(&TProjectRecord::Lock16, &TChipSettings::Lock16);
    f(&TProjectRecord::ControlFlags, &TChipSettings::ControlFlags);
    f(&TProjectRecord::Fuse6, &TChipSettings::Fuse6);
    f(&TProjectRecord::Fuse7, &TChipSettings::Fuse7);
}

}  // namespace

void TakeProjectSettings(const TChipSettings& s, TProjectRecord& r) {
    auto take = [&](auto rm, auto sm) { r.*rm = s.*sm; };
    ForEachIdentityField(take);
    ForEachConfigurationField(take);
    r.Fuse8 = IsUpdiFamily(s.FamilyCode) ? s.Fuse8 : 0;
}

void StoreProjectIdentity(const TProjectRecord& r, TChipSettings& s) {
    ForEachIdentityField([&](auto rm, auto sm) { s.*sm = r.*rm; });
}

// Tests the family in s, not the one in r, so StoreProjectIdentity or a chip choice must have set
// it first. With an old family still in place, Fuse8 could be skipped or overwritten wrongly.
void StoreProjectConfiguration(const TProjectRecord& r, TChipSettings& s) {
    ForEachConfigurationField([&](auto rm, auto sm) { s.*sm = r.*rm; });
    // Elsewhere Fuse8 counts the chip's calibration bytes: the chip gives it.
    if (IsUpdiFamily(s.FamilyCode)) s.Fuse8 = r.Fuse8;
}

// Does no checking of its own. Call UnsavableProjectField first, since a line break inside a text
// field would be written out as it is.
std::string WriteProjectFile(const TProjectRecord& r) {
    Writer w(r);
    VisitLayout(w);
    return w.Take();
}

std::string ProjectErrorText(const DvtContext& ctx, const ProjectError& e) {
    const std::string text = QuotedValue(e.Text);
    std::string what;
    switch (e.Fault) {
    case ProjectFault::NotProjectFile: what = MsgText(ctx, "cstPrjNotHeader"); break;
    case ProjectFault::NotChipList: what = MsgText(ctx, "cstPrjNotChipList", {text}); break;
    case ProjectFault::NotANumber: what = ConvertErrorMessage(ctx, e.Text); break;
    case ProjectFault::NotACheckBox: what = MsgText(ctx, "cstPrjNotCheckBox", {text}); break;
    case ProjectFault::Truncated: what = MsgText(ctx, "cstPrjFileEnds"); break;
    case ProjectFault::UnknownFamily: what = MsgText(ctx, "cstPrjUnknownFamily", {text}); break;
    case ProjectFault::FlashTooLarge: what = MsgText(ctx, "cstPrjFlashTooLarge", {text}); break;
    case ProjectFault::EepromTooLarge: what = MsgText(ctx, "cstPrjEepromTooLarge", {text}); break;
    case ProjectFault::PageTooLarge: what = MsgText(ctx, "cstPrjPageTooLarge", {text}); break;
    case ProjectFault::NoSuchItem: what = MsgText(ctx, "cstPrjNoSuchItem", {text}); break;
    case ProjectFault::ControlCharacter:
        // The message gets the character's code, as it may not be printable. Going through
        // unsigned char keeps codes above 0x7F from turning into huge values, and an empty text
        // counts as 0.
        what = MsgText(ctx, "cstPrjControlChar", {unsigned(e.Text.empty() ? 0 : static_cast<unsigned char>(e.Text[0]))});
        break;
    }
    return MsgText(ctx, "cstLineReason", {e.Line, what});
}

std::variant<TProjectRecord, ProjectError> ParseProjectFile(std::string_view text) {
    Parser p(text);
    VisitLayout(p);
    if (p.Error()) return *p.Error();

    const R& r = p.Record();
    if (FamilyCodeName(r.FamilyCode).empty())
        return ProjectError{kFamilyLine, ProjectFault::UnknownFamily, std::to_string(r.FamilyCode)};
    if (FlashSizeBytes(r.FlashSize) > kFlashImageSize)
        return ProjectError{kFlashSizeLine, ProjectFault::FlashTooLarge, std::to_string(r.FlashSize)};
    if (r.EepromSize > kEepromImageSize)
        return ProjectError{kEepromSizeLine, ProjectFault::EepromTooLarge, std::to_string(r.EepromSize)};
    // A touch controller's line holds its last configuration address (up to
    // 0xFFFF), not a page size.
    if (r.FlashPageSize > 4096 && r.FamilyCode != famTouch)
        return ProjectError{kFlashPageLine, ProjectFault::PageTooLarge, std::to_string(r.FlashPageSize)};
    return p.Record();
}

// Returns the key of the first bad field in the order listed, so a record with several of them
// names one at a time. The array holds pointers, which avoids copying the strings.
std::string UnsavableProjectField(const TProjectRecord& r) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"cstPrjChipNameUnsavable", &r.ChipName},
        {"cstPrjSerialNumberUnsavable", &r.SNEdit},
        {"cstPrjSerialStepUnsavable", &r.GainEdit},
        {"cstPrjSerialAddressUnsavable", &r.AddrEdit},
        {"cstPrjTargetFileUnsavable", &r.TargetPath}};
    for (const auto& [key, text] : fields)
        if (std::any_of(text->begin(), text->end(), IsControlChar)) return key;
    return {};
}

}  // namespace dvt
