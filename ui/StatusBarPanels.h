// A status bar made of fixed-width text panels addressed by index.
#pragma once

#include <QStatusBar>
#include <vector>

class QLabel;

namespace dvt {

class TStatusBarPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBarPanels(QWidget* parent = nullptr);

    void AddPanel(const QString& text, int width);
    int PanelCount() const { return int(panels_.size()); }
    QString PanelText(int i) const;
    void SetPanelText(int i, const QString& text);
    QLabel* Panel(int i) const { return panels_.at(std::size_t(i)); }

private:
    std::vector<QLabel*> panels_;
};

}  // namespace dvt
