#pragma once
// The live value's trend, toolkit-free: a bounded buffer of samples with the gaps where monitoring was
// off, the statistics over a span, nice axis ticks, a long span reduced to the pixels' width, and the
// stability cue. A front end draws only what TrendPicture (trend_picture.h) computes from these.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// 24 hours of monitoring at one sample every 3 s; older samples drop off.
inline constexpr std::size_t kTrendCapacity = 28800;
// Two samples further apart than this are not joined: the polls in between found no monitoring.
inline constexpr int64_t kTrendMaxStepMs = 10000;

struct TrendSample {
  int64_t ms = 0;          // clock time, milliseconds since 1970 UTC
  float value = 0;
  bool startsRun = false;  // no line joins it to the sample before it
};

class TrendBuffer {
 public:
  explicit TrendBuffer(std::size_t capacity = kTrendCapacity);

  // A sample that is no number (the transmitter's NAN or INF) is not kept and breaks the line. A time
  // before the last sample's (the system clock set back) is taken as the last sample's, on a new run,
  // so the samples stay in time order.
  void Add(int64_t ms, float value);
  // Monitoring stopped: the next sample starts a new run.
  void Break() { breakPending_ = true; }
  void Clear();

  std::size_t Size() const { return ring_.size(); }
  bool Empty() const { return ring_.empty(); }
  const TrendSample& operator[](std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; }  // oldest first
  const TrendSample& Last() const { return (*this)[Size() - 1]; }
  // The index of the first sample at or after `ms` (Size() when none is).
  std::size_t FirstAtOrAfter(int64_t ms) const;
  // What the kept samples occupy.
  std::size_t MemoryBytes() const { return ring_.capacity() * sizeof(TrendSample); }

 private:
  std::vector<TrendSample> ring_;
  std::size_t capacity_;
  std::size_t head_ = 0;  // the oldest sample, once the ring is full
  bool breakPending_ = true;
};

// ---- Spans and statistics ----

enum class TrendSpan { OneMinute, TenMinutes, OneHour, All };
inline constexpr std::array<TrendSpan, 4> kTrendSpans{TrendSpan::OneMinute, TrendSpan::TenMinutes,
                                                       TrendSpan::OneHour, TrendSpan::All};
inline constexpr TrendSpan kDefaultTrendSpan = TrendSpan::TenMinutes;
// The span's length; 0 for All.
int64_t SpanMs(TrendSpan span);

struct TrendStats {
  std::size_t count = 0;
  float last = 0, min = 0, max = 0;
  double mean = 0;
};
// Over the samples from `fromMs` to `toMs`, both included.
TrendStats StatsOver(const TrendBuffer& buffer, int64_t fromMs, int64_t toMs);

// ---- Axes ----

struct ValueAxis {
  double low = 0, high = 1;  // the axis' ends
  double step = 1;
  std::vector<double> ticks;
  int decimals = 0;  // enough to tell the ticks apart
};
// Automatic scale: ticks at 1, 2 or 5 times a power of ten, at most `maxIntervals` of them, the ends on
// ticks around the data. A flat line gets a band around its value.
ValueAxis AutoAxis(double low, double high, int maxIntervals = 6);
// A fixed range typed in: the ends as typed, the ticks inside them.
ValueAxis FixedAxis(double low, double high, int maxIntervals = 6);
// A tick's text with the decimals given, never "-0".
std::string TickText(double value, int decimals, char decimalSeparator);

struct TimeTicks {
  int64_t stepMs = 0;
  std::vector<int64_t> ticks;  // on whole steps of local time
};
// `utcOffsetSeconds`: the local time's offset, so ticks fall on whole local minutes and hours.
TimeTicks TimeAxisTicks(int64_t fromMs, int64_t toMs, int maxIntervals, long utcOffsetSeconds);

// ---- Reducing a span to the pixels' width ----

// One pixel column: the first and last sample in it and the extremes between.
struct TrendColumn {
  int x = 0;
  float first = 0, last = 0, min = 0, max = 0;
  bool joinsPrevious = false;  // a line runs to it from the previous column with samples
};
// The samples from `fromMs` to `toMs` on `width` columns, at most one entry per column.
std::vector<TrendColumn> ReduceToColumns(const TrendBuffer& buffer, int64_t fromMs, int64_t toMs, int width);

// ---- Stability ----

struct StabilityRule {
  double band = 0.5;          // the value stays within this band (max - min) ...
  int64_t windowMs = 300000;  // ... over this long
};
// The default for a quantity, by its unit label: 0.5 °C of dew point over 5 minutes and the like.
StabilityRule DefaultStability(std::string_view unitLabel);

enum class Stability { None, Settling, Stable };
struct StabilityCue {
  Stability state = Stability::None;  // None: no samples since monitoring (re)started
  int64_t sinceMs = 0;                // Stable: when it became so
  int64_t atMs = 0;                   // the last sample's time
};
// As of the last sample, over the last run: stable once every sample of the last `windowMs` lies within
// `band` and the run covers the whole window; a sample outside makes it settle again.
StabilityCue StabilityOf(const TrendBuffer& buffer, const StabilityRule& rule);

}  // namespace krv
