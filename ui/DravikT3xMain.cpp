#include "DravikT3xMain.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

namespace dvt {

TDravikATProg::TDravikATProg(DvtContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName("DravikATProg");
    setWindowTitle("DravikT36 Flash MCU Programmer");
    setFixedSize(852, 627);
    auto* label = new QLabel(this);
    label->setObjectName("InfoPanel");
    setCentralWidget(label);
}

int RunProgram(int argc, char** argv, int languageChinese) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("DravikT36 Flash MCU Programmer");
    auto ctx = MakeContext();
    ctx->LanguageChinese = std::uint8_t(languageChinese);
    TDravikATProg main(*ctx);
    if (QScreen* s = QGuiApplication::primaryScreen())
        main.move(s->availableGeometry().center() - main.rect().center());
    main.show();
    return app.exec();
}

}  // namespace dvt
