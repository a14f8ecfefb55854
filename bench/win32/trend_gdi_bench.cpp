// krv-bench-trend-gdi: the Windows trend window's repaint with a full day's buffer (28,800 samples)
// against 200 samples, at 800 x 400 pixels: as the canvas paints, through GDI into its memory DC and copied
// in one piece onto a bitmap standing in for the screen, timed in-process; the worst repaint is the first,
// which makes the memory DC's bitmap. Prints one table. Runs on Windows or under wine.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "trend_workload.h"
#include "win32/design_fonts.h"
#include "win32/trend_paint.h"

namespace {

constexpr int kWidth = 800, kHeight = 400;

HBITMAP Bitmap(HDC dc) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

struct Figures {
  double medianMs, worstMs;
  std::size_t bufferBytes;
};

Figures Measure(std::size_t samples, krv::TrendSpan span, const krv::TrendFonts& fonts, HDC screen) {
  auto trend = std::make_unique<krv::TrendModel>();
  const int64_t now = krv::bench::FillTrend(*trend, samples);
  trend->SetSpan(span);
  std::vector<double> times;
  krv::TrendBackBuffer buffer;  // the first repaint makes it, as the window's first does
  for (int run = 0; run < 200; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    buffer.Paint(screen, kWidth, kHeight, fonts, *trend, now, true, '.');
    GdiFlush();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  const krv::bench::RepaintTimes t = krv::bench::MedianAndWorst(std::move(times));
  return {t.medianMs, t.worstMs, trend->Live().MemoryBytes()};
}

}  // namespace

int main() {
  // The screen: a bitmap of its size in a memory DC, so no display is needed.
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP screenBitmap = Bitmap(screen);
  SelectObject(screen, screenBitmap);
  krv::TrendFonts fonts;
  fonts.text = krv::CreateDesignFont(krv::FontRole::Window, krv::kDesignDpi);
  LOGFONTW bold{};
  GetObjectW(fonts.text, sizeof bold, &bold);
  bold.lfWeight = FW_BOLD;
  fonts.bold = CreateFontIndirectW(&bold);

  std::printf("Trend repaint at %d x %d px, GDI into a memory DC, 200 repaints each (limit 8 ms)\n", kWidth, kHeight);
  std::printf("%-34s %10s %10s %12s\n", "samples, span", "median ms", "worst ms", "buffer");
  for (const krv::bench::TrendRow& row : krv::bench::kTrendRows) {
    const Figures f = Measure(row.samples, row.span, fonts, screen);
    std::printf("%-34s %10.2f %10.2f %9.0f kB\n", row.name, f.medianMs, f.worstMs, f.bufferBytes / 1024.0);
  }
  DeleteObject(fonts.text);
  DeleteObject(fonts.bold);
  DeleteDC(screen);
  DeleteObject(screenBitmap);
  return 0;
}
