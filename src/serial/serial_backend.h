#pragma once
// The operating-system side of one serial port. One implementation per OS (POSIX, Windows) and an
// in-memory fake for tests; SerialLink holds the protocol's rules on top of it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace krv {

enum class OpenStatus {
  Failed,      // nothing opened (missing, in use, no permission)
  Unusable,    // opened, but the port refused the event/line set-up: it is open and must be closed
  Ready,       // open at 2400 8N1, raw, no flow control, DTR/RTS cleared
};

// Why a port could not be opened, as far as the user can act on it.
enum class OpenFailure {
  None,          // the last open did not fail
  NoSuchPort,    // no device of that name (unplugged, or mistyped)
  NoPermission,  // Linux refuses the device to users outside its group
  Other,         // in use, or anything else
};

// The platform's reading of an error of LastOpenError() (errno, or GetLastError on Windows, where a port
// that is refused is one in use, never a question of permission).
OpenFailure ClassifyOpenError(int error);

class SerialBackend {
 public:
  virtual ~SerialBackend() = default;

  // entry: the port entry as shown in the port box (a device path on POSIX, "COM7"/"VCP0:COM7" on Windows).
  virtual OpenStatus Open(const std::string& entry) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // errno (POSIX) or GetLastError (Windows) of the last failed Open, 0 after a successful one.
  virtual int LastOpenError() const = 0;

  // Writes n bytes; gives up after 1000 * n + 1000 ms. False on failure or time-out.
  virtual bool Write(const uint8_t* data, std::size_t n) = 0;
  // FlushFileBuffers counterpart: waits (bounded) for written bytes to leave.
  virtual void Flush() = 0;
  // Waits until the transmitter is empty, at most `bound`; the end of the bound counts as failure.
  virtual bool WaitTransmitEmpty(std::chrono::milliseconds bound) = 0;
  // Bytes waiting in the input queue; negative when the port cannot be asked (closed, line gone).
  virtual int BytesWaiting() = 0;
  // Takes up to n waiting bytes without waiting for more; returns the count taken (negative on error).
  virtual int Read(uint8_t* buffer, std::size_t n) = 0;
  virtual void PurgeReceive() = 0;
};

// Makes the backend of the platform the program was built for.
std::unique_ptr<SerialBackend> MakeSystemSerialBackend();

}  // namespace krv
