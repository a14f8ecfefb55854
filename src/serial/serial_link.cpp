#include "serial/serial_link.h"

#include <algorithm>

namespace krv {

SerialLink::SerialLink(Clock& clock, BackendFactory factory) : clock_(clock), factory_(std::move(factory)) {}

bool SerialLink::OpenPort(const std::string& entry) {
  Close();  // never leak a port that is still open
  backend_ = factory_ ? factory_() : nullptr;
  if (!backend_) {
    lastStatus_ = OpenStatus::Failed;
    lastError_ = 0;
    return false;
  }
  lastStatus_ = backend_->Open(entry);
  lastError_ = backend_->LastOpenError();
  if (lastStatus_ == OpenStatus::Failed) {
    backend_.reset();
    return false;
  }
  // The line settles after configuring; an Unusable port was configured as far as it went.
  clock_.Sleep(kSettlePause);
  return lastStatus_ == OpenStatus::Ready;
}

bool SerialLink::Valid() const { return backend_ && backend_->IsOpen(); }

void SerialLink::Close() {
  if (backend_) backend_->Close();
  backend_.reset();
}

void SerialLink::SendByte(uint8_t b, int pauseMs) {
  tx_[0] = b;
  if (Valid()) {
    backend_->Write(tx_.data(), 1);  // the result is not examined: a lost byte shows as a missing reply
    backend_->Flush();
  }
  clock_.Sleep(std::chrono::milliseconds(pauseMs));
}

bool SerialLink::SendAndDrain(int count) {
  if (!Valid()) return false;
  const auto n = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(kTransmitSize)));
  if (!backend_->Write(tx_.data(), n)) return false;
  // Bounded by the write time-out of the same count, so a port that never reports an empty
  // transmitter cannot hold up the adapter search.
  return backend_->WaitTransmitEmpty(std::chrono::milliseconds(1000 * static_cast<long long>(n) + 1000));
}

bool SerialLink::ReadAvailable(int max, int* taken) {
  if (taken) *taken = 0;
  const int waiting = Valid() ? backend_->BytesWaiting() : -1;
  if (waiting <= 0) {
    PurgeReceive();
    return false;
  }
  const int want = std::clamp(std::min(max, waiting), 0, static_cast<int>(kReceiveSize));
  const int got = backend_->Read(rx_.data(), static_cast<std::size_t>(want));
  if (taken) *taken = std::max(got, 0);
  return true;  // bytes were waiting; what the read itself made of them is the caller's check
}

void SerialLink::PurgeReceive() {
  if (Valid()) backend_->PurgeReceive();
}

}  // namespace krv
