#include "pty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace krv::sim {

namespace {

using Clock = std::chrono::steady_clock;

// One byte on the line: start bit, 8 data bits, stop bit at 2400 baud.
constexpr std::chrono::microseconds kByteTime{4167};
// Longest wait in the serving loop, so that a stop request is honoured promptly.
constexpr std::chrono::milliseconds kIdleWait{20};

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Bytes waiting on the slave side; our kept slave shares the tool's input queue.
int InputWaiting(int slaveFd) {
  int n = 0;
  return slaveFd >= 0 && ::ioctl(slaveFd, FIONREAD, &n) == 0 ? n : -1;
}

// The pseudo-terminal hands bytes from master to slave on to a deferred kernel work item, so right
// after our write the tool's FIONREAD may not count them yet. A tool on a virtual clock reads at once,
// so wait (briefly, bounded) until they have landed.
void WaitLanded(int slaveFd, int count) {
  auto until = Clock::now() + std::chrono::milliseconds(1000);
  while (InputWaiting(slaveFd) >= 0 && InputWaiting(slaveFd) < count && Clock::now() < until) {
    std::this_thread::yield();
  }
}

}  // namespace

SimServer::SimServer(Options options) : device_(std::move(options)), start_(Clock::now()) { OpenLine(); }

void SimServer::OpenLine() {
  auto fail = [this](const char* what) {
    int e = errno;
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    if (master_ >= 0) ::close(master_);
    slaveKeep_ = master_ = -1;
    errno = e;
    Fail(what);
  };
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("grantpt/unlockpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) fail("ptsname");
  slavePath_ = name;

  // Our own slave descriptor: without it the master reports a hang-up, and its reads fail, whenever
  // the tool has the port closed.
  slaveKeep_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveKeep_ < 0) fail("open slave");
  // Raw from the start, so nothing the tool sends is echoed back before it sets the line up itself.
  termios tio{};
  if (tcgetattr(slaveKeep_, &tio) != 0) fail("tcgetattr");
  cfmakeraw(&tio);
  if (tcsetattr(slaveKeep_, TCSANOW, &tio) != 0) fail("tcsetattr");

  int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
}

void SimServer::Plug() {
  if (master_ >= 0) return;
  OpenLine();
  device_.NewLine();
}

SimServer::~SimServer() {
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  if (master_ >= 0) ::close(master_);
  if (traceFd_ >= 0) ::close(traceFd_);
}

void SimServer::SetTrace(const std::string& path) {
  if (traceFd_ >= 0) ::close(traceFd_);
  traceFd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (traceFd_ < 0) Fail(("trace file " + path).c_str());
}

void SimServer::Record(bool fromTool, uint8_t b) {
  auto now = Clock::now();
  log_.push_back({now, fromTool, b});
  if (traceFd_ < 0) return;
  double ms = std::chrono::duration<double, std::milli>(now - start_).count();
  char line[48];
  int n = (b > 0x20 && b < 0x7F)
              ? std::snprintf(line, sizeof line, "%.3f %c %02X %c\n", ms, fromTool ? '<' : '>', b, b)
              : std::snprintf(line, sizeof line, "%.3f %c %02X\n", ms, fromTool ? '<' : '>', b);
  // The trace is a diagnostic: a failed write must not disturb the line.
  if (::write(traceFd_, line, static_cast<std::size_t>(n)) < 0) return;
}

std::vector<uint8_t> SimServer::BytesFromTool() const {
  std::vector<uint8_t> out;
  for (const LogEntry& e : log_) {
    if (e.fromTool) out.push_back(e.byte);
  }
  return out;
}

std::vector<uint8_t> SimServer::TakeFromTool() {
  std::vector<uint8_t> replies;
  uint8_t buf[512];
  while (master_ >= 0 && !device_.LineDropped()) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EAGAIN: everything taken
    for (ssize_t i = 0; i < n && !device_.LineDropped(); ++i) {
      Record(true, buf[i]);
      std::size_t writes = device_.WritesReceived();
      std::vector<uint8_t> r = device_.Receive(&buf[i], 1);
      replies.insert(replies.end(), r.begin(), r.end());
      if (onWrite_ && device_.WritesReceived() != writes) onWrite_(device_.Block());
    }
  }
  return replies;
}

