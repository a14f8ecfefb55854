#pragma once
// "K-config.ini" in plain standard C++: INI syntax. Reading tolerates
// other sections and keys, comments and CRLF line ends; writing keeps them and replaces the file
// atomically.
#include <string>

#include "storage/settings_file.h"

namespace krv {

class IniSettingsFile final : public SettingsFile {
 public:
  explicit IniSettingsFile(std::string path) : path_(std::move(path)) {}

  bool Exists() const override;
  std::string Read(const std::string& section, const std::string& key) const override;
  // A file that does not parse (zero bytes left by a power cut, say) holds nothing of ours: it is
  // started afresh rather than refused.
  bool Write(const std::string& section, const std::string& key, const std::string& value) override;
  std::string Path() const override { return path_; }

 private:
  std::string path_;
};

// The INI rules behind it, on text, so they are checked without files.
// The value of `key` in `section` (names compared without regard to case); empty when missing.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key);
// `text` with `key` in `section` set to `value`, everything else kept; the section is added at the end
// when missing. A text that does not parse as INI is replaced by the section alone.
std::string IniWithValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& value);

}  // namespace krv
