/*
 * Shows the program's message boxes and file dialogs with Qt and turns the answers into the
 * toolkit-free types of IDialogs. Each call builds its dialog on the stack and blocks in exec
 * until the user answers. That nested event loop still delivers timers and other events, so
 * callers must expect their state to change meanwhile. Both file methods go through FileName, and
 * every dialog takes its owner from OwnerOf.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace dvt {

namespace {
// A box raised while a dialog is open belongs over that dialog, not behind it
// over the main window.
QWidget* OwnerOf(QWidget* parent) {
    // Null when no modal dialog is open; the configured parent is then the owner.
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : parent;
}
}  // namespace

MsgResult QtDialogs::MessageBox(MsgKind kind, const std::string& caption, const std::string& text,
                                MsgButtons buttons) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case MsgKind::Information: icon = QMessageBox::Information; break;
    case MsgKind::Warning: icon = QMessageBox::Warning; break;
    case MsgKind::Error: icon = QMessageBox::Critical; break;
    case MsgKind::Question: icon = QMessageBox::Question; break;
    }
    // Each button set maps to the Qt buttons of the same names, so the switch on the result below
    // can translate them back one by one.
    QMessageBox::StandardButtons std = QMessageBox::Ok;
    switch (buttons) {
    case MsgButtons::Ok: std = QMessageBox::Ok; break;
    case MsgButtons::OkCancel: std = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::OkAbort: std = QMessageBox::Ok | QMessageBox::Abort; break;
    case MsgButtons::YesNo: std = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::YesNoCancel: std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MsgButtons::YesAbort: std = QMessageBox::Yes | QMessageBox::Abort; break;
    }
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), std, OwnerOf(parent_));
    // Texts come from files and units: never let Qt read them as rich text.
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Ok: return MsgResult::Ok;
    default:  // closed by Escape or the close box
        // Dismissal takes the declining answer the box offers: No for YesNo, Abort for YesAbort,
        // Cancel for YesNoCancel. A box with only Ok has nothing to decline and gives Ok.
        return buttons == MsgButtons::Ok ? MsgResult::Ok
               : buttons == MsgButtons::YesNo    ? MsgResult::No
               : buttons == MsgButtons::YesAbort ? MsgResult::Abort
                                                 : MsgResult::Cancel;
    }
}

// Shared by open and save; an empty defaultSuffix leaves the typed name alone.
std::string QtDialogs::FileName(bool save, const std::string& title, const std::string& filter,
                                const std::string& defaultSuffix) {
    QFileDialog dlg(OwnerOf(parent_), QString::fromStdString(title), QString(), QString::fromStdString(filter));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // ExistingFile accepts only a file that is already there, while AnyFile lets a save name a new
    // one. Both select a single file, so taking the front entry below loses nothing.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!defaultSuffix.empty()) dlg.setDefaultSuffix(QString::fromStdString(defaultSuffix));
    // Cancel and an empty selection both become the empty string, which callers read as Cancel.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return dlg.selectedFiles().front().toStdString();
}

std::string QtDialogs::OpenFileName(const std::string& title, const std::string& filter) {
    // A file without extension is opened as named: a suffix would name another file.
    return FileName(false, title, filter, std::string());
}

std::string QtDialogs::SaveFileName(const std::string& title, const std::string& filter,
                                    const std::string& defaultSuffix) {
    return FileName(true, title, filter, defaultSuffix);
}

void QtDialogs::Beep() { QApplication::beep(); }

}  // namespace dvt
