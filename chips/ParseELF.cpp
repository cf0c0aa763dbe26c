#include "ParseELF.h"

#include <algorithm>
#include <cstring>

#include "DVxParsFileAT.h"
#include "FormatText.h"

namespace dvt {

namespace {

constexpr std::size_t kElfHeaderSize = 52;
constexpr std::size_t kProgramHeaderFields = 32;
constexpr std::uint32_t kMaxProgramHeaders = 64;

std::uint32_t Rd16(std::span<const std::uint8_t> b, std::size_t at) { return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8; }
std::uint32_t Rd32(std::span<const std::uint8_t> b, std::size_t at) { return Rd16(b, at) | Rd16(b, at + 2) << 16; }

int CheckHeader(std::span<const std::uint8_t> file) {
    if (file.size() < kElfHeaderSize) return elfTooShort;
    if (file[0] != 0x7F) return elfNoMagic;
    if (file[1] != 'E' || file[2] != 'L' || file[3] != 'F') return elfNotElf;
    if (file[4] != 1) return elfNot32Bit;
    if (file[5] != 1) return elfNotLittleEndian;
    return elfOk;
}

}  // namespace

int LoadElfImage(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, std::span<const std::uint8_t> file) {
    ctx.FuseDataLoaded = 0;
    ctx.LockDataLoaded = 0;
    int lastError = elfOk;
    auto report = [&](int code) {
        lastError = code;
        dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption), FormatText(kElfErrorText, {code}));
    };

    if (const int code = CheckHeader(file)) {
        report(code);
        ApplyConfigSectionData(ctx, dialogs);
        return lastError;
    }

    const std::uint64_t phoff = Rd32(file, 28);
    const std::uint32_t phentsize = Rd16(file, 42);
    const std::uint32_t phnum = std::min(Rd16(file, 44), kMaxProgramHeaders);
    std::uint32_t sum = std::uint32_t(ctx.FileChecksum);
    bool anyFlash = false;
    std::uint64_t flashEnd = 0;

    for (std::uint32_t i = 0; i < phnum; ++i) {
        const std::uint64_t entry = phoff + std::uint64_t(i) * phentsize;
        if (entry + kProgramHeaderFields > file.size()) {
            report(elfTruncated);
            break;
        }
        const std::uint32_t pOffset = Rd32(file, std::size_t(entry + 4));
        const std::uint32_t pPaddr = Rd32(file, std::size_t(entry + 12));
        const std::uint32_t pFilesz = Rd32(file, std::size_t(entry + 16));
        if (pFilesz == 0) continue;  // nothing in the file (.bss)

        std::span<std::uint8_t> dest;
        std::int64_t index = 0;
        bool flash = false;
        switch (pPaddr) {
        case 0x810000:
            log.AddInfo("Parse EEP Data from ELF...");
            dest = ctx.EepromImage;
            break;
        case 0x820000:
            log.AddInfo("Parse Fuse Data from ELF...");
            ctx.FuseDataLoaded = 1;
            dest = std::span<std::uint8_t>(ctx.ConfigData).first(64);
            break;
        case 0x830000:
            log.AddInfo("Parse LockBit Data from ELF...");
            ctx.LockDataLoaded = 1;
            dest = std::span<std::uint8_t>(ctx.ConfigData).subspan(64, 64);
            break;
        case 0x840000:
            log.AddInfo("Parse SIgnature ID Data from ELF...");
            dest = ctx.SignatureData;
            break;
        case 0x850000:
            log.AddInfo("Parse User Signature Data from ELF...");
            dest = ctx.UserRowImage;
            break;
        default:
            if (pPaddr >= 0x800000) continue;  // data memory (initialised RAM and the like)
            log.AddInfo("Parse Main Flash Data from ELF...");
            flash = true;
            dest = ctx.FlashImage;
            {
                const std::uint32_t base = ctx.ChipSettings.FlashBase;
                index = base > 0x10000 ? std::int64_t(pPaddr) - std::int64_t(base) : std::int64_t(pPaddr) + base;
            }
            flashEnd = anyFlash ? std::max<std::uint64_t>(flashEnd, std::uint64_t(pPaddr) + pFilesz - 1)
                                : std::uint64_t(pPaddr) + pFilesz - 1;
            anyFlash = true;
            ctx.ImageEnd = std::int32_t(std::uint32_t(flashEnd));
            break;
        }

        const std::size_t avail =
            pOffset < file.size() ? std::min<std::size_t>(pFilesz, file.size() - pOffset) : std::size_t(0);
        const auto bytes = file.subspan(std::min<std::size_t>(pOffset, file.size()), avail);
        for (std::uint8_t b : bytes) sum += b;
        ctx.FileChecksum = std::int32_t(sum);

        const std::size_t stored = index < 0 || index >= std::int64_t(dest.size())
                                       ? 0
                                       : std::min<std::size_t>(bytes.size(), dest.size() - std::size_t(index));
        if (stored) std::memcpy(dest.data() + index, bytes.data(), stored);
        if (stored < bytes.size()) report(elfOutOfImage);
        if (avail < pFilesz) {
            report(elfTruncated);
            // Configuration bytes past the end would leave stale bytes in the
            // areas: stop before they reach ChipSettings.
            if (!flash) return lastError;
        }
    }

    ApplyConfigSectionData(ctx, dialogs);
    return lastError;
}

int LoadElfFile(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    return LoadElfImage(ctx, dialogs, log, bytes.Bytes());
}

void ApplyConfigSectionData(DvtContext& ctx, IDialogs& dialogs) {
    auto& cs = ctx.ChipSettings;
    const auto& cd = ctx.ConfigData;
    const std::uint8_t fam = cs.FamilyCode;
    ctx.HexConfigPresent = 0;
    if (ctx.FuseDataLoaded) {
        if (fam == 0x70 || fam == 0x78 || fam == 0x74) {
            cs.FuseLow = cd[0];
            cs.FuseHigh = cd[1];
            cs.LockByte = cd[2];
            if (fam != 0x74) cs.FuseExt = cd[4];
            cs.Fuse5 = cd[5];
            cs.Fuse6 = cd[6];
            cs.Fuse7 = cd[7];
            cs.Fuse8 = cd[8];
        } else if (fam < 0x80) {
            cs.FuseLow = cd[0];
            cs.FuseHigh = cd[1];
            cs.FuseExt = cd[2];
        } else if (fam == 0x80) {
            cs.FuseLow = cd[0];
            cs.FuseHigh = cd[1];
            cs.FuseExt = cd[2];
            cs.Fuse6 = cd[4];
            cs.Fuse7 = cd[5];
        } else {
            dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption), kConfigNotSupportedText);
        }
    }
    if (ctx.LockDataLoaded) {
        if (fam == 0x70 || fam == 0x78)
            cs.Lock16 = std::uint16_t(0xFF00 + cd[64]);
        else if (fam == 0x74)
            cs.Lock16 = std::uint16_t(cd[64] + 256 * cd[65]);
        else
            cs.LockByte = cd[64];
    }
}

}  // namespace dvt
