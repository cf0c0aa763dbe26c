// The port list of the device search: the serial ports of the FTDI USB driver
// that can be opened exclusively, in the combo box's order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dvt {

inline constexpr const char* kNoDeviceText = "No Device Available!";

// Lists the driver's ports that a test open succeeded on, by name ("ttyUSB0").
// The windowed program uses the FTDI lister; tests hand in pseudo-terminals.
class IPortLister {
public:
    virtual ~IPortLister() = default;
    virtual std::vector<std::string> ListPorts() = 0;
    // True when the list is already in channel order (ports named from
    // outside); otherwise the search sorts it as the combo box does.
    virtual bool InChannelOrder() const { return false; }
};

// Text order without regard to letter case, as the sorted combo box keeps its
// items: ttyUSB10 comes before ttyUSB3.
std::vector<std::string> SortPortNames(std::vector<std::string> names);

// The ports named in a list given from outside the program (the DVT_PORTS
// environment variable): names separated by ',' or ':', blanks around them
// dropped, empty names skipped. They take channels 1-4 in the order given.
std::vector<std::string> ParsePortList(std::string_view text);
inline constexpr const char* kPortListVariable = "DVT_PORTS";

// What the combo box shows: its last item, or kNoDeviceText when empty.
std::string PortListShown(const std::vector<std::string>& sorted);

}  // namespace dvt
