#pragma once
// A bare pseudo-terminal for the serial tests: the test plays the far end on the master side and
// keeps its own slave descriptor open, as the simulator does, so the line outlives the port's closing.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace krv::test {

class PtyLine {
 public:
  static constexpr std::chrono::milliseconds kDelivery{2000};  // generous: the kernel hands bytes on lazily

  PtyLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (name == nullptr) return;
    path_ = name;
    keep_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyLine() {
    if (keep_ >= 0) ::close(keep_);
    DropMaster();
  }
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  bool Ok() const { return master_ >= 0 && keep_ >= 0; }
  const std::string& Path() const { return path_; }
  int KeepFd() const { return keep_; }
  int MasterFd() const { return master_; }

  // The far end sends; returns once the bytes wait in the port's input queue.
  bool Send(const std::vector<uint8_t>& bytes) {
    const int before = Waiting();
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
    return WaitWaiting(before + static_cast<int>(bytes.size()));
  }

  // Bytes waiting in the port's input queue (the slave side of the line is one queue for all openers).
  int Waiting() const {
    int n = -1;
    return ::ioctl(keep_, FIONREAD, &n) == 0 ? n : -1;
  }

  bool WaitWaiting(int n) const {
    const auto end = std::chrono::steady_clock::now() + kDelivery;
    while (Waiting() < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      pollfd p{keep_, POLLIN, 0};
      ::poll(&p, 1, 1);
    }
    return true;
  }

  // What the port sent, read on the far end until `total` bytes have come in all (or time runs out).
  const std::vector<uint8_t>& ReceiveUntil(std::size_t total) {
    const auto end = std::chrono::steady_clock::now() + kDelivery;
    while (received_.size() < total && std::chrono::steady_clock::now() < end) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      uint8_t buf[256];
      ssize_t r = ::read(master_, buf, sizeof buf);
      if (r > 0) received_.insert(received_.end(), buf, buf + r);
    }
    return received_;
  }

  // Hangs the line up, as an unplugged adapter does.
  void DropMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int keep_ = -1;
  std::string path_;
  std::vector<uint8_t> received_;
};

}  // namespace krv::test
