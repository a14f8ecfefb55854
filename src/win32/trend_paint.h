#pragma once
// The trend's picture drawn with GDI: the window's canvas paints through it, and so does the repaint
// benchmark. Everything drawn comes from TrendModel::Draw.
#include <windows.h>

#include <cstdint>

#include "model/trend_model.h"

namespace krv {

struct TrendFonts {
  HFONT text = nullptr;  // the axes, the statistics, the notes
  HFONT bold = nullptr;  // the stability cue
};

// Paints the trend into `dc` over `width` x `height` pixels from its top left corner, white beneath.
void PaintTrend(HDC dc, int width, int height, const TrendFonts& fonts, const TrendModel& trend, int64_t nowMs,
                bool english, char decimalSeparator);

// The canvas's repaint: the picture drawn whole into a bitmap and copied onto the screen in one piece, so
// nothing flickers. The bitmap is kept from one repaint to the next while the size stays: the pages of a
// new one cost more to touch than the whole picture does to draw.
class TrendBackBuffer {
 public:
  TrendBackBuffer() = default;
  TrendBackBuffer(const TrendBackBuffer&) = delete;
  TrendBackBuffer& operator=(const TrendBackBuffer&) = delete;
  ~TrendBackBuffer() { Release(); }
  // Paints the trend into the buffer and copies it onto `target`, `width` x `height` from its corner.
  void Paint(HDC target, int width, int height, const TrendFonts& fonts, const TrendModel& trend, int64_t nowMs,
             bool english, char decimalSeparator);
  void Release();

 private:
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  int width_ = 0, height_ = 0;
};

}  // namespace krv
