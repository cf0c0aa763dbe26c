// The Qt file dialogs behind the dialog seam, answered as an operator
// answers them: an open dialog gives the file chosen as it is named.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "QtDialogs.h"

namespace dvt {
namespace {

// Answers the next file dialog with `name`; any other window that opens
// meanwhile (a "file not found" box) is closed, so a failure never waits.
void AnswerNextFileDialog(const QString& name) {
    auto* poll = new QTimer;
    auto answered = std::make_shared<QPointer<QFileDialog>>();
    QObject::connect(poll, &QTimer::timeout, [poll, name, answered] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!*answered) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                *answered = dialog;
                dialog->setDirectory(QFileInfo(name).absolutePath());
                dialog->selectFile(QFileInfo(name).fileName());
                QMetaObject::invokeMethod(dialog, "accept");  // as the dialog's own button does
            }
            return;
        }
        if (answered->isNull() || !(*answered)->isVisible()) {
            poll->deleteLater();  // the dialog took the name
            return;
        }
        // The dialog refused the name: its box, then the dialog, are closed.
        if (modal && modal != answered->data()) modal->close();
        else (*answered)->reject();
    });
    poll->start(20);
}

TEST(QtFileDialogs, AnOpenGivesAFileWithoutExtensionAsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString noext = dir.filePath("noext");
    {
        QFile f(noext);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02\x03", 3);
    }
    QtDialogs dialogs(nullptr);
    AnswerNextFileDialog(noext);
    EXPECT_EQ(dialogs.OpenFileName("Open", "All Files (*)"), noext.toStdString());
}

}  // namespace
}  // namespace dvt
