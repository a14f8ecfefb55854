#include "record/central_read.h"

#include <algorithm>
#include <optional>
#include <set>

#include "record/central_check.h"
#include "record/odbc.h"
#include "record/record_config.h"
#include "record/upload.h"
#include "storage/iso_time.h"

namespace krv {

bool QueryCentral(const std::string& connection, const std::string& sql, const std::vector<OdbcValue>& parameters,
                  std::vector<OdbcRow>& rows, std::string& error, bool& unreachable) {
  unreachable = false;
  OdbcConnection db;
  OdbcError e;
  // Read-only is enough: any server named that answers, a standby too.
  if (db.Open(ConnectionForReads(connection), kRecordTimeout, e) && db.Run(sql, parameters, e, &rows)) return true;
  unreachable = e.Unreachable();
  error = "cannot read the central record: " + e.message;
  return false;
}

namespace {

// The rows' writes with the time each was made; a row whose line no longer reads is left to
// `record verify`, which names it.
using TimedWrites = std::vector<std::pair<std::time_t, CentralWrite>>;

// "2026-12-18 05:30:01.25" in UTC, as the server gives it, in this computer's local time.
std::string ReceivedAt(std::string utc) {
  if (utc.size() < 19) return utc;
  utc = utc.substr(0, 19) + "Z";
  utc[10] = 'T';
  const std::optional<std::time_t> when = ParseIso8601(utc);
  return when ? Iso8601Local(*when) : utc;
}

// `serial`: only the writes whose line names that transmitter (the line, never the column beside it, which
// may have been changed on the server: `record verify` names such a row).
bool ReadCentralWrites(const std::string& connection, const std::string& where,
                       const std::vector<OdbcValue>& parameters, std::optional<int32_t> serial, TimedWrites& found,
                       std::string& error, bool& unreachable) {
  std::vector<OdbcRow> rows;
  // Lines sent in one statement share their time of arrival: a station's own order breaks the tie.
  const std::string rest =
      " FROM krv_record.service_line" + where + " ORDER BY received_at, station_id, line_number";
  const std::string columns = "SELECT station_id, station_name, line_number, line, fingerprint, ";
  if (!QueryCentral(connection, columns + "received_by, CAST(received_at AT TIME ZONE 'UTC' AS VARCHAR(40))" + rest,
                    parameters, rows, error, unreachable)) {
    // A record made before the server kept who sent each line reads on without it.
    std::string older;
    if (unreachable ||
        !QueryCentral(connection, columns + "NULL, NULL" + rest, parameters, rows, older, unreachable)) {
      return false;
    }
  }
  // A log that went on as a new station sends its lines again under the new identity: a line is one write
  // however many stations hold it, listed at the first that sent it.
  std::set<std::string> seen;
  for (const OdbcRow& row : rows) {
    if (!seen.insert(row[4]).second) continue;
    ServiceLogContent content;
    if (!ParseServiceLog(std::string(kServiceLogHeader) + row[3] + "\r\n", content) || content.writes.size() != 1) {
      continue;
    }
    if (serial && content.writes.front().entry.serialNumber != *serial) continue;
    CentralWrite w{row[0], row[1], std::move(content.writes.front()), row[5], ReceivedAt(row[6])};
    w.write.line = static_cast<std::size_t>(std::stoll(row[2]));
    const std::time_t when = ParseIso8601(w.write.time).value_or(0);
    found.emplace_back(when, std::move(w));
  }
  return true;
}

// In the order the writes were made across stations, whatever their offsets from UTC (newest first, or
// oldest first); one station's own order breaks a tie.
void SortByTime(TimedWrites& found, bool newestFirst) {
  std::stable_sort(found.begin(), found.end(), [newestFirst](const auto& a, const auto& b) {
    if (a.first != b.first) return (a.first > b.first) == newestFirst;
    if (a.second.stationId != b.second.stationId) return a.second.stationId < b.second.stationId;
    return (a.second.write.line > b.second.write.line) == newestFirst;
  });
}

}  // namespace

bool CentralWritesTo(const std::string& connection, int32_t serial, std::vector<CentralWrite>& writes,
                     std::string& error, bool& unreachable) {
  writes.clear();
  TimedWrites found;
  // The column finds the row quickly; the line's own field finds it when the column was changed.
  const std::string field = "%," + std::to_string(serial) + ",%";
  if (!ReadCentralWrites(connection, " WHERE serial_number = ? OR line LIKE ?", {static_cast<std::int64_t>(serial), field},
                         serial, found, error, unreachable)) {
    return false;
  }
  SortByTime(found, true);
  for (auto& [when, w] : found) {
    if (IsWrite(w.write.entry)) writes.push_back(std::move(w));  // a read's finding is no write
  }
  return true;
}

bool ReviewCentral(const std::string& connection, const ReviewSpan& span, const ExceptionSink& sink,
                   std::size_t& count, std::string& error, bool& unreachable) {
  count = 0;
  Review review(span, sink);
  CentralCheck check;
  if (!VerifyCentral(connection, check, error, unreachable)) return false;
  for (const StationCheck& s : check.stations) {
    if (s.fault == ChainFault::None || (!span.station.empty() && s.stationName != span.station)) continue;
    review.Break(ExceptionKind::ChainBroken, s.stationName, static_cast<std::size_t>(s.line), s.finding);
  }
  // Every write, for each unit's last before the span, oldest first.
  TimedWrites found;
  if (!ReadCentralWrites(connection, "", {}, std::nullopt, found, error, unreachable)) return false;
  SortByTime(found, false);
  for (const auto& [when, w] : found) review.Take(w.write, w.stationName);
  review.Finish();
  count = review.Count();
  return true;
}

}  // namespace krv
