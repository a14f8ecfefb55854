// The simulator served on a real pseudo-terminal, with the test in the tool's place on the slave side.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "protocol/records.h"
#include "pty.h"

namespace krv::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

Bytes Frame(char letter) { return {0x00, 0x21, static_cast<uint8_t>(letter)}; }

// The tool's end of the line, opened the way a serial port is but left with the line settings it finds.
class ToolEnd {
 public:
  explicit ToolEnd(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    EXPECT_GE(fd_, 0) << "open " << path << ": " << std::strerror(errno);
  }
  ~ToolEnd() { Close(); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Fd() const { return fd_; }

  void Send(const Bytes& b) { ASSERT_EQ(::write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  int Waiting() const {
    int n = -1;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
  }
  // Whatever arrives within `within`, stopping early once `want` bytes are in.
  Bytes Receive(std::size_t want, std::chrono::milliseconds within = 2000ms) {
    Bytes got;
    auto until = std::chrono::steady_clock::now() + within;
    while (got.size() < want) {
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      uint8_t buf[256];
      ssize_t n = ::read(fd_, buf, std::min(sizeof buf, want - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

 private:
  int fd_;
};

// A block with every byte a terminal would like to interpret: CR, LF, XON/XOFF, ^C, DEL, 0xFF.
SettingsBlock ControlCharacterBlock() {
  SettingsBlock b;
  const Bytes special = {0x0D, 0x0A, 0x11, 0x13, 0x03, 0x1C, 0x7F, 0xFF, 0x04, 0x1A, 0x00, 0x0D, 0x0D, 0x0A};
  for (std::size_t i = 0; i < kBlockSize; ++i) b.bytes[i] = special[i % special.size()];
  return b;
}

class SimServerTest : public ::testing::Test {
 protected:
  SimServer server{Options{}};
};

TEST_F(SimServerTest, ReadRequestIsAnsweredWithTheImageUntranslated) {
  server.Dev().MutableOptions().block = ControlCharacterBlock();
  ToolEnd tool(server.SlavePath());
  tool.Send(Frame('T'));
  server.Pump();
  Bytes reply = tool.Receive(kImageSize + 1, 50ms);  // one more than due: nothing extra may come
  ASSERT_EQ(reply.size(), kImageSize);
  DeviceImage image;
  std::copy(reply.begin(), reply.end(), image.bytes.begin());
  EXPECT_EQ(image.Block(), ControlCharacterBlock());
  EXPECT_EQ(image.DeviceType(), kTypeKrv61);
}

// A tool on a virtual clock asks FIONREAD right after the pause that pumped the simulator.
TEST_F(SimServerTest, ReplyIsWaitingAsSoonAsPumpReturns) {
  ToolEnd tool(server.SlavePath());
  for (int round = 0; round < 200; ++round) {
    tcflush(tool.Fd(), TCIFLUSH);
    tool.Send(round % 2 ? Bytes{'?'} : Frame('T'));
    server.Pump();
    ASSERT_EQ(tool.Waiting(), round % 2 ? 1 : static_cast<int>(kImageSize)) << "round " << round;
  }
}

TEST_F(SimServerTest, LogHoldsBothDirectionsInOrder) {
  ToolEnd tool(server.SlavePath());
  tool.Send({'?'});
  server.Pump();
  tool.Send({'#'});
  server.Pump();
  tool.Send(Frame('C'));
  server.Pump();
  EXPECT_EQ(tool.Receive(2), (Bytes{'O', 'K'}));

  const auto& log = server.Log();
  ASSERT_EQ(log.size(), 7u) << "an echo or a lost byte";
  const std::vector<std::pair<bool, uint8_t>> expected = {
      {true, '?'}, {false, 'O'}, {true, '#'}, {false, 'K'}, {true, 0x00}, {true, 0x21}, {true, 'C'}};
  for (std::size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].fromTool, expected[i].first) << "entry " << i;
    EXPECT_EQ(log[i].byte, expected[i].second) << "entry " << i;
    if (i > 0) {
      EXPECT_GE(log[i].when, log[i - 1].when) << "entry " << i;
    }
  }
  EXPECT_EQ(server.BytesFromTool(), (Bytes{'?', '#', 0x00, 0x21, 'C'}));
}

TEST_F(SimServerTest, LineSurvivesTheToolClosingAndReopening) {
  for (int opening = 0; opening < 3; ++opening) {
    ToolEnd tool(server.SlavePath());
    ASSERT_GE(tool.Fd(), 0) << "opening " << opening;
    tool.Send({'?', '#'});
    server.Pump();
    EXPECT_EQ(tool.Receive(2), (Bytes{'O', 'K'})) << "opening " << opening;
    tool.Close();
    // With nobody else on the slave side the master would report a hang-up (and its reads fail) until
    // the next open: the serving loop would have nothing to wait on.
    pollfd p{server.MasterFd(), POLLIN, 0};
    ASSERT_GE(::poll(&p, 1, 0), 0);
    EXPECT_FALSE(p.revents & POLLHUP) << "after closing " << opening;
  }
  EXPECT_FALSE(server.Dropped());
}

TEST_F(SimServerTest, WrittenBlockReachesTheHook) {
  std::vector<SettingsBlock> seen;
  server.OnBlockWritten([&](const SettingsBlock& b) { seen.push_back(b); });
  ToolEnd tool(server.SlavePath());
  SettingsBlock data = ControlCharacterBlock();
  Bytes sent = Frame('f');
  sent.insert(sent.end(), data.bytes.begin(), data.bytes.end());
  tool.Send(sent);
  server.Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], server.Dev().Block());
  EXPECT_TRUE(std::equal(data.bytes.begin(), data.bytes.begin() + offs::Preserved1, seen[0].bytes.begin()));
}

// ---- A dropped line: the tool's descriptor is dead ----

void ExpectLineDead(int fd) {
  uint8_t b = '?';
  errno = 0;
  EXPECT_EQ(::write(fd, &b, 1), -1);
  EXPECT_EQ(errno, EIO) << "write";
  int n = 0;
  errno = 0;
  EXPECT_EQ(::ioctl(fd, FIONREAD, &n), -1);
  EXPECT_EQ(errno, EIO) << "FIONREAD";
  errno = 0;
  EXPECT_EQ(tcdrain(fd), -1);
  EXPECT_EQ(errno, EIO) << "tcdrain";
  errno = 0;
  EXPECT_EQ(tcflush(fd, TCIFLUSH), -1);
  EXPECT_EQ(errno, EIO) << "tcflush";
  // A hung-up terminal reads as end of file rather than failing.
  EXPECT_EQ(::read(fd, &b, 1), 0);
}

TEST_F(SimServerTest, DropLineKillsEveryCallOnTheToolsSide) {
  ToolEnd tool(server.SlavePath());
  tool.Send({'?'});
  server.Pump();
  ASSERT_EQ(tool.Receive(1), Bytes{'O'});
  server.DropLine();
  EXPECT_TRUE(server.Dropped());
  ExpectLineDead(tool.Fd());
  server.Pump();  // harmless afterwards
  EXPECT_LT(::open(server.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK), 0) << "the device is gone";
}

TEST(SimServerDrop, DropAfterCountHangsTheLineUpMidWrite) {
  Options o;
  o.dropAfter = 3 + 20;
  SimServer server(o);
  ToolEnd tool(server.SlavePath());
  tool.Send(Frame('f'));
  tool.Send(Bytes(20, 0x55));
  server.Pump();
  EXPECT_TRUE(server.Dropped());
  EXPECT_EQ(server.BytesFromTool().size(), 23u);
  ExpectLineDead(tool.Fd());
  EXPECT_EQ(server.Dev().Block(), Options::DefaultBlock());
}

// ---- Serving in real time ----

// A flag of any other kind would bind a temporary copy that nobody sets: the build refuses it.
static_assert(!std::is_invocable_v<decltype(&SimServer::Run), SimServer&, volatile bool&, bool>);
static_assert(!std::is_invocable_v<decltype(&SimServer::Run), SimServer&, bool&, bool>);
static_assert(!std::is_invocable_v<decltype(&SimServer::Run), SimServer&, std::atomic<bool>&, bool>);
static_assert(std::is_invocable_v<decltype(&SimServer::Run), SimServer&, StopFlag&, bool>);

TEST_F(SimServerTest, RunPacesRepliesAtTheLineSpeed) {
  StopFlag stop;
  std::thread serving([&] { server.Run(stop, true); });
  ToolEnd tool(server.SlavePath());
  Bytes sent = Frame('M');
  Bytes poll = Frame('A');
  sent.insert(sent.end(), poll.begin(), poll.end());
  tool.Send(sent);
  Bytes got = tool.Receive(kSampleSize);
  auto asked = std::chrono::steady_clock::now();
  stop.Set();
  serving.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 200ms) << "stop was not honoured promptly";
  ASSERT_EQ(got.size(), kSampleSize);

  const auto& log = server.Log();
  ASSERT_EQ(log.size(), 6u + kSampleSize);
  for (std::size_t i = 6; i < log.size(); ++i) {
    ASSERT_FALSE(log[i].fromTool);
    // 10 bits at 2400 baud: 4.17 ms a byte, counted from the byte before (the request's last byte first).
    EXPECT_GE(log[i].when - log[i - 1].when, 4166us) << "reply byte " << i - 6;
  }
}

TEST_F(SimServerTest, TraceHasOneLinePerByteWithTimeDirectionHexAndLetter) {
  std::string path = ::testing::TempDir() + "sim_server_trace.txt";
  server.SetTrace(path);
  ToolEnd tool(server.SlavePath());
  tool.Send({'?', 0x00, 0x21, 'M'});
  server.Pump();

  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Everything waiting is taken before it is answered.
  const std::vector<std::string> tails = {" < 3F ?", " < 00", " < 21 !", " < 4D M", " > 4F O"};
  ASSERT_EQ(lines.size(), tails.size());
  // Milliseconds since start: digits, a point, exactly three decimals.
  auto isTime = [](const std::string& t) {
    std::size_t point = t.find('.');
    auto digits = [](const std::string& d) {
      return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return point != std::string::npos && digits(t.substr(0, point)) && t.size() - point - 1 == 3 &&
           digits(t.substr(point + 1));
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::size_t cut = lines[i].find(' ');
    ASSERT_NE(cut, std::string::npos) << lines[i];
    EXPECT_TRUE(isTime(lines[i].substr(0, cut))) << lines[i];
    EXPECT_EQ(lines[i].substr(cut), tails[i]);
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace krv::sim
