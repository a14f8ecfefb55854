// The trend's arithmetic with no toolkit: the bounded buffer and its gaps, a span's statistics, axis
// ticks for awkward ranges, a long span on few pixels, and the stability cue.
#include "model/trend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace krv {
namespace {

constexpr int64_t kT0 = 1'797'322'987'000;  // an arbitrary moment, in ms
constexpr int64_t kPeriod = 3000;

// `values` every 3 s from `start`.
void Feed(TrendBuffer& b, int64_t start, const std::vector<float>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) b.Add(start + static_cast<int64_t>(i) * kPeriod, values[i]);
}

TEST(TrendBuffer, KeepsTheNewestSamplesInTimeOrderOnceFull) {
  TrendBuffer b(4);
  Feed(b, kT0, {1, 2, 3, 4, 5, 6});
  ASSERT_EQ(b.Size(), 4u);
  EXPECT_EQ(b[0].value, 3);
  EXPECT_EQ(b.Last().value, 6);
  EXPECT_EQ(b[0].ms, kT0 + 2 * kPeriod);
  EXPECT_EQ(b.FirstAtOrAfter(kT0 + 4 * kPeriod - 1), 2u);
  EXPECT_EQ(b.FirstAtOrAfter(kT0 + 99 * kPeriod), 4u);
}

TEST(TrendBuffer, AFullDayFitsItsBoundAndGrowsOnlyAsSamplesCome) {
  TrendBuffer b;
  b.Add(kT0, 1);
  EXPECT_LT(b.MemoryBytes(), 1024u);
  for (std::size_t i = 0; i < kTrendCapacity + 100; ++i) b.Add(kT0 + static_cast<int64_t>(i) * kPeriod, 1);
  EXPECT_EQ(b.Size(), kTrendCapacity);
  EXPECT_LE(b.MemoryBytes(), 2u * 1024 * 1024);
}

