/*
 * Lays out two text labels over a centred OK button whose click ends the dialog with accept.
 */
#include "AboutFwUpAT.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dvt::fwup {

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutForm");
    setWindowTitle("About");
    // Qt deletes the layout and the widgets with the dialog, their parent.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("DravikT36 Device Firmware Upgrade Wizard.", this));
    layout->addWidget(new QLabel("New Version V5.8", this));
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OKButton");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace dvt::fwup
