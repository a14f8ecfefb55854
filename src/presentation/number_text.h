#pragma once
// Shared pieces of the number texts. std::to_chars is used rather than printf because it ignores
// the C locale, which the window may set to one with a decimal comma.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace krv::detail {

struct DecimalDigits {
  bool negative = false;
  std::string digits;  // significant digits, the first one non-zero unless the value is zero
  int exponent = 0;    // value = d.ddd * 10^exponent
};

// A finite value rounded to `significant` digits (round half to even on the exact binary value;
// with enough digits the expansion is exact).
inline DecimalDigits ScientificDigits(double value, int significant) {
  char buf[160];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, significant - 1);
  DecimalDigits d;
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits += *p;
  }
  // to_chars writes no terminator: the exponent is read inside the written range.
  if (p < res.ptr && *++p == '+') ++p;
  if (p < res.ptr) std::from_chars(p, res.ptr, d.exponent);
  return d;
}

// "NAN", "INF" or "-INF" for a stored single-precision value that is no finite number, judged by its
// bits alone: a signalling NaN from the transmitter is never loaded into a floating-point register,
// so it cannot raise an invalid-operation fault where such faults are enabled.
inline std::optional<std::string> NonFiniteText(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  if ((bits & 0x7F800000u) != 0x7F800000u) return std::nullopt;
  if ((bits & 0x007FFFFFu) != 0) return "NAN";
  return (bits & 0x80000000u) ? "-INF" : "INF";
}

}  // namespace krv::detail
