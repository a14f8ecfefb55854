// krv-win-driver: drives a running Conf_KRV.exe from outside, as a user would, in the same wine prefix.
// It finds controls by the names of their ControlIds (the window gives each the identifier ControlId + 100), reads
// their texts, presses buttons, types into fields, picks list entries and answers message boxes.
//
// Usage: krv-win-driver SCRIPT   one command a line (UTF-8), '#' starts a comment:
//   window MS                      wait for the window; prints "window shown after N ms"
//   box ANSWER MS                  wait for a message box, print it, press ANSWER (ok|cancel|retry|yes|no);
//                                  a button's mnemonic shows as "&" before its letter
//                                  (a box with a list prints its rows too, "row N: TEXT")
//   box-keys KEY+KEY... MS         wait for a message box, print it, press the keys on the keyboard (a
//                                  mnemonic's letter, ESC) and wait for the box to close
//   press ANSWER MS                as box, but the dialog may stay (an installer's page goes on to the next)
//                                  Before any "window" command, boxes and dialogs of every process count.
//   no-box MS                      fail if a message box shows within MS
//   text NAME TEXT... [within MS]  wait until the control shows exactly TEXT ("\r" for a line break);
//                                  MS is 2000 when not given
//   shown NAME MS / hidden NAME MS wait until the control is visible / not visible
//   click NAME                     a mouse click on a button, a flag or a field
//   tick NAME                      click the check box
//   type NAME TEXT                 replace a field's text as typing does, then click into it
//   pick NAME INDEX                pick a list entry
//   keys KEY+KEY...                press keys on the keyboard with the window in front ("CTRL+SHIFT+S", "SHIFT+F10", "ESC")
//   file PATH MS                   wait for a file dialog, print its caption, enter PATH and press OK
//   menu NAME                      a right-click on the control (the panels' context menu), then popup NAME 5000
//   popup NAME MS                  wait for a popup menu whose corner lies on the control
//   trend MS                       wait for the trend window; prints its caption. Its controls are named
//                                  Trend... (TrendSpan, TrendLow, TrendRecord, TrendCanvas, ...)
//   read NAME                      print the control's text
//   enabled NAME [MS] / disabled NAME [MS]  wait until the control takes input / does not; MS is 2000
//                                  when not given
//   front main|trend               bring that window to the front, where the keys go
//   focus [NAME MS]                print the name of the control that has the keyboard focus; with NAME,
//                                  wait until it is that one
//   syscommand INDEX               the window's own system-menu entry INDEX, as choosing it sends it
//   dump                           every control: name, visible, text
//   windows                        every shown top-level window: class, process, caption
//   fits                           every shown label's, box's, list's text and panel's title fits its room
//   ended MS                       wait for the program to end
//   close [trend]                  close the window (the trend window)
//   sleep MS
// Exits 1 at the first command that fails, with the reason on stdout.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/controls.h"
#include "platform/win_wide_text.h"
#include "win32/design_fonts.h"
#include "win32/main_window.h"
#include "win32/trend_window.h"

namespace {

using krv::Narrow;
using krv::Widen;
constexpr int kIdBase = 100;

HWND g_window = nullptr;
HWND g_trend = nullptr;
DWORD g_process = 0;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Shown(std::string text) {
  for (std::size_t i = 0; (i = text.find("\r\n", i)) != std::string::npos;) text.replace(i, 2, "\\r");
  return text;
}

std::wstring WideTextOf(HWND control, bool& answered) {
  DWORD_PTR length = 0;
  answered = SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 15000, &length) != 0;
  if (!answered) return {};
  // The text may change between the two questions: a text that fills the room is asked for again, in more.
  for (std::size_t room = length + 1;; room *= 2) {
    std::wstring text(room, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, room, reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, 15000, &got);
    if (got + 1 < room) {
      text.resize(got);
      return text;
    }
  }
}

std::string TextOf(HWND control) {
  bool answered = false;
  const std::wstring text = WideTextOf(control, answered);
  return answered ? Shown(Narrow(text)) : "<no answer>";
}

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchControl(HWND child, LPARAM data) {
  auto* s = reinterpret_cast<ControlSearch*>(data);
  if (GetDlgCtrlID(child) != s->id) return TRUE;
  s->found = child;
  return FALSE;
}

