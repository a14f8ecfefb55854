// The service log under hostile and unlucky input: every reader works in the memory of a few lines
// whatever the log holds (counted by this test's own allocator), an append looks back from the end a
// bounded way and checks before a write that it can log, a line that cannot be written whole leaves the
// log as it was, the chain is checked against an anchor kept elsewhere, and damaged lines are named.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "storage/files.h"
#include "storage/service_log.h"
#include "support/log_entries.h"
#include "support/temp_folder.h"

namespace {
std::atomic<std::size_t> gLive{0}, gPeak{0};
}  // namespace

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  const std::size_t live = gLive += malloc_usable_size(p);
  for (std::size_t peak = gPeak; live > peak && !gPeak.compare_exchange_weak(peak, live);) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  gLive -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace krv {
namespace {

// The most a reader may hold above what was held before it began: a few lines and the read buffers.
constexpr std::size_t kFewLines = 512 * 1024;

// Peak memory taken by `f`, above what was held when it began.
template <typename F>
std::size_t PeakOf(F&& f) {
  const std::size_t before = gLive;
  gPeak = before;
  f();
  return gPeak - before;
}

ServiceLogEntry Write(int i, int32_t serial = 61001) { return test::BenchWrite(i, serial); }

// A header and `count` chained lines.
std::string Chained(int count, std::string* last = nullptr) {
  std::string text = kServiceLogHeader, previous = kChainStart;
  for (int i = 0; i < count; ++i) {
    const std::string line = ServiceLogLine(Write(i), previous);
    previous = line.substr(line.size() - 66, 64);
    text += line;
  }
  if (last) *last = previous;
  return text;
}

TEST(ServiceLogMemory, EveryReaderHoldsAFewLinesWhateverTheLogHolds) {
  test::TempFolder folder;
  // Two chained lines, then what the log must never be read whole for: 300 000 empty lines and one line
  // of 2 MB without an end.
  const std::string path = folder.File(kServiceLogName);
  test::TempFolder::Write(path, Chained(2) + std::string(300000, '\n') + std::string(2 << 20, 'x'));

  EXPECT_LT(PeakOf([&] {
              ReadOnlyFile file;
              std::string error;
              ASSERT_TRUE(file.Open(path, error)) << error;
              const ChainCheck check = VerifyServiceLog(file);
              EXPECT_EQ(check.fault, ChainFault::Changed) << DescribeChainCheck(check);
              EXPECT_EQ(check.line, 4u);
            }),
            kFewLines)
      << "log verify";
  EXPECT_LT(PeakOf([&] {
              LogPass pass;
              std::string error;
              std::size_t n = 0;
              ASSERT_TRUE(WritesNewestFirst(path, 61001, pass, [&](const LoggedWrite&) { return ++n > 0; }, error));
              EXPECT_EQ(n, 2u);
              EXPECT_EQ(pass.skipped.count, 300001u);
              EXPECT_EQ(pass.skipped.Text(), "lines 4, 5, 6, 7, 8 and 299996 more");
            }),
            kFewLines)
      << "history";
  EXPECT_LT(PeakOf([&] {
              std::optional<LoggedWrite> last;
              LogPass pass;
              LineList damaged;
              std::string error;
              ASSERT_TRUE(LastWriteTo(path, 61001, last, pass, damaged, error));
              EXPECT_EQ(last->line, 3u);
              EXPECT_EQ(damaged.count, 300001u) << "the lines after the write found may be later ones";
            }),
            kFewLines)
      << "report, a batch's warning";
  EXPECT_LT(PeakOf([&] {
              std::string error;
              EXPECT_FALSE(AppendServiceLog(path, Write(3), error));
              EXPECT_NE(error.find("its last 1 MB hold no line of the log"), std::string::npos) << error;
              EXPECT_FALSE(ServiceLogCanTakeALine(path, error)) << "refused before anything is sent";
            }),
            kFewLines)
      << "an append";
}

TEST(ServiceLogAppend, LooksBackFromTheEndOnlySoFar) {
  test::TempFolder folder;
  const std::string path = folder.File(kServiceLogName);
  std::string last;
  // Junk after the last chained line, less than the search's bound: the new line goes on from that line.
  const std::string junk(200000, '\n');
  test::TempFolder::Write(path, Chained(3, &last) + junk);
  std::string error;
  ASSERT_TRUE(ServiceLogCanTakeALine(path, error)) << error;
  ASSERT_TRUE(AppendServiceLog(path, Write(4), error)) << error;
  ServiceLogContent content;
  ASSERT_TRUE(ParseServiceLog(test::TempFolder::Read(path), content));
  EXPECT_EQ(content.writes.back().previousFingerprint, last);

  // A log of the first format: its lines come before the chain, which begins with the new line.
  test::TempFolder::Write(path, std::string(kServiceLogHeaderV1) + "2026-01-01T08:00:00+01:00,61001,13024,KRV-61," +
                                    std::string(128, 'A') + "," + std::string(128, 'B') + ",verified\r\n");
  ASSERT_TRUE(AppendServiceLog(path, Write(4), error)) << error;
  ASSERT_TRUE(ParseServiceLog(test::TempFolder::Read(path), content));
  EXPECT_EQ(content.writes.back().previousFingerprint, kChainStart);

  test::TempFolder::Write(path, "name;amount\r\n");
  EXPECT_FALSE(ServiceLogCanTakeALine(path, error));
  EXPECT_NE(error.find("is not a service log of this program"), std::string::npos) << error;
  EXPECT_TRUE(ServiceLogCanTakeALine(folder.File("new.csv"), error)) << "a missing log is made by the append";
}

// A file-size limit stands in for a full disk: the write stops part way through the line.
TEST(ServiceLogAppend, ALineThatCannotBeWrittenWholeLeavesTheLogAsItWas) {
  test::TempFolder folder;
  const std::string path = folder.File(kServiceLogName);
  const std::string before = Chained(3);
  test::TempFolder::Write(path, before);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{before.size() + 100, before.size() + 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool added = AppendServiceLog(path, Write(3), error);
    ::_exit(!added && error.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the append did not fail as the disk did";
  EXPECT_EQ(test::TempFolder::Read(path), before) << "no part of the line stays";
  std::string error;
  ASSERT_TRUE(AppendServiceLog(path, Write(3), error)) << error;
  EXPECT_EQ(VerifyServiceLog(test::TempFolder::Read(path)).fault, ChainFault::None);
}

TEST(LogVerify, AnEmptyLogIsNoLogAndTheChainIsCheckedAgainstItsAnchor) {
  ChainCheck check = VerifyServiceLog(std::string_view());
  EXPECT_EQ(check.fault, ChainFault::Empty);
  EXPECT_EQ(DescribeChainCheck(check), "The service log is empty: it has no header, so it is no service log of this program.");

  std::string last;
  const std::string three = Chained(3, &last);
  check = VerifyServiceLog(three);
  EXPECT_EQ(check.lastFingerprint, last);
  EXPECT_EQ(check.lastLine, 4u);

  // The fingerprint of line 3, kept elsewhere when it was written.
  const std::string anchor = three.substr(three.rfind("\r\n", three.size() - 3) - 64, 64);
  check = VerifyServiceLog(three, anchor);
  EXPECT_EQ(check.fault, ChainFault::None);
  EXPECT_EQ(check.anchorLine, 3u);
  // The log rewritten from line 2 on, every fingerprint made again: whole, but the anchor is gone.
  std::string other = kServiceLogHeader, previous = kChainStart;
  for (int i = 0; i < 3; ++i) {
    ServiceLogEntry e = Write(i);
    e.user = "ola";
    const std::string line = ServiceLogLine(e, previous);
    previous = line.substr(line.size() - 66, 64);
    other += line;
  }
  EXPECT_EQ(VerifyServiceLog(other).fault, ChainFault::None);
  check = VerifyServiceLog(other, anchor);
  EXPECT_EQ(check.fault, ChainFault::NoAnchor);
  EXPECT_EQ(DescribeChainCheck(check), "No line of the chain has the fingerprint " + anchor +
                                           ": the log was rewritten, or cut back to before that line (3 lines in the chain).");
}

TEST(LogVerify, ALineCutWhileWrittenIsNamedAsThatAndTamperingStillShows) {
  const std::string three = Chained(3);
  const std::string lastLine = three.substr(three.rfind("\r\n", three.size() - 3) + 2);
  struct Case {
    const char* name;
    std::string text;
    ChainFault fault;
    std::size_t line;
    std::size_t cut;
  } const cases[] = {
      {"the last line cut, no line end", three + lastLine.substr(0, 100), ChainFault::None, 0, 1},
      {"cut inside the user's quoted name", three + lastLine.substr(0, lastLine.find(",jan,") + 1) + "\"Kow",
       ChainFault::None, 0, 1},
      {"cut inside the fingerprint", three + lastLine.substr(0, lastLine.size() - 10), ChainFault::None, 0, 1},
      {"cut after the previous fingerprint", three + lastLine.substr(0, lastLine.size() - 67), ChainFault::None, 0, 1},
      {"cut between CR and LF: whole", three.substr(0, three.size() - 1), ChainFault::None, 0, 0},
      {"a last line that is no start of one", three + "2026-12-15T09:23:07+01:00,61009,13024,KRV-61,junk", ChainFault::Changed,
       5, 0},
      {"a line whose end was changed", three.substr(0, three.size() - 3) + "0\r\n", ChainFault::Changed, 4, 0},
  };
  for (const Case& c : cases) {
    const ChainCheck check = VerifyServiceLog(c.text);
    EXPECT_EQ(check.fault, c.fault) << c.name << ": " << DescribeChainCheck(check);
    EXPECT_EQ(check.line, c.line) << c.name;
    EXPECT_EQ(check.cut.count, c.cut) << c.name;
  }
}

TEST(ServiceLogReader, DamagedLinesAreCountedAndThoseThatMayBeTheLastWriteNamed) {
  test::TempFolder folder;
  const std::string path = folder.File(kServiceLogName);
  std::string text = kServiceLogHeader, previous = kChainStart;
  for (int32_t serial : {61001, 61002, 61001}) {
    const std::string line = ServiceLogLine(Write(static_cast<int>(text.size() % 7), serial), previous);
    previous = line.substr(line.size() - 66, 64);
    text += line;
  }
  // The last write to 61001 with "verified" made "verifiedX", and a damaged line of another transmitter.
  const std::size_t at = text.rfind(",verified,");
  text.replace(at, 10, ",verifiedX,");
  text += "2026-12-15T09:23:07+01:00,61002,13024,KRV-61,00\r\n";
  test::TempFolder::Write(path, text);

  std::optional<LoggedWrite> found;
  LogPass pass;
  LineList damaged;
  std::string error;
  ASSERT_TRUE(LastWriteTo(path, 61001, found, pass, damaged, error)) << error;
  ASSERT_TRUE(found);
  EXPECT_EQ(found->line, 2u) << "the write before the damaged one";
  EXPECT_EQ(damaged.Text(), "line 4") << "line 5 names another transmitter";
  EXPECT_EQ(pass.skipped.Text(), "lines 4 and 5");
  EXPECT_EQ(SkippedText(path, pass.skipped),
            "2 damaged lines of the service log " + path + " were skipped: lines 4 and 5");
  ASSERT_TRUE(LastWriteTo(path, 61002, found, pass, damaged, error)) << error;
  EXPECT_EQ(found->line, 3u);
  EXPECT_EQ(damaged.Text(), "line 5");
}

// One parser for every file's times: the log takes "Z" as the recordings do.
TEST(ServiceLogReader, TakesTheTimesEveryFileTakes) {
  const std::string row = "," + std::string(128, 'A') + "," + std::string(128, 'B') + ",verified\r\n";
  ServiceLogContent content;
  ASSERT_TRUE(ParseServiceLog(std::string(kServiceLogHeaderV1) + "2026-12-15T07:03:07Z,7,13024,KRV-61" + row +
                                  "2026-12-15T08:03:07+01:00,7,13024,KRV-61" + row + "2026-12-15T08:03:07+24:00,7,13024,KRV-61" + row,
                              content));
  ASSERT_EQ(content.writes.size(), 2u);
  EXPECT_EQ(content.writes[0].entry.when, *ParseIso8601("2026-12-15T07:03:07Z"));
  EXPECT_EQ(content.writes[1].entry.when, content.writes[0].entry.when);
  EXPECT_EQ(content.unreadable, std::vector<std::size_t>{4}) << "an offset of 24 hours is none";
}

}  // namespace
}  // namespace krv
