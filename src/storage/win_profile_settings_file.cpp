#include "storage/win_profile_settings_file.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "storage/win_wide_text.h"

namespace krv {

namespace {
constexpr wchar_t kSection[] = L"ComPort";
constexpr wchar_t kKey[] = L"Name";
constexpr wchar_t kFileName[] = L"K-config.ini";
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

std::string SettingsPathBesideExecutable() {
  std::vector<wchar_t> module(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (n == 0) return Narrow(kFileName);
    if (n < module.size()) {
      std::wstring path(module.data(), n);
      const std::size_t slash = path.find_last_of(L"\\/");
      path = (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + kFileName;
      return Narrow(path);
    }
    module.resize(module.size() * 2);  // a long path: the name came back cut short
  }
}

}  // namespace krv
