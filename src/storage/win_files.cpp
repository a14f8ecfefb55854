#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/files.h"
#include "platform/win_wide_text.h"

namespace krv {

namespace {

std::string Reason(DWORD code = GetLastError()) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n && text ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return Narrow(message);
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadWholeFile(const std::string& path, std::string& content, std::string& error) {
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  content.clear();
  char buf[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buf, sizeof buf, &n, nullptr)) {
      error = Reason();
      CloseHandle(file);
      return false;
    }
    if (n == 0) break;
    content.append(buf, n);
  }
  CloseHandle(file);
  return true;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error) {
  const std::wstring target = Widen(path);
  const std::wstring temp = target + L".tmp-" + std::to_wstring(GetCurrentProcessId());
  HANDLE file =
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  bool ok = WriteAll(file, content) && FlushFileBuffers(file);
  if (!ok) error = Reason();
  CloseHandle(file);
  if (ok && !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = Reason();
  }
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

bool AppendDurably(const std::string& path, std::string_view header, std::string_view text, std::string& error) {
  HANDLE file = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != FALSE;
  if (ok && size.QuadPart == 0) ok = WriteAll(file, header);
  ok = ok && WriteAll(file, text) && FlushFileBuffers(file);
  if (!ok) error = Reason();
  CloseHandle(file);
  return ok;
}

std::string ExecutableFolder() {
  std::vector<wchar_t> buf(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return "";
  return FolderOf(Narrow(std::wstring(buf.data(), n)));
}

}  // namespace krv
