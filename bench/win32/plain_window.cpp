// The yardstick for Conf_KRV.exe's start-up: one top-level window with the design's controls, of the same
// kinds, at the same places, with the same texts and fonts, under the same manifest, and nothing of the
// program's behaviour. bench/wine-startup times both to their first mapped window.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <string>

#include "model/controls.h"
#include "presentation/fields.h"
#include "presentation/quantity_table.h"
#include "presentation/texts.h"
#include "win32/design_fonts.h"

namespace {

// Converts UTF-8 to UTF-16 in two calls, the first to size and the second to fill; with a length
// of -1 the count includes the terminating null, which the resize drops, e.g. "Start" gives n = 6
// and ends five characters long. When the sizing call fails (n = 0) the string is one null
// character and ends empty.
std::wstring Wide(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  wide.resize(wide.size() - 1);
  return wide;
}

// The text a control starts with in the program (Polish): the field table's captions and units, the
// panels' titles and the buttons' captions.
std::string StartText(krv::ControlId id) {
  using krv::ControlId;
  // The field table is searched first: a caption control gets the Polish caption, a unit control
  // its fixed unit, or else the unit label of the quantity table's first row.
  for (const krv::Field& f : krv::Fields()) {
    if (id == f.editorCaption || id == f.deviceCaption) return f.caption.pl;
    if ((id == f.editorUnit || id == f.deviceUnit) && f.unit.fixed) return f.unit.fixed;
    if ((id == f.editorUnit || id == f.deviceUnit) && f.unit.ofQuantity) return std::string(krv::kQuantityTable[0].unitLabel);
  }
  // Controls outside the field table get their panel or button text; any other control starts
  // empty.
  switch (id) {
    case ControlId::MonitorBox: return krv::txt::kMonitorBox;
    case ControlId::MainButton: return krv::txt::kStart;
    case ControlId::CopyButton: return krv::txt::kCopyButton.pl;
    case ControlId::SendButton: return krv::txt::kSendButton.pl;
    case ControlId::EditorPanel: return krv::txt::kEditorPanel.pl;
    case ControlId::DevicePanel: return krv::txt::kDevicePanel.pl;
    default: return "";
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The standard and progress-bar classes are registered before any control is made;
  // PROGRESS_CLASSW below needs the latter.
  INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&common);

  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Design pixels are scaled from kDesignDpi to the screen's dpi with MulDiv, which rounds; at
  // twice the design dpi, 833 becomes 1666.
  const auto scale = [dpi](int pixels) { return MulDiv(pixels, dpi, krv::kDesignDpi); };
  std::array<HFONT, 4> fonts{};
  // One font per role, roles 0 to 3; all four are deleted once the message loop ends.
  for (int role = 0; role < 4; ++role) fonts[role] = krv::CreateDesignFont(static_cast<krv::FontRole>(role), dpi);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"PlainWindow";
  RegisterClassExW(&wc);
  // The same class structure is registered a second time for panels, with DefWindowProcW, so
  // destroying a panel posts no quit message.
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"PlainPanel";
  RegisterClassExW(&wc);

  // The size the program starts at.
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT outer{0, 0, scale(833), scale(342)};
  // Grows the client rectangle into the outer window size, so the client area, not the frame, is
  // 833 by 342 design pixels.
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_CONTROLPARENT);
  HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, L"PlainWindow", L"Plain window", style, CW_USEDEFAULT,
                                CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                instance, nullptr);

  std::array<HWND, krv::kControlCount> controls{};
  for (const krv::ControlDesign& design : krv::Design()) {
    // A parent is looked up by its id among the controls made so far, so in Design() a panel must
    // come before the controls inside it.
    HWND parent = design.parent == krv::ControlId::Window ? window : controls[static_cast<std::size_t>(design.parent)];
    DWORD controlStyle = WS_CHILD | WS_CLIPSIBLINGS | (design.shown ? WS_VISIBLE : 0);
    DWORD exStyle = 0;
    const wchar_t* cls = L"STATIC";
    int height = scale(design.rect.height);
    switch (design.kind) {
      case krv::ControlKind::Label: controlStyle |= SS_LEFTNOWORDWRAP | SS_NOPREFIX; break;
      case krv::ControlKind::Image: controlStyle |= SS_OWNERDRAW; break;
      case krv::ControlKind::Button: cls = L"BUTTON"; controlStyle |= BS_PUSHBUTTON | BS_MULTILINE; break;
      case krv::ControlKind::CheckBox: cls = L"BUTTON"; controlStyle |= BS_AUTOCHECKBOX; break;
      case krv::ControlKind::Field:
      case krv::ControlKind::ReadOnlyBox:
        cls = L"EDIT";
        controlStyle |= ES_AUTOHSCROLL | (design.kind == krv::ControlKind::ReadOnlyBox ? ES_READONLY : 0);
        exStyle |= WS_EX_CLIENTEDGE;
        break;
      case krv::ControlKind::DropDownList:
      case krv::ControlKind::EditableList:
        cls = L"COMBOBOX";
        controlStyle |= WS_VSCROLL | (design.kind == krv::ControlKind::DropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
        // A combo box's height is that of its dropped list: the closed box plus sixteen rows of 16
        // scaled pixels and 2 more.
        height += scale(16) * 16 + 2;
        break;
      case krv::ControlKind::ProgressBar: cls = PROGRESS_CLASSW; break;
      case krv::ControlKind::Panel:
        cls = L"PlainPanel";
        controlStyle |= WS_CLIPCHILDREN;
        exStyle |= WS_EX_CONTROLPARENT;
        break;
    }
    // The temporary wide string from Wide lives to the end of this full expression, so its c_str()
    // stays valid through the call.
    HWND control = CreateWindowExW(exStyle, cls, Wide(StartText(design.id).c_str()).c_str(), controlStyle, scale(design.rect.left),
                                   scale(design.rect.top), scale(design.rect.width), height, parent, nullptr,
                                   instance, nullptr);
    // Kept by id, so later controls whose parent this is can find it.
    controls[static_cast<std::size_t>(design.id)] = control;
    // FALSE asks for no redraw; the window is not shown yet.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts[static_cast<std::size_t>(design.font)]), FALSE);
    // Only the editors of choice fields get their Polish entries, added in the table's order.
    if (const krv::Field* f = krv::FieldOfEditor(design.id); f != nullptr && f->kind == krv::FieldKind::Choice) {
      for (const krv::Text& item : f->entries) {
        SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item.pl).c_str()));
      }
    }
  }

  // Shown only once every control exists, so the first map already carries the whole design.
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  for (HFONT font : fonts) DeleteObject(font);
  return 0;
}
