#include "FileCommands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <sys/stat.h>

#include "ATxComRT.h"
#include "ChipInitSetts.h"
#include "ChipSelectATx.h"
#include "DVxParsFileAT.h"
#include "FormatText.h"
#include "NumberText.h"
#include "ParseELF.h"
#include "ReportSpans.h"
#include "RunGuard.h"
#include "XmtParseRaw.h"
#include "XmtParseXCfg.h"
#include "XmtTouchSett.h"

namespace dvt {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool HighFlash(const TChipSettings& s) { return s.FlashBase > 0x10000; }

// A load into the EEPROM or user-row image starts without the relative
// addressing a target file may have left, and leaves the target file's flag
// as it was.
class RelativeAddressScope {
public:
    explicit RelativeAddressScope(DvtContext& ctx) : ctx_(ctx), saved_(ctx.FileAddrRelative) {
        ctx.FileAddrRelative = 0;
    }
    ~RelativeAddressScope() { ctx_.FileAddrRelative = saved_; }

private:
    DvtContext& ctx_;
    std::uint8_t saved_;
};

}  // namespace

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileExtension(const std::string& path) {
    const std::string name = FileNameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

TargetFileKind ClassifyTargetFile(const std::string& path) {
    if (FileNameOf(path).find('.') == std::string::npos) return {TargetReader::Binary, true, false};
    const std::string ext = Upper(FileExtension(path));
    if (ext.starts_with("HEX")) return {TargetReader::Hex, false, true};
    if (ext.starts_with("ELF")) return {TargetReader::Elf, false, true};
    if (ext.starts_with("BIN")) return {TargetReader::Binary, false, true};
    if (ext.size() >= 3 && ext[0] == 'S' && ext[1] >= '1' && std::isdigit(static_cast<unsigned char>(ext[2])))
        return {TargetReader::SRecord, false, true};
    return {TargetReader::Binary, true, true};
}

ConfigReport ConfigReportFor(std::uint8_t f) {
    if (f < 0x10) return ConfigReport::AvrTpi;
    if (f < 0x70) return ConfigReport::AvrIsp;
    if (f == 0x74) return ConfigReport::UpdiDx;
    if (f < 0x80) return ConfigReport::Updi;
    if (f < 0xA0) return ConfigReport::Xmega;
    return ConfigReport::Sam;
}

TFileCommands::TFileCommands(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, IFileCommandsHost& host,
                             IChipHost* chipHost, Dialogs texts, DigestFn digest)
    : Digest(std::move(digest)),
      ctx_(ctx),
      checkedDialogs_(dialogs),
      dialogs_(checkedDialogs_),
      log_(log),
      host_(host),
      chipHost_(chipHost),
      texts_(std::move(texts)),
      views_(ctx, host, log) {}

std::string TFileCommands::RegularFileDialogs::OpenFileName(const std::string& title, const std::string& filter) {
    std::string path = inner_.OpenFileName(title, filter);
    // A missing file is left to the command, which reports it in its place.
    struct stat sb {};
    if (!path.empty() && ::stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode)) RequireRegularFile(path);
    return path;
}

void TFileCommands::ReportFileError(const FileIoError& e) {
    dialogs_.MessageBox(MsgKind::Error, std::string(kAppCaption), FileErrorText(ctx_, e));
}

void TFileCommands::Guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const FileIoError& e) {
        ReportFileError(e);
    }
}

bool TFileCommands::ChipChosen() {
    if (ctx_.ChipSelected) return true;
    dialogs_.MessageBox(MsgKind::Information, std::string(kAppCaption), ctx_.Msg("cstSeletChipType"));
    return false;
}

std::size_t TFileCommands::BinaryStartIndex() const {
    const TChipSettings& s = ctx_.ChipSettings;
    return HighFlash(s) ? 0 : std::size_t(s.FlashBase & ~0xFu);
}

// ---- flash target files ----