bool SimServer::WriteByte(uint8_t b) {
  while (master_ >= 0) {
    ssize_t w = ::write(master_, &b, 1);
    if (w == 1) return true;
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      // The tool's input queue is full: give it a moment, then give the byte up.
      pollfd p{master_, POLLOUT, 0};
      if (::poll(&p, 1, 100) > 0) continue;
    }
    return false;
  }
  return false;
}

void SimServer::Answer(const std::vector<uint8_t>& reply, bool pacing) {
  if (pacing) {
    // The first byte needs a byte time on the line too; later ones follow from the serving loop.
    if (pending_.empty() && !reply.empty()) nextDue_ = Clock::now() + kByteTime;
    pending_.insert(pending_.end(), reply.begin(), reply.end());
    return;
  }
  for (uint8_t b : reply) {
    if (WriteByte(b)) Record(false, b);
  }
}

void SimServer::Pump() {
  if (master_ < 0) return;
  std::vector<uint8_t> reply = TakeFromTool();
  int before = InputWaiting(slaveKeep_);
  std::size_t logged = log_.size();
  Answer(reply, false);
  if (device_.LineDropped()) {
    DropLine();
    return;
  }
  if (before >= 0) WaitLanded(slaveKeep_, before + static_cast<int>(log_.size() - logged));
}

void SimServer::Run(const StopFlag& stop, bool pacing) { Serve({this}, stop, pacing); }

void Serve(const std::vector<SimServer*>& servers, const StopFlag& stop, bool pacing,
           const std::function<void()>& between) {
  std::vector<pollfd> polled;
  std::vector<SimServer*> polledServers;
  while (!stop.IsSet()) {
    if (between) between();
    auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(kIdleWait);
    polled.clear();
    polledServers.clear();
    for (SimServer* s : servers) {
      if (s->master_ < 0) continue;  // pulled out or dropped: nothing to serve until it is back
      if (!s->pending_.empty() && Clock::now() >= s->nextDue_) {
        uint8_t b = s->pending_.front();
        s->pending_.pop_front();
        if (s->WriteByte(b)) s->Record(false, b);
        // From the moment this byte went out, so a late wake-up never shortens the next gap.
        s->nextDue_ = Clock::now() + kByteTime;
      }
      if (!s->pending_.empty()) wait = std::min<std::chrono::nanoseconds>(wait, s->nextDue_ - Clock::now());
      polled.push_back({s->master_, POLLIN, 0});
      polledServers.push_back(s);
    }
    if (wait.count() < 0) wait = {};
    timespec ts{static_cast<time_t>(wait.count() / 1000000000), static_cast<long>(wait.count() % 1000000000)};
    int r = ::ppoll(polled.data(), polled.size(), &ts, nullptr);
    if (r <= 0) continue;  // time-out or a signal: look at `stop` and the queues again
    bool served = false, hungUp = false;
    for (std::size_t i = 0; i < polled.size(); ++i) {
      SimServer* s = polledServers[i];
      if (polled[i].revents & POLLIN) {
        s->Answer(s->TakeFromTool(), pacing);
        if (s->device_.LineDropped()) s->DropLine();
        served = true;
      } else if (polled[i].revents != 0) {
        hungUp = true;
      }
    }
    if (hungUp && !served) std::this_thread::sleep_for(kIdleWait);  // POLLHUP/POLLERR without data: do not spin
  }
}

void SimServer::DropLine() {
  // Closing the master hangs the slave up: the tool's descriptor then fails with EIO on write and
  // ioctl (FIONREAD, tcdrain, tcflush), and reads see end of file.
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  if (master_ >= 0) ::close(master_);
  slaveKeep_ = -1;
  master_ = -1;
  pending_.clear();
}

}  // namespace krv::sim
