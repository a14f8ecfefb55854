#pragma once
// The Host of the Windows program: modal boxes through MessageBoxW with their buttons named in the window's
// language, the common file dialogs, the message-loop turn through PeekMessage, ending the program through
// the quit message.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "model/host.h"

namespace krv {

class Win32Host final : public Host {
 public:
  // `showChanges` puts what the model changed on the screen; the message-loop turn runs it first so a
  // status line set just before a blocking step is painted.
  explicit Win32Host(std::function<void()> showChanges = {}) : showChanges_(std::move(showChanges)) {}
  void SetOwner(void* window) { owner_ = window; }
  void SetShowChanges(std::function<void()> showChanges) { showChanges_ = std::move(showChanges); }
  // What the window does with a message before it is dispatched (keyboard shortcuts, Tab between the
  // controls); true when that took the message. The message loop and the message-loop turn both use it.
  void SetPreTranslate(std::function<bool(MSG&)> preTranslate) { preTranslate_ = std::move(preTranslate); }
  bool PreTranslate(MSG& msg) const { return preTranslate_ && preTranslate_(msg); }
  // Whether the window speaks English now; the boxes' buttons follow it.
  void SetLanguage(std::function<bool()> english) { english_ = std::move(english); }

  bool Ask(const std::string& caption, const std::string& text, Buttons buttons) override;
  void ErrorBox(const std::string& text) override;
  std::string ChooseFile(const FileChoice& choice) override;
  int ChooseFromTable(const TableChoice& table) override;
  bool OpenDocument(const std::string& path) override;
  void ProcessMessages() override;
  void Repaint() override;
  void Terminate() override;
  void HoldSessionEnd(const std::string& reason) override;

  // Whether the program was told to end; the message loop stops when it sees the quit message.
  bool Terminated() const { return terminated_; }

 private:
  std::string Choose(const FileChoice& choice, const wchar_t* filter, const wchar_t* extension);
  HWND Owner() const;  // of a box or a file dialog
  void* owner_ = nullptr;  // HWND of the main window, the boxes' owner
  std::function<void()> showChanges_;
  std::function<bool(MSG&)> preTranslate_;
  std::function<bool()> english_;
  bool terminated_ = false;
};

// The flags of the Win32 message box for a set of buttons: exactly those buttons, no icon, the first the
// default.
unsigned BoxStyle(Buttons buttons);

// A function of a system library that is loaded when first needed rather than at start-up, from the
// system folder only; null where it is missing.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, n) + L"\\" + library;
  HMODULE module = LoadLibraryW(path.c_str());  // kept for the life of the process
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace krv