void TFileCommands::FileOpenBtnClick() {
    Guarded([&] {
        if (!ChipChosen()) return;
        if (RefusedWhileRunning(ctx_, log_, HeldAction::LoadFile)) return;
        if (ctx_.ChipSettings.FamilyCode == 0xFA) {
            LoadTouchConfigFile();
            return;
        }
        const std::string path = dialogs_.OpenFileName(texts_.Open.Title, texts_.Open.Filter);
        if (path.empty()) return;  // Cancel keeps the loaded file's state
        ctx_.UserRowDirty = 0;
        LoadObjectFile(path);
    });
}

void TFileCommands::ReadTargetFile(TargetReader reader, const std::string& path) {
    TChipSettings& s = ctx_.ChipSettings;
    switch (reader) {
    case TargetReader::Hex:
        LoadHexFile(ctx_, dialogs_, path, s.FlashBase, ctx_.FlashImage, ctx_.FileChecksum, ctx_.ImageEnd,
                    ctx_.ImageStart);
        if (ctx_.HexConfigPresent) ApplyConfigSectionData(ctx_, dialogs_);
        break;
    case TargetReader::SRecord:
        LoadSRecordFile(ctx_, dialogs_, path, s.FlashBase, ctx_.FlashImage, ctx_.FileChecksum, ctx_.ImageEnd,
                        ctx_.ImageStart);
        if (ctx_.HexConfigPresent) ApplyConfigSectionData(ctx_, dialogs_);
        break;
    case TargetReader::Elf:
        LoadElfFile(ctx_, dialogs_, log_, path);
        break;
    case TargetReader::Binary:
        LoadBinaryFile(ctx_, dialogs_, path, std::span<std::uint8_t>(ctx_.FlashImage).subspan(BinaryStartIndex()),
                       ctx_.ImageEnd, ctx_.FileChecksum);
        break;
    }
}

void TFileCommands::LoadObjectFile(const std::string& path) {
    // A file that cannot be opened, or is no regular file, is reported
    // before anything is cleared.
    const std::uint64_t size = RegularFile(path).Size();
    // The digest only reads the file: it runs beside the reader and the views.
    // A file far larger than any image is not hashed: the window would wait
    // for all of it, though the readers take only what fits.
    std::future<DigestResult> digest;
    if (size <= DigestLimit)
        digest = std::async(std::launch::async, [fn = Digest, path] {
            DigestResult d;
            d.Code = fn ? fn(path.c_str(), d.Text) : ENOSYS;
            d.Text[kFileDigestTextSize] = '\0';
            return d;
        });
    // Whatever happens below, nothing of the previous file (its bytes, digest
    // or configuration) goes out with this one: the load starts from nothing
    // loaded, the previous file's configuration bytes put back first.
    UndoFileConfiguration(ctx_);
    UnloadTargetFile(ctx_);
    log_.AddInfo(FormatText(ctx_.Msg("cstLoadObjectFile"), {path}));
    ctx_.TargetFileLoaded = 1;
    host_.SetProductName(FileNameOf(path));
    host_.SetStatusPanel(2, path);

    const TargetFileKind kind = ClassifyTargetFile(path);
    if (ReadTarget)
        ReadTarget(kind.Reader, path);
    else
        ReadTargetFile(kind.Reader, path);

    // A file that placed no byte anywhere (empty, or only end and address
    // records) would program an erased chip and report success.
    if (ctx_.FileBytesLoaded == 0) {
        if (digest.valid()) digest.wait();
        ShowUnloaded();
        log_.AddInfo(FormatText(ctx_.Msg("cstTargetFileNoData"), {path}));
        return;
    }
    if (kind.SplitEeprom) SplitEepFromImage();
    if (kind.Reader == TargetReader::Binary) ReportBinaryPastFlash(kind);
    if (kind.RefreshFuseEdits) RefreshFuseEdits();

    const TChipSettings& s = ctx_.ChipSettings;
    views_.ShowFileSummary(s.FlashBase, s.FlashEnd);
    views_.ShowFlashData(s.FlashBase, s.FlashEnd);
    if (s.EepromSize != 0) {
        views_.ShowEepData();
        views_.ShowEepSummary();
    }
    // The load refilled the user row: its view and boxes follow, whatever the family.
    views_.ShowUserSignature();

    if (digest.valid())
        TakeDigest(digest.get());
    else
        log_.AddInfo(FormatText(ctx_.Msg("cstDigestSkipped"), {unsigned(DigestLimit >> 20)}));
}

