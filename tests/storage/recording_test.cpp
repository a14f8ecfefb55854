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

// A fixed Unix time keeps the built lines the same on each run; only its local formatting depends
// on the zone the test runs in.
constexpr std::time_t kWhen = 1797322987;

TEST(Recording, LinesAppendedAfterOneHeaderReadBackAsWritten) {
  test::TempFolder folder;
  const std::string path = folder.File("dew point.csv");
  std::string error;
  // RecordingLine writes the time through Iso8601Local, then the value and the unit as given, the
  // serial number, and the type's name; kTypeKrv61 becomes "KRV-61", while the unknown type 7 is
  // written as its number.
  const std::string first = RecordingLine(kWhen, "-4.6", "[°Cdp]", 61001, kTypeKrv61);
  EXPECT_EQ(first, Iso8601Local(kWhen) + ",-4.6,[°Cdp],61001,KRV-61\n");
  ASSERT_TRUE(AppendRecording(path, first, error)) << error;
  // An empty value string stands for a poll without a reply and reads back as an empty optional,
  // not as zero.
  ASSERT_TRUE(AppendRecording(path, RecordingLine(kWhen + 3, "", "[°Cdp]", 61001, kTypeKrv61), error));
  ASSERT_TRUE(AppendRecording(path, RecordingLine(kWhen + 6, "1000.0", "[ppm(V)]", 62002, 7), error));
  // rfind with position 0 matches only at the start, so this proves the first append put the
  // header at the very top of the file.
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

  // A missing file makes ReadRecording fail with a message rather than give an empty recording.
  EXPECT_FALSE(ReadRecording(folder.File("none.csv"), r, error));
  EXPECT_FALSE(error.empty());
}

// ParseIso8601 brings any ±hh:mm offset or Z to the same time_t; for example 08:03:07+01:00 and
// 02:33:07-04:30 both equal 07:03:07Z. The bad cases are a space for T, no offset, month 13, an
// offset without its colon, a trailing blank and a letter in the year.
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
  // The transmitter's NAN is taken as a NaN value, while "abc" is a problem, so the second sample
  // is the line with NAN.
  EXPECT_TRUE(std::isnan(*r.samples[1].value));
  EXPECT_EQ(r.samples[2].value, -4.8f);

  EXPECT_EQ(ParseRecording("time,value\n").problems.front().line, 1);
}

// A week of samples, more than the 1 MB the settings files stop at, opens; past a week and a day the
// rest is named, and lines no program writes are named without being held.
TEST(Recording, AWeekOfSamplesReadsAndWhatIsBeyondItsBoundIsNamed) {
  // The file holds kMaxRecordedSamples + 2 sample lines and then one line of 5000 bytes. Only the
  // first line past the bound is named; everything after it, the long line too, is not read, so
  // exactly one problem results.
  test::TempFolder folder;
  const std::string path = folder.File("week.csv");
  const std::string line = RecordingLine(kWhen, "-4.6", "[°Cdp]", 61001, kTypeKrv61);
  std::string text = kRecordingHeader;
  for (std::size_t i = 0; i < kMaxRecordedSamples + 2; ++i) text += line;
  text += std::string(5000, 'x') + "\n";
  test::TempFolder::Write(path, text);
  Recording r;
  std::string error;
  ASSERT_TRUE(ReadRecording(path, r, error)) << error;
  EXPECT_GE(kMaxRecordedSamples, std::size_t{7 * 24 * 60 * 20}) << "a week of one sample every three seconds";
  EXPECT_EQ(r.samples.size(), kMaxRecordedSamples);
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].line, static_cast<int>(kMaxRecordedSamples) + 2);
  EXPECT_EQ(r.problems[0].what, "more than 230400 samples: the rest is not read");

  // Each of the 300 empty lines counts as a problem beside the long one, giving 301. problemCount
  // holds all of them, while problems keeps only the first kProblemsKept.
  const Recording junk = ParseRecording(std::string(kRecordingHeader) + std::string(5000, 'x') + "\n" +
                                        std::string(300, '\n'));
  EXPECT_EQ(junk.problems.front().what, "longer than 1024 bytes");
  EXPECT_EQ(junk.problemCount, 301u);
  EXPECT_EQ(junk.problems.size(), Recording::kProblemsKept) << "the rest counted, not kept";
}

// AppendRecording checks that the first line is the recording header before it writes, and a
// settings file stays byte for byte as it was.
TEST(Recording, NoSampleIsAddedToAFileOfAnotherKind) {
  test::TempFolder folder;
  const std::string path = folder.File("K-config.ini");
  const std::string settings = "[Port]\nName=/dev/ttyUSB0\n";
  test::TempFolder::Write(path, settings);
  std::string error;
  EXPECT_FALSE(AppendRecording(path, RecordingLine(kWhen, "-4.6", "[°Cdp]", 61001, kTypeKrv61), error));
  EXPECT_EQ(error, path + " is no recording of this program (its first line is not a recording's header); nothing "
                          "is added to it");
  EXPECT_EQ(test::TempFolder::Read(path), settings);
}

}  // namespace
}  // namespace krv
