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
  content.clear();
  if (const std::string kind = NotARegularFile(path); !kind.empty()) {
    error = kind;
    return false;
  }
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  // A pipe or a device opened under a file's name is no file of ours.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "a pipe or a device, not a regular file";
    return false;
  }
  char buf[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buf, sizeof buf, &n, nullptr)) {
      error = Reason();
      CloseHandle(file);
      content.clear();
      return false;
    }
    if (n == 0) break;
    content.append(buf, n);
    if (content.size() > kMaxStoredFileSize) {
      CloseHandle(file);
      content.clear();
      error = "larger than " + std::to_string(kMaxStoredFileSize >> 20) + " MB, which no file of this program is";
      return false;
    }
  }
  CloseHandle(file);
  return true;
}

std::string NotARegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder, not a regular file";
  if (attributes & FILE_ATTRIBUTE_DEVICE) return "a device, not a regular file";
  return "";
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
  if (const std::string kind = NotARegularFile(path); !kind.empty()) {
    error = kind;
    return false;
  }
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "a pipe or a device, not a regular file";
    return false;
  }
  // One writer at a time from the size check to the line, so a new log gets one header.
  OVERLAPPED whole{};
  const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != FALSE;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != FALSE;
  if (ok && size.QuadPart == 0) {
    ok = WriteAll(file, header);
  } else if (ok) {
    // A last line without its line end gets one, so the new line starts a line of its own.
    char last = '\n';
    DWORD n = 0;
    OVERLAPPED at{};
    const ULONGLONG offset = static_cast<ULONGLONG>(size.QuadPart - 1);
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (ReadFile(file, &last, 1, &n, &at) && n == 1 && last != '\n') {
      ok = WriteAll(file, last == '\r' ? "\n" : text.ends_with("\r\n") ? "\r\n" : "\n");
    }
  }
  ok = ok && WriteAll(file, text) && FlushFileBuffers(file);
  if (!ok) error = Reason();
  if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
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
