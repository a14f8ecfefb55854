#pragma once
// Where a station's adapters are plugged in: each port named by the socket it sits in, so that a slot keeps
// its name when adapters are swapped, and plugging learned as the system reports it.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "serial/clock.h"

namespace krv {

struct PluggedPort {
  std::string slot;   // the socket: a /dev/serial/by-path place, a USB location, else the port's own name
  std::string entry;  // what to open
  bool operator==(const PluggedPort&) const = default;
};

class AdapterWatch {
 public:
  virtual ~AdapterWatch() = default;
  // The ports plugged in now, in the order of their slots' names.
  virtual std::vector<PluggedPort> Ports() = 0;
  // Waits at most `bound` for the system to report a port plugged in or pulled out; false when the bound
  // passed first. Ports() is worth asking again either way: a system that tells nothing is rescanned so.
  virtual bool AwaitChange(std::chrono::milliseconds bound) = 0;
};

// How often a station looks at its ports when nothing has been reported.
inline constexpr std::chrono::milliseconds kAdapterRescan{5000};

// Given ports as fixed slots, each named by its entry and plugged while its path exists (a simulated
// adapter's link comes and goes so). Looks every `look` on `clock`.
std::unique_ptr<AdapterWatch> MakeFixedSlotWatch(std::vector<std::string> entries, Clock& clock,
                                                 std::chrono::milliseconds look = std::chrono::milliseconds(500));
// The same on a clock of its own, the system's: a watch that outlives whoever made it.
std::unique_ptr<AdapterWatch> MakeFixedSlotWatch(std::vector<std::string> entries);

// The machine's USB serial ports by socket; plugging from the system's device notifications (libudev on
// Linux, device-change messages on Windows), a wait of the whole bound where there are none.
std::unique_ptr<AdapterWatch> MakeSystemAdapterWatch();

// The socket of the device node `node` on Linux: the name of the link in `byPathDir` (normally
// /dev/serial/by-path) that leads to it, else `node` itself.
std::string SlotOfNode(const std::string& node, const std::string& byPathDir);

}  // namespace krv
