// The service log: its time stamps, where it lies, that each write adds exactly one line after a single
// header, the chain of fingerprints and what `log verify` finds in a log changed afterwards, the lock
// between two processes appending at once, and reading the writes to one transmitter back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "platform/sha256.h"
#include "storage/files.h"
#include "storage/ini_settings_file.h"
#include "storage/service_log.h"
#include "support/log_entries.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

// Iso8601 takes the offset in seconds east of UTC, adds it to the time and writes it as ±hh:mm.
// From the same instant, +3600 gives 09:23:07 and -19800 gives 02:53:07, six and a half hours
// apart. An offset of -60 moves 00:00 UTC back onto the previous day and still prints a minus sign
// for less than an hour.
TEST(ServiceLogTime, Iso8601WithTheUtcOffset) {
  struct Case {
    std::time_t when;
    long offset;
    const char* text;
  } const cases[] = {
      {0, 0, "1970-01-01T00:00:00+00:00"},
      {1797322987, 3600, "2026-12-15T09:23:07+01:00"},
      {1797322987, -(5 * 3600 + 30 * 60), "2026-12-15T02:53:07-05:30"},
      {1797292800, -60, "2026-12-14T23:59:00-00:01"},  // local midnight lies on the day before
      {951825600, 7200, "2000-02-29T14:00:00+02:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Iso8601(c.when, c.offset), c.text);
}

// Iso8601Local takes the offset from the process's zone, so one POSIX TZ rule gives +01:00 for one
// instant and +02:00 for the other. TZ is put back, or unset, afterwards because the environment
// is shared by every later test in the process.
TEST(ServiceLogTime, LocalTimeCarriesTheZonesOffset) {
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  EXPECT_EQ(Iso8601Local(1797322987), "2026-12-15T09:23:07+01:00");  // winter
  EXPECT_EQ(Iso8601Local(1783244587), "2026-07-05T11:43:07+02:00");  // summer
  if (saved) {
    ::setenv("TZ", old.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// ServiceLogPath puts the log beside the settings file under a fixed name. The first append makes
// the file with its header, and each of the three appends adds one CRLF line.
TEST(ServiceLog, OneHeaderThenOneLineAWriteBesideTheSettingsFile) {
  test::TempFolder folder;
  IniSettingsFile settings(folder.File("K-config.ini"));
  const std::string path = ServiceLogPath(settings);
  EXPECT_EQ(path, folder.File("KRV-service-log.csv"));

  ServiceLogEntry entry;
  entry.when = 1797322987;
  entry.serialNumber = 61001;
  entry.deviceType = kTypeKrv61;
  entry.before.bytes.fill(0x11);
  entry.written.bytes.fill(0xAB);
  entry.outcome = WriteOutcome::Verified;
  entry.computer = "bench-3";
  entry.user = "Kowalski, Jan";  // a comma puts the name in quotes
  entry.programVersion = "1.1";
  std::string error;
  ASSERT_TRUE(AppendServiceLog(path, entry, error)) << error;
  // A negative serial and the unknown type 7 are written as given, the type as its number, and the
  // model field is left empty.
  entry.serialNumber = -2;
  entry.deviceType = 7;
  entry.outcome = WriteOutcome::Differed;
  ASSERT_TRUE(AppendServiceLog(path, entry, error)) << error;
  entry.outcome = WriteOutcome::NoReply;
  ASSERT_TRUE(AppendServiceLog(path, entry, error)) << error;

  const std::string log = test::TempFolder::Read(path);
  // 0x11 in each byte gives "11" repeated, 128 hex digits, and 0xAB gives "AB" 64 times; the
  // blocks are written in upper-case hex.
  const std::string before(128, '1'), written = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "AB";
    return s;
  }();
  // Groups 1 to 7 are time, serial, type, model, the block before, the written block and the
  // outcome words. After computer, quoted user and version come groups 8 and 9: the previous
  // line's fingerprint and this line's own, both lower-case hex.
  const std::regex line("(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d),(-?\\d+),(\\d+),([^,]*),([0-9A-F]{128}),"
                        "([0-9A-F]{128}),([a-z ]+),bench-3,\"Kowalski, Jan\",1\\.1,([0-9a-f]{64}),([0-9a-f]{64})");
  std::vector<std::smatch> lines;
  // The header ends at the first CRLF; the rest is split into rows, and a row without its CRLF
  // fails at once.
  std::size_t start = log.find("\r\n") + 2;
  EXPECT_EQ(log.substr(0, start), kServiceLogHeader);
  std::vector<std::string> rows;
  while (start < log.size()) {
    const auto end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    rows.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(rows.size(), 3u);
  const char* const expected[][4] = {{"61001", "13024", "KRV-61", "verified"},
                                     {"-2", "7", "", "verification differed"},
                                     {"-2", "7", "", "no reply"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[i], m, line)) << rows[i];
    EXPECT_EQ(m[1].str(), Iso8601Local(1797322987));
    EXPECT_EQ(m[2].str(), expected[i][0]);
    EXPECT_EQ(m[3].str(), expected[i][1]);
    EXPECT_EQ(m[4].str(), expected[i][2]);
    EXPECT_EQ(m[5].str(), before);
    EXPECT_EQ(m[6].str(), written);
    EXPECT_EQ(m[7].str(), expected[i][3]);
    // Each fingerprint covers the line up to its own comma, and the next line names it as its previous.
    EXPECT_EQ(m[9].str(), Sha256Hex(rows[i].substr(0, rows[i].size() - 64)));
    // The first row has no line before it, so it names kChainStart as its previous fingerprint.
    EXPECT_EQ(m[8].str(), i == 0 ? std::string(kChainStart) : rows[i - 1].substr(rows[i - 1].size() - 64));
  }
}

// The well-known digests of the empty string and of "abc" catch a fault in Sha256Hex here, before
// it could only show as a broken chain.
TEST(Sha256, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// The error names the path and ends with the system's message for the open that failed.
TEST(ServiceLog, ALogThatCannotBeWrittenSaysWhy) {
  std::string error;
  EXPECT_FALSE(AppendServiceLog("/nonexistent/KRV-service-log.csv", ServiceLogEntry{}, error));
  EXPECT_EQ(error, "cannot add to the service log /nonexistent/KRV-service-log.csv: No such file or directory");
}

// A log of `count` chained writes to serial numbers 61001, 61002, ... (line 2 onwards), as text.
ServiceLogEntry Write(int i) { return test::BenchWrite(i, 61001 + i); }

// Lines keeps each CRLF on its own line, so Join gives back the text unchanged. It expects the
// text to end in CRLF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start + 2));
    start = end + 2;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l;
  return text;
}

// ChainedLog appends through AppendServiceLog, so the log is a header and count chained lines,
// with serial numbers 61001 upwards.
std::string ChainedLog(const std::string& path, int count) {
  std::string error;
  for (int i = 0; i < count; ++i) EXPECT_TRUE(AppendServiceLog(path, Write(i), error)) << error;
  return test::TempFolder::Read(path);
}

// Each case edits a copy of a five-write log and expects the kind of fault and the log line,
// counted from the header as 1, where the chain first breaks.
TEST(LogVerify, NamesTheFirstLineChangedRemovedOrPutIn) {
  test::TempFolder folder;
  const std::vector<std::string> whole = Lines(ChainedLog(folder.File("log.csv"), 5));  // header + 5
  ASSERT_EQ(whole.size(), 6u);
  const std::string v1Line = "2026-12-15T09:23:07+01:00,61009,13024,KRV-61," + std::string(128, '0') + "," +
                             std::string(128, '1') + ",verified\r\n";

  struct Case {
    const char* name;
    std::vector<std::string> lines;
    ChainFault fault;
    std::size_t line;
    std::size_t beforeChain;
  };
  std::vector<Case> cases;
  cases.push_back({"whole", whole, ChainFault::None, 0, 0});
  {
    auto l = whole;
    // Swapping between '3' and '4' always changes the character at that spot, whatever it was.
    l[3][200] = l[3][200] == '3' ? '4' : '3';  // one digit of the written block
    cases.push_back({"a changed value", l, ChainFault::Changed, 4, 0});
  }
  {
    auto l = whole;
    // BenchWrite's user is "jan"; changing it alters the text the fingerprint covers, so that line
    // itself is reported.
    l[4].replace(l[4].find(",jan,"), 5, ",ola,");
    cases.push_back({"a changed user", l, ChainFault::Changed, 5, 0});
  }
  {
    auto l = whole;
    l.erase(l.begin() + 3);
    cases.push_back({"a removed line", l, ChainFault::Removed, 4, 0});
  }
  {
    auto l = whole;
    l.erase(l.begin() + 1);
    cases.push_back({"the first line of the chain removed", l, ChainFault::Removed, 2, 0});
  }
  {
    auto l = whole;
    l.insert(l.begin() + 4, whole[2]);
    cases.push_back({"a copy of an earlier line put in", l, ChainFault::PutIn, 5, 0});
  }
  {
    // A line made with the program's own rules and chained to the line before it: the next line still
    // goes on from that one.
    auto l = whole;
    // The last 66 characters are the line's own 64-digit fingerprint and its CRLF.
    const std::string previous = whole[3].substr(whole[3].size() - 66, 64);
    l.insert(l.begin() + 4, ServiceLogLine(Write(9), previous));
    cases.push_back({"a line put in with a fitting fingerprint", l, ChainFault::PutIn, 5, 0});
  }
  {
    auto l = whole;
    l.insert(l.begin() + 3, "2026-12-15T09:23:07+01:00,61009,13024,KRV-61,junk\r\n");
    cases.push_back({"a line that is no line of the log put in", l, ChainFault::PutIn, 4, 0});
  }
  {
    auto l = whole;
    // A first-format line counts as before the chain only ahead of every chained line; in the
    // middle of the chain it is put in.
    l.insert(l.begin() + 3, v1Line);
    cases.push_back({"a line without fingerprint in the chain", l, ChainFault::PutIn, 4, 0});
  }
  {
    auto l = whole;
    l[0] = "time,serial,what\r\n";
    cases.push_back({"not our header", l, ChainFault::NotOurs, 1, 0});
  }

  for (const Case& c : cases) {
    const ChainCheck check = VerifyServiceLog(Join(c.lines));
    EXPECT_EQ(check.fault, c.fault) << c.name << ": " << DescribeChainCheck(check);
    EXPECT_EQ(check.line, c.line) << c.name << ": " << DescribeChainCheck(check);
    EXPECT_EQ(check.beforeChain, c.beforeChain) << c.name;
  }
  EXPECT_EQ(DescribeChainCheck(VerifyServiceLog(Join(whole))), "The service log is whole: 5 lines in the chain.");
}

// Three first-format lines with no fingerprints come first. Appending keeps them untouched and
// starts the chain at kChainStart, so verify counts 3 lines before the chain and 2 in it.
TEST(LogVerify, ALogOfTheFirstFormatReadsAndItsLinesAreBeforeTheChain) {
  test::TempFolder folder;
  const std::string path = folder.File("log.csv");
  std::string old = kServiceLogHeaderV1;
  for (int i = 0; i < 3; ++i) {
    old += "2026-01-0" + std::to_string(i + 1) + "T08:00:00+01:00,61001,13024,KRV-61," + std::string(128, 'A') + "," +
           std::string(128, 'B') + ",verified\r\n";
  }
  test::TempFolder::Write(path, old);
  const std::string text = ChainedLog(path, 2);
  ASSERT_EQ(text.rfind(old, 0), 0u) << "the old lines stay as they were";

  ChainCheck check = VerifyServiceLog(text);
  EXPECT_EQ(check.fault, ChainFault::None);
  EXPECT_EQ(check.beforeChain, 3u);
  EXPECT_EQ(check.chained, 2u);
  EXPECT_EQ(DescribeChainCheck(check),
            "The service log is whole: 2 lines in the chain; lines 2 to 4 are before the chain (written without "
            "fingerprints, so they are not protected).");

  ServiceLogContent log;
  ASSERT_TRUE(ParseServiceLog(text, log));
  ASSERT_EQ(log.writes.size(), 5u);
  EXPECT_TRUE(log.writes[0].beforeChain);
  EXPECT_EQ(log.writes[0].time, "2026-01-01T08:00:00+01:00");
  // The text time is also parsed to a time_t, and the written block "BB…" gives the byte 0xBB.
  EXPECT_EQ(log.writes[0].entry.when, 1767250800);
  EXPECT_EQ(log.writes[0].entry.written.bytes[0], 0xBB);
  EXPECT_FALSE(log.writes[3].beforeChain);
  EXPECT_EQ(log.writes[3].entry.user, "jan");
  EXPECT_EQ(log.writes[3].entry.computer, "bench-3");
  EXPECT_EQ(log.writes[3].entry.programVersion, "1.1");

  // What an old line says is not protected: it is before the chain.
  std::string edited = text;
  // find hits the first 'B' block, which lies in an old line, and the change passes unseen because
  // no fingerprint covers it.
  edited[edited.find(std::string(128, 'B'))] = 'C';
  EXPECT_EQ(VerifyServiceLog(edited).fault, ChainFault::None);
}

// The writes to `serial` as history and the window's list read them.
std::vector<LoggedWrite> NewestFirst(const std::string& path, int32_t serial) {
  // The callback returns true to go on reading, and pass.writes must equal the number of writes
  // handed to it.
  std::vector<LoggedWrite> writes;
  LogPass pass;
  std::string error;
  EXPECT_TRUE(WritesNewestFirst(path, serial, pass, [&](const LoggedWrite& w) {
    writes.push_back(w);
    return true;
  }, error)) << error;
  EXPECT_EQ(pass.writes, writes.size());
  return writes;
}

// Every line of the log at `path` as the reader gives it.
std::size_t WritesIn(const std::string& path) {
  ServiceLogReader reader;
  std::string error;
  EXPECT_TRUE(reader.Open(path, error)) << error;
  LogLine line;
  std::size_t writes = 0;
  while (reader.Next(line)) writes += line.readable;
  EXPECT_EQ(reader.Error(), "");
  return writes;
}

TEST(ServiceLogReader, TheWritesToOneTransmitterNewestFirst) {
  test::TempFolder folder;
  const std::string path = folder.File("log.csv");
  std::string error;
  for (int i : {0, 1, 0, 0}) {  // serial numbers 61001, 61002, 61001, 61001
    ServiceLogEntry e = Write(i);
    e.written.bytes[5] = static_cast<uint8_t>(error.size() + 10 * (&i - &i));
    ASSERT_TRUE(AppendServiceLog(path, e, error)) << error;
  }
  const std::vector<LoggedWrite> mine = NewestFirst(path, 61001);
  ASSERT_EQ(mine.size(), 3u);
  EXPECT_EQ(mine[0].line, 5u);
  EXPECT_EQ(mine[1].line, 4u);
  EXPECT_EQ(mine[2].line, 2u);
  EXPECT_EQ(mine[2].model, "KRV-61");
  EXPECT_EQ(NewestFirst(path, 61002).size(), 1u);
  EXPECT_TRUE(NewestFirst(path, 5).empty());

  // NewestFirst also expects success, so a missing log must read as an empty one and not as an
  // error.
  EXPECT_TRUE(NewestFirst(folder.File("missing.csv"), 61001).empty()) << "a missing log is an empty one";
}

// A log grows past the size of every other stored file within a few thousand writes; it still reads,
// verifies and takes lines.
TEST(ServiceLogReader, ALogLargerThanTheOtherFilesReadsVerifiesAndTakesLines) {
  test::TempFolder folder;
  const std::string path = folder.File("log.csv");
  std::string text = kServiceLogHeader;
  std::string previous = kChainStart;
  int count = 0;
  // Write(count % 7) cycles through serials 61001 to 61007, and the loop goes on until the text is
  // more than 4096 bytes past kMaxStoredFileSize.
  for (; text.size() <= kMaxStoredFileSize + 4096; ++count) {
    const std::string line = ServiceLogLine(Write(count % 7), previous);
    previous = line.substr(line.size() - 66, 64);
    text += line;
  }
  test::TempFolder::Write(path, text);
  std::string error;
  ASSERT_TRUE(AppendServiceLog(path, Write(0), error)) << error;
  ++count;

  EXPECT_EQ(WritesIn(path), static_cast<std::size_t>(count));
  const std::vector<LoggedWrite> mine = NewestFirst(path, 61001);
  ASSERT_FALSE(mine.empty());
  EXPECT_EQ(mine.front().line, static_cast<std::size_t>(count) + 1) << "the line just added, first";
  const ChainCheck check = VerifyServiceLog(test::TempFolder::Read(path));
  EXPECT_EQ(check.fault, ChainFault::None) << DescribeChainCheck(check);
  EXPECT_EQ(check.chained, static_cast<std::size_t>(count));

}

// A file whose header is not the log's is refused by both the append and the reader, and it stays
// byte for byte.
TEST(ServiceLog, ALogThatIsNotOursIsNeverWrittenTo) {
  test::TempFolder folder;
  const std::string path = folder.File("log.csv");
  const std::string foreign = "name;amount\r\nflour;2\r\n";
  test::TempFolder::Write(path, foreign);
  std::string error;
  EXPECT_FALSE(AppendServiceLog(path, Write(0), error));
  EXPECT_NE(error.find("is not a service log of this program"), std::string::npos) << error;
  EXPECT_NE(error.find("no line is added to it until it is moved away or fixed"), std::string::npos) << error;
  EXPECT_EQ(test::TempFolder::Read(path), foreign);

  ServiceLogReader reader;
  EXPECT_FALSE(reader.Open(path, error));
  EXPECT_NE(error.find("is not a service log of this program"), std::string::npos) << error;
}

TEST(ServiceLog, ALineCutOffByACrashIsEndedAndTheChainGoesOnFromTheLastWholeLine) {
  test::TempFolder folder;
  const std::string path = folder.File("log.csv");
  const std::string two = ChainedLog(path, 2);
  test::TempFolder::Write(path, two + "2026-12-15T09:23:07+01:00,6100");
  std::string error;
  ASSERT_TRUE(AppendServiceLog(path, Write(3), error)) << error;
  const std::vector<std::string> lines = Lines(test::TempFolder::Read(path));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "2026-12-15T09:23:07+01:00,6100\r\n");
  ServiceLogContent log;
  ASSERT_TRUE(ParseServiceLog(Join(lines), log));
  EXPECT_EQ(log.unreadable, std::vector<std::size_t>{4});
  EXPECT_EQ(log.writes.back().previousFingerprint, lines[2].substr(lines[2].size() - 66, 64));
  // The torn line is no part of the chain, and no tampering either: named as what it is.
  const ChainCheck check = VerifyServiceLog(Join(lines));
  EXPECT_EQ(check.fault, ChainFault::None) << DescribeChainCheck(check);
  EXPECT_EQ(check.cut.Text(), "line 4");
  // Two old writes and the new one make three chained lines.
  EXPECT_EQ(check.chained, 3u);
  EXPECT_EQ(DescribeChainCheck(check), "The service log is whole: 3 lines in the chain; line 4 was cut off while "
                                       "written (the program was stopped, or the disk was full) and holds no write.");
}

// Two processes append 200 lines each to one log at the same moment: 400 whole lines, one header, one chain.
TEST(ServiceLogLock, TwoProcessesAppendingAtOnceGiveOneWholeChain) {
  test::TempFolder folder;
  const std::string path = folder.File("log.csv");
  constexpr int kEach = 200;
  // The pipe is a start gate: the children block in read until every write end is closed and read
  // gives 0; any byte read instead makes a child exit with 3.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::vector<pid_t> children;
  for (int who = 0; who < 2; ++who) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(120);  // a child that hangs on the lock ends, and the test fails instead of waiting for ever
      char go;
      ::close(ready[1]);
      if (::read(ready[0], &go, 1) != 0) ::_exit(3);  // both start when the pipe closes
      std::string error;
      for (int i = 0; i < kEach; ++i) {
        ServiceLogEntry e = Write(i);
        // Serials 70000 and 70001 tell the two children's lines apart when they are counted.
        e.serialNumber = 70000 + who;
        if (!AppendServiceLog(path, e, error)) ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(ready[0]);
  ::close(ready[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // An exit code of 2 means an append failed in that child.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
  const std::string text = test::TempFolder::Read(path);
  ServiceLogContent log;
  ASSERT_TRUE(ParseServiceLog(text, log));
  EXPECT_TRUE(log.unreadable.empty());
  EXPECT_EQ(log.writes.size(), 2u * kEach);
  // WritesTo picks the writes of one serial from the parsed log; each child must have all 200 of
  // its lines.
  EXPECT_EQ(WritesTo(log, 70000).size(), static_cast<std::size_t>(kEach));
  EXPECT_EQ(WritesTo(log, 70001).size(), static_cast<std::size_t>(kEach));
  const ChainCheck check = VerifyServiceLog(text);
  EXPECT_EQ(check.fault, ChainFault::None) << DescribeChainCheck(check);
  EXPECT_EQ(check.chained, 2u * kEach);
}

// SomeEntry gives a minimal entry; the blocks and names keep their defaults.
ServiceLogEntry SomeEntry(int32_t serial) {
  ServiceLogEntry entry;
  entry.when = 1797322987;
  entry.serialNumber = serial;
  entry.deviceType = kTypeKrv61;
  entry.outcome = WriteOutcome::Verified;
  return entry;
}

// A log cut by a crash or saved by an editor without its last line end: the new line starts a line of
// its own instead of being glued to the last one.
TEST(ServiceLog, ANewLineIsNeverGluedToALastLineWithoutItsEnd) {
  // Each case has no chained line before it, so the expected line chains from kChainStart.
  const std::string line = ServiceLogLine(SomeEntry(61001), kChainStart);
  const std::string header = kServiceLogHeader;
  // The same header with an LF end, as an editor might save it.
  const std::string lfHeader = header.substr(0, header.size() - 2) + "\n";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } const cases[] = {
      {"cut inside a line", header + "2026-12-15T09:23:07+01:00,61002,13", header + "2026-12-15T09:23:07+01:00,61002,13\r\n" + line},
      {"cut between CR and LF", header + "x,verified\r", header + "x,verified\r\n" + line},
      {"edited to LF line ends", lfHeader + "x,verified", lfHeader + "x,verified\r\n" + line},
      {"whole", header + "x,verified\r\n", header + "x,verified\r\n" + line},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    const std::string path = folder.File(kServiceLogName);
    test::TempFolder::Write(path, c.before);
    std::string error;
    ASSERT_TRUE(AppendServiceLog(path, SomeEntry(61001), error)) << error;
    EXPECT_EQ(test::TempFolder::Read(path), c.after) << c.name;
  }
}

// Programs that find no log at the same moment: one of them writes the header, every line is kept.
TEST(ServiceLog, WritersCreatingTheLogAtOnceWriteOneHeader) {
  // The race is run in ten fresh folders to give the writers more chances to meet at the creation
  // of the log.
  constexpr int kWriters = 8, kLines = 5, kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    test::TempFolder folder;
    const std::string path = folder.File(kServiceLogName);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        char go;
        ::close(start[1]);
        if (::read(start[0], &go, 1) != 0) _exit(2);  // all start when the pipe closes
        std::string error;
        for (int i = 0; i < kLines; ++i) {
          if (!AppendServiceLog(path, SomeEntry(w * 100 + i), error)) _exit(1);
        }
        _exit(0);
      }
      writers.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : writers) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string log = test::TempFolder::Read(path);
    std::size_t headers = 0, lines = 0;
    // Every header and every line end in CRLF, so the count must be one header plus 40 lines.
    for (std::size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    // The header is searched for across the whole log, so a second header anywhere is counted.
    for (std::size_t at = 0; (at = log.find(kServiceLogHeader, at)) != std::string::npos; ++at) ++headers;
    ASSERT_EQ(headers, 1u) << "round " << round;
    EXPECT_TRUE(log.starts_with(kServiceLogHeader));
    EXPECT_EQ(lines, 1u + kWriters * kLines);
  }
}

// Only a regular file takes a line: a pipe would block the write, a device swallow it.
TEST(ServiceLog, ALogThatIsNoRegularFileIsRefusedAtOnce) {
  // For each special file, SpecialFiles gives its path and the system message it says; the append
  // must fail with that message.
  const test::SpecialFiles special;
  for (const test::SpecialFile& f : special.All()) {
    std::string error;
    EXPECT_FALSE(AppendServiceLog(f.path, SomeEntry(1), error)) << f.name;
    EXPECT_EQ(error, "cannot add to the service log " + f.path + ": " + f.says);
  }
}

}  // namespace
}  // namespace krv
