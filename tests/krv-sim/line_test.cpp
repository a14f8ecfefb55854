// The line: units put on the simulated adapters and taken off, by schedule and by command, and several
// adapters served in one thread.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "line.h"
#include "protocol/records.h"
#include "pty.h"

namespace krv::sim {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// Three bytes, 0x00, 0x21 and the letter; SerialOn sends it alone, and Write sends it followed by
// the block.
Bytes Frame(char letter) { return {0x00, 0x21, static_cast<uint8_t>(letter)}; }

// ---- The serial list and the control channel's commands ----

TEST(LineText, SerialsAndRangesInTheOrderGiven) {
  EXPECT_EQ(ParseSerials("61001"), (std::vector<int32_t>{61001}));
  // Ranges expand in place and serials may be negative, so "-2--1" is the range from -2 to -1.
  EXPECT_EQ(ParseSerials("5-7,2,-3,-2--1"), (std::vector<int32_t>{5, 6, 7, 2, -3, -2, -1}));
  EXPECT_EQ(ParseSerials("7,7"), (std::vector<int32_t>{7, 7})) << "a unit may come again";
  // Refused are empty items, trailing commas, reversed or three-part ranges, inner spaces, the
  // range 0-100000 and a value one past the int32_t maximum.
  for (const char* bad : {"", ",", "7,", "a", "7-5", "1-", "1-2-3", "1 2", "0-100000", "2147483648"}) {
    EXPECT_FALSE(ParseSerials(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(LineText, Commands) {
  auto on = ParseCommand("on 2 61005");
  ASSERT_TRUE(on.has_value());
  EXPECT_EQ(on->kind, Command::Kind::On);
  // Adapters are counted from 1 in the text and from 0 inside: "on 2" gives index 1.
  EXPECT_EQ(on->adapter, 1u);
  EXPECT_EQ(on->serial, 61005);
  auto next = ParseCommand("on 1");
  ASSERT_TRUE(next.has_value());
  EXPECT_FALSE(next->serial.has_value());
  EXPECT_EQ(ParseCommand("off 3")->kind, Command::Kind::Off);
  EXPECT_EQ(ParseCommand("unplug 1")->kind, Command::Kind::Unplug);
  EXPECT_EQ(ParseCommand(" plug  4 ")->kind, Command::Kind::Plug);
  // Off takes no serial, on takes at most one, and adapter 0 or a negative adapter is refused.
  for (const char* bad : {"", "on", "on 0", "on x", "off 1 61001", "on 1 2 3", "jump 1", "unplug -1"}) {
    EXPECT_FALSE(ParseCommand(bad).has_value()) << '"' << bad << '"';
  }
}

// ---- Units going on and off, in virtual time ----

class LineTest : public ::testing::Test {
 protected:
  // adapters points into devices, so devices must never grow after construction or those pointers
  // would dangle.
  std::vector<Device> devices{Device{Options{}}, Device{Options{}}};
  std::vector<Device*> adapters{&devices[0], &devices[1]};

  // Any reply but a full image, such as the silence of an adapter with no unit on it, gives -1.
  static int32_t SerialOn(Device& d) {
    Bytes reply = d.Receive(Frame('T').data(), 3);
    if (reply.size() != kImageSize) return -1;
    DeviceImage image;
    std::copy(reply.begin(), reply.end(), image.bytes.begin());
    return image.SerialNumber();
  }
  std::vector<int32_t> Serials() { return {SerialOn(devices[0]), SerialOn(devices[1])}; }
  // The f frame and the 64 block bytes go in one feed; the reply is dropped.
  static void Write(Device& d, const SettingsBlock& b) {
    Bytes sent = Frame('f');
    sent.insert(sent.end(), b.bytes.begin(), b.bytes.end());
    d.Receive(sent.data(), sent.size());
  }
};

TEST_F(LineTest, StartFillsTheAdaptersInOrderAndLeavesTheRestEmpty) {
  Line line({{7}, std::nullopt, std::nullopt, std::nullopt}, Options::DefaultBlock());
  line.Start(adapters);
  EXPECT_EQ(Serials(), (std::vector<int32_t>{7, -1}));
  // The T read on this adapter got nothing, yet its adapter still answers the query with 'O'.
  EXPECT_EQ(devices[1].Receive(Bytes{'?'}.data(), 1), Bytes{'O'}) << "an empty adapter still answers";
}

TEST_F(LineTest, OnScheduleEachAdapterTakesTheNextUnitAfterTheGap) {
  Line line({{1, 2, 3, 4}, 2s, 10s, std::nullopt}, Options::DefaultBlock());
  line.Start(adapters);
  // Units 1 and 2 went on at Start; at 9s both are still on, before their 10s are up.
  line.Advance(adapters, 9s);
  EXPECT_EQ(Serials(), (std::vector<int32_t>{1, 2}));
  line.TakeOff(devices[1], 9s);  // by command, earlier than the schedule
  line.Advance(adapters, 10s);
  EXPECT_EQ(Serials(), (std::vector<int32_t>{-1, -1}));
  // Adapter 1, emptied at 9s, refills at 11s after the 2s gap; adapter 0, emptied by schedule at
  // 10s, refills at 12s.
  line.Advance(adapters, 11s);
  EXPECT_EQ(Serials(), (std::vector<int32_t>{-1, 3})) << "the adapter emptied first is filled first";
  line.Advance(adapters, 12s);
  EXPECT_EQ(Serials(), (std::vector<int32_t>{4, 3}));
  // All four serials are handed out.
  EXPECT_EQ(line.Left(), 0u);
  // By 40s unit 3 (on since 11s) and unit 4 (on since 12s) have had their 10s, and nothing is left
  // to replace them.
  line.Advance(adapters, 40s);
  EXPECT_EQ(Serials(), (std::vector<int32_t>{-1, -1})) << "the line is used up";
}

TEST_F(LineTest, WrittenUnitComesOffAfterItsWriteAndBackWithItsBlock) {
  // Serial 1 is listed twice, so the same unit comes round again; there is no time on, only the 3s
  // after a write.
  Line line({{1, 2, 1}, 0s, std::nullopt, 3s}, Options::DefaultBlock());
  line.Start(adapters);
  SettingsBlock written = Options::DefaultBlock();
  // A changed upper range shows whether the unit's own block came back with it.
  written.SetRangeHigh(55.0f);
  Write(devices[0], written);
  line.Advance(adapters, 1s);
  line.Advance(adapters, 3s);
  // The write went in before the 1s advance; the unit is still on at 3s and off at 4s.
  EXPECT_EQ(SerialOn(devices[0]), 1) << "taken off too early";
  line.Advance(adapters, 4s);  // off, and the line's next (unit 1 again) goes on at once
  EXPECT_EQ(Serials(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(devices[0].Block().RangeHigh(), 55.0f) << "the unit came back without its settings";
  line.Advance(adapters, 60s);
  EXPECT_EQ(Serials(), (std::vector<int32_t>{1, 2})) << "an unwritten unit stays on";
  // PutOn by command at 61s puts serial 9 on the second adapter with the default block.
  line.PutOn(devices[1], 9, 61s);
  EXPECT_EQ(devices[1].Block(), Options::DefaultBlock()) << "a new unit comes fresh";
  EXPECT_EQ(SerialOn(devices[1]), 9);
}

// ---- Adapters pulled out and plugged in, several served at once ----

class Tool {
 public:
  // Opened like a serial port, non-blocking and not as the controlling terminal; a failed open
  // leaves fd_ negative, which Opened reports.
  explicit Tool(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~Tool() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Opened() const { return fd_ >= 0; }
  void Send(const Bytes& sent) {
    ASSERT_EQ(::write(fd_, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  }
  // Polls in 50 ms steps for up to 3 s, stopping once want bytes are in, at end of file or on a
  // read error; one read can bring more than want.
  Bytes Receive(std::size_t want) {
    Bytes got;
    auto until = std::chrono::steady_clock::now() + 3s;
    while (got.size() < want && std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      uint8_t buf[256];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.insert(got.end(), buf, buf + n);
    }
    return got;
  }

 private:
  int fd_;
};

TEST(SimAdapters, PulledAdapterComesBackOnANewDeviceWithItsUnit) {
  Options o;
  o.serialNumber = 62007;
  SimServer server{o};
  const std::string first = server.SlavePath();
  server.DropLine();
  // Once dropped, the old slave path cannot be opened.
  EXPECT_FALSE(Tool(first).Opened()) << "the device stayed while the adapter was out";
  server.Plug();
  ASSERT_FALSE(server.Dropped());
  // Plugging in again makes a new device path, so SlavePath is asked again; serial 62007 is still
  // on it.
  Tool tool(server.SlavePath());
  ASSERT_TRUE(tool.Opened());
  tool.Send(Frame('T'));
  // One Pump answers the queued request; Receive then waits up to 3 s.
  server.Pump();
  Bytes reply = tool.Receive(kImageSize);
  ASSERT_EQ(reply.size(), kImageSize);
  DeviceImage image;
  std::copy(reply.begin(), reply.end(), image.bytes.begin());
  EXPECT_EQ(image.SerialNumber(), 62007);
}

TEST(SimAdapters, OneThreadServesSeveralAdaptersSideBySideEachAtTheLinePace) {
  SimServer a{Options{}}, b{Options{}};
  StopFlag stop;
  std::atomic<int> betweens{0};
  // The callback only counts its calls; more than one shows the loop came round repeatedly.
  std::thread serving([&] { Serve({&a, &b}, stop, true, [&] { ++betweens; }); });
  Tool toolA(a.SlavePath()), toolB(b.SlavePath());
  toolA.Send(Frame('T'));
  toolB.Send(Frame('T'));
  EXPECT_EQ(toolA.Receive(kImageSize).size(), kImageSize);
  EXPECT_EQ(toolB.Receive(kImageSize).size(), kImageSize);
  stop.Set();
  serving.join();
  EXPECT_GT(betweens.load(), 1);
  for (SimServer* s : {&a, &b}) {
    const auto& log = s->Log();
    // Three request bytes, then the image: reply bytes start at index 3, and from index 4 each
    // must follow the one before by at least 4166 µs, one byte time at the line pace.
    ASSERT_EQ(log.size(), 3u + kImageSize);
    for (std::size_t i = 4; i < log.size(); ++i) EXPECT_GE(log[i].when - log[i - 1].when, 4166us) << i;
  }
  // Side by side, not one after the other: each reply began before the other one ended.
  EXPECT_LT(b.Log()[3].when, a.Log().back().when);
  EXPECT_LT(a.Log()[3].when, b.Log().back().when);
}

}  // namespace
}  // namespace krv::sim
