// One table row of a text-reader test and the check that runs it: the bytes
// that must land (everything else in every image must stay as it was), the
// line errors shown, the flags and the extent.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "DVxParsFileAT.h"
#include "FormatText.h"
#include "ReaderFixtures.h"

namespace readers_test {

// Runs a table row against a fresh context: the chip is applied, the images are reset and copied,
// the loader runs on the text, and then images, boxes, flags and extent are compared with the row.
// The copy has to be taken after the reset and before the load, since the expected images are that
// copy plus the row's writes. The values of Area double as indexes into the snapshot and the name
// table, so a new area must take the same position in AreaName and Snapshot::Of and get its case
// in AreaOf.
enum class Area { Flash, Eeprom, UserRow, Config, Signature };

struct Write {
    Area area;
    std::size_t index;
    Bytes bytes;
};

enum Flag : unsigned {
    fRelative = 1,
    fHexConfig = 2,
    fFuse = 4,
    fLock = 8,
    fUserRow = 16,
};

struct LineError {
    int line;
    int error;
};

// Fields left at their defaults are not all ignored. Empty errors and writes, zero flags and zero
// otherBoxes demand that none occur, while imageStart, imageEnd and sum are compared only when the
// row sets them.
struct TextCase {
    const char* name;
    ChipMap chip;
    std::string text;
    std::vector<LineError> errors = {};
    std::vector<Write> writes = {};
    unsigned flags = 0;
    std::optional<std::int32_t> imageStart = {};
    std::optional<std::int32_t> imageEnd = {};
    std::optional<std::uint32_t> sum = {};
    std::size_t otherBoxes = 0;  // boxes other than the line errors
    std::vector<dvt::MsgResult> answers = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
inline void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The span refers to memory inside ctx, so it sees later changes and must not outlive the context.
// Snapshot copies the bytes for that reason.
inline std::span<std::uint8_t> AreaOf(dvt::DvtContext& ctx, Area a) {
    switch (a) {
    case Area::Flash: return ctx.FlashImage;
    case Area::Eeprom: return ctx.EepromImage;
    case Area::UserRow: return ctx.UserRowImage;
    case Area::Config: return ctx.ConfigData;
    case Area::Signature: return ctx.SignatureData;
    }
    return {};
}

inline const char* AreaName(Area a) {
    static const char* const names[] = {"flash", "EEPROM", "user row", "config", "signature"};
    return names[int(a)];
}

struct Snapshot {
    std::vector<Bytes> areas;
    static Snapshot Of(dvt::DvtContext& ctx) {
        Snapshot s;
        for (Area a : {Area::Flash, Area::Eeprom, Area::UserRow, Area::Config, Area::Signature}) {
            auto sp = AreaOf(ctx, a);
            s.areas.emplace_back(sp.begin(), sp.end());
        }
        return s;
    }
};

// Every image equals `before` with `writes` applied.
inline void ExpectImages(dvt::DvtContext& ctx, const Snapshot& before, const std::vector<Write>& writes) {
    Snapshot want = before;
    for (const auto& w : writes) {
        auto& a = want.areas[std::size_t(w.area)];
        // Stops before the copy could write past the area. The assertion leaves only this
        // function; RunTextCase goes on with its other checks.
        ASSERT_LE(w.index + w.bytes.size(), a.size()) << "bad test row";
        std::copy(w.bytes.begin(), w.bytes.end(), a.begin() + long(w.index));
    }
    const Snapshot got = Snapshot::Of(ctx);
    for (std::size_t i = 0; i < want.areas.size(); ++i) {
        const auto& g = got.areas[i];
        const auto& w = want.areas[i];
        // Both sides come from the same context and so have equal lengths, which this form of
        // mismatch relies on. The message reads the differing bytes only when the check fails, so
        // the end iterator is not dereferenced when the images match.
        const auto mism = std::mismatch(g.begin(), g.end(), w.begin());
        EXPECT_TRUE(mism.first == g.end()) << AreaName(Area(i)) << " differs at index 0x" << std::hex
                                           << (mism.first - g.begin()) << ": 0x" << int(*mism.first)
                                           << ", expected 0x" << int(*mism.second);
    }
}

inline unsigned FlagsOf(const dvt::DvtContext& ctx) {
    unsigned f = 0;
    if (ctx.FileAddrRelative) f |= fRelative;
    if (ctx.HexConfigPresent) f |= fHexConfig;
    if (ctx.FuseDataLoaded) f |= fFuse;
    if (ctx.LockDataLoaded) f |= fLock;
    if (ctx.UserRowDirty) f |= fUserRow;
    return f;
}

using TextLoader = std::function<dvt::LoadEnd(dvt::DvtContext&, dvt::IDialogs&, std::string_view)>;

// The target-file command's call: FlashImage at FlashBase, the file results.
inline TextLoader TargetLoad(bool srec) {
    // Captures srec by value because the returned loader outlives this call. Note the argument
    // order: ImageEnd is passed before ImageStart.
    return [srec](dvt::DvtContext& ctx, dvt::IDialogs& dlg, std::string_view text) {
        auto& cs = ctx.ChipSettings;
        return srec ? dvt::LoadSRecordText(ctx, dlg, text, cs.FlashBase, ctx.FlashImage, ctx.FileChecksum,
                                           ctx.ImageEnd, ctx.ImageStart)
                    : dvt::LoadHexText(ctx, dlg, text, cs.FlashBase, ctx.FlashImage, ctx.FileChecksum, ctx.ImageEnd,
                                       ctx.ImageStart);
    };
}

inline void RunTextCase(const TextCase& c, const TextLoader& load) {
    SCOPED_TRACE(c.name);
    auto ctx = dvt::MakeContext();
    ApplyChip(*ctx, c.chip);
    ResetImages(*ctx);
    const Snapshot before = Snapshot::Of(*ctx);
    dvt::ScriptedDialogs dlg;
    dlg.answers = c.answers;
    const ExactText text(c.text);
    load(*ctx, dlg, text.view());

    ExpectImages(*ctx, before, c.writes);
    std::vector<std::string> lineBoxes, wantBoxes;
    std::size_t others = 0;
    for (const auto& s : dlg.shown) {
        // Line errors are told from other boxes by their OK/Abort buttons. Their texts are
        // compared as whole lists, so order and number count too; other boxes are only counted.
        if (s.buttons == dvt::MsgButtons::OkAbort)
            lineBoxes.push_back(s.text);
        else
            ++others;
    }
    for (const auto& e : c.errors) wantBoxes.push_back(dvt::FormatText(dvt::kLineErrorText, {e.line, e.error}));
    EXPECT_EQ(lineBoxes, wantBoxes);
    EXPECT_EQ(others, c.otherBoxes);
    EXPECT_EQ(FlagsOf(*ctx), c.flags);
    if (c.imageStart) {
        EXPECT_EQ(ctx->ImageStart, *c.imageStart);
    }
    if (c.imageEnd) {
        EXPECT_EQ(ctx->ImageEnd, *c.imageEnd);
    }
    if (c.sum) {
        EXPECT_EQ(std::uint32_t(ctx->FileChecksum), *c.sum);
    }
}

inline std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace readers_test
