#include "record/upload.h"

#include <climits>
#include <ctime>
#include <optional>

#include "protocol/whole_number.h"
#include "record/odbc.h"
#include "storage/files.h"
#include "storage/ini_settings_file.h"

namespace krv {

namespace {

constexpr const char* kPositionSection = "Uploaded";
// Read from the log at a time: the lock every appender takes is held only this long.
constexpr std::size_t kChunk = 1 << 20;
// The position is kept after this many lines, and at the end: a crash in between sends them again, and
// the server takes them as already there.
constexpr std::size_t kBatch = 100;

std::string PositionPath(const std::string& logPath) { return JoinPath(FolderOf(logPath), kRecordPositionName); }

bool KeepPosition(const std::string& logPath, const UploadPosition& p, std::string& error) {
  std::string text = IniWithValue("", kPositionSection, "Line", std::to_string(p.line));
  text = IniWithValue(text, kPositionSection, "Offset", std::to_string(p.offset));
  text = IniWithValue(text, kPositionSection, "Last upload", p.lastUpload);
  std::string why;
  if (ReplaceFileAtomically(PositionPath(logPath), text, why)) return true;
  error = "cannot keep the record's upload position in " + PositionPath(logPath) + ": " + why;
  return false;
}

// One line read on its own, by the log's own parser.
bool ParseOne(const std::string& line, LoggedWrite& write) {
  ServiceLogContent content;
  if (!ParseServiceLog(std::string(kServiceLogHeader) + line + "\r\n", content) || content.writes.size() != 1) {
    return false;
  }
  write = std::move(content.writes.front());
  return true;
}

const char* kInsert =
    "INSERT INTO krv_record.service_line (station_id, station_name, line_number, logged_at, serial_number, "
    "device_type, result, previous_fingerprint, fingerprint, line) VALUES ";
const char* kRow = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Rows sent in one statement: a backlog goes in a round trip for each of these, not for each line.
constexpr std::size_t kRowsAtOnce = 10;

void AddRow(const RecordSetup& setup, const WaitingLine& l, std::vector<OdbcValue>& values) {
  const LoggedWrite& w = l.write;
  values.insert(values.end(),
                {setup.station.id, setup.station.name, static_cast<std::int64_t>(l.line), w.time,
                 static_cast<std::int64_t>(w.entry.serialNumber), static_cast<std::int64_t>(w.entry.deviceType),
                 std::string(OutcomeText(w.entry.outcome)), w.previousFingerprint, w.fingerprint, l.text});
}

// Several lines in one statement, all or none.
bool SendLines(OdbcConnection& db, const RecordSetup& setup, const WaitingLine* lines, std::size_t count,
               OdbcError& e) {
  std::string sql = kInsert;
  std::vector<OdbcValue> values;
  for (std::size_t i = 0; i < count; ++i) {
    sql += (i == 0 ? "" : ", ") + std::string(kRow);
    AddRow(setup, lines[i], values);
  }
  return db.Run(sql, values, e);
}

enum class Sent { Taken, AlreadyThere, OtherChain, Refused, Unreachable };

Sent SendLine(OdbcConnection& db, const RecordSetup& setup, const WaitingLine& l, std::string& error) {
  const LoggedWrite& w = l.write;
  OdbcError e;
  if (SendLines(db, setup, &l, 1, e)) return Sent::Taken;
  if (e.Constraint()) {
    // Refused by a key: the line sent before (by a run that stopped before keeping its position), or
    // another line in its place.
    std::vector<OdbcRow> rows;
    OdbcError again;
    if (db.Run("SELECT line_number FROM krv_record.service_line WHERE station_id = ? AND fingerprint = ?",
               {setup.station.id, w.fingerprint}, again, &rows)) {
      if (!rows.empty()) return Sent::AlreadyThere;
      error = "the server refused line " + std::to_string(l.line) +
              " of the service log: it holds another line of this station in its place (" + e.message + ")";
      return Sent::OtherChain;
    }
    e = again;
  }
  error = e.message;
  if (e.Unreachable()) return Sent::Unreachable;
  error = "the server refused line " + std::to_string(l.line) + " of the service log: " + e.message;
  return Sent::Refused;
}

}  // namespace

bool ReadUploadPosition(const std::string& logPath, UploadPosition& position, std::string& error) {
  position = {};
  const std::string path = PositionPath(logPath);
  if (!FileExists(path)) return true;
  std::string text, why;
  if (!ReadWholeFile(path, text, why)) {
    error = "cannot read the record's upload position " + path + ": " + why;
    return false;
  }
  // An offset that does not read is the start: everything is offered again, and the server takes what it
  // holds as sent.
  const std::optional<long long> offset = WholeNumber(IniValue(text, kPositionSection, "Offset"), 0, LLONG_MAX);
  if (offset) position.offset = static_cast<std::uint64_t>(*offset);
  position.lastUpload = IniValue(text, kPositionSection, "Last upload");
  return true;
}

bool WaitingLines(const std::string& logPath, const UploadPosition& position, std::size_t limit,
                  std::vector<WaitingLine>& lines, UploadPosition& consumed, std::string& error) {
  lines.clear();
  consumed = position;
  if (!FileExists(logPath)) return true;
  const std::string cannot = "cannot read the service log " + logPath + ": ";
  for (;;) {
    std::string chunk, why;
    {
      LockedAppendFile file;
      std::uint64_t size = 0;
      if (!file.Open(logPath, why) || !file.Size(size, why)) {
        error = cannot + why;
        return false;
      }
      if (consumed.offset > size) {
        // The log is shorter than what was sent: another log is in its place. Everything in it is
        // offered again; the server tells what it already holds.
        consumed = {};
        consumed.lastUpload = position.lastUpload;
      }
      if (consumed.offset == size) return true;
      if (!file.ReadAt(consumed.offset, static_cast<std::size_t>(std::min<std::uint64_t>(size - consumed.offset, kChunk)),
                       chunk, why)) {
        error = cannot + why;
        return false;
      }
    }
    const std::size_t whole = chunk.rfind('\n');
    if (whole == std::string::npos) {
      if (chunk.size() == kChunk) {
        error = cannot + "a line longer than " + std::to_string(kChunk) + " bytes";
        return false;
      }
      return true;  // a line still being written
    }
    std::size_t start = 0;
    while (start <= whole) {
      const std::size_t end = chunk.find('\n', start);
      WaitingLine l;
      l.text = chunk.substr(start, end - start);
      if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
      const bool header = consumed.offset == 0;
      consumed.offset += end + 1 - start;
      start = end + 1;
      l.line = header ? 1 : consumed.line + 1;
      consumed.line = l.line;
      if (header || !ParseOne(l.text, l.write) || l.write.beforeChain) continue;
      l.end = consumed.offset;
      lines.push_back(std::move(l));
      if (lines.size() == limit) return true;
    }
  }
}

bool CountWaiting(const std::string& logPath, std::size_t& waiting, std::string& error) {
  waiting = 0;
  UploadPosition position, consumed;
  if (!ReadUploadPosition(logPath, position, error)) return false;
  std::vector<WaitingLine> lines;
  do {
    if (!WaitingLines(logPath, position, kBatch * 10, lines, consumed, error)) return false;
    waiting += lines.size();
    position = consumed;
  } while (!lines.empty());
  return true;
}

bool PositionAfter(const std::string& logPath, const std::string& lastHeld, UploadPosition& position,
                   std::string& error) {
  position = {};
  if (lastHeld.empty() || !FileExists(logPath)) return true;
  const std::string cannot = "cannot read the service log " + logPath + ": ";
  UploadPosition at;  // the start of the chunk to read
  for (;;) {
    std::string chunk, why;
    {
      LockedAppendFile file;
      std::uint64_t size = 0;
      if (!file.Open(logPath, why) || !file.Size(size, why) ||
          (at.offset < size &&
           !file.ReadAt(at.offset, static_cast<std::size_t>(std::min<std::uint64_t>(size - at.offset, kChunk)), chunk,
                        why))) {
        error = cannot + why;
        return false;
      }
    }
    const std::size_t whole = chunk.rfind('\n');
    if (whole == std::string::npos) return true;  // not there, or only in a line still being written
    for (std::size_t start = 0; start <= whole;) {
      const std::size_t end = chunk.find('\n', start);
      std::size_t last = end;
      if (last > start && chunk[last - 1] == '\r') --last;
      ++at.line;
      // The line's own fingerprint is its last field.
      if (last - start > lastHeld.size() && chunk[last - lastHeld.size() - 1] == ',' &&
          chunk.compare(last - lastHeld.size(), lastHeld.size(), lastHeld) == 0) {
        position.line = at.line;
        position.offset = at.offset + end + 1;
      }
      start = end + 1;
    }
    at.offset += whole + 1;
  }
}

SyncState RecordUploader::Lost(const OdbcError& e, SyncOutcome& out) {
  out.error = e.message;
  if (!e.Unreachable()) return SyncState::Refused;
  db_.Close();
  return SyncState::Unreachable;
}

SyncOutcome RecordUploader::Sync(const SyncOptions& options) {
  SyncOutcome out;
  const bool kept = db_.IsOpen();
  Send(options, out);
  // A connection kept from an earlier upload may have broken meanwhile (the server restarted, a failover):
  // one new connection is tried before the lines are left waiting.
  if (kept && out.state == SyncState::Unreachable && !db_.IsOpen()) Send(options, out);
  return out;
}

void RecordUploader::Send(const SyncOptions& options, SyncOutcome& out) {
  out.state = SyncState::Done;
  out.error.clear();
  out.waiting = 0;
  UploadPosition hint;
  if (!ReadUploadPosition(setup_.logPath, hint, out.error)) {
    out.state = SyncState::Failed;
    return;
  }
  const auto stop = [&](SyncState state) {
    out.state = state;
    std::string ignored;
    CountWaiting(setup_.logPath, out.waiting, ignored);
  };
  // The identity as kept beside the log now: another process here may have started a new chain, and what
  // the server holds is asked again for it.
  const std::string before = setup_.station.id;
  FollowStationFile(setup_.logPath, setup_.station);
  if (setup_.station.id != before) db_.Close();
  bool newChain = false;
  if (!db_.IsOpen()) {
    OdbcError e;
    if (!db_.Open(ConnectionForWrites(setup_.connection), setup_.timeout, e)) {
      out.error = e.message;
      return stop(SyncState::Unreachable);
    }
    // What this server holds is what counts, whatever an earlier upload was told: a server promoted in the
    // place of one that took lines may lack them.
    std::vector<OdbcRow> rows;
    if (!db_.Run("SELECT fingerprint FROM krv_record.service_line WHERE station_id = ? "
                 "ORDER BY line_number DESC FETCH FIRST 1 ROWS ONLY",
                 {setup_.station.id}, e, &rows)) {
      return stop(Lost(e, out));
    }
    if (!PositionAfter(setup_.logPath, rows.empty() ? "" : rows.front().front(), cursor_, out.error)) {
      db_.Close();
      out.state = SyncState::Failed;
      return;
    }
    cursor_.lastUpload = hint.lastUpload;
  }
  for (;;) {
    std::vector<WaitingLine> lines;
    UploadPosition consumed;
    if (!WaitingLines(setup_.logPath, cursor_, kBatch, lines, consumed, out.error)) {
      out.state = SyncState::Failed;
      return;
    }
    if (lines.empty()) {
      // Lines passed by (the header, lines of the first format) are kept as passed.
      cursor_ = consumed;
      if ((consumed.offset != hint.offset || consumed.lastUpload != hint.lastUpload) &&
          !KeepPosition(setup_.logPath, consumed, out.error)) {
        out.state = SyncState::Failed;
      }
      return;
    }
    UploadPosition reached = cursor_;
    SyncState stopped = SyncState::Done;
    std::size_t together = 0;  // lines after this one that went with it in one statement
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const WaitingLine& l = lines[i];
      Sent sent = Sent::Taken;
      std::string why;
      if (together > 0) {
        --together;
      } else if (const std::size_t n = std::min(kRowsAtOnce, lines.size() - i); n > 1) {
        // A refusal among them is told line by line.
        OdbcError e;
        if (SendLines(db_, setup_, &l, n, e)) {
          together = n - 1;
        } else if (e.Unreachable()) {
          sent = Sent::Unreachable;
          why = e.message;
        } else {
          sent = SendLine(db_, setup_, l, why);
        }
      } else {
        sent = SendLine(db_, setup_, l, why);
      }
      // The server holds another chain under this identity (the log replaced, the folder copied): the log
      // goes on as a new station, from its first line; once, so nothing loops.
      if (sent == Sent::OtherChain && !newChain) {
        newChain = true;
        if (!NewChain(setup_.logPath, setup_.station, l.line, out.notice, out.error)) {
          out.state = SyncState::Failed;
          return;
        }
        out.sent = out.alreadyThere = 0;
        reached = {};
        reached.lastUpload = hint.lastUpload;
        consumed = reached;
        break;
      }
      if (sent == Sent::OtherChain) sent = Sent::Refused;
      if (sent == Sent::Refused || sent == Sent::Unreachable) {
        stopped = sent == Sent::Refused ? SyncState::Refused : SyncState::Unreachable;
        if (sent == Sent::Unreachable) db_.Close();
        out.error = why;
        break;
      }
      ++(sent == Sent::Taken ? out.sent : out.alreadyThere);
      reached.line = l.line;
      reached.offset = l.end;
      reached.lastUpload = Iso8601Local(std::time(nullptr));
      if (options.afterLine) options.afterLine(out.sent + out.alreadyThere);
    }
    if (stopped == SyncState::Done && consumed.offset > reached.offset) {
      consumed.lastUpload = reached.lastUpload;
      reached = consumed;
    }
    if (!KeepPosition(setup_.logPath, reached, out.error)) {
      out.state = SyncState::Failed;
      return;
    }
    cursor_ = reached;
    hint = reached;
    if (stopped != SyncState::Done) return stop(stopped);
  }
}

