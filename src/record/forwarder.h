#pragma once
// Hands logged lines on to the central record in the background: a write only wakes it, and never waits
// for the server. Lines that could not be sent are tried again whenever a new line is logged, and after a
// pause: growing from 1 s to 30 s while no server that takes writes can be reached (a failover is found
// within seconds), `retry` after a server refused a line.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "record/upload.h"
#include "storage/settings_file.h"
#include "storage/write_transaction.h"

namespace krv {

// What the window shows quietly.
struct ForwarderState {
  bool unreachable = false;  // the last try could not reach the server
  std::size_t waiting = 0;   // lines not yet on the server after the last try
  std::string error;         // the last try's reason, "" when it went through
  std::size_t tries = 0;     // uploads run so far
};

class RecordForwarder final : public LoggedLineSink {
 public:
  explicit RecordForwarder(RecordSetup setup, std::chrono::seconds retry = std::chrono::seconds{60},
                           std::chrono::milliseconds grace = std::chrono::seconds{2});
  // Waits for an upload under way only `grace` long: one stuck on a server that does not answer is left
  // to end by itself.
  ~RecordForwarder();
  RecordForwarder(const RecordForwarder&) = delete;
  RecordForwarder& operator=(const RecordForwarder&) = delete;

  // A line was logged: upload soon. Returns at once.
  void LineLogged() override;
  // The same as a call that may outlive this forwarder (a station's slots): after its end it does nothing.
  std::function<void()> Waker() const;
  const RecordSetup& Setup() const;
  ForwarderState State() const;
  // Blocks until no upload is asked for or under way (tests and a program about to end).
  void WaitIdle() const;
  // The same for at most `bound`; false when it passed first.
  bool WaitIdle(std::chrono::milliseconds bound) const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// The record as the settings file at `settingsPath` configures it, its log beside that file: false with
// `error` empty when none is configured, with the reason when one is but cannot be used (a password in
// its connection string, a station that cannot be kept).
bool ConfiguredRecord(const std::string& settingsPath, RecordSetup& setup, std::string& error);

// The forwarder for the record the settings configure; nullptr when there is none (or it cannot be used:
// its lines then wait in the log, and `krvctl record status` tells why).
std::unique_ptr<RecordForwarder> StartRecord(const SettingsFile& settings,
                                             std::chrono::milliseconds grace = std::chrono::seconds{2});

}  // namespace krv
