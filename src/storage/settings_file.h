#pragma once
// "K-config.ini": the port entry on which the adapter last answered (section "ComPort", key "Name") and
// the folders the file dialogs were last used in (section "Folders"). One implementation per platform;
// tests hand in their own file.
#include <string>

namespace krv {

// The folders the file dialogs were last used in, one key a type of file.
inline constexpr const char* kFoldersSection = "Folders";

class SettingsFile {
 public:
  virtual ~SettingsFile() = default;
  virtual bool Exists() const = 0;
  // The value of `key` in `section`; empty when the file or the key is missing.
  virtual std::string Read(const std::string& section, const std::string& key) const = 0;
  // Creates or updates the file; false when it cannot be written.
  virtual bool Write(const std::string& section, const std::string& key, const std::string& value) = 0;
  // The full path, as the "Unable to write to" error names it.
  virtual std::string Path() const = 0;

  // The remembered port entry.
  std::string ReadPort() const { return Read("ComPort", "Name"); }
  bool WritePort(const std::string& entry) { return Write("ComPort", "Name", entry); }
};

}  // namespace krv
