// The file commands bound to the main window: its buttons and menu items run
// them, its hex views, check boxes, status bar and product edit show their
// results.
#pragma once

#include <QObject>

#include "FileCommands.h"

namespace dvt {

class IChipHost;
class TDravikATProg;

class TFileCommandsUi : public IFileCommandsHost {
public:
    // Connects the window's load and save buttons and menu items, and sets
    // the start-up hook of the user-signature view.
    TFileCommandsUi(TDravikATProg& w, IChipHost* chipHost);

    TFileCommands& Commands() { return commands_; }
    TImageViews& Views() { return commands_.Views(); }

    // IFileCommandsHost
    void ShowHexView(HexViewId view, std::span<const std::uint8_t> image, const HexLayout& layout) override;
    void SetEepromPageVisible(bool visible) override;
    void SetEepromBoxes(bool ticked) override;
    void SetUserSignatureBoxes(bool ticked) override;
    void SetUserRowEraseBox(bool ticked) override;
    void SetProductName(const std::string& name) override;
    void SetStatusPanel(int panel, const std::string& text) override;
    void ShowNoTargetFile() override;
    bool DigestChecksumOption() const override;
    bool TouchIndexOption() const override;

private:
    TDravikATProg& w_;
    TFileCommands commands_;
};

}  // namespace dvt
