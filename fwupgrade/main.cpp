// DravikT36_FwUp: writes the firmware into a programmer unit over USB and
// verifies it.
#include <QApplication>
#include <QThread>

#include "AboutFwUpAT.h"
#include "FtdiDevice.h"
#include "MainFwUpAT.h"
#include "ProgFwUpAT.h"
#include "QtDialogs.h"

int main(int argc, char** argv) {
    using namespace dvt::fwup;
    QApplication app(argc, argv);
    QApplication::setApplicationName(kAppTitle);
    QApplication::setApplicationDisplayName(kAppTitle);

    FtdiDevice device;
    FwUpLink link(device, [](int ms) { QThread::msleep(unsigned(ms)); });
    dvt::QtDialogs dialogs;
    // owned by the main window once parented
    auto* progress = new TProgressForm;
    auto* about = new TAboutForm;
    TFirmWareUG mainForm(link, BuiltInFirmware(), dialogs, *progress, *about);
    progress->setParent(&mainForm, progress->windowFlags());
    about->setParent(&mainForm, about->windowFlags());
    dialogs.SetParent(&mainForm);
    mainForm.show();
    const int rc = app.exec();
    link.CloseUsbPort();
    return rc;
}
