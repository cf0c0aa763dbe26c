/*
 * Builds a modal about box entirely in its constructor: two standard style icons flank the bold
 * title and the version, and the OK button below closes the dialog as accepted.
 */
#include "About.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "DravikT3xMain.h"

namespace dvt {

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner) {
    setObjectName("AboutForm");
    setWindowTitle("About");
    // CustomizeWindowHint drops the default title bar hints, leaving just the title and the close
    // button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* picture1 = new QLabel(this);
    picture1->setObjectName("ProgramIcon");
    picture1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto* picture2 = new QLabel(this);
    picture2->setObjectName("ChipImage");
    picture2->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    auto* title = new QLabel(kApplicationTitle, this);
    title->setObjectName("ProductName");
    // The font is changed on a copy, so it has no effect until setFont hands it back.
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    auto* version = new QLabel("Version V8.8", this);
    version->setObjectName("Version");
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(version);
    auto* top = new QHBoxLayout;
    top->addWidget(picture1);
    top->addLayout(texts, 1);
    top->addWidget(picture2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(OKButton, 0, Qt::AlignHCenter);
    // Must follow the layout code, since sizeHint is computed from the filled layout; 320 x 140 is
    // the lower limit for each dimension.
    setFixedSize(sizeHint().expandedTo(QSize(320, 140)));
}

}  // namespace dvt
