// The port list on Linux: the serial ports of the FTDI USB driver (vendor id
// 0x0403, ttyUSB0 ...), each kept only if an exclusive test open succeeds, so
// a port in use anywhere (this program included) is not listed.
#pragma once

#include "PortDiscovery.h"

namespace dvt {

class FtdiPortLister : public IPortLister {
public:
    std::vector<std::string> ListPorts() override;
};

}  // namespace dvt
