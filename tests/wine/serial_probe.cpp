// krv-win-probe: the Windows serial backend against whatever answers on a port, with real pauses.
// Usage: krv-win-probe [ENTRY]...   With no entry, the entries the system lists (registry, else
// COM1..COM255). Prints each entry probed and "found ENTRY" or "not found"; exits 0 only when found.
#include <cstdio>
#include <string>
#include <vector>

#include "serial/clock.h"
#include "serial/discovery.h"
#include "serial/port_list.h"
#include "serial/serial_backend.h"
#include "serial/serial_link.h"

int main(int argc, char** argv) {
  std::vector<std::string> entries(argv + 1, argv + argc);
  if (entries.empty() && !krv::ListSerialPorts(entries)) {
    std::printf("no registry list\n");
    return 2;
  }
  krv::SystemClock clock;
  krv::SerialLink link(clock, [] { return krv::MakeSystemSerialBackend(); });
  for (const auto& entry : entries) {
    std::printf("probe %s\n", entry.c_str());
    std::fflush(stdout);
    if (krv::ProbeInterface(link, clock, entry)) {
      std::printf("found %s\n", entry.c_str());
      return 0;
    }
    std::printf("open status %d, error %d\n", static_cast<int>(link.LastOpenStatus()), link.LastOpenError());
  }
  std::printf("not found\n");
  return 1;
}
