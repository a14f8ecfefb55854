#include "record/forwarder.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "storage/files.h"

namespace krv {

namespace {

// After a try that could not reach a server that takes writes, the next comes after a pause that doubles
// from the first to the last, and stays there: a failover is found within seconds, a server down for
// hours is asked twice a minute.
constexpr std::chrono::milliseconds kFirstPause{1000};
constexpr std::chrono::milliseconds kLastPause{30000};

}  // namespace

struct RecordForwarder::Shared {
  explicit Shared(RecordSetup s) : setup(std::move(s)), uploader(setup) {}

  RecordSetup setup;
  RecordUploader uploader;  // used by the thread alone
  std::chrono::seconds retry;
  std::chrono::milliseconds grace;
  std::chrono::milliseconds pause{0};  // before the next try; 0 for none but a new line
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool asked = false;
  bool busy = false;
  bool stopping = false;
  bool finished = false;
  ForwarderState state;

  void Ask() {
    std::lock_guard lock(mutex);
    asked = true;
    changed.notify_all();
  }

  void Run() {
    std::unique_lock lock(mutex);
    // A line logged just before the end is still sent: stopping only ends the waiting.
    while (asked || !stopping) {
      if (!asked) {
        // Lines left waiting are tried again after a pause; otherwise only a new line wakes the thread.
        if (pause.count() > 0) {
          changed.wait_for(lock, pause, [&] { return asked || stopping; });
          asked = asked || !stopping;
        } else {
          changed.wait(lock, [&] { return asked || stopping; });
        }
        if (!asked) break;
      }
      asked = false;
      busy = true;
      lock.unlock();
      const SyncOutcome outcome = uploader.Sync();
      lock.lock();
      busy = false;
      ++state.tries;
      state.unreachable = outcome.state == SyncState::Unreachable;
      state.waiting = outcome.waiting;
      state.error = outcome.state == SyncState::Done ? "" : outcome.error;
      if (state.unreachable) {
        pause = pause < kFirstPause ? kFirstPause : std::min(pause * 2, kLastPause);
      } else {
        pause = outcome.waiting > 0 ? std::chrono::milliseconds(retry) : std::chrono::milliseconds{0};
      }
      changed.notify_all();
    }
    finished = true;
    changed.notify_all();
  }
};

RecordForwarder::RecordForwarder(RecordSetup setup, std::chrono::seconds retry, std::chrono::milliseconds grace)
    : shared_(std::make_shared<Shared>(std::move(setup))) {
  shared_->retry = retry;
  shared_->grace = grace;
  // Lines left from before are sent at the start.
  shared_->asked = true;
  thread_ = std::thread([shared = shared_] { shared->Run(); });
}

RecordForwarder::~RecordForwarder() {
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.notify_all();
  const bool finished = shared_->changed.wait_for(lock, shared_->grace, [&] { return shared_->finished; });
  lock.unlock();
  // An upload that ended is waited for to its thread's very end (its libraries' per-thread state freed), so
  // no thread of it outlives the program. One still waiting on a server past the grace is left to end by
  // itself, within the record's time limit of each statement: it holds its own share of the state.
  if (finished) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void RecordForwarder::LineLogged() { shared_->Ask(); }

std::function<void()> RecordForwarder::Waker() const {
  return [shared = shared_] { shared->Ask(); };
}

const RecordSetup& RecordForwarder::Setup() const { return shared_->setup; }

ForwarderState RecordForwarder::State() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state;
}

void RecordForwarder::WaitIdle() const {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return (!shared_->asked && !shared_->busy) || shared_->finished; });
}

bool RecordForwarder::WaitIdle(std::chrono::milliseconds bound) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, bound, [&] { return (!shared_->asked && !shared_->busy) || shared_->finished; });
}

bool ConfiguredRecord(const std::string& settingsPath, RecordSetup& setup, std::string& error) {
  error.clear();
  setup = {};
  setup.connection = RecordConnection(settingsPath);
  if (setup.connection.empty()) return false;
  setup.logPath = JoinPath(FolderOf(settingsPath), kServiceLogName);
  return CheckConnectionString(setup.connection, error) && LoadStation(setup.logPath, setup.station, error);
}

std::unique_ptr<RecordForwarder> StartRecord(const SettingsFile& settings, std::chrono::milliseconds grace) {
  RecordSetup setup;
  std::string error;
  if (!ConfiguredRecord(settings.Path(), setup, error)) return nullptr;
  return std::make_unique<RecordForwarder>(std::move(setup), std::chrono::seconds{60}, grace);
}

}  // namespace krv
