#pragma once
// The candidate ports of the adapter search.
#include <functional>
#include <string>
#include <vector>

namespace krv {

// Fills `list` with the port entries to try, in order.
// Windows: the values of "HARDWARE\DEVICEMAP\SERIALCOMM" (read-only) through RegistryEntries; false when
// the key is missing or cannot be opened, or holds a value that is not a string: the search then tries
// COM1 to COM255 rather than ending with no button left to press.
// Linux and other POSIX systems: the machine's USB serial devices as device paths, in natural order;
// true also when there are none. Legacy ports are left out: the adapter is a USB device, and the search
// must not send its query to unrelated equipment.
bool ListSerialPorts(std::vector<std::string>& list);

// A way to list the ports: ListSerialPorts, or a test's own.
using PortLister = std::function<bool(std::vector<std::string>&)>;

// The ports an adapter search tries after the remembered one: what `lister` lists, or COM1 to COM255 when
// it cannot list them (or there is no lister), rather than a search with nothing to try.
std::vector<std::string> SearchCandidates(const PortLister& lister);

// The Linux scan behind ListSerialPorts, with its two directories as parameters so it can run on a
// made-up tree: every entry of `sysClassTty` (normally /sys/class/tty) named ttyUSB* or ttyACM*, or
// whose device lies under a USB bus, that has a node in `devDir`, as devDir + "/" + name.
std::vector<std::string> ListUsbSerialPorts(const std::string& sysClassTty, const std::string& devDir);

}  // namespace krv
