#include "presentation/live_format.h"

#include <algorithm>

#include "presentation/number_text.h"

namespace krv {
namespace {

constexpr int kSignificant = 6;
// Enough digits for the exact decimal expansion of any single-precision value.
constexpr int kExactDigits = 120;

int DecimalsFor(float value, const QuantityRow& row) {
  if (row.liveDecimals != LiveDecimals::BySize) return 1;
  if (value >= 1000) return 0;
  if (value >= 100) return 1;
  if (value >= 10) return 2;
  if (value >= 1) return 3;
  return 4;  // also negative values
}

// Rounds the exact digits half away from zero to `keep` significant digits; a carry that runs out of
// digits becomes a leading 1 one decade up. keep <= 0 rounds below the first digit.
void RoundDigits(detail::DecimalDigits& d, int keep) {
  if (keep < 0) {
    d.digits.assign(1, '0');
    return;
  }
  const bool up = static_cast<std::size_t>(keep) < d.digits.size() && d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int k = keep - 1;
    while (k >= 0 && d.digits[k] == '9') d.digits[k--] = '0';
    if (k >= 0) {
      ++d.digits[k];
    } else {
      d.digits = '1' + d.digits;
      ++d.exponent;
    }
  }
  if (d.digits.find_first_not_of('0') == std::string::npos) d.digits.assign(1, '0');
}

}  // namespace

float DecodeLiveValue(const LiveSample& sample, const QuantityRow& row) {
  // Single precision throughout, so the text matches the value the transmitter's float would give.
  const float t = static_cast<float>(sample.Temperature());
  switch (row.live) {
    case LiveSource::Celsius: return t * 0.01f;
    case LiveSource::Fahrenheit: {
      const float scaled = t * 0.018f;
      return scaled + 32.0f;
    }
    case LiveSource::Value: break;
  }
  return sample.Value();
}

std::string FormatLiveValue(float value, const QuantityRow& row, char decimalSeparator) {
  if (auto text = detail::NonFiniteText(value)) return *text;

  // The decimals come from the value before rounding, so 999.99 ppm(V) shows as "1000,0".
  const int decimals = DecimalsFor(value, row);
  detail::DecimalDigits d = detail::ScientificDigits(static_cast<double>(value), kExactDigits);
  if (value == 0) {
    d.digits.assign(1, '0');
  } else {
    RoundDigits(d, std::min(kSignificant, d.exponent + 1 + decimals));
  }
  const bool zero = d.digits == "0";

  std::string out = d.negative && !zero ? "-" : "";
  if (!zero && d.exponent >= kSignificant) {
    // More than six integer digits: the general scientific form.
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += decimalSeparator;
      out.append(d.digits, 1);
    }
    out += 'E';
    out += std::to_string(d.exponent);
    return out;
  }

  const int e = zero ? 0 : d.exponent;
  const int n = static_cast<int>(d.digits.size());
  // Digit at power of ten p of the rounded value (zero outside the kept digits).
  const auto digitAt = [&](int p) {
    const int k = e - p;
    return k >= 0 && k < n ? d.digits[k] : '0';
  };
  for (int p = std::max(e, 0); p >= 0; --p) out += digitAt(p);
  if (decimals > 0) {
    out += decimalSeparator;
    for (int p = -1; p >= -decimals; --p) out += digitAt(p);
  }
  return out;
}

}  // namespace krv
