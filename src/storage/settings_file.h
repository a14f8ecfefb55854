#pragma once
// "K-config.ini": the port entry on which the adapter last answered (section "ComPort", key "Name"), the
// folders the file dialogs were last used in (section "Folders") and the ports a station takes as its
// slots (section "Station", key "Ports"). One implementation per platform; tests hand in their own file.
#include <algorithm>
#include <string>
#include <vector>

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
  // The ports a station started from the window takes as its slots in place of the machine's USB serial
  // ports, as ";" separates them ("Ports=/tmp/slot1;/tmp/slot2"): a simulator's lines. Names of ports
  // only, each opened as a serial port; none when the key is missing.
  std::vector<std::string> ReadStationPorts() const {
    std::vector<std::string> ports;
    const std::string text = Read("Station", "Ports");
    for (std::size_t from = 0; from <= text.size();) {
      const std::size_t end = std::min(text.find(';', from), text.size());
      const std::string name = text.substr(from, end - from);
      const auto first = name.find_first_not_of(" \t");
      if (first != std::string::npos) ports.push_back(name.substr(first, name.find_last_not_of(" \t") - first + 1));
      from = end + 1;
    }
    return ports;
  }
};

}  // namespace krv