void TFileCommands::ShowUnloaded() {
    UnloadTargetFile(ctx_);
    host_.ShowNoTargetFile();
    views_.ShowUserSignature();
}

void TFileCommands::ReportBinaryPastFlash(const TargetFileKind& kind) {
    // The bytes a raw file holds past the chip's flash (and past its EEPROM,
    // for a file that carries both) reach no unit.
    const TChipSettings& s = ctx_.ChipSettings;
    const std::uint64_t flashBytes = std::uint64_t(s.FlashEnd) - s.FlashBase + 1;
    const std::uint64_t flashEndIndex = FlashImageSpan(s).First + flashBytes;  // first index past the flash
    const std::uint64_t used = flashEndIndex + (kind.SplitEeprom ? s.EepromSize : 0);
    const std::uint64_t stored = std::uint64_t(std::int64_t(ctx_.ImageEnd) + 1) + BinaryStartIndex();
    if (ctx_.ImageEnd < 0 || stored <= used) return;
    const std::uint64_t first = used - BinaryStartIndex();  // offset in the file
    log_.AddInfo(FormatText(ctx_.Msg("cstBinaryPastFlash"),
                            {(unsigned long long)(stored - used), (unsigned long long)first}));
}

void TFileCommands::TakeDigest(const DigestResult& result) {
    const std::string digest = Upper(std::string(result.Text, strnlen(result.Text, kFileDigestTextSize)));
    if (result.Code != 0) {
        log_.AddInfo(FormatText("MD5 Calculate Error : %d. ", {result.Code}));
        return;
    }
    ctx_.FileDigestText = digest;
    log_.AddInfo("Load File MD5 Check is: " + digest);
    auto at = [&](std::size_t i) { return i < digest.size() ? digest[i] : '0'; };
    for (std::size_t j = 0; j < 16; ++j) ctx_.FileDigest[j] = HexPairToByte(at(2 * j + 1), at(2 * j));
    if (host_.DigestChecksumOption()) {
        const auto& d = ctx_.FileDigest;
        ctx_.FileChecksum =
            std::int32_t(std::uint32_t(d[12]) << 24 | std::uint32_t(d[13]) << 16 | std::uint32_t(d[14]) << 8 | d[15]);
        host_.SetStatusPanel(0, FormatText(ctx_.Msg("cstFileCheckSum4"), {unsigned(ctx_.FileChecksum & 0xFFFF)}));
    }
}

void TFileCommands::SplitEepFromImage() {
    const TChipSettings& s = ctx_.ChipSettings;
    // The EEPROM bytes follow the flash range's last image byte.
    const std::uint64_t first = HighFlash(s) ? std::uint64_t(s.FlashEnd) - s.FlashBase + 1 : std::uint64_t(s.FlashEnd) + 1;
    const std::size_t n = std::min<std::size_t>(s.EepromSize, ctx_.EepromImage.size());
    for (std::size_t i = 0; i < n && first + i < ctx_.FlashImage.size(); ++i)
        ctx_.EepromImage[i] = ctx_.FlashImage[std::size_t(first + i)];
}

void TFileCommands::RefreshFuseEdits() {
    switch (FuseEditRefreshAfterLoad(ctx_.ChipSettings.FamilyCode)) {
    case FuseEditRefresh::AvrTpi: Call(routines_.ShowAvrTpiFuseEdits); break;
    case FuseEditRefresh::Updi: Call(routines_.ShowUpdiSetting); break;
    case FuseEditRefresh::UpdiDx: Call(routines_.ShowUpdiDxSetting); break;
    case FuseEditRefresh::Xmega: Call(routines_.ShowXmegaFuseEdits); break;
    case FuseEditRefresh::HideSam: Call(routines_.HideSamFuseEditors); break;
    case FuseEditRefresh::AvrIsp: Call(routines_.ShowAvrIspFuseEdits); break;
    case FuseEditRefresh::TouchDefaults:
    case FuseEditRefresh::UserSignature: break;  // not in the after-load list
    }
}

