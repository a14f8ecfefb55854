#pragma once
// The workload both trend repaint benches time, so their figures compare: a dew point settling from -12
// to -41 degC with a little ripple, a sample every 3 s, and the rows each bench prints.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/trend_model.h"

namespace krv::bench {

inline constexpr int64_t kTrendStartMs = 1'797'322'987'000;

// `samples` live samples into `trend`; returns the time just after the last, the bench's "now".
inline int64_t FillTrend(TrendModel& trend, std::size_t samples) {
  for (std::size_t i = 0; i < samples; ++i) {
    const double s = static_cast<double>(i) * 3;
    trend.AddLive({kTrendStartMs + static_cast<int64_t>(i) * 3000,
                   static_cast<float>(-41 + 29 * std::exp(-s / 3000) + 0.1 * std::sin(s * 0.01)), "[°Cdp]"});
  }
  return kTrendStartMs + static_cast<int64_t>(samples) * 3000;
}

struct TrendRow {
  const char* name;
  std::size_t samples;
  TrendSpan span;
};

// 200 samples against a full day's buffer, shown whole and over the shorter spans.
inline constexpr std::array<TrendRow, 4> kTrendRows{{
    {"200, all", 200, TrendSpan::All},
    {"28,800 (24 h), all", kTrendCapacity, TrendSpan::All},
    {"28,800 (24 h), 1 h", kTrendCapacity, TrendSpan::OneHour},
    {"28,800 (24 h), 10 min", kTrendCapacity, TrendSpan::TenMinutes},
}};

struct RepaintTimes {
  double medianMs, worstMs;
};

inline RepaintTimes MedianAndWorst(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

}  // namespace krv::bench
