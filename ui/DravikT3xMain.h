// The main window of the programmer software.
#pragma once

#include <QMainWindow>

#include "DefinDVT36.h"

namespace dvt {

class TDravikATProg : public QMainWindow {
    Q_OBJECT
public:
    explicit TDravikATProg(DvtContext& ctx, QWidget* parent = nullptr);

    DvtContext& Context() { return ctx_; }

private:
    DvtContext& ctx_;
};

// Shared start-up of both editions: sets the application title, creates the
// forms and runs the message loop. languageChinese picks the edition.
int RunProgram(int argc, char** argv, int languageChinese);

}  // namespace dvt
