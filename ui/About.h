// The About box.
#pragma once

#include <QDialog>

class QPushButton;

namespace dvt {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner = nullptr);
    QPushButton* OKButton = nullptr;
};

}  // namespace dvt
