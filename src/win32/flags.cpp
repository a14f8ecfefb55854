#include "win32/flags.h"

namespace krv {

namespace {

constexpr int kOversample = 4;  // drawn larger, then shrunk with averaging: smooth edges without GDI+

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A straight stroke with flat ends, in the flag's own units (the world transform maps them).
void Stroke(HDC dc, COLORREF colour, int width, POINT from, POINT to) {
  LOGBRUSH lb{BS_SOLID, colour, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, static_cast<DWORD>(width), &lb, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, from.x, from.y, nullptr);
  LineTo(dc, to.x, to.y);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// White over red with a thin grey frame; the frame is one design pixel of the large flag (44 wide).
void DrawPolish(HDC dc, int w, int h) {
  Fill(dc, RECT{0, 0, w, h / 2}, RGB(0xff, 0xff, 0xff));
  Fill(dc, RECT{0, h / 2, w, h}, RGB(0xdc, 0x14, 0x3c));
  const int frame = w / 44 > 0 ? w / 44 : 1;
  HBRUSH grey = CreateSolidBrush(RGB(0xa0, 0xa0, 0xa0));
  for (int i = 0; i < frame; ++i) {
    RECT r{i, i, w - i, h - i};
    FrameRect(dc, &r, grey);
  }
  DeleteObject(grey);
}

// The Union Flag on a 600 x 300 grid (ten times the picture's 60 x 30 units, for integer pens).
void DrawEnglish(HDC dc, int w, int h) {
  SetGraphicsMode(dc, GM_ADVANCED);
  XFORM scale{static_cast<float>(w) / 600.0f, 0, 0, static_cast<float>(h) / 300.0f, 0, 0};
  SetWorldTransform(dc, &scale);
  const COLORREF blue = RGB(0x01, 0x21, 0x69), white = RGB(0xff, 0xff, 0xff), red = RGB(0xc8, 0x10, 0x2e);
  Fill(dc, RECT{0, 0, 600, 300}, blue);
  Stroke(dc, white, 60, {0, 0}, {600, 300});
  Stroke(dc, white, 60, {600, 0}, {0, 300});
  // The red diagonals are offset from the white ones, each arm on its own side (counterchanged).
  Stroke(dc, red, 20, {-49, -13}, {296, 159});
  Stroke(dc, red, 20, {649, 313}, {304, 141});
  Stroke(dc, red, 20, {640, -31}, {296, 141});
  Stroke(dc, red, 20, {-40, 331}, {304, 159});
  Fill(dc, RECT{250, 0, 350, 300}, white);
  Fill(dc, RECT{0, 100, 600, 200}, white);
  Fill(dc, RECT{270, 0, 330, 300}, red);
  Fill(dc, RECT{0, 120, 600, 180}, red);
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
}

}  // namespace

HBITMAP MakeFlagBitmap(Flag flag, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC big = CreateCompatibleDC(screen);
  HDC small = CreateCompatibleDC(screen);
  const int bw = width * kOversample, bh = height * kOversample;
  HBITMAP bigBitmap = CreateCompatibleBitmap(screen, bw, bh);
  HBITMAP result = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ oldBig = SelectObject(big, bigBitmap);
  HGDIOBJ oldSmall = SelectObject(small, result);

  if (flag == Flag::Polish) {
    DrawPolish(big, bw, bh);
  } else {
    DrawEnglish(big, bw, bh);
  }
  SetStretchBltMode(small, HALFTONE);
  SetBrushOrgEx(small, 0, 0, nullptr);
  StretchBlt(small, 0, 0, width, height, big, 0, 0, bw, bh, SRCCOPY);

  SelectObject(big, oldBig);
  SelectObject(small, oldSmall);
  DeleteObject(bigBitmap);
  DeleteDC(big);
  DeleteDC(small);
  ReleaseDC(nullptr, screen);
  return result;
}

}  // namespace krv