// ---- touch-controller configurations ----

void TFileCommands::LoadTouchConfigFile() {
    const std::string path = dialogs_.OpenFileName(texts_.Touch.Title, kTouchConfigFilter);
    if (path.empty()) return;  // Cancel keeps the loaded image
    LoadTouchConfigFile(path);
}

void TFileCommands::UseTouchReaders(std::function<bool()> parseDetails) {
    auto take = [this](const TouchFileResult& r) {
        for (const std::string& line : r.Log) log_.AddInfoLine(line);
        if (r.Result == TouchFileResult::Outcome::ConversionError)
            dialogs_.MessageBox(MsgKind::Error, "", ConvertErrorMessage(ctx_, r.BadNumber), MsgButtons::Ok);
        return r.Loaded();
    };
    routines_.ReadXcfgFile = [this, take, parseDetails = std::move(parseDetails)](const std::string& path) {
        return take(ReadXcfgFile(ctx_, path, parseDetails && parseDetails()));
    };
    routines_.ReadRawConfigFile = [this, take](const std::string& path) { return take(ReadRawConfigFile(ctx_, path)); };
}

void TFileCommands::LoadTargetFile(const std::string& path) {
    if (ctx_.ChipSettings.FamilyCode == 0xFA)
        LoadTouchConfigFile(path);
    else
        LoadObjectFile(path);
}

void TFileCommands::LoadTouchConfigFile(const std::string& path) {
    ctx_.UserRowDirty = 0;
    ctx_.FileDigest.fill(0);
    ctx_.FileDigestText.clear();
    log_.AddInfo("");
    std::fill(ctx_.FlashImage.begin(), ctx_.FlashImage.end(), std::uint8_t(0));
    ctx_.TargetFileLoaded = 1;
    ctx_.TouchImageLoaded = 1;
    ctx_.ReadBackSinceLoad = 0;
    ctx_.FileChecksum = 0;

    log_.AddInfo(FormatText(ctx_.Msg("cstLoadObjectFile"), {path}));
    host_.SetProductName(FileNameOf(path));
    host_.SetStatusPanel(2, path);

    const std::string ext = Upper(FileExtension(path));
    // A file that is refused or cannot be read leaves nothing loaded, and no
    // export is written from it. The readers take the identity and the CRCs
    // as they meet them, and a later file keeps what it does not give: a
    // refused file's values must not stay for it.
    TChipSettings& settings = ctx_.ChipSettings;
    const TChipSettings before = settings;
    auto refused = [&] {
        ShowUnloaded();
        CopyTouchValues(before, settings);
        SetTouchInfoCrcSums(settings);
    };
    bool loaded = true;
    TouchImageSource source = TouchImageSource::ConfigFile;
    try {
        if (ext == "BIN") {
            const std::size_t bytes =
                LoadBinaryFile(ctx_, dialogs_, path, ctx_.FlashImage, ctx_.ImageEnd, ctx_.FileChecksum);
            const TouchFileResult checked = CheckTouchImageFile(ctx_, bytes);
            for (const std::string& line : checked.Log) log_.AddInfoLine(line);
            loaded = checked.Loaded();
            source = TouchImageSource::RawImage;
        } else if (ext == "RAW") {
            if (routines_.ReadRawConfigFile) loaded = routines_.ReadRawConfigFile(path);
        } else if (ext == "XCFG") {
            if (routines_.ReadXcfgFile) loaded = routines_.ReadXcfgFile(path);
        } else {
            log_.AddInfo(ctx_.Msg("cstFailedToReadFile"));
            loaded = false;
        }
    } catch (const FileIoError&) {
        refused();
        throw;
    }
    if (!loaded) {
        refused();
        return;
    }

    // Every form, and the read-back, ends with the same step: the header
    // describes this image, nothing loaded before shows through.
    for (const std::string& line : TakeTouchImage(ctx_, source)) log_.AddInfoLine(line);
    const TChipSettings& s = settings;

    views_.ShowFlashData(s.FlashBase, std::int64_t(s.TouchConfigEnd | 0xF));
    Call(routines_.WriteRawConfigFile);
    if (host_.TouchIndexOption()) Call(routines_.ShowTouchObjectTable);

    log_.AddInfo(FormatText(ctx_.Msg("cstAllDataCheckSum"), {unsigned(s.FlashSum)}));
    log_.AddInfo("");
    host_.SetStatusPanel(0, FormatText(ctx_.Msg("cstFileCheckSum4"), {unsigned(ctx_.FileChecksum & 0xFFFF)}));
    host_.SetStatusPanel(1, FormatText(ctx_.Msg("cstChipchecksum4"), {unsigned(s.FlashSum)}));
}

