#pragma once
// The service log: one CSV line for every write to a transmitter, beside the "K-config.ini" in use, on
// the disk before the program goes on. Each line is chained to the one before by a SHA-256 fingerprint,
// so a line changed, removed or put in afterwards shows; lines of the first format (no fingerprint) are
// still read and count as "before the chain".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>
#include <string>
#include <string_view>
#include <vector>

#include "storage/settings_file.h"
#include "protocol/records.h"

namespace krv {

inline constexpr const char* kServiceLogName = "KRV-service-log.csv";
// The header a new log starts with.
inline constexpr const char* kServiceLogHeader =
    "time,serial number,device type,model,before,written,result,computer,user,program version,"
    "previous fingerprint,fingerprint\r\n";
// The header of a log begun by the first format: still ours, and new lines are added under it.
inline constexpr const char* kServiceLogHeaderV1 = "time,serial number,device type,model,before,written,result\r\n";
// The previous fingerprint of the chain's first line.
inline constexpr const char* kChainStart = "0000000000000000000000000000000000000000000000000000000000000000";

enum class WriteOutcome {
  Verified,  // the block read back equals the one written
  Differed,  // the block read back differs, and it was not written again
  NoReply,   // nothing came back to the verification read
};

struct ServiceLogEntry {
  std::time_t when = 0;
  int32_t serialNumber = 0;
  uint16_t deviceType = 0;
  SettingsBlock before;   // what the transmitter held before the write
  SettingsBlock written;  // what was sent
  WriteOutcome outcome = WriteOutcome::NoReply;
  std::string computer;        // where: the computer's name
  std::string user;            // who: the user logged in
  std::string programVersion;  // which version of the program wrote
};

// The entry for a write of `written` to the transmitter that held `before`, from this computer, this
// user and this program.
ServiceLogEntry WriteEntry(std::time_t when, const DeviceImage& before, const SettingsBlock& written,
                           WriteOutcome outcome);

// The log's path: beside the settings file.
std::string ServiceLogPath(const SettingsFile& settings);
// "2026-12-15T08:03:07+01:00": local time with its offset from UTC.
std::string Iso8601Local(std::time_t when);
// The local time's offset from UTC at that moment, in seconds east.
long UtcOffsetAt(std::time_t when);
// The inverse of the two above: "2026-12-15T08:03:07+01:00" or "...Z", strictly; nullopt otherwise.
std::optional<std::time_t> ParseIso8601(std::string_view text);
// The same for a given offset, in seconds east of UTC.
std::string Iso8601(std::time_t when, long offsetSeconds);
// The time an ISO 8601 text with its offset names; false when it is not such a text.
bool ParseIso8601(std::string_view text, std::time_t& when);
// "verified", "verification differed", "no reply": the log's words.
const char* OutcomeText(WriteOutcome outcome);

// One chained line, CRLF at the end. Its fingerprint is SHA-256 over the line's bytes from its first
// character up to and including the comma before the fingerprint (the eleven fields, the previous
// fingerprint among them, each followed by its comma), written as 64 lower-case hex digits.
std::string ServiceLogLine(const ServiceLogEntry& entry, const std::string& previousFingerprint);

// Appends the entry's line under the log's lock, chained to the last chained line (the header first when
// the log is new). A log that cannot be read, or whose first line is not one of our headers, is left
// untouched: false with the reason, and no line is written.
bool AppendServiceLog(const std::string& path, const ServiceLogEntry& entry, std::string& error);

// One line of the log as read.
struct LoggedWrite {
  std::size_t line = 0;  // its line number in the file (the header is line 1)
  std::string time;      // as written: ISO 8601 with the UTC offset of the computer that wrote it
  std::string model;     // as written: "KRV-61", "KRV-62" or ""
  ServiceLogEntry entry;  // the entry's fields; computer, user and version are empty before the chain
  std::string previousFingerprint;  // empty before the chain
  std::string fingerprint;          // empty before the chain
  bool beforeChain = false;         // a line of the first format, which the chain does not protect
};

struct ServiceLogContent {
  std::vector<LoggedWrite> writes;   // in the file's order
  std::vector<std::size_t> unreadable;  // line numbers of lines that are not a write in either format
};

// A log grows by a line of about 330 bytes a write, past the cap of the other stored files within a few
// thousand writes; it is read whole up to this size (about 800 000 writes), a larger file is refused with
// the reason. Appending never reads the whole log, so writes and their lines go on at any size.
inline constexpr std::size_t kMaxServiceLogSize = std::size_t{256} << 20;

// The writes in a log's text; false when its first line is not one of our headers.
bool ParseServiceLog(std::string_view text, ServiceLogContent& content);
// Reads and parses the log; false with the reason ("cannot read ...", "... is not a service log of this
// program") when it cannot. A missing log is read as empty.
bool ReadServiceLog(const std::string& path, ServiceLogContent& content, std::string& error);
// The writes to one serial number, newest first (the log's own order, reversed).
std::vector<LoggedWrite> WritesTo(const ServiceLogContent& content, int32_t serialNumber);

// What `log verify` finds.
enum class ChainFault {
  None,
  NotOurs,   // the first line is not one of our headers
  Changed,   // this line's fields no longer give its fingerprint, or it is no whole line of the log
  Removed,   // this line does not follow the line before it: a line (or more) was removed before it
  PutIn,     // this line was put in between two lines of the chain
};

struct ChainCheck {
  ChainFault fault = ChainFault::None;
  std::size_t line = 0;         // the line the fault names
  std::size_t beforeChain = 0;  // lines of the first format, before the chain began
  std::size_t chained = 0;      // lines checked in the chain (up to the fault)
};

// Checks every line against the one before, from the header on, and stops at the first fault.
ChainCheck VerifyServiceLog(std::string_view text);
// The finding in one English sentence, naming the line.
std::string DescribeChainCheck(const ChainCheck& check);

}  // namespace krv
