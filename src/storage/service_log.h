#pragma once
// The service log: one CSV line for every write to a transmitter, beside the "K-config.ini" in use, on
// the disk before the program goes on. Each line is chained to the one before by a SHA-256 fingerprint,
// so a line changed, removed or put in afterwards shows; lines of the first format (no fingerprint) are
// still read and count as "before the chain". Every reader goes through the log a line at a time, so a
// log of any size is read in the memory of a few lines.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/records.h"
#include "storage/files.h"
#include "storage/iso_time.h"
#include "storage/settings_file.h"
#include "storage/text_lines.h"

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

// A line of the log is about 460 bytes; a longer one than this (names of a length no system gives) is
// read as damaged, never held whole.
inline constexpr std::size_t kMaxServiceLogLine = 16 * 1024;
// How far back from the log's end an append looks for the chain's last line: past this, what ends the
// log is no log of ours, and no line is added to it.
inline constexpr std::uint64_t kChainSearch = 1 << 20;

// How a line of the log ends: a write's outcome, or a read's finding.
enum class WriteOutcome {
  Verified,  // the block read back equals the one written
  Differed,  // the block read back differs, and it was not written again
  NoReply,   // nothing came back to the verification read
  AlreadySet,  // the transmitter held the settings already: checked, nothing written
  // No write: a read found the unit changed since its last logged write. `before` holds what it was
  // found holding, `written` what that write left.
  FoundChanged,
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

// A write's line (or a check that found the settings set already), not a read's finding.
inline bool IsWrite(const ServiceLogEntry& entry) { return entry.outcome != WriteOutcome::FoundChanged; }

// The log's path: beside the settings file.
std::string ServiceLogPath(const SettingsFile& settings);
// "verified", "verification differed", "no reply", "changed since its last write": the log's words.
const char* OutcomeText(WriteOutcome outcome);

// One chained line, CRLF at the end. Its fingerprint is SHA-256 over the line's bytes from its first
// character up to and including the comma before the fingerprint (the eleven fields, the previous
// fingerprint among them, each followed by its comma), written as 64 lower-case hex digits.
std::string ServiceLogLine(const ServiceLogEntry& entry, const std::string& previousFingerprint);

// Whether a write's line could be added now, asked before anything is sent to the transmitter: the log
// (or, when it is missing, its folder) can be written, it is ours, its chain's last line is found from
// its end, and the disk has room for a line. False with the reason when not.
bool ServiceLogCanTakeALine(const std::string& path, std::string& error);

// Appends the entry's line under the log's lock, chained to the last chained line (the header first when
// the log is new). A log that cannot be read, whose first line is not one of our headers, or whose last
// kChainSearch bytes hold no line of it, is left untouched: false with the reason, and no line is
// written. A line that cannot be written whole (a full disk) is taken out again, so the log stays as it was.
// `fingerprint`, when given, gets the new line's: the chain's anchor, to keep elsewhere.
bool AppendServiceLog(const std::string& path, const ServiceLogEntry& entry, std::string& error,
                      std::string* fingerprint = nullptr);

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

// Lines passed by: how many, and which (the first few by number).
struct LineList {
  static constexpr std::size_t kNamed = 5;
  std::size_t count = 0;
  std::vector<std::size_t> named;
  void Add(std::size_t line);
  // "line 7", "lines 7 and 9", "lines 7, 9, 12, 15, 20 and 3 more".
  std::string Text() const;
  // The count and the numbers, in no language: "3 (7, 9, 12)", "8 (7, 9, 12, 15, 20, ...)".
  std::string Numbers() const;
};

// One line after the header, as the reader finds it.
struct LogLine {
  std::size_t number = 0;  // the header is line 1
  bool readable = false;   // a write in either format, which `write` holds
  LoggedWrite write;
  std::string_view text;   // as read, without its line end (valid until the next line is read)
};

// The log front to back, a line at a time.
class ServiceLogReader {
 public:
  // The log at `path` (a missing log has no lines), or a log's text. False with the reason ("cannot read
  // the service log P: why", "P is not a service log of this program (...)") when it cannot be read.
  bool Open(const std::string& path, std::string& error);
  bool OpenText(std::string_view text, std::string& error);
  // The next line; false at the end, or when reading fails (Error() says why).
  bool Next(LogLine& line);
  const std::string& Error() const { return error_; }
  // Where the lines read so far end, and what they are read from: to go back from there.
  std::uint64_t Position() const { return lines_ ? lines_->Position() : 0; }
  ByteSource& Source();