// ---- EEPROM and user-signature files ----

namespace {

// The readers an EEPROM or user-signature file is read with, by its
// upper-cased extension; S-records from `sRecords` on.
std::optional<TargetReader> ImageFileReader(const std::string& path, std::string_view sRecords) {
    const std::string ext = Upper(FileExtension(path));
    if (ext.starts_with("HEX")) return TargetReader::Hex;
    if (ext.starts_with("BIN")) return TargetReader::Binary;
    if (ext.starts_with(sRecords)) return TargetReader::SRecord;
    return std::nullopt;
}

}  // namespace

void TFileCommands::ReplaceImageFromFile(const std::string& path, std::optional<TargetReader> reader,
                                         std::span<std::uint8_t> image, std::size_t used, std::uint32_t offset,
                                         RecordPlacement placement, const std::function<void()>& shown) {
    // Nothing of an earlier file may be sent or saved with this one.
    std::fill_n(image.begin(), std::min(used, image.size()), std::uint8_t(0xFF));
    std::int32_t sum = 0, highest = 0, lowest = 0;
    try {
        RelativeAddressScope scope(ctx_);
        if (!reader)
            log_.AddInfo(ctx_.Msg("cstFailedToReadFile"));
        else if (*reader == TargetReader::Hex)
            LoadHexFile(ctx_, dialogs_, path, offset, image, sum, highest, lowest, placement);
        else if (*reader == TargetReader::SRecord)
            LoadSRecordFile(ctx_, dialogs_, path, offset, image, sum, highest, lowest, placement);
        else
            LoadBinaryFile(ctx_, dialogs_, path, image, highest, sum);
    } catch (const FileIoError&) {
        // The views and the EEPROM sums follow what the image holds now.
        shown();
        throw;
    }
    shown();
}

void TFileCommands::LoadEEPDataFile1Click() {
    Guarded([&] {
        if (!ChipChosen()) return;
        if (RefusedWhileRunning(ctx_, log_, HeldAction::LoadFile)) return;
        const std::string path = dialogs_.OpenFileName(texts_.Open.Title, texts_.Open.Filter);
        if (path.empty()) return;
        RequireRegularFile(path);  // a file that cannot be opened changes nothing
        log_.AddInfo(FormatText(ctx_.Msg("cstLoadEEPDataFile"), {path}));
        ReplaceImageFromFile(path, ImageFileReader(path, "S"), ctx_.EepromImage, kEepromImageSize, 0,
                             RecordPlacement::FlashRule, [&] {
                                 views_.ShowEepSummary();
                                 views_.ShowEepData();
                                 if (ctx_.ChipSettings.EepromSize != 0) UpdateEepWriteCheck(ctx_, chipHost_);
                             });
    });
}

void TFileCommands::LoadUserSigFile1Click() {
    Guarded([&] {
        if (!ChipChosen()) return;
        if (RefusedWhileRunning(ctx_, log_, HeldAction::LoadFile)) return;
        const std::uint32_t base = UserSignatureBase(ctx_.ChipSettings.FamilyCode);
        const std::string path = dialogs_.OpenFileName(texts_.Open.Title, texts_.Open.Filter);
        if (path.empty()) return;
        RequireRegularFile(path);
        // Records at or above the user row's address land at their offset
        // from it; what lies beyond the image is reported per line.
        ReplaceImageFromFile(path, ImageFileReader(path, "S19"), ctx_.UserRowImage, kUserRowUsed, base,
                             RecordPlacement::Windowed, [&] { views_.ShowUserSignature(); });
    });
}

