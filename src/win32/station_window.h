#pragma once
// The production station's window on the plain Win32 API: it paints the station model's screen through a
// memory DC, read on its own timer, and scrolls where the screen is too short for it.
#include <windows.h>

#include <functional>
#include <memory>

#include "model/station_screen.h"

namespace krv {

inline constexpr wchar_t kStationWindowClass[] = L"KrvConfigStationWindow";

class StationWindow {
 public:
  // `english` tells the main window's language at each look.
  explicit StationWindow(std::function<bool()> english);
  ~StationWindow();
  StationWindow(const StationWindow&) = delete;
  StationWindow& operator=(const StationWindow&) = delete;

  // Shows `station` in the window (created on first use, owned by `owner`); a station shown before is
  // stopped first.
  void Open(HWND owner, std::unique_ptr<StationWindowModel> station);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  bool Create(HWND owner);
  void Look();
  void End();
  void Paint(HDC dc);
  // The layout for the screen's work area, and that area's height in pixels.
  StationLayout Layout(int* workHeight = nullptr) const;
  void ScrollTo(int y);
  int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  std::function<bool()> english_;
  std::unique_ptr<StationWindowModel> station_;
  StationScreen screen_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  int scrollY_ = 0;  // pixels of the screen scrolled off the top
  int pageHeight_ = 0;
  int fullHeight_ = 0;
};

}  // namespace krv
