/*
 * Builds the block to send from the wanted settings and the device's own bytes, judges the
 * verification read, and gives each Finish or AlreadySet call exactly one service-log line through
 * Log.
 */
#include "storage/write_transaction.h"

namespace krv {

WriteTransaction::WriteTransaction(const DeviceImage& before, const SettingsBlock& settings)
    : before_(before), block_(settings) {
  // Done in the constructor, so Block() already holds the transmitter's own bytes from `before`.
  TakeOverPreserved(before_, block_);
}

WriteOutcome JudgeWrite(const SettingsBlock& written, const DeviceImage* readBack) {
  if (!readBack) return WriteOutcome::NoReply;
  SettingsBlock expected = written;
  // The expected block takes the reply's own bytes, so a reply can differ only in those and still
  // be Verified.
  TakeOverPreserved(*readBack, expected);
  return BlocksEqual(expected, *readBack) ? WriteOutcome::Verified : WriteOutcome::Differed;
}

WriteResult WriteTransaction::Finish(const DeviceImage* readBack, std::time_t when, const std::string& logPath,
                                     LoggedLineSink* sink) const {
  return Log(JudgeWrite(block_, readBack), when, logPath, sink);
}

WriteResult WriteTransaction::AlreadySet(std::time_t when, const std::string& logPath, LoggedLineSink* sink) const {
  return Log(WriteOutcome::AlreadySet, when, logPath, sink);
}

WriteResult WriteTransaction::Log(WriteOutcome outcome, std::time_t when, const std::string& logPath,
                                  LoggedLineSink* sink) const {
  WriteResult result;
  result.outcome = outcome;
  result.logged = AppendServiceLog(logPath, WriteEntry(when, before_, block_, result.outcome), result.logError,
                                   &result.fingerprint);
  // The sink hears only of a line that was appended.
  if (result.logged && sink != nullptr) sink->LineLogged();
  return result;
}

}  // namespace krv
