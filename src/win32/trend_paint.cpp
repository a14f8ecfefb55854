/*
 * Draws a TrendModel's picture with GDI. PaintTrend measures a digit and a line of the text font,
 * asks the model to lay the picture out for that size, the language, the separator and the local
 * UTC offset, and then draws over a white fill in order: the grid, the frame, the sample runs and
 * the texts. TrendBackBuffer keeps a memory DC and bitmap of the last size and paints through
 * them, making new ones only when the size changes.
 */
#include "win32/trend_paint.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/win_wide_text.h"
#include "storage/service_log.h"

namespace krv {

namespace {

// Axis and Stats texts fall through to black.
COLORREF ColorOf(TrendTextRole role) {
  switch (role) {
    case TrendTextRole::Stable: return RGB(0, 120, 0);
    case TrendTextRole::Settling: return RGB(170, 90, 0);
    case TrendTextRole::Note: return RGB(90, 90, 90);
    case TrendTextRole::Axis:
    case TrendTextRole::Stats: break;
  }
  return RGB(0, 0, 0);
}

UINT AlignOf(TrendAlign align) {
  switch (align) {
    case TrendAlign::Right: return DT_RIGHT;
    case TrendAlign::Center: return DT_CENTER;
    case TrendAlign::Left: break;
  }
  return DT_LEFT;
}

}  // namespace

void PaintTrend(HDC dc, int width, int height, const TrendFonts& fonts, const TrendModel& trend, int64_t now,
                bool english, char sep) {
  const RECT area{0, 0, width, height};
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, fonts.text);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE digit{};
  GetTextExtentPoint32W(dc, L"0", 1, &digit);
  // The model gets the size and the font's metrics so it can place everything in pixels; now is in
  // milliseconds and is divided down to seconds for UtcOffsetAt.
  const TrendPicture picture = trend.Draw({width, height, static_cast<int>(digit.cx), static_cast<int>(tm.tmHeight)},
                                          now, english, sep, UtcOffsetAt(static_cast<std::time_t>(now / 1000)));
  const Rect& r = picture.plot;

  // The grid in one call: a pair of points a line.
  std::vector<POINT> grid;
  std::vector<DWORD> pairs;
  // Each grid line adds its two end points, and every count in pairs is 2, so PolyPolyline draws
  // each line as its own segment.
  for (int y : picture.gridY) grid.insert(grid.end(), {POINT{r.left, y}, POINT{r.left + r.width, y}});
  for (int x : picture.gridX) grid.insert(grid.end(), {POINT{x, r.top}, POINT{x, r.top + r.height}});
  pairs.assign(grid.size() / 2, 2);
  HPEN gridPen = CreatePen(PS_SOLID, 1, RGB(225, 225, 225));
  HPEN framePen = CreatePen(PS_SOLID, 1, RGB(120, 120, 120));
  HPEN linePen = CreatePen(PS_SOLID, 1, RGB(0, 70, 160));
  HGDIOBJ oldPen = SelectObject(dc, gridPen);
  // PolyPolyline is not called when there are no grid lines.
  if (!pairs.empty()) PolyPolyline(dc, grid.data(), pairs.data(), static_cast<DWORD>(pairs.size()));
  SelectObject(dc, framePen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // The frame sits one pixel outside the plot on each side, so it does not cover samples on the
  // plot's edge.
  Rectangle(dc, r.left - 1, r.top - 1, r.left + r.width + 1, r.top + r.height + 1);

  // Each unbroken run is one polyline, a lone sample between two gaps a dot.
  SelectObject(dc, linePen);
  // The DC brush, set to the line colour, fills the dots without a brush object to create and
  // delete.
  SelectObject(dc, GetStockObject(DC_BRUSH));
  SetDCBrushColor(dc, RGB(0, 70, 160));
  std::vector<POINT> points;
  for (const std::vector<TrendPoint>& run : picture.lines) {
    points.clear();
    for (const TrendPoint& pt : run) points.push_back(POINT{pt.x, pt.y});
    if (points.size() == 1) {
      // A lone sample becomes a dot about 3 pixels across, centred on the sample.
      Ellipse(dc, points[0].x - 1, points[0].y - 1, points[0].x + 2, points[0].y + 2);
    } else if (!points.empty()) {
      Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
  }
  // The old brush and pen are selected back before the three pens are deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(gridPen);
  DeleteObject(framePen);
  DeleteObject(linePen);

  SetBkMode(dc, TRANSPARENT);
  for (const TrendText& t : picture.texts) {
    const bool cue = t.role == TrendTextRole::Stable || t.role == TrendTextRole::Settling;
    // Stable and Settling texts use the bold font when there is one, and the text font otherwise.
    SelectObject(dc, cue && fonts.bold != nullptr ? fonts.bold : fonts.text);
    SetTextColor(dc, ColorOf(t.role));
    RECT box{t.box.left, t.box.top, t.box.left + t.box.width, t.box.top + t.box.height};
    const std::wstring text = Widen(t.text);
    // Every text is one line, centred vertically in its box, and ends in an ellipsis when it is
    // too long.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
              AlignOf(t.align) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SelectObject(dc, oldFont);
}

// Deselects the bitmap before deleting the DC, then deletes the bitmap; the zeroed size makes the
// next Paint create both again.
void TrendBackBuffer::Release() {
  if (dc_ != nullptr) {
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  width_ = height_ = 0;
}

void TrendBackBuffer::Paint(HDC target, int width, int height, const TrendFonts& fonts, const TrendModel& trend,
                            int64_t nowMs, bool english, char decimalSeparator) {
  // Keeps each side at least 1 pixel, so the bitmap is never asked for at zero width or height.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (dc_ == nullptr || width != width_ || height != height_) {
    Release();
    dc_ = CreateCompatibleDC(target);
    bitmap_ = CreateCompatibleBitmap(target, width, height);
    // If the DC or bitmap cannot be made, the picture is drawn straight onto the target, and since
    // dc_ is null again the next Paint tries again.
    if (dc_ == nullptr || bitmap_ == nullptr) {
      Release();
      PaintTrend(target, width, height, fonts, trend, nowMs, english, decimalSeparator);  // straight, then
      return;
    }
    previous_ = SelectObject(dc_, bitmap_);
    width_ = width;
    height_ = height;
  }
  PaintTrend(dc_, width, height, fonts, trend, nowMs, english, decimalSeparator);
  // The finished picture reaches the screen in one copy.
  BitBlt(target, 0, 0, width, height, dc_, 0, 0, SRCCOPY);
}

}  // namespace krv
