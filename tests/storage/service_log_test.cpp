// The service log: its time stamps, where it lies, and that each write adds exactly one line after
// a single header.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "storage/ini_settings_file.h"
#include "storage/service_log.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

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
  std::string error;
  ASSERT_TRUE(AppendServiceLog(path, entry, error)) << error;
  entry.serialNumber = -2;
  entry.deviceType = 7;
  entry.outcome = WriteOutcome::Differed;
  ASSERT_TRUE(AppendServiceLog(path, entry, error)) << error;
  entry.outcome = WriteOutcome::NoReply;
  ASSERT_TRUE(AppendServiceLog(path, entry, error)) << error;

  const std::string log = test::TempFolder::Read(path);
  const std::string before(128, '1'), written = [] {
    std::string s;
    for (int i = 0; i < 64; ++i) s += "AB";
    return s;
  }();
  const std::regex line("(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d),(-?\\d+),(\\d+),([^,]*),([0-9A-F]{128}),"
                        "([0-9A-F]{128}),([a-z ]+)");
  std::vector<std::smatch> lines;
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
  }
}

TEST(ServiceLog, ALogThatCannotBeWrittenSaysWhy) {
  std::string error;
  EXPECT_FALSE(AppendServiceLog("/nonexistent/KRV-service-log.csv", ServiceLogEntry{}, error));
  EXPECT_EQ(error, "cannot add to the service log /nonexistent/KRV-service-log.csv: No such file or directory");
}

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
  const std::string line = ServiceLogLine(SomeEntry(61001));
  const std::string header = kServiceLogHeader;
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } const cases[] = {
      {"cut inside a line", header + "2026-12-15T09:23:07+01:00,61002,13", header + "2026-12-15T09:23:07+01:00,61002,13\r\n" + line},
      {"cut between CR and LF", header + "x,verified\r", header + "x,verified\r\n" + line},
      {"edited to LF line ends", "time\nx,verified", "time\nx,verified\r\n" + line},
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
    for (std::size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    for (std::size_t at = 0; (at = log.find(kServiceLogHeader, at)) != std::string::npos; ++at) ++headers;
    ASSERT_EQ(headers, 1u) << "round " << round;
    EXPECT_TRUE(log.starts_with(kServiceLogHeader));
    EXPECT_EQ(lines, 1u + kWriters * kLines);
  }
}

// Only a regular file takes a line: a pipe would block the write, a device swallow it.
TEST(ServiceLog, ALogThatIsNoRegularFileIsRefusedAtOnce) {
  const test::SpecialFiles special;
  for (const test::SpecialFile& f : special.All()) {
    std::string error;
    EXPECT_FALSE(AppendServiceLog(f.path, SomeEntry(1), error)) << f.name;
    EXPECT_EQ(error, "cannot add to the service log " + f.path + ": " + f.says);
  }
}

}  // namespace
}  // namespace krv
