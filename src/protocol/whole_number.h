#pragma once
// A whole number as people and our files write one: digits, with a minus sign where the number may be
// negative; no blanks, no plus sign. The settings file, the service log, krvctl's operands and the
// simulator's options all read numbers so.
#include <charconv>
#include <optional>
#include <string_view>

namespace krv {

// The number `text` spells in `base`, when it lies in least..most; nullopt otherwise.
inline std::optional<long long> WholeNumber(std::string_view text, long long least, long long most, int base = 10) {
  if (text.empty() || (least >= 0 && text.front() == '-')) return std::nullopt;
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, value, base);
  if (res.ec != std::errc() || res.ptr != end || value < least || value > most) return std::nullopt;
  return value;
}

}  // namespace krv
