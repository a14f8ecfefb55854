#include "presentation/numbers.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "presentation/number_text.h"

namespace krv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Power of ten of the first non-zero digit; only its sign matters, so the exponent is clamped.
long DecimalMagnitude(const std::string& intDigits, const std::string& fracDigits,
                      const std::string& expText) {
  long exp = 0;
  for (char c : expText) {
    if (IsDigit(c) && exp < 1000000) exp = exp * 10 + (c - '0');
  }
  if (!expText.empty() && expText[0] == '-') exp = -exp;
  const std::size_t firstInt = intDigits.find_first_not_of('0');
  if (firstInt != std::string::npos) return static_cast<long>(intDigits.size() - firstInt) - 1 + exp;
  const std::size_t firstFrac = fracDigits.find_first_not_of('0');
  if (firstFrac == std::string::npos) return 0;  // zero never leaves the range
  return -static_cast<long>(firstFrac) - 1 + exp;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text, char decimalSeparator) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

  // Checked by hand so that only this grammar passes (no "NAN", "INF", hex or the other separator),
  // then rebuilt with '.' for from_chars, which is locale-independent.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string intDigits, fracDigits;
  while (i < text.size() && IsDigit(text[i])) intDigits += text[i++];
  if (i < text.size() && text[i] == decimalSeparator) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) fracDigits += text[i++];
  }
  if (intDigits.empty() && fracDigits.empty()) return std::nullopt;
  std::string expText;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expText += text[i++];
    const std::size_t firstDigit = i;
    while (i < text.size() && IsDigit(text[i])) expText += text[i++];
    if (i == firstDigit) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  std::string normal =
      (intDigits.empty() ? "0" : intDigits) + "." + (fracDigits.empty() ? "0" : fracDigits);
  if (!expText.empty()) normal += "e" + expText;
  double value = 0;
  const auto res = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large for a double is no number for the caller; too small is zero.
    if (DecimalMagnitude(intDigits, fracDigits, expText) > 0) return std::nullopt;
    return negative ? -0.0 : 0.0;
  }
  if (res.ec != std::errc() || res.ptr != normal.data() + normal.size()) return std::nullopt;
  return negative ? -value : value;
}

std::string FormatGeneral(double value, char decimalSeparator) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  constexpr int kPrecision = 15;
  detail::DecimalDigits d = detail::ScientificDigits(value, kPrecision);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;

  std::string out = d.negative ? "-" : "";
  // The rounded value decides: 9.999999999999999e-6 rounds to 1e-5 and is written in fixed form.
  if (e >= -5 && e < kPrecision) {
    if (e >= 0) {
      for (int k = 0; k <= e; ++k) out += k < n ? d.digits[k] : '0';
      if (n > e + 1) {
        out += decimalSeparator;
        out.append(d.digits, e + 1);
      }
    } else {
      out += '0';
      out += decimalSeparator;
      out.append(-e - 1, '0');
      out += d.digits;
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) {
    out += decimalSeparator;
    out.append(d.digits, 1);
  }
  out += 'E';
  out += std::to_string(e);
  return out;
}

}  // namespace krv
