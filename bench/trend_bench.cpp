// krv-bench-trend: the trend window's repaint with a full day's buffer (28,800 samples) against 200
// samples, at 800 x 400 pixels, offscreen; and the memory the samples add. Prints one table.
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/trend_model.h"
#include "qt/trend_window.h"

namespace {

constexpr int64_t kStart = 1'797'322'987'000;

std::size_t HeapInUse() { return mallinfo2().uordblks; }

struct Figures {
  double medianMs, worstMs;
  std::size_t heapBytes, bufferBytes;
};

Figures Measure(std::size_t samples, krv::TrendSpan span) {
  const std::size_t before = HeapInUse();
  auto trend = std::make_unique<krv::TrendModel>();
  for (std::size_t i = 0; i < samples; ++i) {
    const double s = static_cast<double>(i) * 3;
    trend->AddLive({kStart + static_cast<int64_t>(i) * 3000,
                    static_cast<float>(-41 + 29 * std::exp(-s / 3000) + 0.1 * std::sin(s * 0.01)), "[°Cdp]"});
  }
  const std::size_t heap = HeapInUse() - before;
  const int64_t now = kStart + static_cast<int64_t>(samples) * 3000;
  trend->SetSpan(span);
  QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> times;
  for (int run = 0; run < 200; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    QPainter p(&image);
    krv::PaintTrend(p, image.rect(), *trend, now, true, '.');
    p.end();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back(), heap, trend->Live().MemoryBytes()};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf("Trend repaint at 800 x 400 px, offscreen, 200 repaints each (limit 8 ms, 2 MB)\n");
  std::printf("%-34s %10s %10s %12s %12s\n", "samples, span", "median ms", "worst ms", "heap added", "buffer");
  const struct {
    const char* name;
    std::size_t samples;
    krv::TrendSpan span;
  } rows[] = {
      {"200, all", 200, krv::TrendSpan::All},
      {"28,800 (24 h), all", krv::kTrendCapacity, krv::TrendSpan::All},
      {"28,800 (24 h), 1 h", krv::kTrendCapacity, krv::TrendSpan::OneHour},
      {"28,800 (24 h), 10 min", krv::kTrendCapacity, krv::TrendSpan::TenMinutes},
  };
  for (const auto& row : rows) {
    const Figures f = Measure(row.samples, row.span);
    std::printf("%-34s %10.2f %10.2f %10.0f kB %9.0f kB\n", row.name, f.medianMs, f.worstMs, f.heapBytes / 1024.0,
                f.bufferBytes / 1024.0);
  }
  return 0;
}
