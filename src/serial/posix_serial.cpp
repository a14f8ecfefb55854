#include "serial/posix_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace krv {

namespace {

using Deadline = std::chrono::steady_clock::time_point;

std::chrono::milliseconds Left(Deadline deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// 2400 baud, 8 data bits, no parity, one stop bit, raw, no flow control of either kind; a read never
// waits (VMIN = VTIME = 0), the protocol does its own waiting.
void MakeLineSettings(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | INPCK | IXON |
                                      IXOFF | IXANY);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
}

}  // namespace

PosixSerialBackend::~PosixSerialBackend() { Close(); }

OpenStatus PosixSerialBackend::Open(const std::string& entry) {
  Close();
  // O_NONBLOCK stays on: every wait below is a bounded poll, so no call can hang on a dead port.
  int fd = ::open(entry.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastError_ = errno;
    return OpenStatus::Failed;
  }
  // The port is not shared. TIOCEXCL refuses later openers but not root; the lock refuses everyone
  // who asks for it, this program included.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    lastError_ = errno;
    ::close(fd);
    return OpenStatus::Failed;
  }
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  lastError_ = 0;

  termios t{};
  if (::tcgetattr(fd_, &t) != 0) {
    lastError_ = errno;  // not a terminal at all
    return OpenStatus::Unusable;
  }
  MakeLineSettings(t);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
    lastError_ = errno;
    return OpenStatus::Unusable;
  }
  // DTR and RTS inactive. A line without modem signals (a pseudo-terminal) answers ENOTTY or EINVAL,
  // which changes nothing.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIC, &lines);
  return OpenStatus::Ready;
}

void PosixSerialBackend::Close() {
  if (fd_ < 0) return;
  // The exclusive flag belongs to the terminal, not to this descriptor: a terminal that stays open
  // elsewhere (a simulator's pseudo-terminal) would otherwise refuse our own next open.
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool PosixSerialBackend::Write(const uint8_t* data, std::size_t n) {
  if (fd_ < 0) return false;
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000 * n + 1000);
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd_, data + done, n - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    auto left = Left(deadline);
    if (left.count() == 0) return false;  // the write time-out
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) return false;
    // No second try once the bound has passed: a late write would only make the time-out vary.
    if (ready == 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

void PosixSerialBackend::Flush() { WaitTransmitEmpty(std::chrono::milliseconds(2000)); }

bool PosixSerialBackend::WaitTransmitEmpty(std::chrono::milliseconds bound) {
  if (fd_ < 0) return false;
  // tcdrain has no time limit, so the output queue is watched instead. A pseudo-terminal keeps no
  // output queue of its own (TIOCOUTQ is 0 once write() returns, read by the other side or not), so
  // there this returns at once, as tcdrain does.
  const Deadline deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return false;
    if (queued == 0) return true;
    if (Left(deadline).count() == 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int PosixSerialBackend::BytesWaiting() {
  if (fd_ < 0) return -1;
  int n = 0;
  if (::ioctl(fd_, FIONREAD, &n) != 0) return -1;  // EIO once the line is gone
  if (n == 0) {
    // Some lines that are gone still count 0 bytes waiting, but report the hang-up.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return -1;
  }
  return n;
}

int PosixSerialBackend::Read(uint8_t* buffer, std::size_t n) {
  if (fd_ < 0) return -1;
  if (n == 0) return 0;
  ssize_t r = ::read(fd_, buffer, n);
  if (r < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
  return static_cast<int>(r);
}

void PosixSerialBackend::PurgeReceive() {
  if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

std::unique_ptr<SerialBackend> MakeSystemSerialBackend() { return std::make_unique<PosixSerialBackend>(); }

OpenFailure ClassifyOpenError(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR: return OpenFailure::NoSuchPort;
    case EACCES:
    case EPERM: return OpenFailure::NoPermission;
    default: return OpenFailure::Other;
  }
}

}  // namespace krv
