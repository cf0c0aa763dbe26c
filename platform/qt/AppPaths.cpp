/*
 * Works out the program and write folders, ending each path in '/' so that a file name can be
 * appended directly.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dvt {

namespace {
QString g_writableOverride;

QString WithSlash(QString d) {
    if (!d.endsWith('/')) d += '/';
    return d;
}
}  // namespace

QString ProgramDir() { return WithSlash(QCoreApplication::applicationDirPath()); }

QString WritableDir() {
    // The override wins without any check that the folder exists or is writable; setting an empty
    // one restores the normal choice.
    if (!g_writableOverride.isEmpty()) return WithSlash(g_writableOverride);
    const QString prog = ProgramDir();
    if (QFileInfo(prog).isWritable()) return prog;
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return WithSlash(data);
}

void SetWritableDirForTests(const QString& dir) { g_writableOverride = dir; }

}  // namespace dvt
