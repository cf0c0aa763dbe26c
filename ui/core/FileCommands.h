// The target-file commands of the main window: loading flash target files
// (Intel HEX, S-record, ELF, binary), touch-controller configurations,
// EEPROM and user-signature files, saving the images, and the configuration
// report. Plain C++: the window binds its buttons and menu items to the
// *Click commands and implements IFileCommandsHost.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ChipHost.h"
#include "DVxParsFileAT.h"
#include "DefinDVT36.h"
#include "FamilyDispatch.h"
#include "Filesum.h"
#include "Dialogs.h"
#include "ImageViews.h"
#include "InfoLog.h"

namespace dvt {

class FileIoError;

enum class TargetReader { Binary, Hex, Elf, SRecord };

// What the extension of a flash target file asks for.
struct TargetFileKind {
    TargetReader Reader = TargetReader::Binary;
    bool SplitEeprom = false;       // a raw file: flash bytes followed by the EEPROM bytes
    bool RefreshFuseEdits = true;   // not for a file without extension
    bool operator==(const TargetFileKind&) const = default;
};
// By the upper-cased extension, compared from its first character on
// ("a.hexx" is Intel HEX; "a.s1" and "a.srec" are raw binary).
TargetFileKind ClassifyTargetFile(const std::string& path);
// Characters after the last dot of the file name ("" when it has none).
std::string FileExtension(const std::string& path);
std::string FileNameOf(const std::string& path);

// The family routines the file commands call; other modules fill them in.
// An unset routine is skipped.
struct FamilyRoutines {
    // Fuse edits refreshed after a target-file load, and the reports of
    // "Show Configuration Setting" (ShowUpdiSetting and ShowUpdiDxSetting do both).
    std::function<void()> ShowAvrTpiFuseEdits, ShowAvrIspFuseEdits, ShowUpdiSetting, ShowUpdiDxSetting,
        ShowXmegaFuseEdits, HideSamFuseEditors;
    std::function<void()> ShowAvrTpiSetting, ShowAvrIspSetting, ShowXmegaSetting, ShowSamSetting;
    // Touch-controller configurations.
    std::function<void()> WriteRawConfigFile, ShowTouchObjectTable;
    // A reader returns false when it refused the file (its box or log lines
    // are its own); it throws FileIoError when the file cannot be read.
    std::function<bool(const std::string& path)> ReadRawConfigFile, ReadXcfgFile;
};

enum class ConfigReport { AvrTpi, AvrIsp, Updi, UpdiDx, Xmega, Sam };
ConfigReport ConfigReportFor(std::uint8_t familyCode);

// The largest target file whose MD5 digest a load computes (well above a
// target file of these chips, debug sections included): hashing takes time
// in proportion to the whole file, while the readers stop at what the images
// hold.
inline constexpr std::uint64_t kDigestLimit = std::uint64_t(64) << 20;

// A file dialog in the seam's form.
struct FileDialogTexts {
    std::string Title, Filter, DefaultSuffix;
};
inline constexpr const char* kTouchConfigFilter =
    "All Files (*.xcfg *.XCFG *.raw *.RAW);;All XCfg Files (*.xcfg *.XCFG);;All Raw Files (*.raw *.RAW);;"
    "All Binary Files (*.bin *.BIN)";

class TFileCommands {
public:
    struct Dialogs {
        FileDialogTexts Open, Save, Touch;  // OpenDialog1, SaveDialog1, OpenDialogPrj with the touch filter
    };
    using DigestFn = std::function<int(const char* path, char* out)>;
    // chipHost (may be null) gets the EEPROM write check after an EEPROM load.
    // The default digest is named here, at the caller, so that a program that
    // passes its own does not load the digest library.
    TFileCommands(DvtContext& ctx, IDialogs& dialogs, IInfoLog& log, IFileCommandsHost& host, IChipHost* chipHost,
                  Dialogs texts, DigestFn digest = &GetFileMD5);

