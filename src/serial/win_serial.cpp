#include "serial/win_serial.h"

#include <windows.h>

#include "serial/port_names.h"
#include "platform/win_wide_text.h"

namespace krv {

namespace {

constexpr DWORD kInputQueue = 3000;
constexpr DWORD kOutputQueue = 64;
constexpr DWORD kReadBound = 1000;  // a read only takes bytes already waiting

// Waits for an overlapped call that went pending, at most `boundMs`; past the bound it is cancelled.
bool Finish(HANDLE port, OVERLAPPED& ov, DWORD& count, DWORD boundMs) {
  if (GetLastError() != ERROR_IO_PENDING) return false;
  if (WaitForSingleObject(ov.hEvent, boundMs) != WAIT_OBJECT_0) {
    CancelIo(port);
    GetOverlappedResult(port, &ov, &count, TRUE);
    return false;
  }
  return GetOverlappedResult(port, &ov, &count, FALSE) != FALSE;
}

}  // namespace

WinSerialBackend::~WinSerialBackend() { Close(); }

OpenStatus WinSerialBackend::Open(const std::string& entry) {
  Close();
  const std::string path = WindowsDevicePath(entry);
  // Overlapped only so that the transmitter-empty wait can be given a time limit; every call still
  // completes before it returns.
  HANDLE port = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    lastError_ = static_cast<int>(GetLastError());
    return OpenStatus::Failed;
  }
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) {
    lastError_ = static_cast<int>(GetLastError());
    CloseHandle(port);
    return OpenStatus::Failed;
  }
  port_ = port;
  event_ = event;
  lastError_ = 0;

  SetupComm(port, kInputQueue, kOutputQueue);

  static_assert(sizeof(DCB) == 28, "the line settings record is 28 bytes");
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  GetCommState(port, &dcb);
  dcb.BaudRate = CBR_2400;
  // The whole flag word is 2: only fParity. No flow control of any kind, DTR and RTS held inactive.
  dcb.fBinary = 0;
  dcb.fParity = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fTXContinueOnXoff = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fErrorChar = 0;
  dcb.fNull = 0;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = 0;
  dcb.fDummy2 = 0;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.ByteSize = 8;
  SetCommState(port, &dcb);

  const bool masked = SetCommMask(port, EV_TXEMPTY) != FALSE;
  if (!masked) lastError_ = static_cast<int>(GetLastError());

  // A write of n bytes gives up after 1000 * n + 1000 ms; the read time-outs stay as the driver has them.
  COMMTIMEOUTS timeouts{};
  GetCommTimeouts(port, &timeouts);
  timeouts.WriteTotalTimeoutMultiplier = 1000;
  timeouts.WriteTotalTimeoutConstant = 1000;
  SetCommTimeouts(port, &timeouts);

  return masked ? OpenStatus::Ready : OpenStatus::Unusable;
}

void WinSerialBackend::Close() {
  if (port_ != nullptr) CloseHandle(static_cast<HANDLE>(port_));
  if (event_ != nullptr) CloseHandle(static_cast<HANDLE>(event_));
  port_ = nullptr;
  event_ = nullptr;
}

bool WinSerialBackend::Write(const uint8_t* data, std::size_t n) {
  if (port_ == nullptr) return false;
  HANDLE port = static_cast<HANDLE>(port_);
  OVERLAPPED ov{};
  ov.hEvent = static_cast<HANDLE>(event_);
  DWORD written = 0;
  const DWORD count = static_cast<DWORD>(n);
  // The driver ends the write by its own time-out; the wait here only guards against a driver that
  // ignores it.
  if (!WriteFile(port, data, count, &written, &ov) && !Finish(port, ov, written, 1000 * count + 2000)) {
    return false;
  }
  return written == count;  // fewer bytes: the write time-out ran out
}

void WinSerialBackend::Flush() {
  if (port_ != nullptr) FlushFileBuffers(static_cast<HANDLE>(port_));
}

bool WinSerialBackend::WaitTransmitEmpty(std::chrono::milliseconds bound) {
  if (port_ == nullptr) return false;
  HANDLE port = static_cast<HANDLE>(port_);
  OVERLAPPED ov{};
  ov.hEvent = static_cast<HANDLE>(event_);
  DWORD events = 0;
  if (!WaitCommEvent(port, &events, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    DWORD unused = 0;
    if (WaitForSingleObject(ov.hEvent, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0) {
      // Setting the mask again ends the pending wait, so `events` is not written after we return.
      SetCommMask(port, EV_TXEMPTY);
      GetOverlappedResult(port, &ov, &unused, TRUE);
      return false;
    }
    if (!GetOverlappedResult(port, &ov, &unused, FALSE)) return false;
  }
  return (events & EV_TXEMPTY) != 0;
}

int WinSerialBackend::BytesWaiting() {
  if (port_ == nullptr) return -1;
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(static_cast<HANDLE>(port_), &errors, &status)) return -1;
  return static_cast<int>(status.cbInQue);
}

int WinSerialBackend::Read(uint8_t* buffer, std::size_t n) {
  if (port_ == nullptr) return -1;
  HANDLE port = static_cast<HANDLE>(port_);
  OVERLAPPED ov{};
  ov.hEvent = static_cast<HANDLE>(event_);
  DWORD got = 0;
  if (!ReadFile(port, buffer, static_cast<DWORD>(n), &got, &ov) && !Finish(port, ov, got, kReadBound)) {
    return -1;
  }
  return static_cast<int>(got);
}

void WinSerialBackend::PurgeReceive() {
  if (port_ != nullptr) PurgeComm(static_cast<HANDLE>(port_), PURGE_RXCLEAR);
}

std::unique_ptr<SerialBackend> MakeSystemSerialBackend() { return std::make_unique<WinSerialBackend>(); }

OpenFailure ClassifyOpenError(int error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return OpenFailure::NoSuchPort;
  return OpenFailure::Other;
}

}  // namespace krv
