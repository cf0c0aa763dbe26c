// The windowed program's message boxes, file dialogs and beep.
#pragma once

#include "Dialogs.h"

class QWidget;

namespace dvt {

class QtDialogs : public IDialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    // Stores the pointer and nothing more, so the object can be made before the window and given
    // it later.
    void SetParent(QWidget* parent) { parent_ = parent; }

    MsgResult MessageBox(MsgKind kind, const std::string& caption, const std::string& text,
                         MsgButtons buttons = MsgButtons::Ok) override;
    std::string OpenFileName(const std::string& title, const std::string& filter) override;
    std::string SaveFileName(const std::string& title, const std::string& filter,
                             const std::string& defaultSuffix) override;
    void Beep() override;

private:
    std::string FileName(bool save, const std::string& title, const std::string& filter,
                         const std::string& defaultSuffix);
    // Null by default. The class declares no destructor that would delete it, so the widget must
    // not be destroyed while this pointer still names it.
    QWidget* parent_;
};

}  // namespace dvt
