/*
 * Loads a 32-bit little-endian ELF file into the images of a DvtContext and moves its fuse and
 * lock bytes into ChipSettings. Both entry points wrap their bytes in an ElfSource; LoadElf walks
 * the program headers, picks a destination by physical address, copies and sums. Configuration
 * segments land in ConfigData first, fuses in bytes 0 to 63 and lock bytes from 64.
 * ApplyConfigSectionData then runs the family's table over them and notes old and new values in
 * FileConfig. UndoFileConfiguration works from those notes, so it has to run before the next file
 * is loaded.
 */
#include "ParseELF.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "ATxComRT.h"
#include "DVxParsFileAT.h"
#include "FormatText.h"

namespace dvt {

namespace {

constexpr std::size_t kElfHeaderSize = 52;
constexpr std::size_t kProgramHeaderFields = 32;
// The header's 16-bit count can announce up to 65535 entries; the walk stops after the first 64.
constexpr std::uint32_t kMaxProgramHeaders = 64;

// Built from single bytes, so neither the host's byte order nor the alignment of b matters.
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

// Holds a view, not a copy: the caller's bytes must outlive the load.
class MemorySource : public ElfSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> b) : b_(b) {}
    std::uint64_t Size() const override { return b_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override {
        // Tested before the subtraction below, which would wrap for an offset past the end. With
        // 100 bytes, offset 90 and room for 32, n is 10.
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

// The length test comes first because the others index h. The first test that fails decides the
// code, and 0 lets the load go on.
int CheckHeader(const std::uint8_t* h, std::size_t n) {
    if (n < kElfHeaderSize) return elfTooShort;
    if (h[0] != 0x7F) return elfNoMagic;
    if (h[1] != 'E' || h[2] != 'L' || h[3] != 'F') return elfNotElf;
    if (h[4] != 1) return elfNot32Bit;
    if (h[5] != 1) return elfNotLittleEndian;
    return elfOk;
}

// The two loaded flags are cleared first, so an earlier file's configuration is not applied again.
// The checksum goes on from the value already in ctx.
int LoadElf(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, const ElfSource& file) {
    ctx.FuseDataLoaded = 0;
    ctx.LockDataLoaded = 0;
    int lastError = elfOk;
    // One box per file: a damaged table would otherwise give one per header.
    auto report = [&](int code) {
        // The box shows the first code, the return value is the last: 15 followed by 6 shows 15
        // and returns 6.
        if (lastError == elfOk)
            dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption), FormatText(kElfErrorText, {code}));
        lastError = code;
    };

    std::array<std::uint8_t, kElfHeaderSize> header{};
    const std::size_t headerBytes = file.ReadAt(0, header);
    if (const int code = CheckHeader(header.data(), headerBytes)) {
        report(code);
        // Both flags are still 0 here, so this call does no more than clear HexConfigPresent.
        ApplyConfigSectionData(ctx, dialogs);
        return lastError;
    }

    // Kept in 64 bits so that adding i * phentsize below cannot wrap round to the start of the
    // file.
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
        // With no entries the loop is skipped, but the common ending still runs.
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
        // Routing goes by the physical address (field at 12), not the virtual one at 8:
        // initialised data has its virtual address in RAM but is stored in flash.
        const std::uint32_t pOffset = Rd32(&ph[4]);
        const std::uint32_t pPaddr = Rd32(&ph[12]);
        const std::uint32_t pFilesz = Rd32(&ph[16]);
        if (pFilesz == 0) continue;  // nothing in the file (.bss)

        std::span<std::uint8_t> dest;
        std::int64_t index = 0;
        bool flash = false;
        std::optional<std::size_t> configArea;
        // The configuration cases match a segment's start address exactly; any other address from
        // 0x800000 up is skipped by the default branch.
        switch (pPaddr) {
        case 0x810000:
            log.AddInfo("Parse EEP Data from ELF...");
            dest = ctx.EepromImage;
            break;
        case 0x820000:
            log.AddInfo("Parse Fuse Data from ELF...");
            ctx.FuseDataLoaded = 1;
            // Limited to 64 bytes so that an overlong fuse segment cannot run into the lock bytes
            // behind it.
            dest = std::span<std::uint8_t>(ctx.ConfigData).first(64);
            configArea = 0;
            break;
        case 0x830000:
            log.AddInfo("Parse LockBit Data from ELF...");
            ctx.LockDataLoaded = 1;
            dest = std::span<std::uint8_t>(ctx.ConfigData).subspan(64, 64);
            configArea = 64;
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
                // A base above 0x10000 is part of the file's addresses and is taken off: base
                // 0x400000, address 0x400100 gives 0x100. A smaller base is added: 0x200 with base
                // 0x1000 gives 0x1200. An address below a large base gives a negative index, and
                // nothing is stored.
                index = base > 0x10000 ? std::int64_t(pPaddr) - std::int64_t(base) : std::int64_t(pPaddr) + base;
            }
            // The last address used, inclusive: 0x100 with 0x80 bytes gives 0x17F. It counts in
            // the file's addresses, without the base correction.
            flashEnd = anyFlash ? std::max<std::uint64_t>(flashEnd, std::uint64_t(pPaddr) + pFilesz - 1)
                                : std::uint64_t(pPaddr) + pFilesz - 1;
            anyFlash = true;
            ctx.ImageEnd = std::int32_t(std::uint32_t(flashEnd));
            break;
        }

