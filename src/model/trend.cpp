/*
 * Keeps the live value's samples in a bounded ring and turns them into what a trend needs:
 * statistics over a span, axis scales and ticks, per-pixel columns and a stability cue. Add keeps
 * the samples' times non-decreasing, and the binary search in FirstAtOrAfter relies on that.
 * StatsOver and ReduceToColumns both start there and walk forward to the span's end. StabilityOf
 * looks only at the last run, the samples since the latest startsRun flag. The axis helpers are
 * pure functions of their numbers.
 */
#include "model/trend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>

namespace krv {

// ---- Buffer ----

TrendBuffer::TrendBuffer(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

// A sample inherits breakPending_, which starts true, so the first sample after construction,
// Clear or Break always starts a run.
void TrendBuffer::Add(int64_t ms, float value) {
  if (!std::isfinite(value)) {
    Break();
    return;
  }
  TrendSample sample{ms, value, breakPending_};
  if (!Empty()) {
    const TrendSample& last = Last();
    // A clock set back, say to 3000 after a sample at 5000, stores the sample at 5000 on a new
    // run, so FirstAtOrAfter's search stays valid.
    if (ms < last.ms) {
      sample.ms = last.ms;
      sample.startsRun = true;
    } else if (ms - last.ms > kTrendMaxStepMs) {
      sample.startsRun = true;
    }
  }
  breakPending_ = false;
  if (ring_.size() < capacity_) {
    // Grows as monitoring goes on: a short session does not hold a day's room.
    ring_.push_back(sample);
    return;
  }
  // Once the ring is full, the oldest slot at head_ is overwritten and head_ moves on, so
  // operator[] still returns oldest first. With capacity 3, the fourth sample lands in slot 0 and
  // head_ becomes 1.
  ring_[head_] = sample;
  head_ = (head_ + 1) % capacity_;
}

// shrink_to_fit gives the room back, so MemoryBytes drops after a switch, and the pending break
// makes the next sample start a run.
void TrendBuffer::Clear() {
  ring_.clear();
  ring_.shrink_to_fit();
  head_ = 0;
  breakPending_ = true;
}

// A lower-bound search over the time-ordered samples; returns Size() when every sample is earlier
// than `ms`, and 0 on an empty buffer.
std::size_t TrendBuffer::FirstAtOrAfter(int64_t ms) const {
  std::size_t lo = 0, hi = Size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if ((*this)[mid].ms < ms)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// ---- Spans and statistics ----

int64_t SpanMs(TrendSpan span) {
  switch (span) {
    case TrendSpan::OneMinute: return 60'000;
    case TrendSpan::TenMinutes: return 600'000;
    case TrendSpan::OneHour: return 3'600'000;
    case TrendSpan::All: break;
  }
  return 0;
}

// An empty range leaves count 0 and every value 0; the sum is kept in double so thousands of
// floats do not lose precision.
TrendStats StatsOver(const TrendBuffer& buffer, int64_t fromMs, int64_t toMs) {
  TrendStats stats;
  double sum = 0;
  for (std::size_t i = buffer.FirstAtOrAfter(fromMs); i < buffer.Size() && buffer[i].ms <= toMs; ++i) {
    const float v = buffer[i].value;
    if (stats.count == 0) stats.min = stats.max = v;
    stats.min = std::min(stats.min, v);
    stats.max = std::max(stats.max, v);
    stats.last = v;
    sum += v;
    ++stats.count;
  }
  if (stats.count > 0) stats.mean = sum / static_cast<double>(stats.count);
  return stats;
}

// ---- Axes ----

namespace {

// The smallest of 1, 2, 5 times a power of ten that cuts `range` into at most `maxIntervals`.
double NiceStep(double range, int maxIntervals) {
  // For a range of 7 in 6 intervals, raw is about 1.17, the power is 1, and 2 is the first
  // multiple that reaches it, so the step is 2. The 1e-9 slack lets a raw value of 2 that computes
  // a hair above 2 still pick 2.
  const double raw = range / std::max(maxIntervals, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

// A step of 0.05 gives ceil(1.30) = 2 decimals, 0.1 gives 1, and a step of 2 or more gives 0.
int DecimalsOf(double step) { return std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9))); }

// Ticks as whole multiples of the step, so -0.03 + 3 * 0.01 is 0 and not 3.5e-18.
std::vector<double> TicksBetween(double low, double high, double step) {
  std::vector<double> ticks;
  // The 1e-9 slack keeps a bound that lies on a multiple, up to rounding error, from losing its
  // tick.
  const auto first = static_cast<long long>(std::ceil(low / step - 1e-9));
  const auto last = static_cast<long long>(std::floor(high / step + 1e-9));
  for (long long i = first; i <= last; ++i) ticks.push_back(static_cast<double>(i) * step);
  return ticks;
}

}  // namespace

// For 0.3 to 7.2 with 6 intervals the step is 2 and the ends widen to 0 and 8, giving ticks 0, 2,
// 4, 6, 8 and no decimals.
ValueAxis AutoAxis(double low, double high, int maxIntervals) {
  if (low > high) std::swap(low, high);
  // The test is relative to the values' size, so 20.0000001 against 20 counts as flat. For 20 and
  // 20 the half band is 1, and the axis spans 19 to 21.
  if (!(high - low > std::max(std::abs(low), std::abs(high)) * 1e-9)) {
    // A flat line: a band of a tenth of its size around it, and at least +-0.05.
    const double half = std::max(std::abs(low) * 0.05, 0.05);
    low -= half;
    high += half;
  }
  ValueAxis axis;
  axis.step = NiceStep(high - low, maxIntervals);
  // Widening the ends to whole steps may need one more interval than the range did: take the next step.
  while (std::ceil(high / axis.step - 1e-9) - std::floor(low / axis.step + 1e-9) > maxIntervals)
    axis.step = NiceStep(axis.step * maxIntervals * 1.0001, maxIntervals);
  axis.low = std::floor(low / axis.step + 1e-9) * axis.step;
  axis.high = std::ceil(high / axis.step - 1e-9) * axis.step;
  axis.ticks = TicksBetween(axis.low, axis.high, axis.step);
  axis.decimals = DecimalsOf(axis.step);
  return axis;
}

ValueAxis FixedAxis(double low, double high, int maxIntervals) {
  if (low > high) std::swap(low, high);
  // Equal ends have no range to cut, so they get AutoAxis' flat band.
  if (!(high > low)) return AutoAxis(low, high, maxIntervals);
  ValueAxis axis;
  axis.low = low;
  axis.high = high;
  axis.step = NiceStep(high - low, maxIntervals);
  // The ends stay as typed, so they need not lie on ticks.
  axis.ticks = TicksBetween(low, high, axis.step);
  axis.decimals = DecimalsOf(axis.step);
  return axis;
}

std::string TickText(double value, int decimals, char decimalSeparator) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  // A string of only '-', '0' and '.' is a rounded zero, so -0.001 at 2 decimals gives "0.00"
  // rather than "-0.00".
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  if (const auto dot = text.find('.'); dot != std::string::npos) text[dot] = decimalSeparator;
  return text;
}

// Takes the first step whose count of intervals fits, else a day. Ten minutes in at most 5
// intervals skips 1 minute (10) and takes 2 minutes (5).
TimeTicks TimeAxisTicks(int64_t fromMs, int64_t toMs, int maxIntervals, long utcOffsetSeconds) {
  static constexpr int64_t kSteps[] = {1'000,     2'000,     5'000,     10'000,     15'000,     30'000,
                                       60'000,    120'000,   300'000,   600'000,    900'000,    1'800'000,
                                       3'600'000, 7'200'000, 10'800'000, 21'600'000, 43'200'000, 86'400'000};
  TimeTicks t;
  if (toMs <= fromMs) return t;
  t.stepMs = kSteps[std::size(kSteps) - 1];
  for (int64_t step : kSteps) {
    if ((toMs - fromMs) / step <= std::max(maxIntervals, 1)) {
      t.stepMs = step;
      break;
    }
  }
  const int64_t offsetMs = static_cast<int64_t>(utcOffsetSeconds) * 1000;
  const int64_t localFrom = fromMs + offsetMs;
  // Rounds up to the next whole step of local time, then shifts back to UTC. For a negative
  // localFrom, integer division already truncates upward and the remainder is not positive, so no
  // extra step is added.
  int64_t tick = (localFrom / t.stepMs + (localFrom % t.stepMs > 0 ? 1 : 0)) * t.stepMs - offsetMs;
  for (; tick <= toMs; tick += t.stepMs) t.ticks.push_back(tick);
  return t;
}

// ---- Columns ----

std::vector<TrendColumn> ReduceToColumns(const TrendBuffer& buffer, int64_t fromMs, int64_t toMs, int width) {
  std::vector<TrendColumn> columns;
  if (width <= 0 || toMs < fromMs) return columns;
  // Milliseconds per column; the floor of 1 ms keeps a zero-length span from dividing by zero.
  const double perPixel = static_cast<double>(std::max<int64_t>(toMs - fromMs, 1)) / width;
  for (std::size_t i = buffer.FirstAtOrAfter(fromMs); i < buffer.Size() && buffer[i].ms <= toMs; ++i) {
    const TrendSample& s = buffer[i];
    // The clamp puts a sample at exactly toMs in the last column. From 0 to 1000 on 100 columns, a
    // sample at 1000 maps to x 100, then to 99.
    const int x = std::min(static_cast<int>(static_cast<double>(s.ms - fromMs) / perPixel), width - 1);
    if (!columns.empty() && columns.back().x == x) {
      TrendColumn& c = columns.back();
      c.last = s.value;
      c.min = std::min(c.min, s.value);
      c.max = std::max(c.max, s.value);
      continue;
    }
    // The first column is joined to nothing: the sample before it lies outside the span.
    const bool joins = !columns.empty() && !s.startsRun;
    columns.push_back({x, s.value, s.value, s.value, s.value, joins});
  }
  return columns;
}

// ---- Stability ----

StabilityRule DefaultStability(std::string_view unitLabel) {
  struct Row {
    std::string_view unit;
    StabilityRule rule;
  };
  static constexpr Row kRows[] = {
      {"[°Cdp]", {0.5, 300'000}}, {"[°Fdp]", {0.9, 300'000}}, {"[ppm(V)]", {5, 300'000}},
      {"[%RH]", {1, 300'000}},    {"[°C]", {0.2, 300'000}},   {"[°F]", {0.36, 300'000}},
  };
  for (const Row& row : kRows) {
    if (row.unit == unitLabel) return row.rule;
  }
  return {};
}

// The walk back stops at index 0, so the oldest kept sample counts as a run start even without the
// flag.
StabilityCue StabilityOf(const TrendBuffer& buffer, const StabilityRule& rule) {
  StabilityCue cue;
  if (buffer.Empty()) return cue;
  std::size_t runStart = buffer.Size() - 1;
  while (runStart > 0 && !buffer[runStart].startsRun) --runStart;
  const int64_t runFrom = buffer[runStart].ms;

  // Sliding window with monotonic queues of the indices of its smallest and largest values.
  std::deque<std::size_t> lows, highs;
  std::size_t left = runStart;
  bool stable = false;
  for (std::size_t j = runStart; j < buffer.Size(); ++j) {
    const TrendSample& s = buffer[j];
    while (!lows.empty() && buffer[lows.back()].value >= s.value) lows.pop_back();
    lows.push_back(j);
    while (!highs.empty() && buffer[highs.back()].value <= s.value) highs.pop_back();
    highs.push_back(j);
    while (buffer[left].ms < s.ms - rule.windowMs) ++left;
    while (lows.front() < left) lows.pop_front();
    while (highs.front() < left) highs.pop_front();

    // With a 300000 ms window and a run starting at 0, a sample at 299000 is not covered and one
    // at 300000 is.
    const bool covered = runFrom <= s.ms - rule.windowMs;
    const double spread = static_cast<double>(buffer[highs.front()].value) - buffer[lows.front()].value;
    const bool now = covered && spread <= rule.band * (1 + 1e-6);
    // sinceMs marks the sample where the latest unbroken stable stretch began; a later unstable
    // sample makes the next stable one reset it.
    if (now && !stable) cue.sinceMs = s.ms;
    stable = now;
  }
  cue.state = stable ? Stability::Stable : Stability::Settling;
  cue.atMs = buffer.Last().ms;
  if (!stable) cue.sinceMs = 0;
  return cue;
}

}  // namespace krv
