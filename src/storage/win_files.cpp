/*
 * Windows versions of the file helpers: replacing a file atomically, an append file held under a
 * lock, a read-only file, reads at an offset, free space, a test for creating files in a folder,
 * and the executable's folder. Paths arrive as UTF-8 and pass through Widen. System error codes
 * come back as text through Reason. LockedAppendFile and ReadOnlyFile keep their HANDLE as an
 * intptr_t, and their destructors skip a handle_ of -1. Size and ReadAt use the handle that a
 * successful Open stored.
 */
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "storage/files.h"
#include "platform/win_wide_text.h"

namespace krv {

namespace {

// The default argument reads GetLastError when Reason is called, so each caller calls it before
// any other API call can reset the code. Trailing line ends and full stops are cut so the text
// fits inside a longer message: "Access is denied.\r\n" gives "Access is denied". A code the
// system has no text for gives "error N".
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
    // WriteFile takes a DWORD count, so data goes in pieces of at most 1 MiB. A short write
    // resumes after the part written, and a write of zero bytes counts as failure so the loop
    // cannot spin.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  // True for folders as well as files.
  return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string NotARegularFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // A missing path gives "" too, so the open that follows reports it as missing.
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "a folder, not a regular file";
  if (attributes & FILE_ATTRIBUTE_DEVICE) return "a device, not a regular file";
  return "";
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error) {
  const std::wstring target = Widen(path);
  // The temporary file sits beside the target, so the rename stays on one volume. The process id
  // in its name keeps two processes from sharing it.
  const std::wstring temp = target + L".tmp-" + std::to_wstring(GetCurrentProcessId());
  HANDLE file =
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  // The data is flushed before the rename, so the name never points at content still only in the
  // cache.
  bool ok = WriteAll(file, content) && FlushFileBuffers(file);
  // Reason runs before CloseHandle so the write's error code is the one reported.
  if (!ok) error = Reason();
  CloseHandle(file);
  // On any failure the temporary file is deleted and the target keeps its old content.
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

// Only a regular file: a pipe or a device opened under a file's name is never read or written.
HANDLE OpenRegular(const std::string& path, DWORD access, DWORD disposition, std::string& error) {
  if (const std::string kind = NotARegularFile(path); !kind.empty()) {
    error = kind;
    return INVALID_HANDLE_VALUE;
  }
  // Read and write sharing let other readers and appenders open the file; appenders are kept apart
  // by the byte lock, not by the share mode.
  HANDLE file = CreateFileW(Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return file;
  }
  // The handle itself is checked as well, since the attribute check cannot tell a pipe or some
  // devices from a file.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    error = "a pipe or a device, not a regular file";
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool SizeOf(HANDLE file, std::uint64_t& size, std::string& error) {
  LARGE_INTEGER s{};
  if (!GetFileSizeEx(file, &s)) {
    error = Reason();
    return false;
  }
  size = static_cast<std::uint64_t>(s.QuadPart);
  return true;
}

// The 64-bit offset is split across Offset and OffsetHigh: 0x100000010 gives OffsetHigh 1 and
// Offset 0x10. End of file stops the loop early and out is cut to the bytes read, so a short
// result still returns true.
bool ReadAtOffset(HANDLE file, std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    OVERLAPPED at{};
    const std::uint64_t where = offset + got;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 20));
    if (!ReadFile(file, out.data() + got, chunk, &n, &at)) {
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

}  // namespace

LockedAppendFile::~LockedAppendFile() {
  if (handle_ == -1) return;
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  // Unlocks the same one-byte range Open locked, at OffsetHigh 0x7FFFFFFF, before closing.
  UnlockFileEx(AsHandle(handle_), 0, 1, 0, &at);
  CloseHandle(AsHandle(handle_));
}

bool LockedAppendFile::Open(const std::string& path, std::string& error) {
  // Written at its end under the lock; write access (not append alone) lets a failed line be cut back.
  const HANDLE file = OpenRegular(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  // Without LOCKFILE_FAIL_IMMEDIATELY this waits until any other holder releases the byte, so Open
  // blocks while another appender holds the file.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    error = Reason();
    CloseHandle(file);
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool LockedAppendFile::Size(std::uint64_t& size, std::string& error) { return SizeOf(AsHandle(handle_), size, error); }

bool LockedAppendFile::ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  return ReadAtOffset(AsHandle(handle_), offset, count, out, error);
}

bool LockedAppendFile::AppendDurably(std::string_view text, std::string& error) {
  const HANDLE file = AsHandle(handle_);
  LARGE_INTEGER size{};
  // Seeks to the present size on every call, since other processes append between this one's
  // calls. Under the lock the size cannot change before the write.
  if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, size, nullptr, FILE_BEGIN)) {
    error = Reason();
    return false;
  }
  if (WriteAll(file, text) && FlushFileBuffers(file)) return true;
  // Taken before the truncation calls, which would replace the error code.
  error = Reason();
  // Whatever part went in is taken out again: the lock keeps every other appender waiting meanwhile.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile = size;
  if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) || !FlushFileBuffers(file)) {
    error += "; what was written of the line could not be taken out again: " + Reason();
  }
  return false;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) CloseHandle(AsHandle(handle_));
}

bool ReadOnlyFile::Open(const std::string& path, std::string& error) {
  const HANDLE file = OpenRegular(path, GENERIC_READ, OPEN_EXISTING, error);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

bool ReadOnlyFile::Size(std::uint64_t& size, std::string& error) { return SizeOf(AsHandle(handle_), size, error); }

bool ReadOnlyFile::ReadAt(std::uint64_t offset, std::size_t count, std::string& out, std::string& error) {
  return ReadAtOffset(AsHandle(handle_), offset, count, out, error);
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // A folder is asked about itself; any other path, which may not exist yet, is asked about
  // through its folder. The count is the space free to the calling user.
  const std::string folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? path : FolderOf(path);
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(Widen(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

std::string CannotCreateIn(const std::string& folder) {
  // Windows tells only by trying: a file that goes again as it is closed. Named for the thread too: a
  // station's slots may try at the same moment.
  const std::wstring probe = Widen(JoinPath(
      folder, ".krv-probe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetCurrentThreadId())));
  // CREATE_NEW fails if the name exists. The probe is deleted when its handle closes, and "" means
  // a file could be created.
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Reason();
  CloseHandle(file);
  return "";
}

// Always succeeds and reports no link target.
bool LinkTarget(const std::string&, std::string& target, std::string&) {
  // Links are rare on Windows, and a file replaced in their place is as the user's other programs do.
  target.clear();
  return true;
}

bool IsPipeOrDevice(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // Only the device attribute is tested; a missing path gives false.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE);
}

bool WriteThrough(const std::string& path, std::string_view content, std::string& error) {
  // OPEN_EXISTING neither creates nor truncates: content is written from the file's start, any
  // bytes past it keep their values, and nothing is flushed.
  HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = Reason();
    return false;
  }
  const bool ok = WriteAll(file, content);
  if (!ok) error = Reason();
  CloseHandle(file);
  return ok;
}

std::string ExecutableFolder() {
  std::vector<wchar_t> buf(32768);
  // 32768 wide characters covers the longest extended-length path. A result that fills the buffer
  // was cut short and gives "".
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return "";
  return FolderOf(Narrow(std::wstring(buf.data(), n)));
}

}  // namespace krv
