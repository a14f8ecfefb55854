// The service log: its time stamps, where it lies, and that each write adds exactly one line after
// a single header.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "storage/ini_settings_file.h"
#include "storage/service_log.h"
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

}  // namespace
}  // namespace krv
