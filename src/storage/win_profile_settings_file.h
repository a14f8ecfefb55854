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
  std::string ReadPort() const override;
  bool WritePort(const std::string& entry) override;
  std::string Path() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace krv
