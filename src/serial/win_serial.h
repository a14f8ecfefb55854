#pragma once
// The serial port on Windows, through the communications functions of kernel32.
#include "serial/serial_backend.h"

namespace krv {

class WinSerialBackend final : public SerialBackend {
 public:
  WinSerialBackend() = default;
  ~WinSerialBackend() override;
  WinSerialBackend(const WinSerialBackend&) = delete;
  WinSerialBackend& operator=(const WinSerialBackend&) = delete;

  OpenStatus Open(const std::string& entry) override;
  void Close() override;
  bool IsOpen() const override { return port_ != nullptr; }
  int LastOpenError() const override { return lastError_; }

  bool Write(const uint8_t* data, std::size_t n) override;
  void Flush() override;
  bool WaitTransmitEmpty(std::chrono::milliseconds bound) override;
  int BytesWaiting() override;
  int Read(uint8_t* buffer, std::size_t n) override;
  void PurgeReceive() override;

 private:
  void* port_ = nullptr;  // HANDLE of the open port; null when closed
  void* event_ = nullptr; // manual-reset event of the overlapped calls
  int lastError_ = 0;
};

}  // namespace krv
