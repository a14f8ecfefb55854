#include "storage/win_profile_settings_file.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/win_wide_text.h"

namespace krv {

namespace {
constexpr wchar_t kSection[] = L"ComPort";
constexpr wchar_t kKey[] = L"Name";
}  // namespace

WinProfileSettingsFile::WinProfileSettingsFile(std::string path) : path_(std::move(path)) {}

bool WinProfileSettingsFile::Exists() const {
  const DWORD attributes = GetFileAttributesW(Widen(path_).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string WinProfileSettingsFile::ReadPort() const {
  const std::wstring path = Widen(path_);
  // The call truncates a value that does not fit and says so by returning size - 1: grow and ask again.
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD n = GetPrivateProfileStringW(kSection, kKey, L"", value.data(),
                                             static_cast<DWORD>(value.size()), path.c_str());
    if (n + 1 < value.size()) return Narrow(std::wstring(value.data(), n));
    value.resize(value.size() * 2);
  }
}

bool WinProfileSettingsFile::WritePort(const std::string& entry) {
  return WritePrivateProfileStringW(kSection, kKey, Widen(entry).c_str(), Widen(path_).c_str()) != FALSE;
}

}  // namespace krv
