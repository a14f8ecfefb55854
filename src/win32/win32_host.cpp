#include "win32/win32_host.h"

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/win_wide_text.h"

namespace krv {

namespace {
// The standard error box carries the application's title, the program's name.
constexpr wchar_t kApplicationTitle[] = L"Conf_KRV";
}  // namespace

unsigned BoxStyle(Buttons buttons) {
  UINT style = MB_DEFBUTTON1 | MB_APPLMODAL | MB_SETFOREGROUND;
  switch (buttons) {
    case Buttons::OkCancel: return style | MB_OKCANCEL;
    case Buttons::RetryCancel: return style | MB_RETRYCANCEL;
    case Buttons::YesNo: return style | MB_YESNO;
    case Buttons::Ok: return style | MB_OK;
  }
  return style | MB_OK;
}

bool Win32Host::Ask(const std::string& caption, const std::string& text, Buttons buttons) {
  if (showChanges_) showChanges_();
  const int answer = MessageBoxW(static_cast<HWND>(owner_), WidenLines(text).c_str(), Widen(caption).c_str(),
                                 BoxStyle(buttons));
  // Closing the box (Esc, the title bar's close button) counts as the negative answer.
  return answer == IDOK || answer == IDRETRY || answer == IDYES;
}

void Win32Host::ErrorBox(const std::string& text) {
  if (showChanges_) showChanges_();
  MessageBoxW(static_cast<HWND>(owner_), WidenLines(text).c_str(), kApplicationTitle,
              MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

std::string Win32Host::ChooseFile(FileDialog kind, const std::string& title, const std::string& suggestedName) {
  if (showChanges_) showChanges_();
  std::vector<wchar_t> path(32768, L'\0');
  if (kind == FileDialog::Save) {
    const std::wstring name = Widen(suggestedName);
    name.copy(path.data(), std::min(name.size(), path.size() - 1));
  }
  const std::wstring caption = Widen(title);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = static_cast<HWND>(owner_);
  ofn.lpstrFilter = L"KRV-config (*.krv)\0*.krv\0";
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrTitle = caption.c_str();
  ofn.lpstrDefExt = L"krv";
  // The program's folder stays the current one: the settings file is found beside the program anyway.
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
              (kind == FileDialog::Save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL chosen = kind == FileDialog::Save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  return chosen ? Narrow(path.data()) : std::string();
}

void Win32Host::Repaint() {
  if (showChanges_) showChanges_();
  // Paints what is waiting to be painted, now, without taking any input from the queue.
  RedrawWindow(static_cast<HWND>(owner_), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool Win32Host::OpenDocument(const std::string& path) {
  // The program the system opens an HTML file with: the browser. Above 32 means it was started.
  const auto started = reinterpret_cast<INT_PTR>(ShellExecuteW(static_cast<HWND>(owner_), L"open",
                                                               Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return started > 32;
}

void Win32Host::ProcessMessages() {
  if (showChanges_) showChanges_();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for the message loop, which ends the program once the running handler returns.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Host::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

}  // namespace krv