 private:
  bool Start(const std::string& name, std::string& error);

  ReadOnlyFile file_;
  std::optional<TextBytes> text_;
  std::optional<LineReader> lines_;
  std::string error_;
};

// What a pass over the log found besides the writes it handed on.
struct LogPass {
  std::size_t writes = 0;  // writes to the serial number asked for
  LineList skipped;        // lines that are no write in either format (damaged, or cut while written)
};

// Whether the newest line of the log about `serial` is a finding that it held `found` instead of `written`:
// a read that finds the same again logs nothing new.
bool FindingLogged(const std::string& path, int32_t serial, const SettingsBlock& found, const SettingsBlock& written);

// The writes to `serial` newest first, handed to `take` one at a time (it returns false to stop): one pass
// front to back counts them and the lines passed by, one from the end hands them on. False with the
// reason when the log cannot be read or is not ours; a missing log holds no write.
bool WritesNewestFirst(const std::string& path, int32_t serial, LogPass& pass,
                       const std::function<bool(const LoggedWrite&)>& take, std::string& error);

// The last write in the log to `serial` (to any serial number when none is given; a finding is no write).
// `newerDamaged` names the damaged lines after it (or in the whole log, when it holds no such write) that
// may be a later write to that transmitter: what the log says of its last write is then not sure.
bool LastWriteTo(const std::string& path, std::optional<int32_t> serial, std::optional<LoggedWrite>& found,
                 LogPass& pass, LineList& newerDamaged, std::string& error);

// "3 damaged lines of the service log P were skipped: lines 7, 9 and 12".
std::string SkippedText(const std::string& path, const LineList& skipped);

// The writes in a log's text, whole (tests and the fuzz target: a log on the disk is read a line at a time).
struct ServiceLogContent {
  std::vector<LoggedWrite> writes;      // in the file's order
  std::vector<std::size_t> unreadable;  // line numbers of lines that are not a write in either format
};
// False when its first line is not one of our headers.
bool ParseServiceLog(std::string_view text, ServiceLogContent& content);
// The writes to one serial number, newest first.
std::vector<LoggedWrite> WritesTo(const ServiceLogContent& content, int32_t serialNumber);

// What `log verify` finds.
enum class ChainFault {
  None,
  Empty,       // the log has no line at all, not even its header
  NotOurs,     // the first line is not one of our headers
  Changed,     // this line's fields no longer give its fingerprint, or it is no whole line of the log
  Removed,     // this line does not follow the line before it: a line (or more) was removed before it
  PutIn,       // this line was put in between two lines of the chain
  NoAnchor,    // the log is whole, but no line of its chain has the fingerprint it was checked against
  CannotRead,  // the log could not be read to its end
};

struct ChainCheck {
  ChainFault fault = ChainFault::None;
  std::size_t line = 0;         // the line the fault names
  std::size_t beforeChain = 0;  // lines of the first format, before the chain began
  std::size_t chained = 0;      // lines checked in the chain (up to the fault)
  LineList cut;                 // lines cut off while they were written (a crash), which hold no write
  std::string lastFingerprint;  // the chain's last line's (up to the fault), empty before the chain
  std::size_t lastLine = 0;     // and its line number
  std::string anchor;           // the fingerprint checked against, if any
  std::size_t anchorLine = 0;   // the line that has it
  std::string error;            // CannotRead: why
};

// Checks every line against the one before, from the header on, and stops at the first fault; a line cut
// off while it was written (the start of a line of the log, last in the file or passed by by the chain)
// is named but no fault. With `anchor`, a fingerprint kept elsewhere, a line of the chain must have it.
ChainCheck VerifyServiceLog(ByteSource& log, const std::string& anchor = "");
ChainCheck VerifyServiceLog(std::string_view text, const std::string& anchor = "");
// The finding in one English sentence, naming the line.
std::string DescribeChainCheck(const ChainCheck& check);

}  // namespace krv
