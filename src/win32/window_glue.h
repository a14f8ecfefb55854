#pragma once
// What each of the program's windows needs of a Win32 window the same way: the screen's resolution, its
// window classes, its text as a string, and the object behind a window procedure.
#include <windows.h>

#include <string>

namespace krv {

// The screen's pixels per inch, which every window scales its design by; Windows' own 96 where the screen
// does not say.
inline int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// A window class of this program: the arrow cursor; for a window of its own on the taskbar (a top-level
// one), the program's icon, the title bar's picked at the small size of this resolution (20 at 120, 24 at
// 144 pixels per inch) rather than shrunk from the large one. A null background: the window paints every
// pixel itself.
enum class ClassIcon { None, Program };
inline void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure, HBRUSH background,
                                ClassIcon icon, UINT style = 0) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  if (icon == ClassIcon::Program) {
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  }
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// The face colour of buttons, as a class's background.
inline HBRUSH ButtonFace() { return reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1); }

// A window's or control's text, whole.
inline std::wstring WindowText(HWND window) {
  const int n = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
  const int got = GetWindowTextW(window, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

// The object a window was created for (its creation parameter), tied to the window at WM_NCCREATE through
// the window's user data and its `window` member; nullptr before that, and once the object has let its
// window go (its member no longer names it), so late messages go to the default procedure.
template <class Owner>
Owner* WindowOwner(HWND hwnd, UINT msg, LPARAM lParam, HWND Owner::*window) {
  if (msg == WM_NCCREATE) {
    auto* created = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->*window = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return owner != nullptr && owner->*window == hwnd ? owner : nullptr;
}

}  // namespace krv
