#pragma once
// Store and forward: the local chained log stays the record, and its lines are sent to the central record
// in the log's order. How far the log was sent is kept beside it; a line the server already holds (keyed by
// station and fingerprint) counts as sent, so a line is never stored twice, and a line whose upload was cut
// off is sent again whole.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
};

// How far the log was sent.
struct UploadPosition {
  std::int64_t line = 1;        // the last line sent or passed by (the header is line 1)
  std::uint64_t offset = 0;     // the byte after it
  std::string lastUpload;       // when a line last reached the server, ISO 8601; "" never
};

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
// Only whole lines are taken: one being appended is left for the next time.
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

// Sends every waiting line, in order. A server that is down never makes this fail the log: its lines wait.
SyncOutcome SyncRecord(const RecordSetup& setup, const SyncOptions& options = {});

struct RecordStatus {
  bool reachable = false;
  std::string unreachable;  // why, when not reachable
  std::size_t waiting = 0;
  std::string lastUpload;   // "" never
};

// Reads the local side and tries the server (one connection, nothing sent).
bool ReadRecordStatus(const RecordSetup& setup, RecordStatus& status, std::string& error);

}  // namespace krv