SyncOutcome SyncRecord(const RecordSetup& setup, const SyncOptions& options) {
  RecordUploader uploader(setup);
  return uploader.Sync(options);
}

bool ReadRecordStatus(const RecordSetup& setup, RecordStatus& status, std::string& error) {
  status = {};
  UploadPosition position;
  if (!ReadUploadPosition(setup.logPath, position, error) || !CountWaiting(setup.logPath, status.waiting, error)) {
    return false;
  }
  status.lastUpload = position.lastUpload;
  // The server that takes writes first; when none does, whether a standby answers at all.
  const auto ask = [&](const std::string& connection, OdbcError& e) {
    OdbcConnection db;
    std::vector<OdbcRow> rows;
    if (!db.Open(connection, setup.timeout, e) ||
        !db.Run("SELECT COALESCE(HOST(inet_server_addr()), 'local'), COALESCE(inet_server_port(), 0), "
                "current_setting('transaction_read_only'), (SELECT COUNT(*) FROM krv_record.service_line "
                "WHERE station_id = ?)",
                {setup.station.id}, e, &rows) ||
        rows.empty()) {
      return false;
    }
    status.server = rows[0][0] + ":" + rows[0][1];
    status.readOnly = rows[0][2] == "on";
    return true;
  };
  OdbcError e;
  status.reachable = ask(ConnectionForWrites(setup.connection), e) && !status.readOnly;
  if (status.reachable) return true;
  status.unreachable = status.readOnly ? "the server takes no writes (a standby)" : e.message;
  OdbcError ignored;
  if (!status.readOnly && e.state.rfind("HYT", 0) != 0) ask(ConnectionForReads(setup.connection), ignored);
  return true;
}

}  // namespace krv
