#include "ParseELF.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "ATxComRT.h"
#include "DVxParsFileAT.h"
#include "FormatText.h"

namespace dvt {

namespace {

constexpr std::size_t kElfHeaderSize = 52;
constexpr std::size_t kProgramHeaderFields = 32;
constexpr std::uint32_t kMaxProgramHeaders = 64;

std::uint32_t Rd16(const std::uint8_t* b) { return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8; }
std::uint32_t Rd32(const std::uint8_t* b) { return Rd16(b) | Rd16(b + 2) << 16; }

// The file's bytes by offset: the ELF reader never holds more than a header
// and the part of a segment that has a destination.
class ElfSource {
public:
    virtual ~ElfSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads out.size() bytes at offset, fewer at the end of the file.
    virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource : public ElfSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> b) : b_(b) {}
    std::uint64_t Size() const override { return b_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        if (offset >= b_.size()) return 0;
        const std::size_t n = std::min<std::size_t>(out.size(), b_.size() - std::size_t(offset));
        if (n) std::memcpy(out.data(), b_.data() + offset, n);
        return n;
    }

private:
    std::span<const std::uint8_t> b_;
};

class FileSource : public ElfSource {
public:
    explicit FileSource(const RegularFile& f) : f_(f) {}
    std::uint64_t Size() const override { return f_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        return f_.ReadAt(offset, out);
    }

private:
    const RegularFile& f_;
};

int CheckHeader(const std::uint8_t* h, std::size_t n) {
    if (n < kElfHeaderSize) return elfTooShort;
    if (h[0] != 0x7F) return elfNoMagic;
    if (h[1] != 'E' || h[2] != 'L' || h[3] != 'F') return elfNotElf;
    if (h[4] != 1) return elfNot32Bit;
    if (h[5] != 1) return elfNotLittleEndian;
    return elfOk;
}

int LoadElf(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, const ElfSource& file) {
    ctx.FuseDataLoaded = 0;
    ctx.LockDataLoaded = 0;
    int lastError = elfOk;
    // One box per file: a damaged table would otherwise give one per header.
    auto report = [&](int code) {
        if (lastError == elfOk)
            dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption), FormatText(kElfErrorText, {code}));
        lastError = code;
    };

    std::array<std::uint8_t, kElfHeaderSize> header{};
    const std::size_t headerBytes = file.ReadAt(0, header);
    if (const int code = CheckHeader(header.data(), headerBytes)) {
        report(code);
        ApplyConfigSectionData(ctx, dialogs);
        return lastError;
    }

    const std::uint64_t phoff = Rd32(&header[28]);
    const std::uint32_t phentsize = Rd16(&header[42]);
    const std::uint32_t phnumAll = Rd16(&header[44]);
    std::uint32_t phnum = std::min(phnumAll, kMaxProgramHeaders);
    std::uint32_t sum = std::uint32_t(ctx.FileChecksum);
    bool anyFlash = false;
    std::uint64_t flashEnd = 0;

    if (phnumAll == 0) {
        dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption),
                           ctx.Msg("cstElfNoSegment"));
        ApplyConfigSectionData(ctx, dialogs);
        return elfNoSegment;
    }
    if (phentsize < kProgramHeaderFields) {
        report(elfTruncated);
        phnum = 0;
    }

    std::array<std::uint8_t, 64 * 1024> scratch;
    for (std::uint32_t i = 0; i < phnum; ++i) {
        const std::uint64_t entry = phoff + std::uint64_t(i) * phentsize;
        std::array<std::uint8_t, kProgramHeaderFields> ph{};
        if (file.ReadAt(entry, ph) < ph.size()) {
            report(elfTruncated);
            break;
        }
        const std::uint32_t pOffset = Rd32(&ph[4]);
        const std::uint32_t pPaddr = Rd32(&ph[12]);
        const std::uint32_t pFilesz = Rd32(&ph[16]);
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

        const std::uint64_t size = file.Size();
        const std::size_t avail = pOffset < size ? std::size_t(std::min<std::uint64_t>(pFilesz, size - pOffset)) : 0;
        // The part with a destination goes straight there; the rest is only
        // summed, a block at a time.
        const std::size_t stored = index < 0 || index >= std::int64_t(dest.size())
                                       ? 0
                                       : std::min<std::size_t>(avail, dest.size() - std::size_t(index));
        std::size_t done = 0;
        if (stored) {
            const std::size_t got = file.ReadAt(pOffset, dest.subspan(std::size_t(index), stored));
            sum += ByteSum(dest.subspan(std::size_t(index), got));
            done = got;
        }
        while (done < avail) {
            const std::size_t want = std::min(scratch.size(), avail - done);
            const std::size_t got = file.ReadAt(std::uint64_t(pOffset) + done, std::span(scratch).first(want));
            if (got == 0) break;
            sum += ByteSum(std::span(scratch).first(got));
            done += got;
        }
        ctx.FileChecksum = std::int32_t(sum);

        if (stored < avail) report(elfOutOfImage);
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

}  // namespace

int LoadElfImage(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, std::span<const std::uint8_t> file) {
    return LoadElf(ctx, dialogs, log, MemorySource(file));
}

int LoadElfFile(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, const std::string& path) {
    const RegularFile file(path);
    return LoadElf(ctx, dialogs, log, FileSource(file));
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
