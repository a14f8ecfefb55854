#pragma once
// Hands logged lines on to the central record in the background: a write only wakes it, and never waits
// for the server. Lines that could not be sent are tried again after a while, and whenever a new line is
// logged.
#include <chrono>
#include <memory>
#include <string>

#include "record/upload.h"

namespace krv {

// What the window shows quietly.
struct ForwarderState {
  bool unreachable = false;  // the last try could not reach the server
  std::size_t waiting = 0;   // lines not yet on the server after the last try
  std::string error;         // the last try's reason, "" when it went through
  std::size_t tries = 0;     // uploads run so far
};

class RecordForwarder {
 public:
  explicit RecordForwarder(RecordSetup setup, std::chrono::seconds retry = std::chrono::seconds{60});
  // Waits for an upload under way only briefly: one stuck on a server that does not answer is left to end
  // by itself.
  ~RecordForwarder();
  RecordForwarder(const RecordForwarder&) = delete;
  RecordForwarder& operator=(const RecordForwarder&) = delete;

  // A line was logged: upload soon. Returns at once.
  void LineLogged();
  ForwarderState State() const;
  // Blocks until no upload is asked for or under way (tests and a program about to end).
  void WaitIdle() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace krv
