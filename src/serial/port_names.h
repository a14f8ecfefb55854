#pragma once
// The naming rules between a port entry (what the port box shows) and the device the system opens,
// kept free of any OS call so they are checked on every platform.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace krv {

// The Windows device path for a port entry: everything before the first "COM" (case-sensitive) is
// dropped, then "\\.\" goes in front. VCP0:COM12 -> \\.\COM12, USB1 -> \\.\USB1.
std::string WindowsDevicePath(const std::string& entry);

// One value of the registry's serial-port key as a port entry. Names beginning with a backslash lose
// their first 8 characters (the "\Device\" part); of those only "VCP..." names give an entry,
// name + ":" + data. Plain names give their data alone.
std::optional<std::string> RegistryEntry(const std::string& valueName, const std::string& data);

// All values of the key, in the order given, as port entries.
std::vector<std::string> RegistryEntries(const std::vector<std::pair<std::string, std::string>>& values);

// Natural order: runs of digits compare by value, so ttyUSB2 comes before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace krv
