#pragma once
// The window on the plain Win32 API: a real control for every control of the design, at its designed
// place scaled to the screen's resolution. User events and the two timer ticks go to the WindowModel;
// what the model changed is shown after each of them and whenever the model lets messages through.
#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "model/window_model.h"
#include "win32/design_fonts.h"
#include "win32/station_window.h"
#include "win32/trend_window.h"

namespace krv {

class MainWindow {
 public:
  explicit MainWindow(WindowModel& model);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window, centred on the screen, with both timers running; false when Windows refused.
  bool Create(HINSTANCE instance);
  HWND Handle() const { return window_; }
  // Puts every control the model changed on the screen.
  void ShowChanges();
  // Keyboard shortcuts of the panels' file commands and Tab between the controls, before a message is
  // dispatched; true when the message was taken.
  bool PreTranslate(MSG& msg);

  // Each control's window identifier: its ControlId plus this base, so a test driver can find it.
  static constexpr int kIdBase = 100;
  // The window's own commands (kWindowCommands) in the system menu: kSystemCommandBase, then one step on
  // each. The system keeps the low four bits of a system command's identifier for itself.
  static constexpr int kSystemCommandBase = 0x0100;
  static constexpr int kSystemCommandStep = 0x10;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR self);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  void CreateFonts();
  void CreateControls();
  HWND CreateControl(ControlId id);
  static void KeepDesignMargins(HWND control, const ControlDesign& design);
  void OnCommand(int controlId, int code, HWND control);
  void ShowControl(ControlId id);   // one control's state
  void ShowEnabled(ControlId id);   // enabled when it and its panel are
  void FitLiveValue();              // the live value's face, smaller where the value is too wide
  void ShowWindowState();           // caption and client size
  void PlaceControl(ControlId id);  // the control's rect, scaled
  int Scale(int designPixels) const { return MulDiv(designPixels, dpi_, kDesignDpi); }
  HFONT FontOf(FontRole role) const;
  void FitClosedList(ControlId id);
  void SetControlText(HWND control, const std::wstring& text);
  void DrawFlag(const DRAWITEMSTRUCT& item);
  // The window's commands, menus and shortcuts (window_commands.cpp).
  void CreateShortcuts();
  void ShowFileMenu(HWND panel, LPARAM at);  // the panel's context menu
  void RunFileCommand(int menuId);
  void ShowWindowMenu(HWND liveValue, LPARAM at);  // the live value's context menu: the window's commands
  void RunWindowCommand(std::size_t index);
  void AddSystemMenuEntries();
  void ShowSystemMenuEntries();  // their texts in the language, and whether they can run now, as it opens
  // The colours of a box the model marks; nullopt-like 0 for one drawn as usual.
  LRESULT MarkedBoxColours(HDC dc, HWND control);

  static constexpr UINT_PTR kCompletionTimer = 1;
  static constexpr UINT_PTR kLiveTimer = 2;
  static constexpr int kFileCommandBase = 40000;  // menu and shortcut identifiers of kFileCommands
  static constexpr int kWindowCommandBase = 41000;  // those of kWindowCommands

  WindowModel& model_;
  HWND window_ = nullptr;
  int dpi_ = kDesignDpi;
  std::array<HWND, kControlCount> controls_{};
  HFONT windowFont_ = nullptr, deviceFont_ = nullptr, modelFont_ = nullptr, liveFont_ = nullptr;
  std::array<int, kControlCount> smaller_{};        // pixels a closed list's font is less high than designed
  std::array<HFONT, kMostSmaller + 1> smallerWindowFonts_{};  // the window's font, so many pixels smaller
  HFONT smallerLiveFont_ = nullptr;  // the live value's, where a value does not fit as designed
  std::array<HBITMAP, kControlCount> pictures_{};  // what each image shows
  HACCEL shortcuts_ = nullptr;
  HBRUSH markBrush_ = nullptr;  // the background of a marked box
  std::array<bool, kControlCount> marked_{};  // as last shown
  std::wstring caption_;
  int clientWidth_ = 0, clientHeight_ = 0;
  int settingText_ = 0;  // while the program sets a control's text, the change is not the user's typing
  std::unique_ptr<TrendWindow> trend_;
  std::unique_ptr<StationWindow> station_;
  std::array<std::wstring, kWindowCommands.size()> systemMenuShown_;  // each entry's text and state, as shown
};

}  // namespace krv