    TImageViews& Views() { return views_; }
    FamilyRoutines& Routines() { return routines_; }
    // Sets the touch readers of the routines to the chips' readers: a
    // reader's lines go to the log as they stand, and a value that is not a
    // number also into a box. parseDetails tells whether the .xcfg reader
    // logs its sections and objects (the check box ChkBoxParse).
    void UseTouchReaders(std::function<bool()> parseDetails);

    // GetFileMD5 by default; tests fail it. It runs on a worker thread while
    // the file is read.
    DigestFn Digest;
    // A target file larger than this gets no digest (the log line cstDigestSkipped).
    std::uint64_t DigestLimit = kDigestLimit;
    // The flash reader for a kind of file; the real readers by default.
    std::function<void(TargetReader reader, const std::string& path)> ReadTarget;

    // Commands bound to buttons and menu items. A file that cannot be read or
    // written abandons the command with a box that names it.
    void FileOpenBtnClick();
    void FileSaveBtnClick();
    void LoadEEPDataFile1Click();
    void SaveEEPDatatoFile1Click();
    void LoadUserSigFile1Click();
    void SaveUserSigFile1Click();
    void ShowConfigurationSetting1Click();

    // Also called by the project loader; throws FileIoError.
    void LoadObjectFile(const std::string& path);
    // The touch dialog, then the touch load of the chosen file.
    void LoadTouchConfigFile();
    void LoadTouchConfigFile(const std::string& path);
    // The load of the file command for the chosen family without its dialog:
    // a touch configuration for a touch controller, else a flash target file.
    void LoadTargetFile(const std::string& path);
    void SplitEepFromImage();

    // Runs a command; a file error shows its box and ends the command.
    void Guarded(const std::function<void()>& command);
    void ReportFileError(const FileIoError& e);

    // Image index where a raw binary target file starts.
    std::size_t BinaryStartIndex() const;

private:
    // The commands' dialogs: a chosen file that exists but is no regular file
    // (a FIFO, a device, a folder) is refused with the file-error box before
    // the command clears or reads anything.
    class RegularFileDialogs : public IDialogs {
    public:
        explicit RegularFileDialogs(IDialogs& inner) : inner_(inner) {}
        MsgResult MessageBox(MsgKind kind, const std::string& caption, const std::string& text,
                             MsgButtons buttons) override {
            return inner_.MessageBox(kind, caption, text, buttons);
        }
        std::string OpenFileName(const std::string& title, const std::string& filter) override;
        std::string SaveFileName(const std::string& title, const std::string& filter,
                                 const std::string& defaultSuffix) override {
            return inner_.SaveFileName(title, filter, defaultSuffix);
        }
        void Beep() override { inner_.Beep(); }

    private:
        IDialogs& inner_;
    };

    void ReadTargetFile(TargetReader reader, const std::string& path);
    // An EEPROM or user-signature file replaces the first `used` bytes of its
    // image: what the file does not reach reads as erased. No reader (an
    // extension the command does not take) leaves them erased and logs why.
    // `shown` refreshes what depends on the image, also when the read fails.
    void ReplaceImageFromFile(const std::string& path, std::optional<TargetReader> reader,
                              std::span<std::uint8_t> image, std::size_t used, std::uint32_t offset,
                              RecordPlacement placement, const std::function<void()>& shown);
    void RefreshFuseEdits();
    // Nothing loaded (a refused file): the images empty, the window showing no file.
    void ShowUnloaded();
    // The log line about a binary file's bytes past the flash, which are not programmed.
    void ReportBinaryPastFlash(const TargetFileKind& kind);
    struct DigestResult {
        int Code = 0;
        char Text[kFileDigestTextSize + 1] = {};
    };
    void TakeDigest(const DigestResult& result);
    bool ChipChosen();
    static void Call(const std::function<void()>& f) {
        if (f) f();
    }

    DvtContext& ctx_;
    RegularFileDialogs checkedDialogs_;
    IDialogs& dialogs_;
    IInfoLog& log_;
    IFileCommandsHost& host_;
    IChipHost* chipHost_;
    Dialogs texts_;
    TImageViews views_;
    FamilyRoutines routines_;
};

}  // namespace dvt
