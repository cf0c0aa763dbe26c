// The one configuration dialog: builds its pages, boxes and controls from a
// table, each control named as the table names it, and binds them to the
// table's model. Created once and kept; every showing reloads every control
// from the settings record, and only OK stores.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "ConfigDialogModel.h"

class QPushButton;
class QTabWidget;

namespace dvt {

class IDialogs;

class TConfigDialog : public QDialog {
    Q_OBJECT
public:
    // chipName gives the text of the main window's chip-name box.
    TConfigDialog(const CfgDialogTable& table, DvtContext& ctx, IDialogs& dialogs,
                  std::function<std::string()> chipName, QWidget* owner = nullptr);

    void FormShow();       // title, page, every control from the record
    bool BitBtnOKClick();  // stores and closes; false (stays open) when a number is not one

    const ConfigDialogModel& Model() const { return model_; }
    QTabWidget* Pages() const { return pages_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* Place(const std::string& box, int page, QWidget* w);
    void ApplyEnables(std::size_t field, bool checked);
    void ToModel();
    int ControlState(std::size_t field) const;
    void ShowControls();  // every control from the model; no edit
    void Changed(std::size_t field);
    void ShowLive();  // live titles and lines
    void ShowPendingWarnings();

    const CfgDialogTable& table_;
    DvtContext& ctx_;
    IDialogs& dialogs_;
    std::function<std::string()> chipName_;
    ConfigDialogModel model_;
    QTabWidget* pages_ = nullptr;
    std::vector<QWidget*> pageWidgets_;
    std::vector<QWidget*> boxes_;              // by table box
    std::vector<QWidget*> controls_;           // by field: the control (or the row holding it)
    std::vector<std::vector<QWidget*>> parts_; // by field: the buttons of RadioButtons
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<QWidget*> lines_;  // by table line
    bool loading_ = false;
    bool showing_ = false;                        // inside the show event
    std::vector<std::string> pendingWarnings_;    // raised by the showing, shown after it
};

}  // namespace dvt
