// The three hex views and the two summaries of the loaded images. Other
// modules call them too: the chip choice, the read-back paths, the family
// set-ups and the start-up.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "DefinDVT36.h"
#include "HexLayout.h"
#include "InfoLog.h"

namespace dvt {

enum class HexViewId { Flash, Eeprom, UserSignature };

// What the file commands, views and summaries need of the main window.
class IFileCommandsHost {
public:
    virtual ~IFileCommandsHost() = default;
    // HexViewer, EEPDataView, UsrSignatView: show `layout` over `image`.
    virtual void ShowHexView(HexViewId view, std::span<const std::uint8_t> image, const HexLayout& layout) = 0;
    virtual void SetEepromPageVisible(bool visible) = 0;            // TabSheetEEP
    virtual void SetEepromBoxes(bool ticked) = 0;                   // ChkBoxErsEP, ChkBoxPrgEep
    virtual void SetUserSignatureBoxes(bool ticked) = 0;            // ChkBoxErUrSig, ChkBoxPrgUrSg
    virtual void SetUserRowEraseBox(bool ticked) = 0;               // ChkBoxErsUsr
    virtual void SetProductName(const std::string& name) = 0;       // ProductEdit
    virtual void SetStatusPanel(int panel, const std::string& text) = 0;  // StatusBarX
    virtual bool DigestChecksumOption() const = 0;                  // ChkBoxDpFS
    virtual bool TouchIndexOption() const = 0;                      // ChkBoxTIndx
    // A load that leaves no target file: the file panels and the flash view
    // as at start-up.
    virtual void ShowNoTargetFile() = 0;
};

// A host without a window (a command-line tool, a test): shows nothing, and
// both options are off.
class NoWindowFileHost : public IFileCommandsHost {
public:
    void ShowHexView(HexViewId, std::span<const std::uint8_t>, const HexLayout&) override {}
    void SetEepromPageVisible(bool) override {}
    void SetEepromBoxes(bool) override {}
    void SetUserSignatureBoxes(bool) override {}
    void SetUserRowEraseBox(bool) override {}
    void SetProductName(const std::string&) override {}
    void SetStatusPanel(int, const std::string&) override {}
    void ShowNoTargetFile() override {}
    bool DigestChecksumOption() const override { return false; }
    bool TouchIndexOption() const override { return false; }
};

// The line between the summary blocks.
inline constexpr const char* kSummaryRule = "...........................................";

// Where the user-signature view and files place the user row.
std::uint32_t UserSignatureBase(std::uint8_t familyCode);      // files: 0x804000 for SAM D/L ...
std::uint32_t UserSignatureViewBase(std::uint8_t familyCode);  // view labels: 0x1300, 0x1080 or 0
// Rows of the user-signature view: by family and page size, never more than
// the user-row image holds.
std::size_t UserSignatureRows(const TChipSettings& s);

// The layouts the views get (tested as tables).
HexLayout FlashViewLayout(const TChipSettings& s, std::int64_t start, std::int64_t end);
HexLayout EepromViewLayout(const TChipSettings& s);
HexLayout UserSignatureViewLayout(const TChipSettings& s);

class TImageViews {
public:
    TImageViews(DvtContext& ctx, IFileCommandsHost& host, IInfoLog& log) : ctx_(ctx), host_(host), log_(log) {}

    void ShowFlashData(std::int64_t start, std::int64_t end);
    void ShowEepData();
    void ShowUserSignature();
    void ShowFileSummary(std::int64_t start, std::int64_t end);
    void ShowEepSummary();

private:
    std::string Text(const char* key, std::int64_t value) const;

    DvtContext& ctx_;
    IFileCommandsHost& host_;
    IInfoLog& log_;
};

}  // namespace dvt
