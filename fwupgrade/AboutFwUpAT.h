// The About box.
#pragma once

#include <QDialog>

namespace dvt::fwup {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
};

}  // namespace dvt::fwup
