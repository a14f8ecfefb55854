#pragma once
// "K-config.ini" on Windows, through the system's own profile functions, so the file reads and writes
// exactly as other Windows programs' INI files do.
#include <string>

#include "storage/settings_file.h"

namespace krv {

class WinProfileSettingsFile final : public SettingsFile {
 public:
  // The file at `path` (UTF-8).
  explicit WinProfileSettingsFile(std::string path);

  bool Exists() const override;
  std::string Read(const std::string& section, const std::string& key) const override;
  bool Write(const std::string& section, const std::string& key, const std::string& value) override;
  std::string Path() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace krv
