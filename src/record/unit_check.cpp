#include "record/unit_check.h"

#include "record/central_read.h"
#include "record/record_config.h"

namespace krv {

std::optional<ChangedSince> ChangedSinceLogged(const std::string& logPath, const std::string& connection,
                                               const DeviceImage& found, bool english, char decimalSeparator) {
  const int32_t serial = found.SerialNumber();
  std::optional<LoggedWrite> last;
  std::string station, error;
  LogPass pass;
  LineList newerDamaged;
  if (LastWriteTo(logPath, serial, last, pass, newerDamaged, error) && last) station = WriteStation(*last, english);
  else last.reset();
  std::vector<CentralWrite> central;
  bool unreachable = false;
  if (!connection.empty() && CheckConnectionString(connection, error) &&
      CentralWritesTo(connection, serial, central, error, unreachable) && !central.empty() &&
      (!last || central.front().write.entry.when >= last->entry.when)) {
    last = central.front().write;
    station = central.front().stationName;
  }
  if (!last) return std::nullopt;
  return ChangedSinceLastWrite(*last, station, found.Block(), english, decimalSeparator);
}

}  // namespace krv
