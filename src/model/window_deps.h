#pragma once
// What the window is given from outside, so tests can hand in a virtual clock, scripted boxes, a fake or
// simulator-backed port and a settings file of their own.
#include <functional>
#include <string>
#include <vector>

#include "serial/clock.h"
#include "serial/serial_link.h"
#include "model/host.h"

namespace krv {

struct WindowDeps {
  Clock& clock;
  Host& host;
  SerialLink::BackendFactory backendFactory;
  // Fills the candidate port entries; false when the system cannot list its ports.
  std::function<bool(std::vector<std::string>&)> listPorts;
  std::string settingsPath;      // "K-config.ini" beside the executable
  char decimalSeparator = ',';   // the system locale's
  bool runTimers = true;         // tests call Timer1Timer / Timer2Timer themselves
};

}  // namespace krv
