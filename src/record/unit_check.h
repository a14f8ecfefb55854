#pragma once
// Whether a unit just read was changed behind our back: its block against the last logged write to it, in
// the central record where one is configured (so a write at another station counts) and in the local log
// (which also holds the lines still waiting to be sent), the later of the two; and the finding logged. The
// one decision krvctl read, the window and the station each call.
#include <chrono>
#include <cstddef>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/records.h"
#include "storage/changed_since.h"
#include "storage/write_transaction.h"

namespace krv {

struct CentralWrite;

// How long a read waits for the central record's answer, and how long a record that gave none (it could
// not be reached, or did not answer in time) is not asked again: a server that stopped answering delays
// one read of a unit by this wait at most, never each one.
inline constexpr std::chrono::milliseconds kCentralReadWait{750};
inline constexpr std::chrono::seconds kCentralReadQuiet{30};

// The central record as reads of units ask it, one for each front end's record (the station's slots share
// one). Safe to call from several threads.
class CentralReads {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  // `connection` "" for none; `now` is where the quiet span is measured (the steady clock unless given).
  explicit CentralReads(std::string connection, Now now = {});
  // Every station's writes to `serial`, newest first; false when no record is configured, it is quiet
  // after giving no answer, or gives none now within kCentralReadWait.
  bool WritesTo(int32_t serial, std::vector<CentralWrite>& writes);
  // How many times the server was asked.
  std::size_t Tries() const;
  bool Configured() const { return !connection_.empty(); }

 private:
  std::string connection_;
  Now now_;
  mutable std::mutex mutex_;
  std::optional<std::chrono::steady_clock::time_point> quietUntil_;
  std::size_t tries_ = 0;
};

// `central`: the central record, nullptr for none. A log or a record that cannot be read tells nothing: no
// finding, never a failed read.
std::optional<ChangedSince> ChangedSinceLogged(const std::string& logPath, CentralReads* central,
                                               const DeviceImage& found, bool english, char decimalSeparator);

// The same, and a finding logged in the local log (once: a read that finds the same again logs nothing
// new) and handed to `sink` like a write's line. `logError` gets why the finding could not be logged.
std::optional<ChangedSince> CheckUnitRead(const std::string& logPath, CentralReads* central,
                                          const DeviceImage& found, std::time_t now, LoggedLineSink* sink,
                                          bool english, char decimalSeparator, std::string& logError);

}  // namespace krv
