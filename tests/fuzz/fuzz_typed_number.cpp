// Whatever the user types into a number field: parsed with either separator, limited, written back.
// A value written by the general format must parse back to itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "presentation/editor_rules.h"
#include "presentation/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (char sep : {',', '.'}) {
    const auto v = krv::ParseNumber(text, sep);
    if (v && !std::isfinite(*v)) __builtin_trap();
    for (int row = 0; row < 6; ++row) {
      const double low = krv::LimitLowerRange(v, row);
      const double high = krv::LimitUpperRange(v, low, row);
      if (!std::isfinite(low) || !std::isfinite(high)) __builtin_trap();
    }
    krv::LimitPressure(v);
    krv::LimitFilterRange(v);
    if (v) {
      const auto back = krv::ParseNumber(krv::FormatGeneral(*v, sep), sep);
      if (!back) __builtin_trap();
      // 15 significant digits: the round trip may move the last digit, never more.
      if (std::fabs(*back - *v) > std::fabs(*v) * 1e-14) __builtin_trap();
    }
  }
  return 0;
}