HWND FindControl(HWND parent, int id) {
  ControlSearch search{id, nullptr};
  EnumChildWindows(parent, MatchControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The controls a script names, by their ControlId.
bool ControlByName(const std::string& name, krv::ControlId& id, HWND& control) {
  static const std::pair<const char*, krv::ControlId> kNamed[] = {
    {"MainButton", krv::ControlId::MainButton},
    {"PortBox", krv::ControlId::PortBox},
    {"ModelLabel", krv::ControlId::ModelLabel},
    {"SerialBox", krv::ControlId::SerialBox},
    {"DeviceTagBox", krv::ControlId::DeviceTagBox},
    {"DeviceLowerBox", krv::ControlId::DeviceLowerBox},
    {"LowerField", krv::ControlId::LowerField},
    {"CopyButton", krv::ControlId::CopyButton},
    {"TagField", krv::ControlId::TagField},
    {"UpperField", krv::ControlId::UpperField},
    {"EditorPanel", krv::ControlId::EditorPanel},
    {"QuantityList", krv::ControlId::QuantityList},
    {"SendButton", krv::ControlId::SendButton},
    {"StationButton", krv::ControlId::StationButton},
    {"DeviceUpperBox", krv::ControlId::DeviceUpperBox},
    {"MonitorBox", krv::ControlId::MonitorBox},
    {"LiveValueBox", krv::ControlId::LiveValueBox},
    {"EnglishFlagSmall", krv::ControlId::EnglishFlagSmall},
    {"DevicePanel", krv::ControlId::DevicePanel},
    {"PolishFlagSmall", krv::ControlId::PolishFlagSmall},
    {"TimeConstCList", krv::ControlId::TimeConstCList},
    {"FilterRangeRField", krv::ControlId::FilterRangeRField},
    {"CompensationList", krv::ControlId::CompensationList},
    {"DeviceCompensationCaption", krv::ControlId::DeviceCompensationCaption},
  };
  for (const auto& [named, namedId] : kNamed) {
    if (name == named) {
      id = namedId;
      control = FindControl(g_window, kIdBase + static_cast<int>(namedId));
      return control != nullptr;
    }
  }
  using krv::TrendControl;
  static const std::pair<const char*, TrendControl> kTrendNamed[] = {
    {"TrendSpan", TrendControl::Span}, {"TrendAutoScale", TrendControl::AutoScale},
    {"TrendLow", TrendControl::Low}, {"TrendHigh", TrendControl::High}, {"TrendBand", TrendControl::Band},
    {"TrendMinutes", TrendControl::Minutes}, {"TrendRecord", TrendControl::Record},
    {"TrendOpen", TrendControl::Open}, {"TrendLive", TrendControl::Live}, {"TrendCanvas", TrendControl::Canvas},
  };
  for (const auto& [named, trendId] : kTrendNamed) {
    if (name == named && g_trend != nullptr) {
      control = FindControl(g_trend, static_cast<int>(trendId));
      return control != nullptr;
    }
  }
  return false;
}

// The name a script gives a control, for the focus command.
std::string NameOf(HWND control) {
  for (const char* name : {"MainButton", "CopyButton", "SendButton", "MonitorBox", "LiveValueBox", "QuantityList",
                           "LowerField", "UpperField", "TagField", "TimeConstCList", "FilterRangeRField",
                           "CompensationList", "TrendSpan", "TrendAutoScale", "TrendLow", "TrendHigh",
                           "TrendBand", "TrendMinutes", "TrendRecord", "TrendOpen", "TrendLive"}) {
    krv::ControlId id{};
    HWND named = nullptr;
    if (ControlByName(name, id, named) && (named == control || IsChild(named, control))) return name;
  }
  if (control == nullptr) return "nothing";
  wchar_t cls[32] = {};
  GetClassNameW(control, cls, 32);
  return Narrow(cls) + " " + std::to_string(GetDlgCtrlID(control));
}

// The common file dialog: a dialog of the program's process with a file-name field.
constexpr int kFileNameCombo = 1148;  // cmb13, the Explorer-style dialog's file name
constexpr int kFileNameEdit = 1152;   // edt1, the older dialog's, and the combo's edit on some systems

HWND FileNameField(HWND dialog) {
  HWND field = GetDlgItem(dialog, kFileNameCombo);
  return field != nullptr && IsWindowVisible(field) ? field : GetDlgItem(dialog, kFileNameEdit);
}

// A shown top-level window of the program's process, of the window class `cls`.
bool OwnShown(HWND w, const wchar_t* cls) {
  wchar_t name[64] = {};
  GetClassNameW(w, name, 64);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return (g_process == 0 || pid == g_process) && lstrcmpW(name, cls) == 0 && IsWindowVisible(w);
}

template <bool (*Is)(HWND)>
BOOL CALLBACK Match(HWND w, LPARAM data) {
  if (!Is(w)) return TRUE;
  *reinterpret_cast<HWND*>(data) = w;
  return FALSE;
}

template <bool (*Is)(HWND)>
HWND FindTopLevel() {
  HWND found = nullptr;
  EnumWindows(Match<Is>, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A message box is a dialog without a file-name field; a popup menu has a class of its own.
bool IsBox(HWND w) { return OwnShown(w, L"#32770") && FileNameField(w) == nullptr; }
bool IsFileDialog(HWND w) { return OwnShown(w, L"#32770") && FileNameField(w) != nullptr; }
bool IsMenu(HWND w) { return OwnShown(w, L"#32768"); }
bool IsTrend(HWND w) { return OwnShown(w, krv::kTrendWindowClass); }

HWND FindBox() { return FindTopLevel<IsBox>(); }

// The first shown child of `box` of the window class `cls`, or null.
HWND ChildOfClass(HWND box, const wchar_t* cls) {
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    if (lstrcmpiW(name, cls) == 0 && IsWindowVisible(child)) return child;
  }
  return nullptr;
}

// The rows of a table in the program's box, read through memory in the program's process (a table's
// messages carry pointers, which the system does not carry across processes), and the details box's text.
void PrintTable(HWND box, HWND table) {
  DWORD pid = 0;
  GetWindowThreadProcessId(table, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return;
  constexpr std::size_t kCell = 512;
  auto* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, sizeof(LVITEMW) + kCell * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  DWORD_PTR rows = 0, columns = 0;
  SendMessageTimeoutW(table, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 15000, &rows);
  HWND header = reinterpret_cast<HWND>(SendMessageW(table, LVM_GETHEADER, 0, 0));
  SendMessageTimeoutW(header, HDM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 15000, &columns);
  for (DWORD_PTR row = 0; remote != nullptr && row < rows; ++row) {
    std::string line;
    for (DWORD_PTR column = 0; column < columns; ++column) {
      LVITEMW item{};
      item.iSubItem = static_cast<int>(column);
      item.pszText = reinterpret_cast<LPWSTR>(remote + sizeof(LVITEMW));
      item.cchTextMax = static_cast<int>(kCell);
      WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
      DWORD_PTR got = 0;
      SendMessageTimeoutW(table, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 15000, &got);
      std::wstring cell(kCell, L'\0');
      ReadProcessMemory(process, remote + sizeof(LVITEMW), cell.data(), kCell * sizeof(wchar_t), nullptr);
      cell.resize(std::min<std::size_t>(got, kCell - 1));
      line += (column ? " | " : "") + Narrow(cell);
    }
    std::printf("row %u: %s\n", static_cast<unsigned>(row + 1), Shown(line).c_str());
  }
  if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  if (HWND details = ChildOfClass(box, L"Edit"); details != nullptr) {
    std::printf("details: %s\n", TextOf(details).c_str());
  }
}

// "caption | text | buttons ... | default ... | icon or no icon", and the buttons' identifiers. A box of
// the program's own (a list to choose from) has its text in its first static control.
std::string DescribeBox(HWND box, std::vector<std::pair<std::string, int>>& buttons) {
  HWND text = GetDlgItem(box, 0xFFFF);
  if (text == nullptr) text = ChildOfClass(box, L"Static");
  std::string line = TextOf(box) + " | " + (text != nullptr ? TextOf(text) : std::string()) + " |";
  bool icon = false;
  std::string defaults;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Button") == 0) {
      const std::string text = TextOf(child);
      buttons.emplace_back(text, GetDlgCtrlID(child));
      line += " [" + buttons.back().first + "]";
      if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) defaults += " [" + text + "]";
    } else if (lstrcmpiW(cls, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      icon = icon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
    }
  }
  // The default button is the one drawn as the default.
  line += " | default" + (defaults.empty() ? std::string(" none") : defaults);
  line += icon ? " | icon" : " | no icon";
  return line;
}

int AnswerId(const std::string& answer) {
  if (answer == "ok") return IDOK;
  if (answer == "cancel") return IDCANCEL;
  if (answer == "retry") return IDRETRY;
  if (answer == "yes") return IDYES;
  if (answer == "no") return IDNO;
  return 0;
}

// Polls `check` every `pollMs`. Every look at the program's windows goes through the wine server, as the
// program's own serial calls do: polling gently keeps the driver out of the timing it is there to see.
template <typename Check>
bool WaitFor(long long ms, Check check, int pollMs = 50) {
  const long long end = NowMs() + ms;
  for (;;) {
    if (check()) return true;
    if (NowMs() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
}

void PostClick(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
}

// Real key presses, as the keyboard makes them: an accelerator with Ctrl looks at the key state, which
// only input through the system's queue sets, so posted key messages would not do.
WORD VirtualKey(const std::string& name) {
  if (name == "CTRL") return VK_CONTROL;
  if (name == "SHIFT") return VK_SHIFT;
  if (name == "ALT") return VK_MENU;
  if (name == "ESC") return VK_ESCAPE;
  if (name == "TAB") return VK_TAB;
  if (name == "SPACE") return VK_SPACE;
  if (name == "UP") return VK_UP;
  if (name == "ENTER") return VK_RETURN;
  if (name == "DOWN") return VK_DOWN;
  if (name == "F10") return VK_F10;
  if (name == "APPS") return VK_APPS;
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    return static_cast<WORD>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  return 0;
}

// "CTRL+SHIFT+S" into virtual keys; false for a name that is none.
bool ParseKeys(const std::string& text, std::vector<WORD>& keys) {
  std::istringstream names(text);
  for (std::string name; std::getline(names, name, '+');) {
    const WORD vk = VirtualKey(name);
    if (vk == 0) return false;
    keys.push_back(vk);
  }
  return true;
}

void SendKeys(const std::vector<WORD>& keys) {
  std::vector<INPUT> input;
  const auto key = [&](WORD vk, DWORD flags) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    i.ki.dwFlags = flags;
    input.push_back(i);
  };
  for (WORD vk : keys) key(vk, 0);
  for (auto vk = keys.rbegin(); vk != keys.rend(); ++vk) key(*vk, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// A right-click at a point of the screen, with the real mouse.
void RightClickAt(POINT at) {
  SetCursorPos(at.x, at.y);
  INPUT input[2]{};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  input[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, input, sizeof(INPUT));
}

// Brings the window to the front, where the keyboard's and the mouse's input goes; a window of the
// program's own already there (the trend window) stays.
bool ToFront() {
  DWORD front = 0;
  GetWindowThreadProcessId(GetForegroundWindow(), &front);
  if (front == g_process && IsWindowVisible(GetForegroundWindow())) return true;
  SetForegroundWindow(g_window);
  return WaitFor(5000, [] { return GetForegroundWindow() == g_window; });
}

bool Fail(const std::string& why) {
  std::printf("FAIL %s\n", why.c_str());
  std::fflush(stdout);
  return false;
}

// A closed list's text area, asked of the list in the program's own memory: the question's answer is
// written through a pointer, which the system does not carry across processes (wine's GetComboBoxInfo
// would have the list write it to the driver's address in the program's memory). Empty where it fails.
RECT ListTextArea(HWND list) {
  RECT area{};
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return area;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  void* remote = VirtualAllocEx(process, nullptr, sizeof info, MEM_COMMIT, PAGE_READWRITE);
  DWORD_PTR answered = 0;
  if (remote != nullptr && WriteProcessMemory(process, remote, &info, sizeof info, nullptr) &&
      SendMessageTimeoutW(list, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 15000,
                          &answered) != 0 &&
      answered != 0 && ReadProcessMemory(process, remote, &info, sizeof info, nullptr)) {
    area = info.rcItem;
  }
  if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return area;
}

// The room a control gives its text, in pixels across: a box's formatting rectangle lies one pixel inside
// its client area, within its margins; a panel's title keeps PanelTitleInset from both sides, with a pixel
// of margin; a closed list's text starts 2 pixels into the area left of the arrow and is clipped a pixel
// before its end. 0 where the room cannot be found from outside.
int RoomOf(HWND control, krv::ControlKind kind, int dpi) {
  using krv::ControlKind;
  RECT client{};
  if (kind == ControlKind::EditableList) control = FindWindowExW(control, nullptr, L"Edit", nullptr);
  if (control == nullptr || !GetClientRect(control, &client)) return 0;
  switch (kind) {
    case ControlKind::Label: return client.right;
    case ControlKind::Panel: return client.right - 2 * krv::PanelTitleInset(dpi) - 2;
    case ControlKind::DropDownList: {
      // The list's text area as the list gives it; otherwise as the system lays it out: 2 pixels of
      // border, then the text, then the arrow, as wide as a scroll bar.
      if (const RECT item = ListTextArea(control); item.right > item.left) return item.right - item.left - 3;
      return client.right - 2 * 2 - GetSystemMetrics(SM_CXVSCROLL) - 3;
    }
    default: break;
  }
  const auto margins = static_cast<DWORD>(SendMessageW(control, EM_GETMARGINS, 0, 0));
  return client.right - LOWORD(margins) - HIWORD(margins) - 2;
}

// Every shown label's, box's, editable and closed list's text and every shown panel's title, in the
// design's font for its role, is no wider than the room the control gives it. Prints what does not fit.
bool TextsFit() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  int measured = 0;
  std::string misfits, notes;
  for (const auto& design : krv::Design()) {
    using krv::ControlKind;
    const ControlKind kind = design.kind;
    if (kind != ControlKind::Label && kind != ControlKind::Field && kind != ControlKind::ReadOnlyBox &&
        kind != ControlKind::EditableList && kind != ControlKind::DropDownList && kind != ControlKind::Panel) {
      continue;
    }
    HWND control = FindControl(g_window, kIdBase + static_cast<int>(design.id));
    bool answered = false;
    std::wstring text = control != nullptr && IsWindowVisible(control) ? WideTextOf(control, answered) : L"";
    if (text.empty()) continue;
    const int room = RoomOf(control, kind, dpi);
    if (room <= 0) {
      misfits += std::string(" ") + design.designName + " (room unknown)";
      continue;
    }
    // A closed list may draw its entry a little smaller where it would not fit, and the live value its
    // large face by more; it says so.
    int smaller = 0;
    if (kind == ControlKind::DropDownList || design.font == krv::FontRole::LiveValue) {
      const int most = kind == ControlKind::DropDownList ? krv::kMostSmaller : krv::kMostLiveSmaller;
      smaller = krv::SmallerToFit(design.font, dpi, screen, {text}, room, most);
      if (smaller > 0) notes += std::string(" ") + design.designName + " " + std::to_string(smaller) + " px smaller;";
    }
    HFONT font = krv::CreateDesignFont(design.font, dpi, smaller);
    HGDIOBJ previous = SelectObject(screen, font);
    int widest = 0;
    for (std::size_t start = 0; start <= text.size();) {  // a label's lines, each on its own
      std::size_t end = text.find(L"\r\n", start);
      if (end == std::wstring::npos) end = text.size();
      SIZE size{};
      GetTextExtentPoint32W(screen, text.data() + start, static_cast<int>(end - start), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
      start = end + 2;
    }
    SelectObject(screen, previous);
    DeleteObject(font);
    ++measured;
    if (widest > room) {
      misfits += std::string(" ") + design.designName + " \"" + Shown(Narrow(text)) + "\" " +
                 std::to_string(widest) + " px in " + std::to_string(room) + ";";
    }
  }
  ReleaseDC(nullptr, screen);
  if (!misfits.empty()) return Fail("texts that do not fit at " + std::to_string(dpi) + " dpi:" + misfits);
  std::printf("fits: %d texts at %d dpi, each within its control%s\n", measured, dpi,
              notes.empty() ? "" : ("; drawn smaller to fit:" + notes).c_str());
  return true;
}

// A plain function, not a lambda: the 32-bit build needs the callback's stdcall convention.
BOOL CALLBACK PrintShownWindow(HWND w, LPARAM) {
  if (!IsWindowVisible(w)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  std::printf("  %s %lu %s\n", Narrow(cls).c_str(), pid, TextOf(w).c_str());
  return TRUE;
}

bool Run(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command.empty() || command[0] == '#') return true;
  std::string rest;
  std::getline(in >> std::ws, rest);

  if (command == "window") {
    const long long start = NowMs();
    const bool found = WaitFor(std::stoll(rest), [] {
      g_window = FindWindowW(L"KrvConfigWindow", nullptr);
      return g_window != nullptr && IsWindowVisible(g_window);
    }, 5);
    if (!found) return Fail("no window");
    GetWindowThreadProcessId(g_window, &g_process);
    FILETIME now{};
    // The precise clock is Windows 8's; the system's own clock is as precise under wine.
    using PreciseTime = void(WINAPI*)(FILETIME*);
    const auto precise = reinterpret_cast<PreciseTime>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    if (precise != nullptr) {
      precise(&now);
    } else {
      GetSystemTimeAsFileTime(&now);
    }
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const unsigned long long unixMs = (ticks - 116444736000000000ULL) / 10000;  // from 1601 to 1970, in 100 ns
    std::printf("window shown after %lld ms (at unix ms %llu): %s\n", NowMs() - start, unixMs,
                TextOf(g_window).c_str());
    return true;
  }
  if (command == "sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(rest)));
    return true;
  }
  if (command == "box" || command == "no-box" || command == "box-keys" || command == "press") {
    std::istringstream args(rest);
    std::string answer;
    long long ms = 0;
    if (command != "no-box") args >> answer;
    args >> ms;
    HWND box = nullptr;
    const bool appeared = WaitFor(ms, [&] { return (box = FindBox()) != nullptr; });
    if (command == "no-box") {
      if (!appeared) return true;
      std::vector<std::pair<std::string, int>> buttons;
      return Fail("unexpected box: " + DescribeBox(box, buttons));
    }
    if (!appeared) return Fail("no box within " + std::to_string(ms) + " ms");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it finish laying out
    std::vector<std::pair<std::string, int>> buttons;
    std::printf("box %s\n", DescribeBox(box, buttons).c_str());
    // A box with a list: its rows as the running program shows them, one a line.
    if (HWND list = ChildOfClass(box, L"ListBox"); list != nullptr) {
      DWORD_PTR count = 0;
      SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 15000, &count);
      for (DWORD_PTR row = 0; row < count; ++row) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(list, LB_GETTEXTLEN, row, 0, SMTO_NORMAL, 15000, &length);
        std::wstring rowText(length + 1, L'\0');
        DWORD_PTR got = 0;
        SendMessageTimeoutW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(rowText.data()), SMTO_NORMAL, 15000, &got);
        rowText.resize(std::min<std::size_t>(got, length));
        std::printf("row %u: %s\n", static_cast<unsigned>(row + 1), Shown(Narrow(rowText)).c_str());
      }
    }
    // A box with a table: its rows, the cells parted by " | ", and the chosen row's details below it.
    if (HWND table = ChildOfClass(box, L"SysListView32"); table != nullptr) PrintTable(box, table);
    std::fflush(stdout);
    if (command == "box-keys") {
      std::vector<WORD> keys;
      if (!ParseKeys(answer, keys)) return Fail("unknown key in " + answer);
      SetForegroundWindow(box);
      if (!WaitFor(5000, [&] { return GetForegroundWindow() == box; })) return Fail("the box does not come to the front");
      SendKeys(keys);
      if (!WaitFor(15000, [&] { return !IsWindow(box) || !IsWindowVisible(box); })) return Fail("the box stayed");
      return true;
    }
    const int id = AnswerId(answer);
    HWND button = GetDlgItem(box, id);
    if (button == nullptr) return Fail("the box has no " + answer);
    if (command == "press") {  // a click on the button itself, as a dialog of pages takes it
      PostMessageW(button, BM_CLICK, 0, 0);
      return true;
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    if (!WaitFor(15000, [&] { return !IsWindow(box) || !IsWindowVisible(box); })) return Fail("the box stayed");
    return true;
  }
  if (command == "dump") {
    for (const auto& design : krv::Design()) {
      HWND control = FindControl(g_window, kIdBase + static_cast<int>(design.id));
      if (control == nullptr) continue;
      std::printf("  %-12s %s %s\n", design.designName, IsWindowVisible(control) ? "shown " : "hidden",
                  TextOf(control).c_str());
    }
    std::fflush(stdout);
    return true;
  }
  if (command == "fits") return TextsFit();
  if (command == "trend") {
    if (!WaitFor(std::stoll(rest), [] { return (g_trend = FindTopLevel<IsTrend>()) != nullptr; })) {
      return Fail("no trend window");
    }
    std::printf("trend window: %s\n", TextOf(g_trend).c_str());
    std::fflush(stdout);
    return true;
  }
  if (command == "front") {
    HWND w = rest == "trend" ? g_trend : g_window;
    if (w == nullptr) return Fail("no window " + rest);
    SetForegroundWindow(w);
    if (!WaitFor(5000, [w] { return GetForegroundWindow() == w; })) return Fail("the window does not come to the front");
    return true;
  }
  if (command == "focus") {
    std::istringstream args(rest);
    std::string want;
    long long ms = 0;
    args >> want >> ms;
    std::string seen;
    const bool found = WaitFor(ms, [&] {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      GetGUIThreadInfo(GetWindowThreadProcessId(g_window, nullptr), &info);
      seen = NameOf(info.hwndFocus);
      return want.empty() || seen == want;
    });
    std::printf("focus: %s\n", seen.c_str());
    std::fflush(stdout);
    return found || Fail("the focus is on " + seen + ", not " + want);
  }
  if (command == "syscommand") {
    const int index = std::stoi(rest);
    PostMessageW(g_window, WM_SYSCOMMAND,
                 static_cast<WPARAM>(krv::MainWindow::kSystemCommandBase + krv::MainWindow::kSystemCommandStep * index), 0);
    return true;
  }
  if (command == "windows") {  // every shown top-level window: class, process, caption
    EnumWindows(PrintShownWindow, 0);
    std::fflush(stdout);
    return true;
  }
  if (command == "ended") {
    if (!WaitFor(std::stoll(rest), [] { return !IsWindow(g_window); })) return Fail("the program did not end");
    std::printf("program ended\n");
    return true;
  }
  if (command == "keys") {
    std::vector<WORD> keys;
    if (!ParseKeys(rest, keys)) return Fail("unknown key in " + rest);
    // A menu or a dialog of the program's own may hold the keyboard; otherwise the window must.
    if (FindTopLevel<IsMenu>() == nullptr && FindTopLevel<IsFileDialog>() == nullptr && !ToFront()) {
      return Fail("the window does not come to the front");
    }
    SendKeys(keys);
    return true;
  }
  if (command == "file") {
    const std::size_t space = rest.rfind(' ');
    const std::string path = rest.substr(0, space);
    HWND dialog = nullptr;
    if (!WaitFor(std::stoll(rest.substr(space + 1)), [&] { return (dialog = FindTopLevel<IsFileDialog>()) != nullptr; })) {
      return Fail("no file dialog");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it finish laying out
    std::printf("file dialog %s\n", TextOf(dialog).c_str());
    std::fflush(stdout);
    DWORD_PTR unused = 0;
    SendMessageTimeoutW(FileNameField(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(path).c_str()),
                        SMTO_NORMAL, 15000, &unused);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    if (!WaitFor(15000, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) {
      HWND box = FindBox();
      std::vector<std::pair<std::string, int>> buttons;
      return Fail("the file dialog stayed" + (box != nullptr ? ": " + DescribeBox(box, buttons) : std::string()));
    }
    return true;
  }
  if (command == "close") {
    PostMessageW(rest == "trend" ? g_trend : g_window, WM_CLOSE, 0, 0);
    return true;
  }

  std::istringstream args(rest);
  std::string name;
  args >> name;
  std::string value;
  std::getline(args >> std::ws, value);
  krv::ControlId id{};
  HWND control = nullptr;
  if (!ControlByName(name, id, control)) return Fail("no control " + name);

  if (command == "menu" || command == "popup") {
    RECT r{};
    GetWindowRect(control, &r);
    long long ms = 5000;
    if (command == "menu") {
      // A few pixels inside the control's corner: on a panel, its frame, where no row lies.
      if (!ToFront()) return Fail("the window does not come to the front");
      RightClickAt(POINT{r.left + 4, r.top + 12});
    } else {
      ms = std::stoll(value);
    }
    HWND menu = nullptr;
    if (!WaitFor(ms, [&] { return (menu = FindTopLevel<IsMenu>()) != nullptr; })) return Fail("no menu on " + name);
    RECT m{};
    GetWindowRect(menu, &m);
    const POINT corner{m.left, m.top};
    if (!PtInRect(&r, corner)) {
      return Fail("the menu's corner " + std::to_string(m.left) + "," + std::to_string(m.top) + " lies off " + name);
    }
    return true;
  }
  if (command == "text") {
    // Clicks and keys are posted: what they change is shown a moment later, at most this long.
    long long ms = 2000;
    const std::size_t within = value.rfind(" within ");
    if (within != std::string::npos) {
      ms = std::stoll(value.substr(within + 8));
      value.resize(within);
    }
    std::string seen;
    if (!WaitFor(ms, [&] { return (seen = TextOf(control)) == value; })) {
      return Fail(name + " shows \"" + seen + "\", not \"" + value + "\"");
    }
    std::printf("%s: %s\n", name.c_str(), seen.c_str());
    return true;
  }
  if (command == "read") {
    std::printf("%s: %s\n", name.c_str(), TextOf(control).c_str());
    std::fflush(stdout);
    return true;
  }
  if (command == "enabled" || command == "disabled") {
    const bool want = command == "enabled";
    if (!WaitFor(value.empty() ? 2000 : std::stoll(value), [&] { return (IsWindowEnabled(control) != FALSE) == want; })) {
      return Fail(name + " is not " + command);
    }
    return true;
  }
  if (command == "shown" || command == "hidden") {
    const bool want = command == "shown";
    if (!WaitFor(std::stoll(value), [&] { return (IsWindowVisible(control) != FALSE) == want; })) {
      return Fail(name + " is not " + command);
    }
    return true;
  }
  if (command == "click") {
    wchar_t cls[16] = {};
    GetClassNameW(control, cls, 16);
    if (lstrcmpiW(cls, L"Button") == 0) {
      PostMessageW(control, BM_CLICK, 0, 0);
    } else {
      PostClick(control);
    }
    return true;
  }
  if (command == "tick") {
    PostMessageW(control, BM_CLICK, 0, 0);
    return true;
  }
  if (command == "type") {
    // Typing replaces the text (the field reports the change), then the user clicks into the field.
    DWORD_PTR unused = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Widen(value).c_str()), SMTO_NORMAL,
                        15000, &unused);
    PostClick(control);
    return true;
  }
  if (command == "pick") {
    const int index = std::stoi(value);
    DWORD_PTR unused = 0;
    SendMessageTimeoutW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_NORMAL, 15000, &unused);
    PostMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
    return true;
  }
  return Fail("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::printf("usage: krv-win-driver SCRIPT\n");
    return 2;
  }
  // The window's own pixels, not a scaled view of them: the window is aware of the screen's resolution.
  SetProcessDPIAware();
  std::ifstream script(argv[1]);
  std::string line;
  while (std::getline(script, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Run(line)) return 1;
  }
  std::printf("script done\n");
  return 0;
}
