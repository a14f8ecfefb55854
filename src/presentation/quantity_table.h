#pragma once
// The six measured quantities with their codes, unit labels and limits, and the other fixed limits.
#include <array>
#include <cstdint>
#include <string_view>

namespace krv {

struct QuantityRow {
  uint16_t code;
  std::string_view unitLabel;
  double minLow;
  double defaultLow;
  double maxHigh;
  double minSpan;
};

inline constexpr std::array<QuantityRow, 6> kQuantityTable{{
    {1, "[°Cdp]", -120, -100, 20, 20},
    {2, "[°Fdp]", -184, -148, 68, 36},
    {4, "[ppm(V)]", 0, 0, 49000, 0.5},
    {8, "[%RH]", 0, 0, 100, 20},
    {16, "[°C]", -40, -40, 60, 20},
    {32, "[°F]", -40, -40, 140, 36},
}};
inline constexpr int kPpmRow = 2;
inline constexpr int kEditorRows = 4;  // the quantity list offers rows 0..3

inline constexpr double kPressureMin = 500, kPressureMax = 40000, kPressureDefault = 1013.25;
inline constexpr double kFilterRangeMin = 10, kFilterRangeMax = 10000, kFilterRangeDefault = 500;

// The last row whose code equals configWord & 0x3F; 0 when none does.
int RowOfCode(uint16_t configWord);

}  // namespace krv
