// The main window's commands on Win32: the panels' file commands in their context menus, the window's own
// (the trend, the service rows, the station) in the live value's and in the system menu, and the shortcuts
// of both.
#include <windowsx.h>

#include <string>
#include <vector>

#include "platform/win_wide_text.h"
#include "win32/main_window.h"

namespace krv {

namespace {

std::size_t Index(ControlId id) { return static_cast<std::size_t>(id); }

}  // namespace

void MainWindow::CreateShortcuts() {
  // "Ctrl+Shift+S" and the like, as the model spells them, into the system's accelerator table.
  std::vector<ACCEL> table;
  for (std::size_t i = 0; i < kFileCommands.size(); ++i) {
    ACCEL accel{FVIRTKEY, 0, static_cast<WORD>(kFileCommandBase + static_cast<int>(i))};
    std::string keys = kFileCommands[i].shortcut;
    for (std::size_t plus; (plus = keys.find('+')) != std::string::npos; keys.erase(0, plus + 1)) {
      const std::string modifier = keys.substr(0, plus);
      if (modifier == "Ctrl") accel.fVirt |= FCONTROL;
      if (modifier == "Shift") accel.fVirt |= FSHIFT;
      if (modifier == "Alt") accel.fVirt |= FALT;
    }
    if (keys.size() != 1) continue;
    accel.key = static_cast<WORD>(keys[0]);  // a letter's virtual key is its capital
    table.push_back(accel);
  }
  for (std::size_t i = 0; i < kWindowCommands.size(); ++i) {
    // "Ctrl+T": the window's own commands all take Ctrl and a letter.
    const std::string keys = kWindowCommands[i].shortcut;
    if (keys.rfind("Ctrl+", 0) != 0 || keys.size() != 6) continue;
    table.push_back(ACCEL{FVIRTKEY | FCONTROL, static_cast<WORD>(keys[5]),
                          static_cast<WORD>(kWindowCommandBase + static_cast<int>(i))});
  }
  shortcuts_ = CreateAcceleratorTableW(table.data(), static_cast<int>(table.size()));
}

bool MainWindow::PreTranslate(MSG& msg) {
  if (window_ == nullptr) return false;
  if (trend_->PreTranslate(msg)) return true;
  // The shortcuts are the main window's: in the trend window Ctrl+S is no command of a panel.
  if (msg.hwnd != window_ && !IsChild(window_, msg.hwnd)) return false;
  if (shortcuts_ != nullptr && TranslateAcceleratorW(window_, shortcuts_, &msg)) return true;
  return IsDialogMessageW(window_, &msg) != FALSE;
}

void MainWindow::ShowFileMenu(HWND panel, LPARAM at) {
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < kFileCommands.size(); ++i) {
    const FileCommand command = kFileCommands[i].command;
    if (controls_[Index(kFileCommands[i].panel)] != panel) continue;
    const std::string shortcut = kFileCommands[i].shortcut;
    const std::wstring entry = Widen(model_.Label(command)) + (shortcut.empty() ? L"" : L"\t" + Widen(shortcut));
    AppendMenuW(menu, MF_STRING | (model_.Available(command) ? MF_ENABLED : MF_GRAYED),
                static_cast<UINT_PTR>(kFileCommandBase + static_cast<int>(i)), entry.c_str());
  }
  if (GetMenuItemCount(menu) <= 0) {  // outside the panels: no menu at all rather than an empty one
    DestroyMenu(menu);
    return;
  }
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  // From the keyboard (the menu key, Shift+F10) both coordinates are -1: the menu opens at the panel's
  // corner.
  if (point.x == -1 && point.y == -1) {
    point = POINT{0, 0};
    ClientToScreen(panel, &point);
  }
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen != 0) RunFileCommand(chosen);
}

void MainWindow::RunFileCommand(int menuId) {
  const int index = menuId - kFileCommandBase;
  if (index < 0 || index >= static_cast<int>(kFileCommands.size())) return;
  const FileCommand command = kFileCommands[static_cast<std::size_t>(index)].command;
  if (!model_.Available(command)) return;  // a shortcut while its panel is hidden or disabled
  model_.Run(command);
  ShowChanges();
}

void MainWindow::ShowWindowMenu(HWND liveValue, LPARAM at) {
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < kWindowCommands.size(); ++i) {
    const WindowCommand command = kWindowCommands[i].command;
    const std::wstring entry = Widen(model_.Label(command)) + L"\t" + Widen(kWindowCommands[i].shortcut);
    AppendMenuW(menu, MF_STRING | (model_.Available(command) ? MF_ENABLED : MF_GRAYED),
                static_cast<UINT_PTR>(kWindowCommandBase + static_cast<int>(i)), entry.c_str());
  }
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (point.x == -1 && point.y == -1) {  // from the keyboard: at the box's corner
    point = POINT{0, 0};
    ClientToScreen(liveValue, &point);
  }
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen >= kWindowCommandBase) RunWindowCommand(static_cast<std::size_t>(chosen - kWindowCommandBase));
}

void MainWindow::RunWindowCommand(std::size_t index) {
  if (index >= kWindowCommands.size()) return;
  const WindowCommand command = kWindowCommands[index].command;
  if (!model_.Available(command)) return;  // the trend's shortcut while not linked
  if (command == WindowCommand::Trend) {
    trend_->Open(window_);
  } else if (command == WindowCommand::Station) {
    std::unique_ptr<StationWindowModel> station = model_.OpenStation();
    if (station) station_->Open(window_, std::move(station));
  } else {
    model_.Run(command);
  }
  ShowChanges();
}

// The window's own commands at the end of the window's system menu, where terminal programs put theirs.
void MainWindow::AddSystemMenuEntries() {
  HMENU system = GetSystemMenu(window_, FALSE);
  if (system == nullptr) return;
  AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
  for (std::size_t i = 0; i < kWindowCommands.size(); ++i) {
    AppendMenuW(system, MF_STRING, static_cast<UINT_PTR>(kSystemCommandBase + kSystemCommandStep * static_cast<int>(i)),
                L"");
  }
  ShowSystemMenuEntries();
}

void MainWindow::ShowSystemMenuEntries() {
  HMENU system = GetSystemMenu(window_, FALSE);
  if (system == nullptr) return;
  for (std::size_t i = 0; i < kWindowCommands.size(); ++i) {
    const WindowCommand command = kWindowCommands[i].command;
    const bool available = model_.Available(command);
    const std::wstring entry = Widen(model_.Label(command)) + L"\t" + Widen(kWindowCommands[i].shortcut);
    if (systemMenuShown_[i] == entry + (available ? L"+" : L"-")) continue;
    systemMenuShown_[i] = entry + (available ? L"+" : L"-");
    const auto id = static_cast<UINT_PTR>(kSystemCommandBase + kSystemCommandStep * static_cast<int>(i));
    ModifyMenuW(system, static_cast<UINT>(id), MF_BYCOMMAND | MF_STRING | (available ? MF_ENABLED : MF_GRAYED), id,
                entry.c_str());
  }
}

}  // namespace krv
