/*
 * Checks the server's copy of every station's service log. It reads all rows ordered by station
 * and line number and splits them into runs of one station id. For each run it rebuilds a log text
 * from the stored lines and passes it to the same chain check as the local log. Separately, it
 * compares each row's own columns with the fields parsed from its line. The earlier of the two
 * faults is reported as one English sentence per station.
 */
#include "record/central_check.h"

#include "record/central_read.h"
#include "record/odbc.h"
#include "record/upload.h"

namespace krv {

namespace {

// The row's own columns against the line it holds: a column changed on the server shows here even when
// the line was left alone.
bool ColumnsHold(const OdbcRow& row, const std::string& line) {
  ServiceLogContent content;
  // The line is parsed as a one-line log. Anything that does not yield exactly one write counts as
  // columns not holding.
  if (!ParseServiceLog(std::string(kServiceLogHeader) + line + "\r\n", content) || content.writes.size() != 1) {
    return false;
  }
  const LoggedWrite& w = content.writes.front();
  // Column indexes follow the SELECT in `VerifyCentral`: 3 logged_at through 8 fingerprint, and 9
  // is the stored line.
  return row[3] == w.time && row[4] == std::to_string(w.entry.serialNumber) &&
         row[5] == std::to_string(w.entry.deviceType) && row[6] == OutcomeText(w.entry.outcome) &&
         row[7] == w.previousFingerprint && row[8] == w.fingerprint;
}

std::string Finding(const StationCheck& s) {
  const std::string who = "Station " + s.stationName + " (" + s.stationId + "): ";
  const std::string row = "the row of its log's line " + std::to_string(s.line);
  switch (s.fault) {
    case ChainFault::None:
      return who + std::to_string(s.rows) + (s.rows == 1 ? " row" : " rows") + ", the chain is whole.";
    case ChainFault::Changed:
    case ChainFault::NotOurs:
      return who + row + " was changed: it no longer gives its fingerprint.";
    case ChainFault::Removed:
      return who + "a row was removed before " + row + ": it does not follow the row before it.";
    case ChainFault::PutIn:
      return who + row + " was put in: the chain goes on past it from the row before it.";
    // The rows are checked as a text made here, with its header and no anchor: these do not come.
    case ChainFault::Empty:
    case ChainFault::NoAnchor:
    case ChainFault::CannotRead:
      return who + "the rows could not be checked.";
  }
  // Reached only for a fault value the switch does not name.
  return who;
}

void CheckStation(const std::vector<OdbcRow>& rows, std::size_t first, std::size_t count, StationCheck& s) {
  s.stationId = rows[first][0];
  // All rows of the run share the id; the name is taken from the row with the highest line number.
  s.stationName = rows[first + count - 1][1];
  s.rows = count;
  std::string text = kServiceLogHeader;
  // `count` means no mismatch was found; only the first mismatching row is kept.
  std::size_t changedColumns = count;
  for (std::size_t i = 0; i < count; ++i) {
    const OdbcRow& row = rows[first + i];
    text += row[9] + "\r\n";
    if (changedColumns == count && !ColumnsHold(row, row[9])) changedColumns = i;
  }
  const ChainCheck chain = VerifyServiceLog(text);
  // The check names a line of the text made above: line 2 is the station's first row.
  std::size_t faulty = chain.fault == ChainFault::None ? count : chain.line - 2;
  s.fault = chain.fault;
  // A column mismatch wins when it is earlier, or at the same row. For example, a chain fault at
  // row 4 with columns differing at row 2 gives Changed at row 2.
  if (changedColumns < faulty || (changedColumns == faulty && changedColumns < count)) {
    faulty = changedColumns;
    s.fault = ChainFault::Changed;
  }
  // `line` stays 0 when the chain is whole.
  if (faulty < count) s.line = std::stoll(rows[first + faulty][2]);
  s.finding = Finding(s);
}

}  // namespace

bool CentralCheck::Whole() const {
  for (const StationCheck& s : stations) {
    if (s.fault != ChainFault::None) return false;
  }
  // An empty list of stations counts as whole.
  return true;
}

bool VerifyCentral(const std::string& connection, CentralCheck& check, std::string& error, bool& unreachable) {
  // Cleared first, so a failed read leaves no stations from an earlier call.
  check = {};
  std::vector<OdbcRow> rows;
  if (!QueryCentral(connection,
                    "SELECT station_id, station_name, line_number, logged_at, serial_number, device_type, result, "
                    "previous_fingerprint, fingerprint, line FROM krv_record.service_line "
                    "ORDER BY station_id, line_number",
                    {}, rows, error, unreachable)) {
    return false;
  }
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first;
    while (end < rows.size() && rows[end][0] == rows[first][0]) ++end;
    CheckStation(rows, first, end - first, check.stations.emplace_back());
    first = end;
  }
  return true;
}

}  // namespace krv
