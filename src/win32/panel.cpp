#include "win32/panel.h"

#include <algorithm>
#include <string>

#include "win32/design_fonts.h"
#include "win32/window_glue.h"

namespace krv {

namespace {

constexpr wchar_t kPanelFontProperty[] = L"KrvConfigPanelFont";

// A panel's frame and title, as a group box draws them, but with the title's room known: it may take the
// panel's width less PanelTitleInset on both sides, which the design's titles fit at every resolution. (A
// group box of the system measures its title in a font of its own and cut the device panel's title short.)
void PaintPanel(HWND panel) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(panel, &paint);
  RECT client{};
  GetClientRect(panel, &client);
  HGDIOBJ previous = SelectObject(dc, GetPropW(panel, kPanelFontProperty));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  RECT frame = client;
  frame.top += metrics.tmHeight / 2 - 1;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  const std::wstring title = WindowText(panel);
  if (!title.empty()) {
    const int inset = PanelTitleInset(GetDeviceCaps(dc, LOGPIXELSY));
    SIZE size{};
    GetTextExtentPoint32W(dc, title.c_str(), static_cast<int>(title.size()), &size);
    // The last letter may reach past the text's advance (a slanted or bold face's overhang): the break in
    // the frame's line leaves it room, and a few pixels of the face colour either side.
    ABC last{};
    const int overhang = GetCharABCWidthsW(dc, title.back(), title.back(), &last) && last.abcC < 0 ? -last.abcC : 0;
    const int room = std::max<int>(metrics.tmOverhang, overhang) + metrics.tmAveCharWidth / 3 + 2;
    RECT place{inset, 0, std::min<LONG>(inset + size.cx + room, client.right - inset), metrics.tmHeight};
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(IsWindowEnabled(panel) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    ExtTextOutW(dc, inset + 1, 0, ETO_OPAQUE | ETO_CLIPPED, &place, title.c_str(), static_cast<UINT>(title.size()),
                nullptr);
  }
  SelectObject(dc, previous);
  EndPaint(panel, &paint);
}

}  // namespace

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // A panel only holds rows: what its controls report belongs to the window.
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wParam, lParam);
    case WM_CONTEXTMENU:  // on the panel or a row without a menu of its own: the panel's file commands
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, reinterpret_cast<WPARAM>(hwnd), lParam);
    case WM_SETFONT:
      SetPropW(hwnd, kPanelFontProperty, reinterpret_cast<HANDLE>(wParam));
      if (LOWORD(lParam) != 0) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(hwnd, kPanelFontProperty));
    case WM_SETTEXT:
    case WM_ENABLE: {
      const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_PAINT:
      PaintPanel(hwnd);
      return 0;
    case WM_NCDESTROY: RemovePropW(hwnd, kPanelFontProperty); break;
    default: break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace krv
