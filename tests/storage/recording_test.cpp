// Recordings: the line as written, appended with the header once, and read back strictly: each line that
// does not parse named by its number, the rest taken; a line cut by a stopped program left out.
#include "storage/recording.h"

#include <gtest/gtest.h>

#include <cmath>

#include "protocol/records.h"
#include "storage/service_log.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

constexpr std::time_t kWhen = 1797322987;

TEST(Recording, LinesAppendedAfterOneHeaderReadBackAsWritten) {
  test::TempFolder folder;
  const std::string path = folder.File("dew point.csv");
  std::string error;
  const std::string first = RecordingLine(kWhen, "-4.6", "[°Cdp]", 61001, kTypeKrv61);
  EXPECT_EQ(first, Iso8601Local(kWhen) + ",-4.6,[°Cdp],61001,KRV-61\n");
  ASSERT_TRUE(AppendRecording(path, first, error)) << error;
  ASSERT_TRUE(AppendRecording(path, RecordingLine(kWhen + 3, "", "[°Cdp]", 61001, kTypeKrv61), error));
  ASSERT_TRUE(AppendRecording(path, RecordingLine(kWhen + 6, "1000.0", "[ppm(V)]", 62002, 7), error));
  EXPECT_EQ(test::TempFolder::Read(path).rfind(kRecordingHeader, 0), 0u);

  Recording r;
  ASSERT_TRUE(ReadRecording(path, r, error)) << error;
  EXPECT_TRUE(r.problems.empty());
  ASSERT_EQ(r.samples.size(), 3u);
  EXPECT_EQ(r.samples[0].when, kWhen);
  EXPECT_EQ(r.samples[0].value, -4.6f);
  EXPECT_EQ(r.samples[0].serialNumber, "61001");
  EXPECT_EQ(r.samples[0].deviceType, "KRV-61");
  EXPECT_FALSE(r.samples[1].value.has_value()) << "a poll without a reply";
  EXPECT_EQ(r.samples[2].unit, "[ppm(V)]");
  EXPECT_EQ(r.samples[2].deviceType, "7");

  EXPECT_FALSE(ReadRecording(folder.File("none.csv"), r, error));
  EXPECT_FALSE(error.empty());
}

TEST(Recording, TimesWithAnyOffsetOrZuluAndNothingLoose) {
  EXPECT_EQ(ParseIso8601("2026-12-15T08:03:07+01:00"), ParseIso8601("2026-12-15T07:03:07Z"));
  EXPECT_EQ(ParseIso8601("2026-12-15T02:33:07-04:30"), ParseIso8601("2026-12-15T07:03:07Z"));
  EXPECT_EQ(ParseIso8601(Iso8601Local(kWhen)), kWhen);
  for (const char* bad : {"2026-12-15 08:03:07+01:00", "2026-12-15T08:03:07", "2026-13-15T08:03:07Z",
                          "2026-12-15T08:03:07+0100", "2026-12-15T08:03:07+01:00 ", "x026-12-15T08:03:07Z"}) {
    EXPECT_FALSE(ParseIso8601(bad).has_value()) << bad;
  }
}

TEST(Recording, EachLineThatDoesNotParseIsNamedTheRestTaken) {
  const std::string t = "2026-12-15T08:03:07+01:00";
  const std::string text = std::string(kRecordingHeader) +  // line 1
                           t + ",-4.6,[°Cdp],61001,KRV-61\n" +   // 2
                           t + ",-4,6,[°Cdp],61001,KRV-61\n" +   // 3: a comma for the point
                           "08:03:07,-4.6,[°Cdp],61001,KRV-61\n" +  // 4
                           t + ",abc,[°Cdp],61001,KRV-61\n" +    // 5
                           t + ",-4.6,,61001,KRV-61\r\n" +       // 6
                           t + ",NAN,[°Cdp],61001,KRV-61\r\n" +  // 7: the transmitter's own NAN
                           t + ",-4.7,[°Cdp],61x01,KRV-61\n" +   // 8
                           t + ",-4.8,[°Cdp],61001,KRV-61\n" +   // 9
                           t + ",-4.9,[°Cdp],61";                // 10: cut while written
  const Recording r = ParseRecording(text);
  std::vector<int> lines;
  for (const RecordingProblem& p : r.problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 8, 10}));
  EXPECT_EQ(r.problems.back().what, "cut off");
  EXPECT_EQ(r.problems.front().what, "5 fields expected, 6 found");
  ASSERT_EQ(r.samples.size(), 3u);
  EXPECT_TRUE(std::isnan(*r.samples[1].value));
  EXPECT_EQ(r.samples[2].value, -4.8f);

  EXPECT_EQ(ParseRecording("time,value\n").problems.front().line, 1);
}

}  // namespace
}  // namespace krv
