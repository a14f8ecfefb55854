// SerialLink's own rules (open/close bookkeeping, pauses, buffers), on the in-memory port.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

#include "serial/serial_link.h"
#include "support/fake_serial.h"
#include "support/virtual_clock.h"

namespace krv {
namespace {

// The fake's state is shared between the test and the factory, so the test can script opens and
// inspect writes. The link is declared last because members are built in declaration order and it
// needs the clock and the factory.
class SerialLinkTest : public ::testing::Test {
 protected:
  std::shared_ptr<test::FakeSerialState> port = std::make_shared<test::FakeSerialState>();
  test::VirtualClock clock;
  SerialLink link{clock, test::FakeSerialFactory(port)};
};

// Only Ready makes OpenPort return true. The 500 ms settle pause follows any open that left a
// handle, even an unusable one.
TEST_F(SerialLinkTest, OpenPortOutcomes) {
  struct Case {
    const char* name;
    OpenStatus status;
    int error;
    bool result;
    bool leftOpen;
    std::vector<int> pauses;
  } const cases[] = {
      {"ready", OpenStatus::Ready, 0, true, true, {500}},
      {"missing or in use: nothing open, no pause", OpenStatus::Failed, ENOENT, false, false, {}},
      {"line set-up refused: stays open for the caller to close", OpenStatus::Unusable, EIO, false, true, {500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port->openResult = c.status;
    port->openError = c.error;
    // Each row starts with an empty pause log, and the Close at the end of each row leaves nothing
    // open for the next one.
    clock.pauses.clear();
    EXPECT_EQ(link.OpenPort("VCP0:COM7"), c.result);
    EXPECT_EQ(link.LastOpenStatus(), c.status);
    EXPECT_EQ(link.LastOpenError(), c.error);
    EXPECT_EQ(link.Valid(), c.leftOpen);
    EXPECT_EQ(clock.pauses, c.pauses);
    link.Close();
    EXPECT_FALSE(link.Valid());
    EXPECT_EQ(port->openNow, 0);
  }
  // Three rows means three opens, each given the entry unchanged, including its "VCP0:" part.
  EXPECT_EQ(port->opened, (std::vector<std::string>(3, "VCP0:COM7"))) << "the entry goes to the port as it is";
}

// The second open must close COM3 before opening COM4, so no more than one handle is ever open at
// once.
TEST_F(SerialLinkTest, ReopeningClosesThePortStillOpen) {
  ASSERT_TRUE(link.OpenPort("COM3"));
  ASSERT_TRUE(link.OpenPort("COM4"));
  EXPECT_EQ(port->mostOpenAtOnce, 1);
  EXPECT_EQ(port->closes, 1);

  port->openResult = OpenStatus::Failed;
  EXPECT_FALSE(link.OpenPort("COM5"));
  EXPECT_EQ(port->closes, 2) << "a failed open still replaces the handle";
  EXPECT_FALSE(link.Valid());
  link.Close();  // harmless when nothing is open
  EXPECT_EQ(port->closes, 2);
}

// A closed link still keeps the byte's pause, so timing is the same whether or not a port is open.
TEST_F(SerialLinkTest, SendByteWritesFlushesAndPauses) {
  link.SendByte('C', 20);  // closed: nothing but the pause
  EXPECT_TRUE(port->written.empty());
  EXPECT_EQ(clock.pauses, std::vector<int>{20});

  ASSERT_TRUE(link.OpenPort("COM3"));
  clock.pauses.clear();
  std::vector<std::size_t> writtenAtPause;
  clock.onSleep = [&] { writtenAtPause.push_back(port->written.size()); };
  link.SendByte(0x00, 20);
  link.SendByte('T', 1000);
  EXPECT_EQ(port->written, (std::vector<uint8_t>{0x00, 'T'}));
  EXPECT_EQ(port->flushes, 2);
  EXPECT_EQ(clock.pauses, (std::vector<int>{20, 1000}));
  EXPECT_EQ(writtenAtPause, (std::vector<std::size_t>{1, 2})) << "the pause comes after the byte";
}

// The count picks the leading bytes of the transmit buffer. Trace of the written log: the good
// send leaves 1 byte; the stuck-transmitter send still writes its byte, making 2; the stalled
// write adds none, leaving 2.
TEST_F(SerialLinkTest, SendAndDrainNeedsWriteAndEmptyTransmitter) {
  link.TransmitBuffer()[0] = '?';
  link.TransmitBuffer()[1] = '#';
  EXPECT_FALSE(link.SendAndDrain(1)) << "closed";

  ASSERT_TRUE(link.OpenPort("COM3"));
  EXPECT_TRUE(link.SendAndDrain(1));
  EXPECT_EQ(port->written, std::vector<uint8_t>{'?'}) << "only the first count bytes";

  port->transmitterStuck = true;
  EXPECT_FALSE(link.SendAndDrain(1));
  port->transmitterStuck = false;
  port->stallWrites = true;
  EXPECT_FALSE(link.SendAndDrain(2));
  EXPECT_EQ(port->written.size(), 2u);
}

// With kReceiveSize+100 bytes queued, the first read is capped at kReceiveSize and leaves 100. The
// second read takes those 100. The third finds none, reports 0 and purges.
TEST_F(SerialLinkTest, ReadAvailableLimits) {
  ASSERT_TRUE(link.OpenPort("COM3"));
  int taken = -1;
  port->incoming.assign(SerialLink::kReceiveSize + 100, 0x5A);
  ASSERT_TRUE(link.ReadAvailable(5000, &taken));
  EXPECT_EQ(taken, static_cast<int>(SerialLink::kReceiveSize)) << "never beyond the receive buffer";
  EXPECT_EQ(port->incoming.size(), 100u);

  ASSERT_TRUE(link.ReadAvailable(128, &taken));
  EXPECT_EQ(taken, 100) << "less waiting than asked: takes what is there";

  const int purgesBefore = port->purges;
  EXPECT_FALSE(link.ReadAvailable(128, &taken));
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(port->purges, purgesBefore + 1) << "nothing waiting purges";
}

// After the unplug every call fails without writing, but the pauses still happen. Close still
// releases the handle, and the next open reports ENODEV from the fake.
TEST_F(SerialLinkTest, UnpluggedPortFailsQuietlyUntilClosed) {
  ASSERT_TRUE(link.OpenPort("VCP0:COM7"));
  port->incoming = {'O'};
  port->Unplug();

  link.SendByte('C', 20);
  link.TransmitBuffer()[0] = '?';
  EXPECT_FALSE(link.SendAndDrain(1));
  EXPECT_FALSE(link.ReadAvailable(1));
  EXPECT_TRUE(port->written.empty());
  EXPECT_EQ(clock.pauses, (std::vector<int>{500, 20})) << "the byte's pause is kept";

  link.Close();
  EXPECT_EQ(port->openNow, 0);
  EXPECT_FALSE(link.OpenPort("VCP0:COM7"));
  EXPECT_EQ(link.LastOpenError(), ENODEV);
}

}  // namespace
}  // namespace krv
