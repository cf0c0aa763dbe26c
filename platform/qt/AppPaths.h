// Where the program finds and writes its files: the language files are read
// from the program directory; files the program writes go there when it is
// writable, else to the user's data folder. Tests set the write folder.
#pragma once

#include <QString>

namespace dvt {

QString ProgramDir();                 // the executable's directory, with a trailing '/'
QString WritableDir();                // where written files go, with a trailing '/'
void SetWritableDirForTests(const QString& dir);

}  // namespace dvt