// ---- saves ----

void TFileCommands::FileSaveBtnClick() {
    Guarded([&] {
        if (!ctx_.TargetFileLoaded) return;
        const std::string path = dialogs_.SaveFileName(texts_.Save.Title, texts_.Save.Filter, texts_.Save.DefaultSuffix);
        if (path.empty()) return;
        const TChipSettings& s = ctx_.ChipSettings;
        const std::uint8_t f = s.FamilyCode;
        // A touch image is the block a unit receives and reads back, whatever
        // the chip's flash range: saved whole, it loads back as the same block.
        if (f == famTouch)
            SaveBinaryFile(path, ctx_.FlashImage, 0, std::int64_t(kTouchImageBytes) - 1);
        else if (f == 0x70 || f == 0x78 || f == 0x74)
            SaveBinaryFile(path, ctx_.FlashImage, s.FlashBase, s.FlashEnd);
        else
            SaveBinaryFile(path, ctx_.FlashImage, 0, std::int64_t(s.FlashEnd) - std::int64_t(s.FlashBase));
        const std::string text = "File of \"" + path + ctx_.Msg("cstSaveSta");
        dialogs_.MessageBox(MsgKind::Information, std::string(kAppCaption), text);
        log_.AddInfo(text);
    });
}

void TFileCommands::SaveEEPDatatoFile1Click() {
    Guarded([&] {
        if (!ctx_.TargetFileLoaded) return;
        const TChipSettings& s = ctx_.ChipSettings;
        if (s.EepromSize == 0) {
            // The image may still hold another chip's data: none of it is this chip's.
            log_.AddInfo(FormatText(ctx_.Msg("cstNoEepromNothingSaved"), {s.ChipName}));
            return;
        }
        const std::string path = dialogs_.SaveFileName(texts_.Save.Title, texts_.Save.Filter, texts_.Save.DefaultSuffix);
        if (path.empty()) return;
        SaveBinaryFile(path, ctx_.EepromImage, 0, std::int64_t(s.EepromEnd) - std::int64_t(s.EepromBase));
    });
}

void TFileCommands::SaveUserSigFile1Click() {
    Guarded([&] {
        const std::string path = dialogs_.SaveFileName(texts_.Save.Title, texts_.Save.Filter, texts_.Save.DefaultSuffix);
        if (path.empty()) return;
        const TChipSettings& s = ctx_.ChipSettings;
        // The whole row a user-row write programs, so the saved file programs
        // it again; a family without a user row saves one flash page.
        const std::size_t row = UserRowBytes(s);
        const std::int64_t end = row != 0 ? std::int64_t(row) - 1 : std::int64_t(s.FlashPageSize) - 1;
        SaveBinaryFile(path, ctx_.UserRowImage, 0, end);
    });
}

// ---- configuration report ----

void TFileCommands::ShowConfigurationSetting1Click() {
    // The reports take the fuse edits into the record first.
    if (RefusedWhileRunning(ctx_, log_, HeldAction::ConfigReport)) return;
    switch (ConfigReportFor(ctx_.ChipSettings.FamilyCode)) {
    case ConfigReport::AvrTpi: Call(routines_.ShowAvrTpiSetting); break;
    case ConfigReport::AvrIsp: Call(routines_.ShowAvrIspSetting); break;
    case ConfigReport::UpdiDx: Call(routines_.ShowUpdiDxSetting); break;
    case ConfigReport::Updi: Call(routines_.ShowUpdiSetting); break;
    case ConfigReport::Xmega: Call(routines_.ShowXmegaSetting); break;
    case ConfigReport::Sam: Call(routines_.ShowSamSetting); break;
    }
}

}  // namespace dvt
