/*
 * Lists serial ports by trying them: each candidate is opened and closed at once, and those that
 * refuse are left out. The list is therefore a snapshot, and a listed port may be taken before the
 * caller opens it.
 */
#include "FtdiPortLister.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <sys/stat.h>

namespace dvt {

namespace {
constexpr quint16 kFtdiVendorId = 0x0403;
}

std::vector<std::string> FtdiPortLister::ListPorts() {
    std::vector<std::string> names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        // The vendor is checked before the probe, so ports of other devices are never opened.
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != kFtdiVendorId) continue;
        QSerialPort probe(info);
        if (!probe.open(QIODevice::ReadWrite)) continue;
        probe.close();
        names.push_back(info.portName().toStdString());
    }
    return names;
}

std::vector<std::string> NamedPortLister::ListPorts() {
    std::vector<std::string> names;
    for (const std::string& name : names_) {
        struct stat st {};
        // stat follows symbolic links, so a link to a character device is accepted too.
        if (::stat(name.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        QSerialPort probe(QString::fromStdString(name));
        if (!probe.open(QIODevice::ReadWrite)) continue;
        probe.close();
        names.push_back(name);
    }
    return names;
}

std::unique_ptr<IPortLister> MakeProgramPortLister() {
    const QByteArray named = qgetenv(kPortListVariable);
    // A variable holding only blanks counts as unset.
    if (named.trimmed().isEmpty()) return std::make_unique<FtdiPortLister>();
    return std::make_unique<NamedPortLister>(ParsePortList(named.toStdString()));
}

}  // namespace dvt
