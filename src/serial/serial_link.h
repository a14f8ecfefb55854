#pragma once
// The one serial port of the program (`PortHandle`) with its transmit and receive buffers and the
// five operations the protocol uses. Pauses go through the Clock.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serial/clock.h"
#include "serial/serial_backend.h"

namespace krv {

class SerialLink {
 public:
  using BackendFactory = std::function<std::unique_ptr<SerialBackend>()>;

  static constexpr std::size_t kReceiveSize = 3000;
  static constexpr std::size_t kTransmitSize = 64;
  static constexpr std::chrono::milliseconds kSettlePause{500};

  SerialLink(Clock& clock, BackendFactory factory);

  // Opens and configures the port named by a port entry; the handle is replaced (a port still open is
  // closed first, so it is never leaked). After Unusable the port stays open until Close().
  bool OpenPort(const std::string& entry);
  OpenStatus LastOpenStatus() const { return lastStatus_; }
  int LastOpenError() const { return lastError_; }
  // Why the last OpenPort opened nothing; None when it opened the port.
  OpenFailure LastOpenFailure() const {
    return lastStatus_ == OpenStatus::Failed ? ClassifyOpenError(lastError_) : OpenFailure::None;
  }
  bool Valid() const;  // a port is open
  void Close();        // closes and invalidates; harmless when nothing is open

  // Sends one byte, flushes, pauses. Failures are silent (a closed handle does nothing but pause).
  void SendByte(uint8_t b, int pauseMs);
  // Sends the first `count` bytes of the transmit buffer and waits, bounded by the 2 s write timeout,
  // for the transmitter to be empty.
  bool SendAndDrain(int count);
  // Takes up to `max` bytes already waiting into the start of the receive buffer; bytes beyond keep
  // their old contents. Nothing waiting: purge and false. Returns how many were taken via `taken`.
  bool ReadAvailable(int max, int* taken = nullptr);
  void PurgeReceive();
  // Bytes still waiting after a read; negative when no port is open or it cannot be asked.
  int BytesWaiting() { return backend_ && backend_->IsOpen() ? backend_->BytesWaiting() : -1; }

  std::array<uint8_t, kTransmitSize>& TransmitBuffer() { return tx_; }
  const std::array<uint8_t, kReceiveSize>& ReceiveBuffer() const { return rx_; }

 private:
  Clock& clock_;
  BackendFactory factory_;
  std::unique_ptr<SerialBackend> backend_;
  OpenStatus lastStatus_ = OpenStatus::Failed;
  int lastError_ = 0;
  std::array<uint8_t, kTransmitSize> tx_{};
  std::array<uint8_t, kReceiveSize> rx_{};
};

}  // namespace krv
