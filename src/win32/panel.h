#pragma once
// The window's two panels: a window class of their own that draws a group box's frame and title, and hands
// what its rows report on to the main window.
#include <windows.h>

namespace krv {

inline constexpr wchar_t kPanelClass[] = L"KrvConfigPanel";

// The panel class's window procedure.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace krv
