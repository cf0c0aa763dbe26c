// A group box holding a column-arranged set of radio buttons, addressed by
// item index. Like the class library's radio group it reports a click every
// time the index changes, whether the user or the program changed it.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace dvt {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int itemIndex() const { return index_; }
    void setItemIndex(int index);  // -1 clears the choice

    int itemCount() const { return int(buttons_.size()); }
    QString itemText(int i) const;
    void setItemText(int i, const QString& text);
    QRadioButton* itemButton(int i) const { return buttons_.at(std::size_t(i)); }
    int columns() const { return columns_; }

signals:
    void clicked();

private:
    void onToggled(int id, bool checked);

    QButtonGroup* group_;
    QGridLayout* grid_;
    std::vector<QRadioButton*> buttons_;
    int columns_;
    int index_ = -1;
};

}  // namespace dvt
