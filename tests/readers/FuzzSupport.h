// Shared set-up of the reader fuzz targets: a chip map chosen by the first
// input byte, and boxes answered without anyone waiting.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "DVxParsFileAT.h"
#include "DefinDVT36.h"
#include "Dialogs.h"
#include "InfoLog.h"

namespace readers_fuzz {

class QuietDialogs : public dvt::IDialogs {
public:
    dvt::MsgResult MessageBox(dvt::MsgKind, const std::string&, const std::string&, dvt::MsgButtons b) override {
        // Abort now and then, so both ways through the bad-line box are taken.
        return b == dvt::MsgButtons::OkAbort && ++count_ % 5 == 0 ? dvt::MsgResult::Abort : dvt::MsgResult::Ok;
    }
    std::string OpenFileName(const std::string&, const std::string&) override { return {}; }
    std::string SaveFileName(const std::string&, const std::string&, const std::string&) override { return {}; }
    void Beep() override {}

private:
    unsigned count_ = 0;
};

class QuietLog : public dvt::IInfoLog {
public:
    void AddInfo(const std::string&) override {}
    void AddInfoLine(const std::string&) override {}
};

struct Map {
    std::uint8_t family;
    std::uint32_t base;
    std::uint16_t sizeKB;
};
inline constexpr Map kMaps[] = {{0x22, 0, 32}, {0x70, 0x8000, 16}, {0xB8, 0x400000, 2048}, {0xA0, 0, 256},
                                {0x74, 0, 128}, {0x80, 0, 384},      {0xC0, 0x400000, 1024}, {0xFD, 0, 0}};

inline dvt::DvtContext& Context(std::uint8_t selector) {
    static auto ctx = dvt::MakeContext();
    const Map& m = kMaps[selector % (sizeof kMaps / sizeof kMaps[0])];
    auto& cs = ctx->ChipSettings;
    cs.FamilyCode = m.family;
    cs.FlashBase = m.base;
    cs.FlashSize = m.sizeKB;
    cs.FlashEnd = m.base + dvt::FlashSizeBytes(m.sizeKB) - 1;
    ctx->FileAddrRelative = 0;
    return *ctx;
}

// The EEPROM and user-signature commands hand the text readers a 4 KiB
// buffer; keep one on the heap on its own, so that a stray write shows.
inline std::vector<std::uint8_t>& SmallBuffer() {
    static std::vector<std::uint8_t> b(4096);
    return b;
}

// Arbitrary text through a text reader: the first byte chooses the chip map
// and whether the text goes into the flash image or into a 4 KiB buffer as
// the EEPROM command loads it.
template <class Load>
int FuzzTextReader(const std::uint8_t* data, std::size_t size, Load load) {
    if (size < 1) return 0;
    auto& ctx = Context(data[0]);
    QuietDialogs dlg;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::int32_t sum = 0, hi = 0, lo = 0;
    if (data[0] & 0x80)
        load(ctx, dlg, text, 0, SmallBuffer(), sum, hi, lo, dvt::RecordPlacement::FlashRule);
    else
        load(ctx, dlg, text, ctx.ChipSettings.FlashBase, ctx.FlashImage, sum, hi, lo, dvt::RecordPlacement::FlashRule);
    return 0;
}

}  // namespace readers_fuzz
