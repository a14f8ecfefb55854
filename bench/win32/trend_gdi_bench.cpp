// krv-bench-trend-gdi: the Windows trend window's repaint with a full day's buffer (28,800 samples)
// against 200 samples, at 800 x 400 pixels: as the canvas paints, through GDI into its memory DC and copied
// in one piece onto a bitmap standing in for the screen, timed in-process; the worst repaint is the first,
// which makes the memory DC's bitmap. Prints one table. Runs on Windows or under wine.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/trend_model.h"
#include "win32/design_fonts.h"
#include "win32/trend_paint.h"

namespace {

constexpr int64_t kStart = 1'797'322'987'000;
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
  for (std::size_t i = 0; i < samples; ++i) {
    const double s = static_cast<double>(i) * 3;
    trend->AddLive({kStart + static_cast<int64_t>(i) * 3000,
                    static_cast<float>(-41 + 29 * std::exp(-s / 3000) + 0.1 * std::sin(s * 0.01)), "[°Cdp]"});
  }
  const int64_t now = kStart + static_cast<int64_t>(samples) * 3000;
  trend->SetSpan(span);
  std::vector<double> times;
  krv::TrendBackBuffer buffer;  // the first repaint makes it, as the window's first does
  for (int run = 0; run < 200; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    buffer.Paint(screen, kWidth, kHeight, fonts, *trend, now, true, '.');
    GdiFlush();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back(), trend->Live().MemoryBytes()};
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
    const Figures f = Measure(row.samples, row.span, fonts, screen);
    std::printf("%-34s %10.2f %10.2f %9.0f kB\n", row.name, f.medianMs, f.worstMs, f.bufferBytes / 1024.0);
  }
  DeleteObject(fonts.text);
  DeleteObject(fonts.bold);
  DeleteDC(screen);
  DeleteObject(screenBitmap);
  return 0;
}
