// Shared set-up of the reader fuzz targets: a chip map chosen by the first
// input byte, and boxes answered without anyone waiting.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
    std::string OpenFileName(const std::string&, const std::string&, const std::string&) override { return {}; }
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

}  // namespace readers_fuzz
