#pragma once
// Number cases are written with a decimal comma; each runs with both separators.
#include <algorithm>
#include <string>

namespace krv::test {

inline constexpr char kSeparators[] = {',', '.'};

inline std::string WithSeparator(std::string text, char sep) {
  std::replace(text.begin(), text.end(), ',', sep);
  return text;
}

}  // namespace krv::test
