#include "record/unit_check.h"

#include "record/central_read.h"
#include "record/record_config.h"

namespace krv {

std::optional<ChangedSince> ChangedSinceLogged(const std::string& logPath, const std::string& connection,
                                               const DeviceImage& found) {
  const int32_t serial = found.SerialNumber();
  std::optional<LoggedWrite> last;
  std::string station, error;
  LogPass pass;
  LineList newerDamaged;
  if (LastWriteTo(logPath, serial, last, pass, newerDamaged, error) && last) station = last->entry.computer;
  else last.reset();
  // With a record, the local log's lines are this station's: named as the record names it, not by the
  // computer, which two installations share.
  Station here;
  if (last && !connection.empty() && LoadStation(logPath, here, error)) station = here.name;
  std::vector<CentralWrite> central;
  bool unreachable = false;
  if (!connection.empty() && CheckConnectionString(connection, error) &&
      CentralWritesTo(connection, serial, central, error, unreachable) && !central.empty() &&
      (!last || central.front().write.entry.when >= last->entry.when)) {
    last = central.front().write;
    station = central.front().stationName;
  }
  if (!last) return std::nullopt;
  return ChangedSinceLastWrite(*last, station, found.Block());
}

std::optional<ChangedSince> CheckUnitRead(const std::string& logPath, const std::string& connection,
                                          const DeviceImage& found, std::time_t now, LoggedLineSink* sink,
                                          std::string& logError) {
  logError.clear();
  std::optional<ChangedSince> changed = ChangedSinceLogged(logPath, connection, found);
  if (!changed || FindingLogged(logPath, found.SerialNumber(), found.Block(), changed->written)) return changed;
  if (!AppendServiceLog(logPath, WriteEntry(now, found, changed->written, WriteOutcome::FoundChanged), logError)) {
    return changed;
  }
  if (sink) sink->LineLogged();
  return changed;
}

}  // namespace krv
