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

bool ReadWholeFile(const std::string& path, std::string& content, std::string& error, std::size_t limit) {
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
    if (content.size() > limit) {
      CloseHandle(file);
      content.clear();
      error = "larger than " + std::to_string(limit >> 20) + " MB, which no file of this program is";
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

namespace {

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// The lock covers one byte far beyond any data: a lock on Windows also bars other handles from reading
// the range it covers, and readers of the file must not be held up.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

}  // namespace

LockedAppendFile::~LockedAppendFile() {
  if (handle_ == -1) return;
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  UnlockFileEx(AsHandle(handle_), 0, 1, 0, &at);
  CloseHandle(AsHandle(handle_));
}

bool LockedAppendFile::Open(const std::string& path, std::string& error) {
  if (const std::string kind = NotARegularFile(path); !kind.empty()) {
    error = kind;
    return false;
  }
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_READ | FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  // A pipe or a device opened under a file's name is never written to.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "a pipe or a device, not a regular file";
    return false;
  }
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    error = Reason();
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool LockedAppendFile::Size(std::uint64_t& size, std::string& error) {
  LARGE_INTEGER s{};
  if (!GetFileSizeEx(AsHandle(handle_), &s)) {
    error = Reason();
    return false;
  }
  size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

bool LockedAppendFile::ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  out.assign(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    OVERLAPPED at{};
    const std::uint64_t where = offset + got;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 20));
    if (!ReadFile(AsHandle(handle_), out.data() + got, chunk, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      error = Reason();
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  out.resize(got);
  return true;
}

bool LockedAppendFile::AppendDurably(std::string_view text, std::string& error) {
  if (WriteAll(AsHandle(handle_), text) && FlushFileBuffers(AsHandle(handle_))) return true;
  error = Reason();
  return false;
}

std::string ExecutableFolder() {
  std::vector<wchar_t> buf(32768);
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return "";
  return FolderOf(Narrow(std::wstring(buf.data(), n)));
}

}  // namespace krv
