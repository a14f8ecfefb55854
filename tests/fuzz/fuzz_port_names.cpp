// Port entries and registry values as the system hands them over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "serial/port_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::string path = krv::WindowsDevicePath(all);
  // Whatever the input, the path must begin with two backslashes, a dot and a backslash; rfind at
  // position 0 checks only that prefix.
  if (path.rfind("\\\\.\\", 0) != 0) __builtin_trap();
  const std::size_t cut = size / 2;
  // Halving, e.g. 7 bytes into a 3-byte name and a 4-byte value, lets each half serve as name and
  // value below.
  const std::string name = all.substr(0, cut), value = all.substr(cut);
  krv::RegistryEntry(name, value);
  krv::RegistryEntries({{name, value}, {value, name}});
  krv::NaturalLess(name, value);
  return 0;
}
