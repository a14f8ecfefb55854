#include "win32/win32_host.h"

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_wide_text.h"
#include "presentation/texts.h"
#include "win32/window_glue.h"

namespace krv {

namespace {
// The standard error box carries the application's title, the program's name.
constexpr wchar_t kApplicationTitle[] = L"Conf_KRV";

// The table box: a text, a table, the chosen row's details and two buttons, laid out in dialog units and
// built in memory.
constexpr WORD kTableTextId = 100, kTableId = 101, kDetailsId = 102;

struct TableBoxData {
  const TableChoice* choice;
  int chosen = -1;
};

void Put(std::vector<WORD>& t, const std::wstring& text) {
  t.insert(t.end(), text.begin(), text.end());
  t.push_back(0);
}

// An item of a predefined class (by its atom) or, with `className`, of a registered one.
void AddItem(std::vector<WORD>& t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
             const wchar_t* className = nullptr) {
  if (t.size() % 2) t.push_back(0);  // each item starts on a DWORD
  const DWORD fullStyle = style | WS_CHILD | WS_VISIBLE;
  t.push_back(LOWORD(fullStyle));
  t.push_back(HIWORD(fullStyle));
  t.push_back(0);  // no extended style
  t.push_back(0);
  for (short v : {x, y, cx, cy}) t.push_back(static_cast<WORD>(v));
  t.push_back(id);
  if (className != nullptr) {
    Put(t, className);
  } else {
    t.push_back(0xFFFF);
    t.push_back(atom);
  }
  t.push_back(0);  // no title: set when the box opens
  t.push_back(0);  // no creation data
}

int SelectedRow(HWND table) {
  return static_cast<int>(SendMessageW(table, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

INT_PTR CALLBACK TableBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<TableBoxData*>(GetWindowLongPtrW(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      data = reinterpret_cast<TableBoxData*>(lParam);
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      const TableChoice& choice = *data->choice;
      SetWindowTextW(box, Widen(choice.caption).c_str());
      SetDlgItemTextW(box, kTableTextId, WidenLines(choice.text).c_str());
      SetDlgItemTextW(box, IDOK, Widen(choice.action).c_str());
      SetDlgItemTextW(box, IDCANCEL, Widen(choice.close).c_str());
      HWND table = GetDlgItem(box, kTableId);
      SendMessageW(table, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
      for (std::size_t c = 0; c < choice.columns.size(); ++c) {
        std::wstring header = Widen(choice.columns[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = header.data();
        column.iSubItem = static_cast<int>(c);
        SendMessageW(table, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
      }
      for (std::size_t r = 0; r < choice.rows.size(); ++r) {
        for (std::size_t c = 0; c < choice.rows[r].size() && c < choice.columns.size(); ++c) {
          std::wstring cell = Widen(choice.rows[r][c]);
          LVITEMW item{};
          item.mask = LVIF_TEXT;
          item.iItem = static_cast<int>(r);
          item.iSubItem = static_cast<int>(c);
          item.pszText = cell.data();
          SendMessageW(table, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, c == 0 ? 0 : r,
                       reinterpret_cast<LPARAM>(&item));
        }
      }
      // Each column as wide as its widest cell or its header.
      for (std::size_t c = 0; c < choice.columns.size(); ++c) {
        SendMessageW(table, LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE);
        const LRESULT cells = SendMessageW(table, LVM_GETCOLUMNWIDTH, c, 0);
        SendMessageW(table, LVM_SETCOLUMNWIDTH, c, LVSCW_AUTOSIZE_USEHEADER);
        const LRESULT header = SendMessageW(table, LVM_GETCOLUMNWIDTH, c, 0);
        SendMessageW(table, LVM_SETCOLUMNWIDTH, c, std::max(cells, header));
      }
      if (!choice.rows.empty()) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(table, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != kTableId) break;
      if (header->code == LVN_ITEMCHANGED) {
        // The chosen write's changes, one a line, wrapped in the box below.
        const int row = SelectedRow(header->hwndFrom);
        const auto& details = data->choice->details;
        const std::wstring text =
            row >= 0 && row < static_cast<int>(details.size()) ? WidenLines(details[static_cast<std::size_t>(row)]) : L"";
        SetDlgItemTextW(box, kDetailsId, text.c_str());
      } else if (header->code == NM_DBLCLK && SelectedRow(header->hwndFrom) >= 0) {
        data->chosen = SelectedRow(header->hwndFrom);
        EndDialog(box, IDOK);
      }
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      if (id == IDOK) {
        data->chosen = SelectedRow(GetDlgItem(box, kTableId));
        EndDialog(box, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        data->chosen = -1;
        EndDialog(box, IDCANCEL);
        return TRUE;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

// A standard box's buttons, by the identifiers MessageBox gives them. As on the system's own boxes, Retry,
// Yes and No take their first letter as the mnemonic.
struct BoxButton {
  int id;
  Text text;
  bool mnemonic;
};
constexpr BoxButton kBoxButtons[] = {
    {IDOK, txt::kOkButton, false},       {IDCANCEL, txt::kCancelButton, false}, {IDRETRY, txt::kRetryButton, true},
    {IDYES, txt::kYesButton, true},      {IDNO, txt::kNoButton, true},
};

// The box being opened on this thread, whose buttons are renamed the moment it is activated: the system's
// own box keeps everything else of it (icon and sound, the default button, Esc, the disabled owner).
thread_local HHOOK t_boxHook = nullptr;
thread_local bool t_boxEnglish = false;

RECT PlaceIn(HWND parent, HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Widens the buttons, keeping their row's centre and spacing, when a renamed one's text needs more room
// than the system gave the buttons for its own names; the box grows with them where the row would leave it.
void FitButtons(HWND box) {
  std::vector<std::pair<RECT, HWND>> row;  // from the left
  for (const BoxButton& b : kBoxButtons) {
    if (HWND button = GetDlgItem(box, b.id)) row.emplace_back(PlaceIn(box, button), button);
  }
  if (row.empty()) return;
  std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
  HDC dc = GetDC(box);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(row.front().second, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  int needed = 0;
  for (const auto& [place, button] : row) {
    const std::wstring text = WindowText(button);
    RECT measured{};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE);
    needed = std::max(needed, static_cast<int>(measured.right + 2 * metrics.tmAveCharWidth));
  }
  SelectObject(dc, previous);
  ReleaseDC(box, dc);
  const RECT first = row.front().first, last = row.back().first;
  if (needed <= first.right - first.left) return;
  const int count = static_cast<int>(row.size());
  const int gap = count > 1 ? row[1].first.left - first.right : 0;
  const int rowWidth = count * needed + (count - 1) * gap;
  const int margin = std::max(0, static_cast<int>(first.left));
  RECT client{};
  GetClientRect(box, &client);
  const int grow = std::max(0, rowWidth + 2 * margin - static_cast<int>(client.right));
  if (grow > 0) {
    RECT outer{};
    GetWindowRect(box, &outer);
    SetWindowPos(box, nullptr, outer.left - grow / 2, outer.top, outer.right - outer.left + grow,
                 outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int left = grow > 0 ? margin : (first.left + last.right) / 2 - rowWidth / 2;
  for (const auto& [place, button] : row) {
    SetWindowPos(button, nullptr, left, place.top, needed, place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    left += needed + gap;
  }
}

// Widens the box's text, and the box with it, where the system broke a line of the text that fits the
// screen whole: a line is broken only where the text breaks it ("ponownie." alone on a line reads badly).
void FitBoxText(HWND box) {
  HWND text = nullptr;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
    if (GetClassNameW(child, cls, 16) && lstrcmpiW(cls, L"Static") == 0 && (style & SS_TYPEMASK) != SS_ICON &&
        GetWindowTextLengthW(child) > 0) {
      text = child;
    }
  }
  if (text == nullptr) return;
  const std::wstring lines = WindowText(text);
  HDC dc = GetDC(text);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
  int widest = 0;
  for (std::size_t start = 0; start <= lines.size();) {
    std::size_t end = lines.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = lines.size();
    RECT measured{};
    DrawTextW(dc, lines.c_str() + start, static_cast<int>(end - start), &measured,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    widest = std::max(widest, static_cast<int>(measured.right));
    start = end + 1;
  }
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(text, dc);
  RECT place = PlaceIn(box, text);
  RECT outer{};
  GetWindowRect(box, &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
  const int room = (monitor.rcWork.right - monitor.rcWork.left) * 9 / 10 - (outer.right - outer.left);
  const int grow = std::min<int>(widest + metrics.tmAveCharWidth - (place.right - place.left), room);
  if (grow <= 0) return;
  // The text's height stays: its lines are as many as before or fewer.
  SetWindowPos(text, nullptr, 0, 0, place.right - place.left + grow, place.bottom - place.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(box, nullptr, outer.left - grow / 2, outer.top, outer.right - outer.left + grow,
               outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
  for (const BoxButton& b : kBoxButtons) {
    if (HWND button = GetDlgItem(box, b.id)) {
      const RECT at = PlaceIn(box, button);
      SetWindowPos(button, nullptr, at.left + grow / 2, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

LRESULT CALLBACK RenameBoxButtons(int code, WPARAM wParam, LPARAM lParam) {
  wchar_t cls[16] = {};
  if (code == HCBT_ACTIVATE && t_boxHook != nullptr && GetClassNameW(reinterpret_cast<HWND>(wParam), cls, 16) &&
      lstrcmpW(cls, L"#32770") == 0) {
    HWND box = reinterpret_cast<HWND>(wParam);
    UnhookWindowsHookEx(t_boxHook);
    t_boxHook = nullptr;
    for (const BoxButton& b : kBoxButtons) {
      if (HWND button = GetDlgItem(box, b.id)) {
        const std::wstring text = (b.mnemonic ? L"&" : L"") + Widen(b.text(t_boxEnglish));
        SetWindowTextW(button, text.c_str());
      }
    }
    FitBoxText(box);
    FitButtons(box);
    return 0;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// MessageBoxW with the buttons in the window's language.
int MessageBoxIn(bool english, HWND owner, const std::wstring& text, const wchar_t* caption, UINT style) {
  t_boxEnglish = english;
  t_boxHook = SetWindowsHookExW(WH_CBT, RenameBoxButtons, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(owner, text.c_str(), caption, style);
  if (t_boxHook != nullptr) {  // the box never opened
    UnhookWindowsHookEx(t_boxHook);
    t_boxHook = nullptr;
  }
  return answer;
}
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
  const bool english = english_ && english_();
  const int answer = MessageBoxIn(english, Owner(), WidenLines(text), Widen(caption).c_str(),
                                  BoxStyle(buttons));
  // Closing the box (Esc, the title bar's close button) counts as the negative answer.
  return answer == IDOK || answer == IDRETRY || answer == IDYES;
}

void Win32Host::ErrorBox(const std::string& text) {
  if (showChanges_) showChanges_();
  MessageBoxIn(english_ && english_(), Owner(), WidenLines(text), kApplicationTitle,
               MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

int Win32Host::ChooseFromTable(const TableChoice& choice) {
  if (showChanges_) showChanges_();
  TableBoxData data{&choice, -1};

  constexpr short kWidth = 460, kHeight = 250, kDetailsHeight = 64;
  std::vector<WORD> t;
  const DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  t.push_back(LOWORD(style));
  t.push_back(HIWORD(style));
  t.push_back(0);  // no extended style
  t.push_back(0);
  t.push_back(5);  // items
  for (short v : {short{0}, short{0}, kWidth, kHeight}) t.push_back(static_cast<WORD>(v));
  t.push_back(0);  // no menu
  t.push_back(0);  // the standard dialog class
  t.push_back(0);  // the title is set when the box opens
  t.push_back(8);  // the dialog font's size in points
  Put(t, L"MS Shell Dlg");
  AddItem(t, SS_LEFT, 7, 7, kWidth - 14, 12, kTableTextId, 0x0082);
  const short tableHeight = kHeight - 7 - 12 - 4 - kDetailsHeight - 4 - 21 - 4;
  AddItem(t, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP, 7, 23,
          kWidth - 14, tableHeight, kTableId, 0, WC_LISTVIEWW);
  AddItem(t, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 23 + tableHeight + 4, kWidth - 14,
          kDetailsHeight, kDetailsId, 0x0081);
  AddItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, kWidth - 7 - 2 * 90 - 4, kHeight - 21, 90, 14, IDOK, 0x0080);
  AddItem(t, BS_PUSHBUTTON | WS_TABSTOP, kWidth - 7 - 90, kHeight - 21, 90, 14, IDCANCEL, 0x0080);
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                          static_cast<HWND>(owner_), TableBoxProc, reinterpret_cast<LPARAM>(&data));
  return data.chosen;
}

std::string Win32Host::ChooseFile(const FileChoice& choice) {
  switch (choice.type) {
    case FileType::Settings: return Choose(choice, L"KRV-config (*.krv)\0*.krv\0", L"krv");
    case FileType::Recording: return Choose(choice, L"CSV (*.csv)\0*.csv\0", L"csv");
    case FileType::Page: break;
  }
  return Choose(choice, L"HTML (*.html)\0*.html\0", L"html");
}

std::string Win32Host::Choose(const FileChoice& choice, const wchar_t* filter, const wchar_t* extension) {
  if (showChanges_) showChanges_();
  const FileDialog kind = choice.kind;
  std::vector<wchar_t> path(32768, L'\0');
  if (kind == FileDialog::Save) {
    const std::wstring name = Widen(choice.suggestedName);
    name.copy(path.data(), std::min(name.size(), path.size() - 1));
  }
  const std::wstring caption = Widen(choice.title);
  const std::wstring folder = Widen(choice.folder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Owner();
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = path.data();
  ofn.nMaxFile = static_cast<DWORD>(path.size());
  ofn.lpstrTitle = caption.c_str();
  ofn.lpstrDefExt = extension;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  // The program's folder stays the current one: the settings file is found beside the program anyway.
  ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST |
              (kind == FileDialog::Save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  // The dialogs' library, with the shell and the printer spooler it brings, is loaded at the first
  // dialog: as an import it would lengthen every start-up.
  using FileDialogFunction = BOOL(WINAPI*)(OPENFILENAMEW*);
  const auto open = SystemFunction<FileDialogFunction>(
      L"comdlg32.dll", kind == FileDialog::Save ? "GetSaveFileNameW" : "GetOpenFileNameW");
  const BOOL chosen = open != nullptr ? open(&ofn) : FALSE;
  return chosen ? Narrow(path.data()) : std::string();
}

HWND Win32Host::Owner() const {
  // A box or a dialog asked for from a window the main window owns (the trend window) belongs to that one.
  HWND main = static_cast<HWND>(owner_);
  HWND active = GetActiveWindow();
  return active != nullptr && main != nullptr && GetWindow(active, GW_OWNER) == main ? active : main;
}

void Win32Host::Repaint() {
  if (showChanges_) showChanges_();
  // Paints what is waiting to be painted, now, without taking any input from the queue.
  RedrawWindow(static_cast<HWND>(owner_), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool Win32Host::OpenDocument(const std::string& path) {
  // The program the system opens an HTML file with: the browser. Above 32 means it was started. The shell's
  // library is loaded here, at the first record, as the dialogs' is: as an import it would lengthen start-up.
  using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
  const auto execute = SystemFunction<ShellExecuteFunction>(L"shell32.dll", "ShellExecuteW");
  if (execute == nullptr) return false;
  const auto started = reinterpret_cast<INT_PTR>(
      execute(static_cast<HWND>(owner_), L"open", Widen(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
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

void Win32Host::HoldSessionEnd(const std::string& reason) {
  HWND window = static_cast<HWND>(owner_);
  if (!window) return;
  if (!reason.empty()) {
    ShutdownBlockReasonCreate(window, Widen(reason).c_str());
  } else {
    ShutdownBlockReasonDestroy(window);
  }
}

void Win32Host::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

}  // namespace krv
