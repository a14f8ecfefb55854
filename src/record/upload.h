#pragma once
// Store and forward: the local chained log stays the record, and its lines are sent to the central record
// in the log's order. Each new connection first asks the server for the last line of this station it holds,
// and the lines after that one in the log are sent, whatever was sent before: a server that lost lines it
// had taken (a standby promoted before it had them) gets them again. A line the server already holds (keyed
// by station and fingerprint) counts as sent, so a line is never stored twice. How far the log was sent is
// kept beside it as a hint for the count of waiting lines; line numbers always come from the log itself.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "record/odbc.h"
#include "record/record_config.h"
#include "storage/service_log.h"

namespace krv {

inline constexpr const char* kRecordPositionName = "KRV-record-position.ini";
// How long a server that does not answer is waited for.
inline constexpr std::chrono::seconds kRecordTimeout{5};

// Everything an upload needs.
struct RecordSetup {
  std::string logPath;
  std::string connection;
  Station station;
  std::chrono::seconds timeout = kRecordTimeout;  // how long a server that does not answer is waited for
};

// How far the log was sent.
struct UploadPosition {
  std::int64_t line = 0;        // the last line sent or passed by (the header is line 1; 0 before it)
  std::uint64_t offset = 0;     // the byte after it
  std::string lastUpload;       // when a line last reached the server, ISO 8601; "" never
};

// The position kept beside the log: its offset and last upload only, a hint anybody may have edited. Its
// line is left at 0, as a line number is never taken from it.
bool ReadUploadPosition(const std::string& logPath, UploadPosition& position, std::string& error);

// One line of the log that waits to be sent.
struct WaitingLine {
  std::int64_t line = 0;   // its number in the log
  std::uint64_t end = 0;   // the byte after it
  std::string text;        // the line without its line end
  LoggedWrite write;
};

// The chained lines after `position`, in order, at most `limit` of them; `consumed` is the position after
// the last line looked at (lines of the first format and unreadable lines are passed by, never sent).
// Only whole lines are taken: one being appended is left for the next time. The lines are numbered on
// from `position.line`, which must have been counted in the log.
bool WaitingLines(const std::string& logPath, const UploadPosition& position, std::size_t limit,
                  std::vector<WaitingLine>& lines, UploadPosition& consumed, std::string& error);
// How many lines wait.
bool CountWaiting(const std::string& logPath, std::size_t& waiting, std::string& error);

enum class SyncState {
  Done,         // nothing waits
  Unreachable,  // the server could not be reached: the lines wait
  Refused,      // the server refused a line: it and those after it wait
  Failed,       // the log or the position beside it could not be read or kept
};

struct SyncOutcome {
  SyncState state = SyncState::Done;
  std::size_t sent = 0;          // lines the server took now
  std::size_t alreadyThere = 0;  // lines it already held
  std::size_t waiting = 0;       // lines still waiting
  std::string error;
  std::string notice;            // said plainly when the log went on as a new station ("" otherwise)
};

struct SyncOptions {
  // Called after each line the server holds, with the count so far: where a test stops an upload
  // mid-way.
  std::function<void(std::size_t)> afterLine;
};

// Where the log stands against what the server holds of this station: the position after the line whose
// fingerprint is `lastHeld`, its number counted in the log; the start of the log when the log holds no such
// line (or `lastHeld` is "").
bool PositionAfter(const std::string& logPath, const std::string& lastHeld, UploadPosition& position,
                   std::string& error);

// Uploads over one connection, kept open between uploads: the forwarder's. A connection lost, or a server
// that no longer takes writes, is dropped, and the next upload connects again through the servers named.
class RecordUploader {
 public:
  explicit RecordUploader(RecordSetup setup) : setup_(std::move(setup)) {}
  // Sends every waiting line, in order. A server that is down never makes this fail the log: its lines wait.
  SyncOutcome Sync(const SyncOptions& options = {});

 private:
  // One try, over the connection kept or a new one; `out` adds up the lines sent.
  void Send(const SyncOptions& options, SyncOutcome& out);
  // A statement failed: a connection that broke is dropped.
  SyncState Lost(const OdbcError& e, SyncOutcome& out);

  RecordSetup setup_;
  OdbcConnection db_;
  UploadPosition cursor_;  // counted in the log, valid while db_ is open
};

// One upload over a connection of its own (`record sync`): it asks the server what it holds first.
SyncOutcome SyncRecord(const RecordSetup& setup, const SyncOptions& options = {});

struct RecordStatus {
  bool reachable = false;   // a server that takes writes answered
  std::string unreachable;  // why not, when not reachable
  std::string server;       // the server that answered ("address:port"), "" when none did
  bool readOnly = false;    // it answered, but takes no writes (a standby)
  std::size_t waiting = 0;
  std::string lastUpload;   // "" never
};

// Reads the local side and tries the servers (nothing sent): the one that takes writes, and when none
// does, any that answers.
bool ReadRecordStatus(const RecordSetup& setup, RecordStatus& status, std::string& error);

}  // namespace krv
