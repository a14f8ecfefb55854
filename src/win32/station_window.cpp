/*
 * Shows a production station's screen in a window of its own. Open hands the window a
 * StationWindowModel, and a 250 ms timer then calls Look, which reads the model's screen, sizes
 * the window to the layout and sets the scroll range. WM_PAINT draws the whole screen through
 * Paint into a memory DC shifted by the scroll position. Layouts are in 96-dpi units, which Scale
 * turns into pixels for the dpi read at creation. End stops the timer and the station before
 * another station is opened, on close and in the destructor; closing only hides the window, which
 * is reused.
 */
#include "win32/station_window.h"

#include <algorithm>
#include <string>

#include "platform/win_wide_text.h"
#include "win32/design_fonts.h"
#include "win32/window_glue.h"

namespace krv {

namespace {

// The id of the one timer the window sets; WM_TIMER checks it before calling Look.
constexpr UINT_PTR kLookTimer = 1;
constexpr UINT kLookMs = 250;  // a state is seen within a quarter second

// Takes a colour packed as 0xRRGGBB, as TileColours holds it, and reorders its bytes into a
// COLORREF; e.g. 0x3366CC gives red 0x33, green 0x66 and blue 0xCC.
COLORREF Rgb(uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The window font's face at `points`, for a screen of `dpi`; the caller deletes it.
HFONT FontOf(int points, bool bold, int dpi) {
  // Only the design font's LOGFONT is wanted: the handle is read and deleted at once, and a new
  // font is made from it with its height and weight changed.
  HFONT design = CreateDesignFont(FontRole::Window, dpi);
  LOGFONTW f{};
  GetObjectW(design, sizeof f, &f);
  DeleteObject(design);
  // A negative height asks for the character height, not the cell height; e.g. 10 points at 144
  // dpi gives -MulDiv(10, 144, 72) = -20 pixels.
  f.lfHeight = -MulDiv(points, dpi, 72);
  f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  return CreateFontIndirectW(&f);
}

}  // namespace

StationWindow::StationWindow(std::function<bool()> english) : english_(std::move(english)) {}

StationWindow::~StationWindow() {
  // End runs before the window goes, because it needs window_ to kill the timer.
  End();
  if (window_ != nullptr) DestroyWindow(window_);
}

bool StationWindow::Create(HWND owner) {
  // dpi_ is set only here; Scale and every font that Paint makes use it from then on.
  dpi_ = ScreenDpi();
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  // Registration is repeated at each creation, and creation happens only while window_ is null: on
  // first use or after the window was destroyed.
  RegisterWindowClass(instance, kStationWindowClass, WindowProc, nullptr, ClassIcon::Program);
  // Owned by the main window: above it, minimised and closed with it, a button of its own on the taskbar.
  window_ = CreateWindowExW(WS_EX_APPWINDOW, kStationWindowClass, L"", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VSCROLL,
                            CW_USEDEFAULT, CW_USEDEFAULT, Scale(400), Scale(300), owner, nullptr, instance, this);
  return window_ != nullptr;
}

void StationWindow::Open(HWND owner, std::unique_ptr<StationWindowModel> station) {
  // If the window cannot be created, the new station is never opened, and its unique_ptr frees it
  // when this call returns.
  if (window_ == nullptr && !Create(owner)) return;
  // Stops the previous station and its timer before the new station takes their place.
  End();
  station_ = std::move(station);
  // One look before showing, so the window opens with its caption and size rather than blank.
  Look();
  SetTimer(window_, kLookTimer, kLookMs, nullptr);
  // Restores a minimised window; otherwise it just shows the window.
  ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window_);
}

// Runs on every timer tick. It reads the screen in the current language and sets the caption only
// when it changed. It resizes the window and resets the scroll range only when the layout's height
// or the page height changed, so a steady screen costs a repaint and nothing more.
void StationWindow::Look() {
  // Nothing is read once End has reset the station.
  if (!station_) return;
  screen_ = station_->Screen(english_());
  const std::wstring caption = Widen(screen_.caption);
  if (WindowText(window_) != caption) SetWindowTextW(window_, caption.c_str());
  int work = 0;
  // Layout also returns the work area's height, which is the most room the window may take.
  const StationLayout l = Layout(&work);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  // As tall as the work area takes, and the scroll bar for the rest.
  RECT frame{0, 0, 0, 0};
  // Only the frame's non-client height is needed here; the scroll bar style is masked out because
  // it adds width, not height.
  AdjustWindowRectEx(&frame, style & ~WS_VSCROLL, FALSE, exStyle);
  const int room = work - (frame.bottom - frame.top);
  // The page is the whole layout when it fits, and otherwise the work area less the frame; e.g. a
  // 900-pixel layout with 740 pixels of room gives a 740-pixel page and a scroll bar.
  const int page = std::min(Scale(l.height), room);
  if (fullHeight_ != Scale(l.height) || pageHeight_ != page) {
    fullHeight_ = Scale(l.height);
    pageHeight_ = page;
    // The bar's width is added to the client only when the page cannot show the whole layout, so
    // the tiles keep their full width beside the bar.
    const int bar = fullHeight_ > page ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    RECT outer{0, 0, Scale(l.width) + bar, page};
    AdjustWindowRectEx(&outer, style & ~WS_VSCROLL, FALSE, exStyle);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    // With a range of 0 to fullHeight_ - 1 and a page of pageHeight_, the thumb covers the visible
    // part and positions run from 0 to fullHeight_ - pageHeight_.
    info.nMax = fullHeight_ - 1;
    info.nPage = static_cast<UINT>(page);
    SetScrollInfo(window_, SB_VERT, &info, TRUE);
    // Clamps the old position into the new range, e.g. after the screen got shorter.
    ScrollTo(scrollY_);
  }
  // FALSE skips the erase: WM_ERASEBKGND does nothing, and the paint covers the whole client.
  InvalidateRect(window_, nullptr, FALSE);
}

// Lays the tiles out for the client width the work area could give: the work area's width less a
// caption window's frame and a scroll bar, turned back from pixels into 96-dpi units for LayoutOf.
StationLayout StationWindow::Layout(int* workHeight) const {
  // This 1024 x 768 area is kept if the work area cannot be read.
  RECT work{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  if (workHeight) *workHeight = work.bottom - work.top;
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_APPWINDOW);
  // The scroll bar's width is subtracted every time, so the layout is the same whether or not the
  // bar shows.
  const int width = (work.right - work.left) - (frame.right - frame.left) - GetSystemMetrics(SM_CXVSCROLL);
  // e.g. 1860 pixels left at 144 dpi become MulDiv(1860, 96, 144) = 1240 layout units; the max
  // keeps a negative width at 0.
  return LayoutOf(screen_.tiles.size(), std::max(0, MulDiv(width, 96, dpi_)));
}

void StationWindow::ScrollTo(int y) {
  // Clamps to 0 through fullHeight_ - pageHeight_; e.g. 900 and 740 allow 0 to 160, so SB_BOTTOM,
  // which passes fullHeight_, lands at 160.
  scrollY_ = std::clamp(y, 0, std::max(0, fullHeight_ - pageHeight_));
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_POS;
  info.nPos = scrollY_;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  InvalidateRect(window_, nullptr, FALSE);
}

// Does nothing harmful when nothing is open: the timer is killed only if the window exists, and a
// station is stopped only if one is held.
void StationWindow::End() {
  if (window_ != nullptr) KillTimer(window_, kLookTimer);
  if (!station_) return;
  // Every write begun is finished, verified and logged before the station goes.
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)));  // IDC_WAIT
  // Stop runs before reset, so the station finishes its work before the object is destroyed.
  station_->Stop();
  SetCursor(previous);
  station_.reset();
}

