#include "serial/port_names.h"

#include <cctype>
#include <string_view>

namespace krv {

namespace {

constexpr std::string_view kDevicePrefix = "\\\\.\\";
constexpr std::size_t kDeviceNamePart = 8;  // "\Device\"

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string WindowsDevicePath(const std::string& entry) {
  std::string_view name = entry;
  if (auto com = name.find("COM"); com != std::string_view::npos) {
    name.remove_prefix(com);
  } else if (name.starts_with(kDevicePrefix)) {
    name.remove_prefix(kDevicePrefix.size());  // keep a prefixed entry from getting two
  }
  return std::string(kDevicePrefix) + std::string(name);
}

std::optional<std::string> RegistryEntry(const std::string& valueName, const std::string& data) {
  if (!valueName.starts_with('\\')) return data;
  std::string rest = valueName.size() > kDeviceNamePart ? valueName.substr(kDeviceNamePart) : std::string();
  if (!rest.starts_with("VCP")) return std::nullopt;
  return rest + ":" + data;
}

std::vector<std::string> RegistryEntries(const std::vector<std::pair<std::string, std::string>>& values) {
  std::vector<std::string> entries;
  for (const auto& [name, data] : values) {
    if (auto entry = RegistryEntry(name, data)) entries.push_back(std::move(*entry));
  }
  return entries;
}

bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Compare by value without converting, so any length of digits works: skip leading zeros,
      // then the longer run is the larger number.
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      std::string_view na(a.data() + si, ei - si), nb(b.data() + sj, ej - sj);
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
    } else {
      if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
      ++i;
      ++j;
    }
  }
  if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
  return a < b;  // equal by value ("01" and "1"): fall back to plain order to stay a strict ordering
}

}  // namespace krv
