// The adapter handshake: its rules on the in-memory port, then against the simulator on a
// pseudo-terminal with the real POSIX port in between.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pty.h"
#include "serial/discovery.h"
#include "support/fake_serial.h"
#include "support/virtual_clock.h"

namespace krv {
namespace {

// Turns an expected sent text such as "?#" into the bytes the port log holds; an empty text gives
// no bytes, as for a port that never opened.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// An adapter on the in-memory port: `first` answers "?", `second` answers "#"; 0 leaves one unanswered.
std::function<std::vector<uint8_t>(uint8_t)> Adapter(uint8_t first, uint8_t second) {
  // Called once per byte the probe writes. With Adapter('O', 0), "?" gets {'O'} and "#" gets
  // nothing, so the probe waits out its pause for a second answer that never comes.
  return [=](uint8_t b) -> std::vector<uint8_t> {
    uint8_t a = b == '?' ? first : b == '#' ? second : 0;
    return a ? std::vector<uint8_t>{a} : std::vector<uint8_t>{};
  };
}

// The fakes below speak in the character literals '?', '#', 'O' and 'K', so these constants must
// stay equal to those bytes for the cases to test the real handshake.
TEST(AdapterAnswers, FixedBytes) {
  EXPECT_EQ(kAdapterAnswer1, 0x4F);
  EXPECT_EQ(kAdapterAnswer2, 0x4B);
  EXPECT_EQ(kAdapterQuery1, 0x3F);
  EXPECT_EQ(kAdapterQuery2, 0x23);
}

// Each case gives the port's set-up, the outcome, every byte written and each virtual pause in
// order. The pauses show how far the probe got: a port that fails to open ends before any pause,
// one whose line set-up is refused stops after the 500 ms pause, and one with no answer stops
// after one 50 ms wait.
TEST(ProbeOnFakePort, OutcomesAndTheWayThere) {
  struct Case {
    const char* name;
    std::function<void(test::FakeSerialState&)> setUp;
    bool found;
    std::string sent;
    std::vector<int> pauses;
  } const cases[] = {
      {"adapter answers both", [](auto& s) { s.answer = Adapter('O', 'K'); }, true, "?#", {500, 50, 50}},
      {"junk waiting before the query is purged",
       [](auto& s) {
         s.incoming = {'X', 'Y'};
         s.answer = Adapter('O', 'K');
       },
       true, "?#", {500, 50, 50}},
      {"port does not open",
       [](auto& s) {
         s.openResult = OpenStatus::Failed;
         s.openError = ENOENT;
       },
       false, "", {}},
      {"line set-up refused", [](auto& s) { s.openResult = OpenStatus::Unusable; }, false, "", {500}},
      {"write stalls", [](auto& s) { s.stallWrites = true; }, false, "", {500}},
      {"transmitter never empties",
       [](auto& s) {
         s.answer = Adapter('O', 'K');
         s.transmitterStuck = true;
       },
       false, "?", {500}},
      {"no answer", [](auto&) {}, false, "?", {500, 50}},
      {"wrong first answer", [](auto& s) { s.answer = Adapter('K', 'K'); }, false, "?", {500, 50}},
      {"first answer only", [](auto& s) { s.answer = Adapter('O', 0); }, false, "?#", {500, 50, 50}},
      {"wrong second answer", [](auto& s) { s.answer = Adapter('O', 'X'); }, false, "?#", {500, 50, 50}},
      {"both answers to the first query",
       [](auto& s) {
         // Both answers arrive at once, before "#" is sent; the probe must not take the buffered
         // 'K' as the second answer.
         s.answer = [](uint8_t b) { return b == '?' ? std::vector<uint8_t>{'O', 'K'} : std::vector<uint8_t>{}; };
       },
       false, "?#", {500, 50, 50}},
      {"unplugged after the first answer",
       [](auto& s) {
         // Still answers 'O' to "#" but pulls the port first, so the probe stops after the second
         // write with only {500, 50} paused.
         s.answer = [&s](uint8_t b) {
           if (b == '#') s.Unplug();
           return std::vector<uint8_t>{'O'};
         };
       },
       false, "?#", {500, 50}},
  };
  // A fresh port state and clock per case, so the written bytes and pauses start empty and no case
  // sees another's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = std::make_shared<test::FakeSerialState>();
    c.setUp(*port);
    test::VirtualClock clock;
    SerialLink link(clock, test::FakeSerialFactory(port));

    EXPECT_EQ(ProbeInterface(link, clock, "VCP0:COM7"), c.found);
    EXPECT_EQ(port->written, Bytes(c.sent));
    EXPECT_EQ(clock.pauses, c.pauses);
    EXPECT_FALSE(link.Valid()) << "the probe never leaves a port open";
    // Checked on every outcome, failures included: no case may leave the fake port held open.
    EXPECT_EQ(port->openNow, 0);
  }
}

// COM3 is already open on the link; a peak of one open port proves the probe closed it before
// opening COM4.
TEST(ProbeOnFakePort, ClosesAPortStillOpenBeforeOpeningItsOwn) {
  auto port = std::make_shared<test::FakeSerialState>();
  port->answer = Adapter('O', 'K');
  test::VirtualClock clock;
  SerialLink link(clock, test::FakeSerialFactory(port));
  ASSERT_TRUE(link.OpenPort("COM3"));
  EXPECT_TRUE(ProbeInterface(link, clock, "COM4"));
  EXPECT_EQ(port->mostOpenAtOnce, 1);
  EXPECT_EQ(port->opened, (std::vector<std::string>{"COM3", "COM4"}));
}

struct SimCase {
  const char* name;
  std::function<void(sim::Options&)> setUp;
  bool found;
  std::string sent;
  std::vector<int> pauses;
};

class ProbeOnSimulator : public ::testing::TestWithParam<SimCase> {};

TEST_P(ProbeOnSimulator, Handshake) {
  const SimCase& c = GetParam();
  sim::Options options;
  c.setUp(options);
  sim::SimServer server(options);
  test::VirtualClock clock;
  clock.onSleep = [&] { server.Pump(); };  // the adapter answers while the program pauses
  SerialLink link(clock, MakeSystemSerialBackend);

  // Here the real POSIX backend opens the simulator's pseudo-terminal, so the bytes and pauses
  // must match those seen on the fake port.
  EXPECT_EQ(ProbeInterface(link, clock, server.SlavePath()), c.found);
  EXPECT_EQ(server.BytesFromTool(), Bytes(c.sent));
  EXPECT_EQ(clock.pauses, c.pauses);
  EXPECT_FALSE(link.Valid());

  // The probe released the port: the same line can be probed again at once.
  server.ClearLog();
  clock.pauses.clear();
  // A second probe with the log and pauses cleared must send the same bytes and reach the same
  // outcome.
  EXPECT_EQ(ProbeInterface(link, clock, server.SlavePath()), c.found);
  EXPECT_EQ(server.BytesFromTool(), Bytes(c.sent));
}

// The parameter names become test names, so they stay single words without spaces.
INSTANTIATE_TEST_SUITE_P(
    Simulator, ProbeOnSimulator,
    ::testing::Values(SimCase{"RightAnswers", [](sim::Options&) {}, true, "?#", {500, 50, 50}},
                      SimCase{"NoAdapter", [](sim::Options& o) { o.adapterPresent = false; }, false, "?", {500, 50}},
                      SimCase{"WrongSecondAnswer", [](sim::Options& o) { o.adapterAnswer2 = 'X'; }, false, "?#",
                              {500, 50, 50}}),
    [](const ::testing::TestParamInfo<SimCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
