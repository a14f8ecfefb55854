/*
 * Decides whether a unit just read differs from the last write logged for it, asking both the
 * central record and the local log, and logs that finding once. CentralReads bounds each question
 * to the server with a timed wait on a detached thread, and after a question that gave no answer
 * it stops asking for a quiet span. Its mutex guards the quiet deadline and the try count.
 */
#include "record/unit_check.h"

#include <condition_variable>
#include <memory>
#include <thread>

#include "record/central_read.h"
#include "record/record_config.h"

namespace krv {

CentralReads::CentralReads(std::string connection, Now now) : connection_(std::move(connection)), now_(std::move(now)) {
  std::string ignored;
  // A connection string that is refused is never asked.
  if (!CheckConnectionString(connection_, ignored)) connection_.clear();
  // An empty `now` falls back to the steady clock, so now_ can always be called.
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
}

std::size_t CentralReads::Tries() const {
  std::lock_guard lock(mutex_);
  return tries_;
}

bool CentralReads::WritesTo(int32_t serial, std::vector<CentralWrite>& writes) {
  if (connection_.empty()) return false;
  {
    std::lock_guard lock(mutex_);
    // While quiet, the server is neither asked nor counted; once the span has passed it is cleared
    // and this call counts as a try.
    if (quietUntil_ && now_() < *quietUntil_) return false;
    quietUntil_.reset();
    ++tries_;
  }
  // Asked on a thread of its own, which a server that does not answer holds up to its own time-out: the
  // read waits for it only so long.
  struct Answer {
    std::mutex mutex;
    std::condition_variable done;
    bool ready = false;
    bool read = false;
    std::vector<CentralWrite> writes;
  };
  const auto answer = std::make_shared<Answer>();
  // The thread holds its own copy of the connection and a share of Answer, so both outlive this
  // call when the wait runs out first.
  std::thread([answer, connection = connection_, serial] {
    std::vector<CentralWrite> found;
    std::string error;
    bool unreachable = false;
    const bool read = CentralWritesTo(connection, serial, found, error, unreachable);
    std::lock_guard lock(answer->mutex);
    answer->read = read;
    answer->writes = std::move(found);
    answer->ready = true;
    answer->done.notify_all();
  }).detach();
  bool read = false;
  {
    std::unique_lock lock(answer->mutex);
    // Writes are taken only when the thread finished in time and its read succeeded; otherwise
    // `writes` is left as it was.
    if (answer->done.wait_for(lock, kCentralReadWait, [&] { return answer->ready; }) && answer->read) {
      read = true;
      writes = std::move(answer->writes);
    }
  }
  if (!read) {
    std::lock_guard lock(mutex_);
    // A late answer or a failed read starts a quiet span of kCentralReadQuiet.
    quietUntil_ = now_() + kCentralReadQuiet;
  }
  return read;
}

std::optional<ChangedSince> ChangedSinceLogged(const std::string& logPath, CentralReads* central,
                                               const DeviceImage& found, bool english, char decimalSeparator) {
  const int32_t serial = found.SerialNumber();
  std::optional<LoggedWrite> last;
  std::string station, error;
  LogPass pass;
  LineList newerDamaged;
  if (LastWriteTo(logPath, serial, last, pass, newerDamaged, error) && last) station = WriteStation(*last, english);
  else last.reset();
  // With a record, the local log's lines are this station's: named as the record names it, not by the
  // computer, which two installations share.
  Station here;
  const bool configured = central != nullptr && central->Configured();
  // LoadStation can make the station file when there is none; if it fails, the name from the log
  // line stays.
  if (last && configured && LoadStation(logPath, here, error)) station = here.name;
  std::vector<CentralWrite> centralWrites;
  // The central write wins a tie with the local one, and is taken alone when the log gives none.
  if (configured && central->WritesTo(serial, centralWrites) && !centralWrites.empty() &&
      (!last || centralWrites.front().write.entry.when >= last->entry.when)) {
    last = centralWrites.front().write;
    station = centralWrites.front().stationName;
  }
  if (!last) return std::nullopt;
  return ChangedSinceLastWrite(*last, station, found.Block(), english, decimalSeparator);
}

std::optional<ChangedSince> CheckUnitRead(const std::string& logPath, CentralReads* central,
                                          const DeviceImage& found, std::time_t now, LoggedLineSink* sink,
                                          bool english, char decimalSeparator, std::string& logError) {
  logError.clear();
  std::optional<ChangedSince> changed = ChangedSinceLogged(logPath, central, found, english, decimalSeparator);
  // No change, or a change already logged for this block, returns without writing again.
  if (!changed || FindingLogged(logPath, found.SerialNumber(), found.Block(), changed->written)) return changed;
  // When the line cannot be appended, the finding is still returned and the sink is not told.
  if (!AppendServiceLog(logPath, WriteEntry(now, found, changed->written, WriteOutcome::FoundChanged), logError)) {
    return changed;
  }
  if (sink) sink->LineLogged();
  return changed;
}

}  // namespace krv
