#pragma once
// The serial port on POSIX systems: the port entry is a device path, opened as it is.
#include "serial/serial_backend.h"

namespace krv {

class PosixSerialBackend final : public SerialBackend {
 public:
  PosixSerialBackend() = default;
  ~PosixSerialBackend() override;
  PosixSerialBackend(const PosixSerialBackend&) = delete;
  PosixSerialBackend& operator=(const PosixSerialBackend&) = delete;

  OpenStatus Open(const std::string& entry) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  int LastOpenError() const override { return lastError_; }

  bool Write(const uint8_t* data, std::size_t n) override;
  void Flush() override;
  bool WaitTransmitEmpty(std::chrono::milliseconds bound) override;
  int BytesWaiting() override;
  int Read(uint8_t* buffer, std::size_t n) override;
  void PurgeReceive() override;

 private:
  int fd_ = -1;
  int lastError_ = 0;
};

}  // namespace krv
