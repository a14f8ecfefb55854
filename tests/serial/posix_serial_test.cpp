// The POSIX serial port on a real pseudo-terminal: the test is the far end on the master side.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_line.h"
#include "serial/posix_serial.h"
#include "serial/serial_link.h"
#include "support/virtual_clock.h"

namespace krv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class PosixSerialTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(line.Ok()) << "no pseudo-terminal"; }

  test::PtyLine line;
  test::VirtualClock clock;
  SerialLink link{clock, MakeSystemSerialBackend};
};

TEST_F(PosixSerialTest, OpenSetsTheLineUp) {
  // Start from a cooked line with everything wrong, so each setting is seen to be made.
  termios wrong{};
  ASSERT_EQ(tcgetattr(line.KeepFd(), &wrong), 0);
  wrong.c_iflag |= IXON | IXOFF | IXANY | ICRNL;
  wrong.c_oflag |= OPOST;
  wrong.c_lflag |= ICANON | ECHO | ISIG;
  wrong.c_cflag = (wrong.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
  wrong.c_cflag &= ~(CLOCAL | CREAD);
  wrong.c_cc[VMIN] = 1;
  cfsetispeed(&wrong, B9600);
  cfsetospeed(&wrong, B9600);
  ASSERT_EQ(tcsetattr(line.KeepFd(), TCSANOW, &wrong), 0);

  ASSERT_TRUE(link.OpenPort(line.Path()));
  EXPECT_EQ(link.LastOpenStatus(), OpenStatus::Ready);
  EXPECT_EQ(link.LastOpenError(), 0);

  termios t{};
  ASSERT_EQ(tcgetattr(line.MasterFd(), &t), 0);  // the master reports the port's settings
  EXPECT_EQ(cfgetispeed(&t), B2400);
  EXPECT_EQ(cfgetospeed(&t), B2400);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << "parity, two stop bits or hardware flow control";
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u) << "software flow control";
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u) << "input translation";
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(clock.pauses, std::vector<int>{500}) << "the settle pause after opening";
}

