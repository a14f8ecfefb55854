/*
 * Reads and writes one INI file through the system's profile calls, turning UTF-8 into wide text
 * on the way in and back on the way out. It holds only the path, so every Read goes to the file.
 */
#include "storage/win_profile_settings_file.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/win_wide_text.h"

namespace krv {

WinProfileSettingsFile::WinProfileSettingsFile(std::string path) : path_(std::move(path)) {}

bool WinProfileSettingsFile::Exists() const {
  const DWORD attributes = GetFileAttributesW(Widen(path_).c_str());
  // An existing folder at the path counts as no file.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string WinProfileSettingsFile::Read(const std::string& section, const std::string& key) const {
  const std::wstring path = Widen(path_), sectionName = Widen(section), keyName = Widen(key);
  // The call truncates a value that does not fit and says so by returning size - 1: grow and ask again.
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD n = GetPrivateProfileStringW(sectionName.c_str(), keyName.c_str(), L"", value.data(),
                                             static_cast<DWORD>(value.size()), path.c_str());
    // With 256 slots, n up to 254 is whole, and n = 255 means cut short, so the buffer doubles to
    // 512. A missing key yields the default "", the same as an empty value.
    if (n + 1 < value.size()) return Narrow(std::wstring(value.data(), n));
    value.resize(value.size() * 2);
  }
}

bool WinProfileSettingsFile::Write(const std::string& section, const std::string& key, const std::string& value) {
  return WritePrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), Widen(value).c_str(),
                                    Widen(path_).c_str()) != FALSE;
}

}  // namespace krv
