#pragma once
// An in-memory serial port. A test sets up a FakeSerialState (how opening goes, what arrives, which
// faults to show), hands FakeSerialFactory(state) to a SerialLink and reads back what the link did.
// Every backend the factory makes shares the state, so it outlives the link's reopening.
#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "serial/serial_link.h"

namespace krv::test {

class FakeSerialBackend;

struct FakeSerialState {
  // Set-up.
  OpenStatus openResult = OpenStatus::Ready;
  int openError = 0;             // reported by LastOpenError when openResult is not Ready
  bool stallWrites = false;      // every write runs into its time-out
  bool transmitterStuck = false; // the transmitter-empty wait never succeeds
  std::deque<uint8_t> incoming;  // bytes waiting to be read
  // Called with every byte written; whatever it returns arrives at once (a scripted far end).
  std::function<std::vector<uint8_t>(uint8_t)> answer;

  // The line is gone: from now on every call fails (opening with ENODEV). Closing still works.
  void Unplug() { unplugged = true; }
  bool unplugged = false;

  // What happened.
  std::vector<std::string> opened;  // entries of every Open call
  std::vector<uint8_t> written;     // bytes of successful writes
  int flushes = 0;
  int purges = 0;
  int closes = 0;
  int openNow = 0;                  // ports currently open
  int mostOpenAtOnce = 0;
  FakeSerialBackend* latest = nullptr;  // the backend the link holds now, null once it is gone
};

class FakeSerialBackend final : public SerialBackend {
 public:
  explicit FakeSerialBackend(std::shared_ptr<FakeSerialState> state);
  ~FakeSerialBackend() override;

  OpenStatus Open(const std::string& entry) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  int LastOpenError() const override { return lastError_; }

  bool Write(const uint8_t* data, std::size_t n) override;
  void Flush() override;
  bool WaitTransmitEmpty(std::chrono::milliseconds bound) override;
  int BytesWaiting() override;
  int Read(uint8_t* buffer, std::size_t n) override;
  void PurgeReceive() override;

  FakeSerialState& State() { return *state_; }

 private:
  std::shared_ptr<FakeSerialState> state_;
  bool open_ = false;
  int lastError_ = 0;
};

SerialLink::BackendFactory FakeSerialFactory(std::shared_ptr<FakeSerialState> state);

}  // namespace krv::test