TEST_F(PosixSerialTest, OpenReportsPortsThatAreMissingOrNoTerminal) {
  const std::string notATerminal =
      (std::filesystem::temp_directory_path() / ("krv-not-a-port-" + std::to_string(getpid()))).string();
  FILE* file = std::fopen(notATerminal.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  struct Case {
    const char* name;
    std::string entry;
    OpenStatus status;
    int error;
    bool leftOpen;
    std::vector<int> pauses;
  } const cases[] = {
      {"missing device", "/dev/krv-no-such-port", OpenStatus::Failed, ENOENT, false, {}},
      {"plain file: opens, refuses the line settings", notATerminal, OpenStatus::Unusable, ENOTTY, true, {500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clock.pauses.clear();
    EXPECT_FALSE(link.OpenPort(c.entry));
    EXPECT_EQ(link.LastOpenStatus(), c.status);
    EXPECT_EQ(link.LastOpenError(), c.error);
    EXPECT_EQ(link.Valid(), c.leftOpen);
    EXPECT_EQ(clock.pauses, c.pauses);
    link.Close();
    EXPECT_FALSE(link.Valid());
  }
  std::remove(notATerminal.c_str());
}

TEST_F(PosixSerialTest, PacedBytesLeaveInOrderBeforeEachPause) {
  ASSERT_TRUE(link.OpenPort(line.Path()));
  std::vector<std::size_t> outAtPause;
  clock.onSleep = [&] { outAtPause.push_back(line.ReceiveUntil(outAtPause.size() + 1).size()); };

  for (uint8_t b : {uint8_t{0x00}, uint8_t{0x21}, uint8_t{'C'}}) link.SendByte(b, 20);

  EXPECT_EQ(clock.pauses, (std::vector<int>{500, 20, 20, 20}));
  EXPECT_EQ(outAtPause, (std::vector<std::size_t>{1, 2, 3})) << "each byte is on the line before its pause";
  EXPECT_EQ(line.ReceiveUntil(3), (std::vector<uint8_t>{0x00, 0x21, 'C'}));
}

TEST_F(PosixSerialTest, ReadAvailableTakesOnlyWhatWasAskedAndKeepsTheRest) {
  ASSERT_TRUE(link.OpenPort(line.Path()));
  int taken = -1;
  ASSERT_TRUE(line.Send({'A', 'B', 'C'}));
  ASSERT_TRUE(link.ReadAvailable(128, &taken));
  EXPECT_EQ(taken, 3);

  ASSERT_TRUE(line.Send({1, 2, 3, 4, 5}));
  ASSERT_TRUE(link.ReadAvailable(1, &taken));
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(line.Waiting(), 4) << "four bytes stay waiting";
  const auto& rx = link.ReceiveBuffer();
  EXPECT_EQ(rx[0], 1);
  EXPECT_EQ(rx[1], 'B') << "bytes beyond the read keep their old contents";
  EXPECT_EQ(rx[2], 'C');

  ASSERT_TRUE(link.ReadAvailable(128, &taken));
  EXPECT_EQ(taken, 4);
  const auto before = link.ReceiveBuffer();
  EXPECT_FALSE(link.ReadAvailable(1, &taken)) << "nothing waiting";
  EXPECT_EQ(taken, 0);
  EXPECT_EQ(link.ReceiveBuffer(), before) << "an empty read leaves the buffer alone";
}

TEST_F(PosixSerialTest, PurgeDiscardsEverythingWaiting) {
  ASSERT_TRUE(link.OpenPort(line.Path()));
  ASSERT_TRUE(line.Send({'x', 'y', 'z', 'q', 'w'}));
  link.PurgeReceive();
  EXPECT_EQ(line.Waiting(), 0);
  EXPECT_FALSE(link.ReadAvailable(1));
}

TEST_F(PosixSerialTest, TransmitterEmptyWaitDoesNotWaitForTheFarEndToRead) {
  // Tests answer for the simulator only while the program pauses, so draining must not depend on
  // the master side reading.
  PosixSerialBackend port;
  ASSERT_EQ(port.Open(line.Path()), OpenStatus::Ready);
  const std::vector<uint8_t> block(64, 0x55);
  ASSERT_TRUE(port.Write(block.data(), block.size()));
  const auto start = steady_clock::now();
  EXPECT_TRUE(port.WaitTransmitEmpty(milliseconds(2000)));
  EXPECT_LT(steady_clock::now() - start, milliseconds(500));
  EXPECT_EQ(line.ReceiveUntil(64).size(), 64u) << "the bytes were unread until now";
}

TEST_F(PosixSerialTest, WriteToAStoppedLineGivesUpAfterItsTimeOut) {
  PosixSerialBackend port;
  ASSERT_EQ(port.Open(line.Path()), OpenStatus::Ready);
  // Output suspended, as by a far end that never takes another byte. (Filling the line instead is not
  // reliable: the kernel frees buffer room lazily and may accept one more byte late.)
  ASSERT_EQ(tcflow(line.KeepFd(), TCOOFF), 0);

  const uint8_t b = '?';
  const auto start = steady_clock::now();
  EXPECT_FALSE(port.Write(&b, 1));
  const auto took = steady_clock::now() - start;
  EXPECT_GE(took, milliseconds(1900)) << "a one-byte write waits 2 s";
  EXPECT_LT(took, milliseconds(3000));

  ASSERT_EQ(tcflow(line.KeepFd(), TCOON), 0);
  EXPECT_TRUE(port.Write(&b, 1)) << "the line takes bytes again once restarted";
}

TEST_F(PosixSerialTest, DroppedLineFailsEveryCallAndStillCloses) {
  ASSERT_TRUE(link.OpenPort(line.Path()));
  line.DropMaster();
  PosixSerialBackend port;  // and the backend underneath, for the raw answers
  EXPECT_EQ(port.Open(line.Path()), OpenStatus::Failed) << "a hung-up line cannot be opened again";

  link.TransmitBuffer()[0] = '?';
  EXPECT_FALSE(link.SendAndDrain(1));
  EXPECT_FALSE(link.ReadAvailable(1));
  link.SendByte('C', 20);  // silent
  EXPECT_TRUE(link.Valid()) << "the port stays open until it is closed";
  link.Close();
  EXPECT_FALSE(link.Valid());
}

class SecondOpenerTest : public PosixSerialTest {};

TEST_F(SecondOpenerTest, RefusedWhileOpenAndAllowedAfterClose) {
  PosixSerialBackend first, second;
  ASSERT_EQ(first.Open(line.Path()), OpenStatus::Ready);
  EXPECT_EQ(second.Open(line.Path()), OpenStatus::Failed);
  // EBUSY from the exclusive flag; as root, which the flag lets through, EWOULDBLOCK from the lock.
  EXPECT_TRUE(second.LastOpenError() == EBUSY || second.LastOpenError() == EWOULDBLOCK)
      << "errno " << second.LastOpenError();
  EXPECT_FALSE(second.IsOpen());
  EXPECT_TRUE(first.IsOpen()) << "the refused opener must not disturb the owner";

  first.Close();
  EXPECT_EQ(second.Open(line.Path()), OpenStatus::Ready) << "closing releases the port";
}

// As a user without root rights, the exclusive flag refuses the second opener before the lock does;
// and the flag must go with the close, or the line (held open by the far end) stays refused.
TEST_F(SecondOpenerTest, ExclusiveFlagForOrdinaryUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run an opener as another user";
  ASSERT_EQ(chmod(line.Path().c_str(), 0666), 0);
  auto openAsNobody = [&]() -> int {  // the errno of a failed open, 0 after a good one
    pid_t child = fork();
    if (child == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(200);
      PosixSerialBackend port;
      _exit(port.Open(line.Path()) == OpenStatus::Ready ? 0 : (port.LastOpenError() & 0x7F));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };

  PosixSerialBackend owner;
  ASSERT_EQ(owner.Open(line.Path()), OpenStatus::Ready);
  EXPECT_EQ(openAsNobody(), EBUSY);
  owner.Close();
  EXPECT_EQ(openAsNobody(), 0) << "the port stayed exclusive after it was closed";
}

}  // namespace
}  // namespace krv
