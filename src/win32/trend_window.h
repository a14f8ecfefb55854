#pragma once
// The trend window on the plain Win32 API: a separate, resizable window with the span, the scale, the
// stability rule and the recording's buttons above a canvas that paints the model's TrendPicture through
// a memory DC. Its controls forward to the WindowModel's TrendModel and trend commands.
#include <windows.h>

#include <array>
#include <functional>
#include <string>

#include "model/window_model.h"
#include "win32/trend_paint.h"

namespace krv {

// The trend window's controls, each the window identifier of its control, so a test driver can find them.
enum class TrendControl {
  SpanLabel = 300, Span, AutoScale, FromLabel, Low, ToLabel, High, BandLabel, Band, MinutesLabel, Minutes,
  Record, Open, Live, Canvas
};
inline constexpr wchar_t kTrendWindowClass[] = L"KrvConfigTrendWindow";

class TrendWindow {
 public:
  // `showChanges` shows the main window's state after a command of this window ran.
  TrendWindow(WindowModel& model, std::function<void()> showChanges);
  ~TrendWindow();
  TrendWindow(const TrendWindow&) = delete;
  TrendWindow& operator=(const TrendWindow&) = delete;

  // Creates the window on first use, owned by `owner`, and brings it to the front.
  void Open(HWND owner);
  // The texts in the language, the fields as the model holds them, the controls laid out and a new picture.
  void Refresh();
  bool Shown() const { return window_ != nullptr && IsWindowVisible(window_); }
  // Tab between the controls and Enter in a field; true when the message was taken.
  bool PreTranslate(MSG& msg);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK CanvasProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  bool Create(HWND owner);
  HWND Make(TrendControl id, const wchar_t* cls, DWORD style, DWORD exStyle = 0);
  HWND Control(TrendControl id) const;
  void OnCommand(TrendControl id, int code);
  void TakeScale();
  void TakeRule();
  void Run(TrendCommand command);
  void Layout();
  void PaintCanvas(HWND canvas);
  void SetText(TrendControl id, const std::string& text);
  std::string TextOf(TrendControl id) const;
  int Scale(int pixels) const { return MulDiv(pixels, dpi_, 96); }

  WindowModel& model_;
  std::function<void()> showChanges_;
  HWND window_ = nullptr;
  int dpi_ = 96;
  TrendFonts fonts_;
  TrendBackBuffer backBuffer_;
  std::array<HWND, 15> controls_{};
  int refreshing_ = 0;  // while the window sets its controls, their notifications are not the user's
};

}  // namespace krv
