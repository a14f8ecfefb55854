/*
 * A scripted serial port for tests. Every backend made by the factory shares one FakeSerialState
 * with the test, which both sets failure flags and reads back counters of opens, closes, flushes,
 * purges and written bytes. Each written byte can be answered through the state's answer callback,
 * whose reply bytes join the incoming queue that BytesWaiting and Read drain in order. The state
 * also points at the most recently built backend.
 */
#include "support/fake_serial.h"

#include <algorithm>

namespace krv::test {

FakeSerialBackend::FakeSerialBackend(std::shared_ptr<FakeSerialState> state) : state_(std::move(state)) {
  state_->latest = this;
}

FakeSerialBackend::~FakeSerialBackend() {
  Close();
  // Clears the pointer only if no newer backend has replaced this one since.
  if (state_->latest == this) state_->latest = nullptr;
}

OpenStatus FakeSerialBackend::Open(const std::string& entry) {
  // Closing first keeps openNow from counting one backend twice when it is reopened.
  Close();
  FakeSerialState& s = *state_;
  s.opened.push_back(entry);
  // The attempt is recorded even while unplugged, but the port stays closed.
  if (s.unplugged) {
    lastError_ = ENODEV;
    return OpenStatus::Failed;
  }
  // Any result other than Failed still opens the port and is returned as given, with openError
  // reported unless the result is Ready.
  lastError_ = s.openResult == OpenStatus::Ready ? 0 : s.openError;
  if (s.openResult == OpenStatus::Failed) return OpenStatus::Failed;
  open_ = true;
  s.mostOpenAtOnce = std::max(s.mostOpenAtOnce, ++s.openNow);
  return s.openResult;
}

void FakeSerialBackend::Close() {
  // Closing twice is harmless and counts only once.
  if (!open_) return;
  open_ = false;
  --state_->openNow;
  ++state_->closes;
}

bool FakeSerialBackend::Write(const uint8_t* data, std::size_t n) {
  FakeSerialState& s = *state_;
  // A failing write stores nothing and triggers no answer.
  if (!open_ || s.unplugged || s.stallWrites) return false;
  for (std::size_t i = 0; i < n; ++i) {
    s.written.push_back(data[i]);
    // Replies are queued at once, so a read right after the write sees them.
    if (s.answer) {
      for (uint8_t b : s.answer(data[i])) s.incoming.push_back(b);
    }
  }
  return true;
}

void FakeSerialBackend::Flush() {
  if (open_) ++state_->flushes;
}

// Returns at once without waiting. Only the flags decide the result.
bool FakeSerialBackend::WaitTransmitEmpty(std::chrono::milliseconds /*bound*/) {
  return open_ && !state_->unplugged && !state_->transmitterStuck;
}

int FakeSerialBackend::BytesWaiting() {
  if (!open_ || state_->unplugged) return -1;
  return static_cast<int>(state_->incoming.size());
}

// Hands over at most n bytes, oldest first, and returns -1 when closed or unplugged.
int FakeSerialBackend::Read(uint8_t* buffer, std::size_t n) {
  FakeSerialState& s = *state_;
  if (!open_ || s.unplugged) return -1;
  std::size_t taken = std::min(n, s.incoming.size());
  for (std::size_t i = 0; i < taken; ++i) {
    buffer[i] = s.incoming.front();
    s.incoming.pop_front();
  }
  return static_cast<int>(taken);
}

void FakeSerialBackend::PurgeReceive() {
  if (!open_ || state_->unplugged) return;
  ++state_->purges;
  state_->incoming.clear();
}

SerialLink::BackendFactory FakeSerialFactory(std::shared_ptr<FakeSerialState> state) {
  // Each call builds a new backend that shares the captured state.
  return [state] { return std::make_unique<FakeSerialBackend>(state); };
}

}  // namespace krv::test
