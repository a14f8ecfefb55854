#pragma once
// One write to a transmitter, from the block as found to the service log's line: what is sent, what
// counts as verified, and the one line the log gets. It does not go on the line itself (the window writes
// from its ticks, krvctl in one go, each through its own transmitter session) and holds no state but its
// own, so writes on several adapters can each have one at the same time.
#include <ctime>
#include <string>

#include "protocol/records.h"
#include "storage/service_log.h"

namespace krv {

// Told of each line the log gets, after it is on the disk: the central record hands it on from there.
class LoggedLineSink {
 public:
  virtual void LineLogged() = 0;

 protected:
  ~LoggedLineSink() = default;
};

// How a write ended, for the front end to put in its own words.
struct WriteResult {
  WriteOutcome outcome = WriteOutcome::NoReply;
  bool logged = false;
  std::string logError;  // why the log's line was not written
  std::string fingerprint;  // the logged line's: the chain's anchor, to keep elsewhere
};

class WriteTransaction {
 public:
  // `settings` are sent with bytes 40..49 as the transmitter holds them in `before`: those are its own.
  WriteTransaction(const DeviceImage& before, const SettingsBlock& settings);

  const DeviceImage& Before() const { return before_; }
  const SettingsBlock& Block() const { return block_; }  // the 64 bytes to send

  // The verification read's reply, or nullptr when none came: the outcome, logged once in the log at
  // `logPath` before anything else happens, so a write that is asked about again gets a line of its own;
  // the line is then handed to `sink` when there is one.
  WriteResult Finish(const DeviceImage* readBack, std::time_t when, const std::string& logPath,
                     LoggedLineSink* sink = nullptr) const;
  // Nothing was sent: the transmitter held the block already (Before() equals Block()). Its line in the
  // log says so, "already set", so the log tells the unit was checked.
  WriteResult AlreadySet(std::time_t when, const std::string& logPath, LoggedLineSink* sink = nullptr) const;

 private:
  WriteResult Log(WriteOutcome outcome, std::time_t when, const std::string& logPath, LoggedLineSink* sink) const;

  DeviceImage before_;
  SettingsBlock block_;
};

// Verified when the reply holds the block written, but for bytes 40..49, which the transmitter may have
// changed itself.
WriteOutcome JudgeWrite(const SettingsBlock& written, const DeviceImage* readBack);

}  // namespace krv
