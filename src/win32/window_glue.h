#pragma once
// What each of the program's windows needs of a Win32 window the same way: its text as a string, and the
// object behind a window procedure.
#include <windows.h>

#include <string>

namespace krv {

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
