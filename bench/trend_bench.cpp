// krv-bench-trend: the trend window's repaint with a full day's buffer (28,800 samples) against 200
// samples, at 800 x 400 pixels, offscreen; and the memory the samples add. Prints one table.
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "qt/trend_window.h"
#include "trend_workload.h"

namespace {

// Bytes the allocator has handed out and not taken back (glibc's mallinfo2); the difference of two
// calls is what happened between them.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

struct Figures {
  double medianMs, worstMs;
  std::size_t heapBytes, bufferBytes;
};

Figures Measure(std::size_t samples, krv::TrendSpan span) {
  // The heap is measured around the model's creation and fill only, so neither the image nor the
  // timing vector counts in it.
  const std::size_t before = HeapInUse();
  auto trend = std::make_unique<krv::TrendModel>();
  const int64_t now = krv::bench::FillTrend(*trend, samples);
  const std::size_t heap = HeapInUse() - before;
  trend->SetSpan(span);
  // The image is made once, before the loop, so no repaint time includes allocating it.
  QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
  std::vector<double> times;
  for (int run = 0; run < 200; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    QPainter p(&image);
    // Each run makes a fresh QPainter on the same image, and p.end() falls inside the timed span,
    // so painter setup and the finished paint are both counted.
    krv::PaintTrend(p, image.rect(), *trend, now, true, '.');
    p.end();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // Of the 200 sorted times the median is times[100] and the worst is the last.
  const krv::bench::RepaintTimes t = krv::bench::MedianAndWorst(std::move(times));
  // The buffer's own figure for its samples is reported beside the heap difference, which also
  // holds the model's other allocations.
  return {t.medianMs, t.worstMs, heap, trend->Live().MemoryBytes()};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::printf("Trend repaint at 800 x 400 px, offscreen, 200 repaints each (limit 8 ms, 2 MB)\n");
  std::printf("%-34s %10s %10s %12s %12s\n", "samples, span", "median ms", "worst ms", "heap added", "buffer");
  for (const krv::bench::TrendRow& row : krv::bench::kTrendRows) {
    const Figures f = Measure(row.samples, row.span);
    std::printf("%-34s %10.2f %10.2f %10.0f kB %9.0f kB\n", row.name, f.medianMs, f.worstMs, f.heapBytes / 1024.0,
                f.bufferBytes / 1024.0);
  }
  return 0;
}
