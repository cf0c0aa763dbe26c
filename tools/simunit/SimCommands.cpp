// The commands the simulated unit answers: one handler per first packet byte.
// A new command is one function here and one row in the table.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "SimUnit.h"

namespace dvt::sim {

namespace {

using namespace unit_status;

std::uint16_t Le16(const Bytes& p, std::size_t at) { return std::uint16_t(p[at] | (p[at + 1] << 8)); }

// Bytes of flash that a FlashSize field stands for: KB, or bytes when bit 15 is set.
std::size_t FlashSizeBytes(std::uint16_t flashSize) {
    return (flashSize & 0x8000u) ? std::size_t(flashSize & 0x7FFFu) : std::size_t(flashSize) * 1024;
}

// The identification query A3 A5 35 (a bare frame, no packet header).
std::optional<Answer> HandleIdentify(SimUnit& unit, const Bytes& packet) {
    if (packet.size() != 3 || packet[1] != 0xA5 || packet[2] != 0x35) return std::nullopt;
    const std::string name = unit.Name();
    const std::uint8_t count = unit.GetFaults().countZero ? 0 : std::uint8_t(name.size() - 1);
    return Answer{IdentAnswerPacket(name, count), unit.AfterIdent()};
}

// --- command packets -------------------------------------------------------

using CommandFn = std::optional<Answer> (*)(SimUnit&, const Bytes&, const unit::Packet&);

// What every command packet must pass before its command runs: a packet the
// unit cannot make sense of gets an error status (a frame too short to carry
// a header gets nothing: the unit cannot tell what it was).
SimUnit::Handler Checked(CommandFn fn) {
    return [fn](SimUnit& u, const Bytes& p) -> std::optional<Answer> {
        const std::size_t n = p.size();
        if (n < 10) return std::nullopt;
        if (LinkCheckValue(p.data(), n - 2) != Le16(p, n - 2)) return u.Status(p, kBadCheckValue);
        if (std::size_t(Le16(p, 6)) + 10 != n) return u.Status(p, kBadPacket);
        const unit::Packet d = unit::DecodePacket(p);
        switch (d.Status) {
        case unit::DecodeStatus::Ok: break;
        case unit::DecodeStatus::UnknownCommand:
        case unit::DecodeStatus::UnknownSubCommand: return u.Status(p, kUnknownCommand);
        case unit::DecodeStatus::BadTag:
        case unit::DecodeStatus::InnerCheckError:
        case unit::DecodeStatus::InnerSumError: return u.Status(p, kBadSettingsSum);
        default: return u.Status(p, kBadPacket);
        }
        return fn(u, p, d);
    };
}

std::optional<Answer> HandleSettings(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    u.StartDownload(*d.Download);
    return u.Success(p);
}

std::optional<Answer> HandleLoadFlash(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    if (!u.StoreDownloadLines(std::size_t(d.Parameter) * 1024, d.Data)) return u.Status(p, kBadAddress);
    return u.Success(p);
}

std::optional<Answer> HandleLoadData(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    u.StoreDownloadEeprom(d.Data);
    return u.Success(p);
}

std::optional<Answer> HandleReset(SimUnit& u, const Bytes& p, const unit::Packet&) {
    u.CountDownloadReset();
    Answer a = u.Success(p);
    a.rawAfter = u.CyclesAfterReset();  // the unit starts producing on its own
    return a;
}

std::optional<Answer> HandleOperation(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    SimChip& chip = u.Chip();
    const unit::Header& h = *d.Settings;
    switch (d.Parameter) {
    case 3:
        chip.Erase();
        return u.Success(p);
    case 5:
        return chip.FlashBlank(FlashSizeBytes(h.FlashSize)) ? u.Success(p) : u.Status(p, kNotBlank);
    case 0x35:
        chip.WriteConfig(std::span<const std::uint8_t, SimChip::kConfigBytes>(h.Raw),
                         std::span<const std::uint8_t, SimChip::kUserRowBytes>(d.Data.data(), SimChip::kUserRowBytes),
                         std::span<const std::uint8_t, SimChip::kLockRegionBytes>(*d.LockRegionBits));
        return u.Success(p);
    case 0x37:
        return u.Data(p, ReadInfoData(chip, p));
    case 0x5A:
        chip.WriteUserRow(std::span<const std::uint8_t, SimChip::kUserRowBytes>(d.Data.data(), SimChip::kUserRowBytes));
        return u.Success(p);
    case 0x5C:
        return u.Data(p, ReadUserRowData(chip, p));
    default:
        return u.Status(p, kUnknownCommand);
    }
}

std::optional<Answer> HandleProgFlash(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    // A touch controller takes its whole memory map as written, in one block.
    if (d.FamilyCode == 0xFA) {
        if (d.Data.size() != SimChip::kTouchBytes) return u.Status(p, kBadAddress);
        u.Chip().Write(Memory::Touch, 0, d.Data);
        return u.Success(p);
    }
    if (!u.Chip().ProgramFlash(std::size_t(d.Parameter) * 1024, d.Data)) return u.Status(p, kBadAddress);
    return u.Success(p);
}

std::optional<Answer> HandleProgEeprom(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    // The packet always carries the whole 4 KB image; the chip takes its size.
    const std::size_t n = std::min<std::size_t>(d.Settings->EepromSize, SimChip::kEepromBytes);
    u.Chip().WriteEeprom(0, std::span<const std::uint8_t>(d.Data.data(), n));
    return u.Success(p);
}

std::optional<Answer> HandleReadFlash(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    if (d.FamilyCode == 0xFA) return u.Data(p, u.Chip().ReadAll(Memory::Touch));
    const std::size_t len = 4096;
    const std::size_t offset = std::size_t(d.Parameter) * 1024;
    if (offset + len > SimChip::kFlashBytes) return u.Status(p, kBadAddress);
    return u.Data(p, u.Chip().Read(Memory::Flash, offset, len));
}

// EepromSize bytes from block k (in KB). An EEPROM of exactly one byte would
// look like a status answer; no chip has one.
std::optional<Answer> HandleReadEeprom(SimUnit& u, const Bytes& p, const unit::Packet& d) {
    const std::size_t n = std::min<std::size_t>(d.Settings->EepromSize, SimChip::kEepromBytes);
    const std::size_t offset = std::size_t(d.Parameter) * 1024;
    if (n > 0 && offset >= SimChip::kEepromBytes) return u.Status(p, kBadAddress);
    return u.Data(p, u.Chip().Read(Memory::Eeprom, offset, n));
}

// --- answer layouts --------------------------------------------------------

// Answer data addressed by packet offset (data begin at packet byte 8).
class Layout {
public:
    Layout(std::size_t dataBytes, std::uint8_t fill) : d_(dataBytes, fill) {}
    void Put(std::size_t at, std::uint8_t b) { Put(at, std::span<const std::uint8_t>(&b, 1)); }
    void Put(std::size_t at, std::span<const std::uint8_t> bytes) {
        if (at < 8) return;
        const std::size_t i = at - 8;
        if (d_.size() < i + bytes.size()) d_.resize(i + bytes.size(), 0xFF);
        std::copy(bytes.begin(), bytes.end(), d_.begin() + std::ptrdiff_t(i));
    }
    void PutText(std::size_t at, std::string_view text) {
        Put(at, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    void PutLe32(std::size_t at, std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        Put(at, b);
    }
    Bytes Take() { return std::move(d_); }

private:
    Bytes d_;
};

// The chip's state as the layouts read it.
struct ChipView {
    ChipIdentity id;
    Bytes config;   // 64 bytes: the settings header of the last configuration write
    Bytes userRow;  // 1 KiB
    std::uint8_t Cfg(std::size_t i) const { return config[i]; }
    std::span<const std::uint8_t> Row(std::size_t n) const { return {userRow.data(), std::min(n, userRow.size())}; }

    explicit ChipView(const SimChip& chip)
        : id(chip.Identity()), config(chip.ReadAll(Memory::Config)), userRow(chip.ReadAll(Memory::UserRow)) {}
};

// A header field of the request (0 when the request carries no header).
std::uint16_t Req16(const Bytes& r, std::size_t at) { return r.size() >= at + 2 ? Le16(r, at) : 0; }
std::uint8_t Req8(const Bytes& r, std::size_t at) { return r.size() > at ? r[at] : 0; }

constexpr std::size_t kUpdiInfoData = 1574 - 8;  // through the OCD version at 1571-1573
constexpr std::size_t kXmegaMaxPage = 512;       // largest XMEGA flash page

// UPDI chips: the data are the chip's data space from 0x0F00 on (signature
// row, fuses, user row where the chip has them), then the system
// information block: family ID, NVM and OCD versions.
void PutUpdiCommon(Layout& l, const ChipView& c, std::string_view familyId) {
    Bytes sig(64, 0xFF);
    std::copy_n(c.id.deviceId.begin(), 3, sig.begin());
    std::copy_n(c.id.uniqueId.begin(), 10, sig.begin() + 3);  // serial number
    l.Put(520, sig);
    l.PutText(1560, familyId);
    l.PutText(1567, " P:0D:0");  // NVM version at 1568, OCD version at 1571
}

Bytes TpiInfo(const ChipView& c) {
    Layout l(18 - 8, 0xFF);
    l.Put(8, c.Cfg(SimChip::kLockByte));
    l.Put(10, c.Cfg(SimChip::kFuseLow));
    l.Put(12, c.id.calibration[0]);
    l.Put(14, c.id.deviceId);
    return l.Take();
}

Bytes IspInfo(const ChipView& c, const Bytes& req) {
    // As many calibration bytes as the request names (Fuse8), none for a chip
    // without them: the shortest answer a unit gives.
    const std::size_t cal = Req8(req, 37);
    Layout l(12 + cal, 0xFF);
    l.Put(8, std::span<const std::uint8_t>(c.id.deviceId.data(), 3));
    l.Put(12, c.Cfg(SimChip::kFuseLow));
    l.Put(13, c.Cfg(SimChip::kFuseHigh));
    l.Put(14, c.Cfg(SimChip::kFuseExt));
    l.Put(16, c.Cfg(SimChip::kLockByte));
    l.Put(20, std::span<const std::uint8_t>(c.id.calibration.data(), std::min(cal, c.id.calibration.size())));
    return l.Take();
}

Bytes UpdiInfo(const ChipView& c, std::uint8_t family) {
    Layout l(kUpdiInfoData, 0x00);
    const std::uint8_t lock = std::uint8_t(c.Cfg(SimChip::kLock16));
    const std::uint8_t fuses[16] = {c.Cfg(SimChip::kFuseLow), c.Cfg(SimChip::kFuseHigh), c.Cfg(SimChip::kLockByte),
                                    0xFF, c.Cfg(SimChip::kFuseExt), c.Cfg(SimChip::kFuse5),
                                    c.Cfg(SimChip::kFuse6), c.Cfg(SimChip::kFuse7), c.Cfg(SimChip::kFuse8),
                                    0xFF, lock, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    l.Put(904, fuses);
    l.Put(1032, c.Row(64));
    PutUpdiCommon(l, c, family == 0x78 ? "megaAVR" : "tinyAVR");
    return l.Take();
}

Bytes AvrDaInfo(const ChipView& c) {
    Layout l(kUpdiInfoData, 0x00);
    // The 32-bit lock key: Lock16 in the low half, 0x5CC5 in the high half.
    const std::uint8_t key[4] = {c.Cfg(SimChip::kLock16), c.Cfg(SimChip::kLock16 + 1), 0xC5, 0x5C};
    l.Put(328, key);
    const std::uint8_t fuses[9] = {c.Cfg(SimChip::kFuseLow), c.Cfg(SimChip::kFuseHigh), c.Cfg(SimChip::kLockByte),
                                   0xFF, 0xFF, c.Cfg(SimChip::kFuse5), c.Cfg(SimChip::kFuse6),
                                   c.Cfg(SimChip::kFuse7), c.Cfg(SimChip::kFuse8)};
    l.Put(344, fuses);
    l.Put(392, c.Row(64));
    PutUpdiCommon(l, c, "AVR DA ");
    return l.Take();
}

// XMEGA: the user signature row takes one page of the request's
// FlashPageSize, the production signature row follows it and ends the answer.
Bytes XmegaInfo(const ChipView& c, const Bytes& req) {
    const std::size_t page = std::min<std::size_t>(Req16(req, 22), kXmegaMaxPage);
    Layout l(12 + page + 256, 0xFF);
    l.Put(8, std::span<const std::uint8_t>(c.id.deviceId.data(), 3));
    l.Put(12, c.Cfg(SimChip::kFuseLow));
    l.Put(13, c.Cfg(SimChip::kFuseHigh));
    l.Put(14, c.Cfg(SimChip::kFuseExt));
    l.Put(16, c.Cfg(SimChip::kFuse6));
    l.Put(17, c.Cfg(SimChip::kFuse7));
    l.Put(19, c.Cfg(SimChip::kLockByte));
    l.Put(20, c.Row(page));
    Bytes prod(256, 0xFF);
    std::copy(c.id.calibration.begin(), c.id.calibration.end(), prod.begin());
    std::copy(c.id.uniqueId.begin(), c.id.uniqueId.end(), prod.begin() + 8);
    l.Put(20 + page, prod);
    return l.Take();
}

Bytes SamCdleInfo(const ChipView& c, std::uint8_t family) {
    Layout l(872 - 8, 0x00);
    l.Put(8 + 0x18, c.id.deviceId);  // the DSU device identification register
    if (family == 0xA0) {
        l.Put(344, c.Row(256));
        Bytes aux1(256, 0xFF);
        std::copy(c.id.calibration.begin(), c.id.calibration.end(), aux1.begin());
        l.Put(600, aux1);
    } else {
        l.Put(344, c.Row(512));
    }
    l.Put(856, c.id.uniqueId);
    return l.Take();
}

Bytes Sam4lInfo(const ChipView& c, const Bytes& req) {
    Layout l(644 - 8, 0x00);
    l.PutLe32(8 + 0x14, std::uint32_t(FlashSizeBytes(Req16(req, 18))));  // FLASHCALW parameter register
    l.Put(40, c.id.deviceId);
    l.Put(104, c.Row(512));
    l.Put(616, Bytes(12, 0xFF));
    l.Put(628, c.id.uniqueId);
    return l.Take();
}

// SAM4S and SAM G5x: the flash descriptor (ID, size, page size, planes,
// lock regions), the chip ID registers and the unique ID; G5x adds a second
// unique-ID row and the GPNVM bits, which the unit reports clear.
Bytes SamDescriptorInfo(const ChipView& c, const Bytes& req, bool g5) {
    Layout l(g5 ? 84 - 8 : 64 - 8, 0x00);
    const std::uint32_t size = std::uint32_t(FlashSizeBytes(Req16(req, 18)));
    const std::uint32_t regions = 32;
    const std::uint32_t desc[8] = {0, size, 512, 1, size, regions, size / regions, 0};
    for (std::size_t i = 0; i < 8; ++i) l.PutLe32(8 + 4 * i, desc[i]);
    l.Put(40, c.id.deviceId);
    l.Put(48, c.id.uniqueId);
    if (g5) l.Put(64, Bytes(16, 0xFF));
    return l.Take();
}

Bytes OtherInfo(const ChipView& c) {
    Layout l(20, 0xFF);
    l.Put(8, c.id.deviceId);
    l.Put(12, c.id.uniqueId);
    return l.Take();
}

}  // namespace

Bytes ReadInfoData(const SimChip& chip, const Bytes& req) {
    const ChipView c(chip);
    const std::uint8_t f = Req8(req, 4);
    if (f < 0x10) return TpiInfo(c);
    if (f <= 0x6F) return IspInfo(c, req);
    if (f == 0x74) return AvrDaInfo(c);
    if (f <= 0x7F) return UpdiInfo(c, f);
    if (f <= 0x9F) return XmegaInfo(c, req);
    if (f <= 0xAF) return SamCdleInfo(c, f);
    if (f == 0xB0) return Sam4lInfo(c, req);
    if (f == 0xB8) return SamDescriptorInfo(c, req, false);
    if (f == 0xC0) return SamDescriptorInfo(c, req, true);
    return OtherInfo(c);
}

// The user row as far as the family has one: UPDI one EEPROM page (AVR DA:
// its 32 bytes and what follows, 128 in all), SAM C/D/L 256 bytes, SAM
// D5x/E5x, SAM4L, SAM4S and SAM G5x a 512-byte user page, XMEGA one flash
// page; other families the whole row the unit keeps.
Bytes ReadUserRowData(const SimChip& chip, const Bytes& req) {
    const std::uint8_t f = Req8(req, 4);
    std::size_t n = SimChip::kUserRowBytes;
    if (f == 0x74) n = 128;
    else if (f >= 0x70 && f <= 0x7F) n = Req8(req, 8) != 0 ? Req8(req, 8) : 64;  // one EEPROM page
    else if (f >= 0x80 && f <= 0x9F) n = std::clamp<std::size_t>(Req16(req, 22), 16, kXmegaMaxPage);
    else if (f == 0xA8) n = 512;
    else if (f >= 0xA0 && f <= 0xAF) n = 256;
    else if (f == 0xB0 || f == 0xB8 || f == 0xC0) n = 512;
    return chip.Read(Memory::UserRow, 0, n);
}

std::map<std::uint8_t, SimUnit::Handler> DefaultHandlers() {
    return {
        {0xA3, HandleIdentify},
        {0x53, Checked(HandleSettings)},
        {0x55, Checked(HandleLoadFlash)},
        {0x5A, Checked(HandleLoadData)},
        {0x8A, Checked(HandleReset)},
        {0x93, Checked(HandleOperation)},
        {0x95, Checked(HandleProgFlash)},
        {0x99, Checked(HandleProgEeprom)},
        {0x9B, Checked(HandleReadFlash)},
        {0x9D, Checked(HandleReadEeprom)},
    };
}

}  // namespace dvt::sim