TEST(TrendBuffer, GapsWhereMonitoringStoppedOrNoNumberCameOrTheClockWentBack) {
  TrendBuffer b;
  Feed(b, kT0, {1, 2});
  b.Break();                                      // a read stopped monitoring
  b.Add(kT0 + 60'000, 3);
  b.Add(kT0 + 63'000, std::numeric_limits<float>::quiet_NaN());  // not kept, breaks the line
  b.Add(kT0 + 66'000, 4);
  b.Add(kT0 + 66'000 + kTrendMaxStepMs + 1, 5);  // polls found nothing for a while
  b.Add(kT0, 6);                                  // the system clock set back
  ASSERT_EQ(b.Size(), 6u);
  std::vector<bool> starts;
  for (std::size_t i = 0; i < b.Size(); ++i) starts.push_back(b[i].startsRun);
  EXPECT_EQ(starts, (std::vector<bool>{true, false, true, true, true, true}));
  EXPECT_EQ(b.Last().ms, kT0 + 66'000 + kTrendMaxStepMs + 1);
}

TEST(TrendStats, OverTheSpanOnly) {
  TrendBuffer b;
  Feed(b, kT0, {10, -2, 4, 7, 1});
  const TrendStats all = StatsOver(b, kT0, kT0 + 4 * kPeriod);
  EXPECT_EQ(all.count, 5u);
  EXPECT_EQ(all.min, -2);
  EXPECT_EQ(all.max, 10);
  EXPECT_EQ(all.last, 1);
  EXPECT_DOUBLE_EQ(all.mean, 4);
  const TrendStats tail = StatsOver(b, kT0 + 2 * kPeriod, kT0 + 3 * kPeriod);
  EXPECT_EQ(tail.count, 2u);
  EXPECT_EQ(tail.min, 4);
  EXPECT_EQ(tail.last, 7);
  EXPECT_DOUBLE_EQ(tail.mean, 5.5);
  EXPECT_EQ(StatsOver(b, kT0 + 100 * kPeriod, kT0 + 200 * kPeriod).count, 0u);
  EXPECT_EQ(SpanMs(kDefaultTrendSpan), 600'000);
}

TEST(TrendAxis, AwkwardRangesGetFewRoundTicksThatCoverTheData) {
  struct Case {
    const char* name;
    double low, high;
    std::vector<std::string> ticks;
  };
  const Case cases[] = {
      {"small around zero", -0.03, 0.02, {"-0,03", "-0,02", "-0,01", "0,00", "0,01", "0,02"}},
      {"dew point range", -100, 20, {"-100", "-80", "-60", "-40", "-20", "0", "20"}},
      {"flat line", -4.56, -4.56, {"-4,8", "-4,7", "-4,6", "-4,5", "-4,4", "-4,3"}},
      {"flat zero", 0, 0, {"-0,06", "-0,04", "-0,02", "0,00", "0,02", "0,04", "0,06"}},
      {"ppm", 998.7, 1012.2, {"995", "1000", "1005", "1010", "1015"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValueAxis axis = AutoAxis(c.low, c.high);
    std::vector<std::string> texts;
    for (double t : axis.ticks) texts.push_back(TickText(t, axis.decimals, ','));
    EXPECT_EQ(texts, c.ticks);
    EXPECT_LE(axis.low, c.low);
    EXPECT_GE(axis.high, c.high);
    EXPECT_LT(axis.low, axis.high);
    EXPECT_LE(axis.ticks.size(), 7u);
  }
  // A range typed in keeps its ends; the ticks lie within.
  const ValueAxis fixed = FixedAxis(-5.5, 2.3);
  EXPECT_EQ(fixed.low, -5.5);
  EXPECT_EQ(fixed.high, 2.3);
  EXPECT_EQ(fixed.ticks, (std::vector<double>{-4, -2, 0, 2}));
}

TEST(TrendAxis, TimeTicksOnWholeLocalMinutes) {
  // 10 minutes from 08:03:07 local time, one hour east of UTC.
  const int64_t utcMidnight = 1'797'292'800'000;
  const int64_t from = utcMidnight + (7 * 3600 + 3 * 60 + 7) * 1000;
  const TimeTicks t = TimeAxisTicks(from, from + 600'000, 8, 3600);
  EXPECT_EQ(t.stepMs, 120'000);
  ASSERT_FALSE(t.ticks.empty());
  EXPECT_EQ(t.ticks.front(), utcMidnight + (7 * 3600 + 4 * 60) * 1000);  // 08:04 local
  EXPECT_EQ(t.ticks.size(), 5u);
}

TEST(TrendColumns, ALongSpanKeepsEachColumnsExtremesAndItsGaps) {
  TrendBuffer b;
  // A day of samples on 800 columns: 36 samples a column, one spike that must not vanish.
  std::vector<float> values(kTrendCapacity, 1.0f);
  values[10'000] = 9.0f;
  Feed(b, kT0, values);
  const int64_t to = kT0 + static_cast<int64_t>(kTrendCapacity - 1) * kPeriod;
  std::vector<TrendColumn> columns = ReduceToColumns(b, kT0, to, 800);
  ASSERT_EQ(columns.size(), 800u);
  float highest = 0;
  for (const TrendColumn& c : columns) highest = std::max(highest, c.max);
  EXPECT_EQ(highest, 9.0f);
  EXPECT_FALSE(columns.front().joinsPrevious);
  EXPECT_TRUE(columns.back().joinsPrevious);
  EXPECT_EQ(columns.back().x, 799);

  // Few samples on many pixels: one column each, a gap stays a gap.
  TrendBuffer few;
  Feed(few, kT0, {1, 2});
  few.Break();
  Feed(few, kT0 + 9000, {3});
  columns = ReduceToColumns(few, kT0, kT0 + 12'000, 800);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[1].x, 200);
  EXPECT_TRUE(columns[1].joinsPrevious);
  EXPECT_FALSE(columns[2].joinsPrevious);
}

TEST(TrendStability, SettlingThenStableThenDisturbedAgain) {
  const StabilityRule rule = DefaultStability("[°Cdp]");
  EXPECT_EQ(rule.band, 0.5);
  EXPECT_EQ(rule.windowMs, 300'000);

  TrendBuffer b;
  EXPECT_EQ(StabilityOf(b, rule).state, Stability::None);
  // Drying down for 5 minutes, then within 0.3 °C at -40.
  int64_t t = kT0;
  for (int i = 0; i < 100; ++i, t += kPeriod) b.Add(t, -20.0f - 1.0f * static_cast<float>(i));
  EXPECT_EQ(StabilityOf(b, rule).state, Stability::Settling);
  const int64_t settledFrom = t;
  for (int i = 0; i < 100; ++i, t += kPeriod) b.Add(t, -40.0f + (i % 2 ? 0.3f : 0.0f));
  StabilityCue cue = StabilityOf(b, rule);
  EXPECT_EQ(cue.state, Stability::Settling) << "not yet five minutes within the band";
  for (int i = 0; i < 20; ++i, t += kPeriod) b.Add(t, -40.1f);
  cue = StabilityOf(b, rule);
  ASSERT_EQ(cue.state, Stability::Stable);
  EXPECT_EQ(cue.sinceMs, settledFrom + 300'000);
  EXPECT_EQ(cue.atMs, t - kPeriod);

  b.Add(t, -39.0f);  // a door opened
  t += kPeriod;
  EXPECT_EQ(StabilityOf(b, rule).state, Stability::Settling);
  // A wider band takes the disturbance in; the same buffer is judged again.
  EXPECT_EQ(StabilityOf(b, {1.5, 300'000}).state, Stability::Stable);

  // After monitoring stopped, the new run must cover the window again.
  b.Break();
  for (int i = 0; i < 10; ++i, t += kPeriod) b.Add(t, -39.0f);
  EXPECT_EQ(StabilityOf(b, rule).state, Stability::Settling);
  EXPECT_EQ(StabilityOf(b, {0.5, 20'000}).state, Stability::Stable);
}

}  // namespace
}  // namespace krv