// Draws the whole layout, scaled from 96-dpi units to pixels, whichever part is visible; the
// caller shifts the viewport by the scroll position.
void StationWindow::Paint(HDC dc) {
  const StationLayout l = Layout();
  const TileLayout& in = l.tile;
  // Both corners are scaled, rather than the width, so adjoining rectangles meet; e.g. x 10 and
  // width 20 at 144 dpi give 15 to 45.
  const auto rect = [this](int x, int y, int width, int height) {
    return RECT{Scale(x), Scale(y), Scale(x + width), Scale(y + height)};
  };
  const auto at = [&](const StationRect& tile, const StationRect& r) {
    return rect(tile.x + r.x, tile.y + r.y, r.width, r.height);
  };
  // Empty text is skipped. Carriage returns, which the screen puts between lines, become newlines
  // for DrawText, and DT_NOPREFIX keeps an ampersand as a letter.
  const auto text = [&](HFONT font, COLORREF colour, RECT place, UINT format, const std::string& t) {
    if (t.empty()) return;
    std::wstring wide = Widen(t);
    for (wchar_t& c : wide) {
      if (c == L'\r') c = L'\n';
    }
    SelectObject(dc, font);
    SetTextColor(dc, colour);
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &place, format | DT_NOPREFIX);
  };
  using L = StationLayout;
  // The fonts are made afresh on each paint at the tile's point sizes, and all are deleted at its
  // end.
  HFONT slotFont = FontOf(in.slotPoints, false, dpi_), headlineFont = FontOf(in.headlinePoints, true, dpi_),
        serialFont = FontOf(in.serialPoints, false, dpi_), tagFont = FontOf(in.tagPoints, false, dpi_),
        hintFont = FontOf(in.hintPoints, false, dpi_), orderFont = FontOf(L::kHeaderPoints, true, dpi_),
        listFont = FontOf(L::kHeaderPoints, false, dpi_), countsFont = FontOf(L::kCountsPoints, true, dpi_),
        emptyFont = FontOf(L::kEmptyPoints, false, dpi_);
  HGDIOBJ previousFont = SelectObject(dc, slotFont);
  SetBkMode(dc, TRANSPARENT);
  const RECT all = rect(0, 0, l.width, l.height);
  HBRUSH back = CreateSolidBrush(RGB(240, 240, 240));
  FillRect(dc, &all, back);
  DeleteObject(back);
  const StationRect& h = l.header;
  // The header's top half holds the order and its bottom half the list; an odd height gives the
  // bottom the extra pixel, e.g. 25 splits into 12 and 13.
  text(orderFont, RGB(0, 0, 0), rect(h.x, h.y, h.width, h.height / 2), DT_LEFT | DT_VCENTER | DT_SINGLELINE, screen_.order);
  text(listFont, RGB(0, 0, 0), rect(h.x, h.y + h.height / 2, h.width, h.height - h.height / 2),
       DT_LEFT | DT_VCENTER | DT_SINGLELINE, screen_.list);
  // The empty-screen message goes below the header, one tile high and word-wrapped.
  if (!screen_.empty.empty()) {
    RECT place = rect(kStationMargin, h.y + h.height, l.width - 2 * kStationMargin, kTileHeight);
    text(emptyFont, RGB(0, 0, 0), place, DT_CENTER | DT_WORDBREAK, screen_.empty);
  }
  for (std::size_t i = 0; i < screen_.tiles.size(); ++i) {
    const StationTile& t = screen_.tiles[i];
    // l.tiles is indexed alongside screen_.tiles, because LayoutOf was given the same number of
    // tiles.
    const StationRect& r = l.tiles[i];
    const TileColours c = ColoursOf(t.look);
    HPEN pen = CreatePen(PS_SOLID, Scale(2), Rgb(c.edge));
    HBRUSH fill = CreateSolidBrush(Rgb(c.fill));
    HGDIOBJ previousPen = SelectObject(dc, pen);
    HGDIOBJ previousBrush = SelectObject(dc, fill);
    Rectangle(dc, Scale(r.x) + 1, Scale(r.y) + 1, Scale(r.x + r.width), Scale(r.y + r.height));
    text(slotFont, RGB(70, 70, 70), at(r, in.slot), DT_LEFT | DT_VCENTER | DT_SINGLELINE, t.slot);
    // The headline takes two lines where it needs them, centred in its place as on Qt.
    RECT headline = at(r, in.headline);
    // Measures the headline with DT_CALCRECT and moves its top down by half the spare height; e.g.
    // a 40-pixel place with 20 pixels of text moves down 10, and text taller than its place is not
    // moved.
    RECT needed = headline;
    const std::wstring wideHeadline = Widen(t.headline);
    SelectObject(dc, headlineFont);
    DrawTextW(dc, wideHeadline.c_str(), -1, &needed, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    headline.top += std::max<LONG>(0, ((headline.bottom - headline.top) - (needed.bottom - needed.top)) / 2);
    text(headlineFont, Rgb(c.text), headline, DT_LEFT | DT_WORDBREAK, t.headline);
    text(serialFont, Rgb(c.text), at(r, in.serial), DT_LEFT | DT_VCENTER | DT_SINGLELINE, t.serial);
    text(tagFont, Rgb(c.text), at(r, in.tag), DT_LEFT | DT_VCENTER | DT_SINGLELINE, t.tag);
    RECT bar = at(r, in.progress);
    HPEN barPen = CreatePen(PS_SOLID, 1, RGB(110, 110, 110));
    SelectObject(dc, barPen);
    // The hollow brush leaves the bar's inside unpainted except for the filled part.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, bar.left, bar.top, bar.right, bar.bottom);
    HBRUSH done = CreateSolidBrush(Rgb(c.edge));
    // The fill covers progress / kTileSteps of the space inside the 1-pixel outline; e.g. a
    // 102-pixel bar at half of kTileSteps fills 50 pixels.
    RECT filled{bar.left + 1, bar.top + 1, bar.left + 1 + (bar.right - bar.left - 2) * t.progress / kTileSteps, bar.bottom - 1};
    FillRect(dc, &filled, done);
    DeleteObject(done);
    // Hint and detail become two lines, "hint\rdetail"; when one of them is empty, the other shows
    // alone.
    const std::string hint = t.detail.empty() ? t.hint : t.hint.empty() ? t.detail : t.hint + "\r" + t.detail;
    text(hintFont, Rgb(c.text), at(r, in.hint), DT_LEFT | DT_WORDBREAK, hint);
    // The previous pen and brush are selected back before this tile's pen and brush are deleted.
    SelectObject(dc, previousPen);
    SelectObject(dc, previousBrush);
    DeleteObject(barPen);
    DeleteObject(pen);
    DeleteObject(fill);
  }
  const StationRect& f = l.footer;
  text(countsFont, RGB(0, 0, 0), rect(f.x, f.y, f.width, f.height), DT_LEFT | DT_VCENTER | DT_SINGLELINE, screen_.counts);
  SelectObject(dc, previousFont);
  // The fonts are deleted only after the previous font is back in the DC, so none of them is still
  // selected.
  for (HFONT font : {slotFont, headlineFont, serialFont, tagFont, hintFont, orderFont, listFont, countsFont, emptyFont}) {
    DeleteObject(font);
  }
}

