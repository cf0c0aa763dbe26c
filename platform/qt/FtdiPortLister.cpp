#include "FtdiPortLister.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace dvt {

namespace {
constexpr quint16 kFtdiVendorId = 0x0403;
}

std::vector<std::string> FtdiPortLister::ListPorts() {
    std::vector<std::string> names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : ports) {
        if (!info.hasVendorIdentifier() || info.vendorIdentifier() != kFtdiVendorId) continue;
        QSerialPort probe(info);
        if (!probe.open(QIODevice::ReadWrite)) continue;
        probe.close();
        names.push_back(info.portName().toStdString());
    }
    return names;
}

}  // namespace dvt
