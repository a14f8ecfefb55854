#pragma once
// "K-config.ini": the one setting the program keeps, the port entry on which the adapter last answered
// (section "ComPort", key "Name"). One implementation per platform; tests hand in their own file.
#include <string>

namespace krv {

class SettingsFile {
 public:
  virtual ~SettingsFile() = default;
  virtual bool Exists() const = 0;
  // The remembered entry; empty when the file or the key is missing.
  virtual std::string ReadPort() const = 0;
  // Creates or updates the file; false when it cannot be written.
  virtual bool WritePort(const std::string& entry) = 0;
  // The full path, as the "Unable to write to" error names it.
  virtual std::string Path() const = 0;
};

}  // namespace krv