        const std::uint64_t size = file.Size();
        // The bytes really present: a segment of 200 at offset 900 of a 1000-byte file has 100. An
        // offset past the end gives 0.
        const std::size_t avail = pOffset < size ? std::size_t(std::min<std::uint64_t>(pFilesz, size - pOffset)) : 0;
        // The part with a destination goes straight there; the rest is only
        // summed, a block at a time.
        const std::size_t stored = index < 0 || index >= std::int64_t(dest.size())
                                       ? 0
                                       : std::min<std::size_t>(avail, dest.size() - std::size_t(index));
        // Counts the bytes already summed. With 100 bytes for a 64-byte area, 64 are stored and
        // the loop below sums the other 36.
        std::size_t done = 0;
        if (stored) {
            const std::size_t got = file.ReadAt(pOffset, dest.subspan(std::size_t(index), stored));
            sum += ByteSum(dest.subspan(std::size_t(index), got));
            done = got;
            ctx.FileBytesLoaded += got;
            // The position counts from the start of ConfigData, so the first lock byte is 64, as
            // in the LockTakes tables.
            if (configArea) MarkConfigHeld(ctx, *configArea + std::size_t(index), got);
        }
        while (done < avail) {
            const std::size_t want = std::min(scratch.size(), avail - done);
            const std::size_t got = file.ReadAt(std::uint64_t(pOffset) + done, std::span(scratch).first(want));
            // A read that brings nothing would otherwise keep this loop running for ever.
            if (got == 0) break;
            sum += ByteSum(std::span(scratch).first(got));
            done += got;
        }
        // Written back after each segment, so the early return below keeps the sum so far.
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

namespace {

// A configuration field's byte, read and written by slot.
std::uint8_t SlotValue(const TChipSettings& s, ConfigSlot slot) {
    switch (slot) {
    case slFuseLow: return s.FuseLow;
    case slFuseHigh: return s.FuseHigh;
    case slFuseExt: return s.FuseExt;
    case slLockByte: return s.LockByte;
    case slFuse5: return s.Fuse5;
    case slFuse6: return s.Fuse6;
    case slFuse7: return s.Fuse7;
    case slFuse8: return s.Fuse8;
    case slLock16Low: return std::uint8_t(s.Lock16);
    case slLock16High: return std::uint8_t(s.Lock16 >> 8);
    case kConfigSlotCount: break;
    }
    return 0;
}

void SetSlot(TChipSettings& s, ConfigSlot slot, std::uint8_t v) {
    switch (slot) {
    case slFuseLow: s.FuseLow = v; break;
    case slFuseHigh: s.FuseHigh = v; break;
    case slFuseExt: s.FuseExt = v; break;
    case slLockByte: s.LockByte = v; break;
    case slFuse5: s.Fuse5 = v; break;
    case slFuse6: s.Fuse6 = v; break;
    case slFuse7: s.Fuse7 = v; break;
    case slFuse8: s.Fuse8 = v; break;
    // Replaces one half and keeps the other: Lock16 0xC55C with v 0x12 becomes 0xC512 here, 0x125C
    // in the high case.
    case slLock16Low: s.Lock16 = std::uint16_t((s.Lock16 & 0xFF00) | v); break;
    case slLock16High: s.Lock16 = std::uint16_t((s.Lock16 & 0x00FF) | v << 8); break;
    case kConfigSlotCount: break;
    }
}

// One field byte a family takes from ConfigData byte `from`; kFixedFF sets
// 0xFF when the byte `with` is held.
struct ConfigTake {
    ConfigSlot slot;
    int from;
    // Read only when `from` is kFixedFF; it names the byte whose presence decides.
    int with = -1;
};
constexpr int kFixedFF = -1;

// 0x70, 0x74 and 0x78 are also below 0x80, so they must be tested before the general AVR case. The
// tables are static because the returned span points into them.
std::span<const ConfigTake> FuseTakes(std::uint8_t fam) {
    static constexpr ConfigTake kUpdi[] = {{slFuseLow, 0}, {slFuseHigh, 1}, {slLockByte, 2}, {slFuseExt, 4},
                                           {slFuse5, 5},   {slFuse6, 6},    {slFuse7, 7},    {slFuse8, 8}};
    static constexpr ConfigTake kAvrDa[] = {{slFuseLow, 0}, {slFuseHigh, 1}, {slLockByte, 2}, {slFuse5, 5},
                                            {slFuse6, 6},   {slFuse7, 7},    {slFuse8, 8}};
    static constexpr ConfigTake kAvr[] = {{slFuseLow, 0}, {slFuseHigh, 1}, {slFuseExt, 2}};
    static constexpr ConfigTake kXmega[] = {{slFuseLow, 0}, {slFuseHigh, 1}, {slFuseExt, 2}, {slFuse6, 4}, {slFuse7, 5}};
    if (fam == 0x70 || fam == 0x78) return kUpdi;
    if (fam == 0x74) return kAvrDa;
    if (fam < 0x80) return kAvr;
    if (fam == 0x80) return kXmega;
    return {};
}

std::span<const ConfigTake> LockTakes(std::uint8_t fam) {
    // One held byte sets both halves: 0x5C at 64 gives Lock16 0xFF5C.
    static constexpr ConfigTake kUpdi[] = {{slLock16Low, 64}, {slLock16High, kFixedFF, 64}};
    static constexpr ConfigTake kAvrDa[] = {{slLock16Low, 64}, {slLock16High, 65}};
    static constexpr ConfigTake kOther[] = {{slLockByte, 64}};
    if (fam == 0x70 || fam == 0x78) return kUpdi;
    if (fam == 0x74) return kAvrDa;
    return kOther;
}

void Take(DvtContext& ctx, std::span<const ConfigTake> takes) {
    TFileConfig& fc = ctx.FileConfig;
    TChipSettings& s = ctx.ChipSettings;
    for (const ConfigTake& t : takes) {
        const int source = t.from == kFixedFF ? t.with : t.from;
        if (!fc.Held.test(std::size_t(source))) continue;  // the file did not hold it: the configuration stands
        const std::uint8_t v = t.from == kFixedFF ? 0xFF : ctx.ConfigData[std::size_t(t.from)];
        // Must come before SetSlot overwrites the field. Only the first take saves the old value,
        // so applying twice still leaves the value from before the file.
        if (!fc.Taken.test(t.slot)) fc.Before[t.slot] = SlotValue(s, t.slot);
        fc.Taken.set(t.slot);
        fc.Value[t.slot] = v;
        SetSlot(s, t.slot, v);
    }
}

}  // namespace

// Families above 0x80 get the box instead of fuses; lock bytes are taken for them too, into
// LockByte.
void ApplyConfigSectionData(DvtContext& ctx, IDialogs& dialogs) {
    const std::uint8_t fam = ctx.ChipSettings.FamilyCode;
    ctx.HexConfigPresent = 0;
    if (ctx.FuseDataLoaded) {
        if (fam <= 0x80)
            Take(ctx, FuseTakes(fam));
        else
            dialogs.MessageBox(MsgKind::Information, std::string(kAppCaption), kConfigNotSupportedText);
    }
    if (ctx.LockDataLoaded) Take(ctx, LockTakes(fam));
}

// With FuseLow 0x62 before the file and 0xE2 from it, 0xE2 goes back to 0x62, while a later edit
// to 0xC2 stays. The halves of Lock16 are judged separately.
void UndoFileConfiguration(DvtContext& ctx) {
    TFileConfig& fc = ctx.FileConfig;
    for (std::size_t i = 0; i < kConfigSlotCount; ++i) {
        const auto slot = ConfigSlot(i);
        // A field changed since (a dialog, an edit) is the operator's now.
        if (fc.Taken.test(i) && SlotValue(ctx.ChipSettings, slot) == fc.Value[i])
            SetSlot(ctx.ChipSettings, slot, fc.Before[i]);
    }
    ForgetFileConfiguration(ctx);
}

void ForgetFileConfiguration(DvtContext& ctx) {
    ctx.FileConfig = {};
    ctx.ConfigData.fill(0);
}

}  // namespace dvt
