// The port list on Linux: the serial ports of the FTDI USB driver (vendor id
// 0x0403, ttyUSB0 ...), each kept only if an exclusive test open succeeds, so
// a port in use anywhere (this program included) is not listed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "PortDiscovery.h"

namespace dvt {

class FtdiPortLister : public IPortLister {
public:
    std::vector<std::string> ListPorts() override;
};

// The ports named from outside (DVT_PORTS), for trying the program with
// simulated units: each name that is a character device and opens is listed,
// in the order given, so that the k-th name is channel k.
class NamedPortLister : public IPortLister {
public:
    explicit NamedPortLister(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> ListPorts() override;
    bool InChannelOrder() const override { return true; }

private:
    std::vector<std::string> names_;
};

// The program's port list: the ports named in DVT_PORTS when it is set,
// else the FTDI ports.
std::unique_ptr<IPortLister> MakeProgramPortLister();

}  // namespace dvt