LRESULT CALLBACK StationWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Until WindowOwner finds the object, messages go to DefWindowProcW.
  StationWindow* self = WindowOwner(hwnd, msg, lParam, &StationWindow::window_);
  return self != nullptr ? self->Handle(msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT StationWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      // Any other timer id is ignored.
      if (wParam == kLookTimer) Look();
      return 0;
    // Returning 1 reports the background as erased; the paint covers it instead.
    case WM_ERASEBKGND: return 1;
    case WM_VSCROLL: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      // SIF_TRACKPOS gives the thumb's live position while it is dragged.
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(window_, SB_VERT, &info);
      // A line step is half a small tile, and the wheel uses the same step per notch.
      const int line = Scale(kSmallTileHeight / 2);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(scrollY_ - line); break;
        case SB_LINEDOWN: ScrollTo(scrollY_ + line); break;
        case SB_PAGEUP: ScrollTo(scrollY_ - pageHeight_); break;
        case SB_PAGEDOWN: ScrollTo(scrollY_ + pageHeight_); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(info.nTrackPos); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(fullHeight_); break;
        default: break;
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch of WHEEL_DELTA scrolls one line; a positive delta, the wheel turned away from
      // the user, scrolls up.
      ScrollTo(scrollY_ - GET_WHEEL_DELTA_WPARAM(wParam) * Scale(kSmallTileHeight / 2) / WHEEL_DELTA);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window_, &ps);
      RECT client{};
      GetClientRect(window_, &client);
      // Through a memory DC: a tile repainted four times a second does not flicker.
      HDC memory = CreateCompatibleDC(dc);
      // The bitmap is client-sized, so only the visible part is drawn into it.
      HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
      HGDIOBJ previous = SelectObject(memory, bitmap);
      // Moving the viewport up by scrollY_ lets Paint draw in layout coordinates. The origin is
      // reset before BitBlt, which copies from the bitmap's corner.
      SetViewportOrgEx(memory, 0, -scrollY_, nullptr);
      Paint(memory);
      SetViewportOrgEx(memory, 0, 0, nullptr);
      BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
      // The bitmap is deselected before it is deleted.
      SelectObject(memory, previous);
      DeleteObject(bitmap);
      DeleteDC(memory);
      EndPaint(window_, &ps);
      return 0;
    }
    case WM_CLOSE:
      // The station ends with its window; the window stays for the next one.
      End();
      // The window is hidden, not destroyed, so the next Open reuses it.
      ShowWindow(window_, SW_HIDE);
      return 0;
    // Clearing window_ makes a later Open create a new window and keeps the destructor from
    // destroying it a second time.
    case WM_DESTROY: window_ = nullptr; return 0;
    default: break;
  }
  return DefWindowProcW(window_, msg, wParam, lParam);
}

}  // namespace krv
