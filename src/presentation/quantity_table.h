#pragma once
// The six measured quantities with their codes, unit labels and limits, and the other fixed limits.
#include <array>
#include <cstdint>
#include <string_view>

namespace krv {

// Where a live sample's value comes from for a quantity, and how many decimals it is shown with.
enum class LiveSource {
  Value,       // the sample's single-precision value
  Celsius,     // the sample's temperature, hundredths of a degree
  Fahrenheit,  // the same temperature in degrees Fahrenheit
};
enum class LiveDecimals {
  One,     // one decimal
  BySize,  // 0 to 4 decimals by the value's size (ppm(V))
};

struct QuantityRow {
  uint16_t code;
  std::string_view unitLabel;
  double minLow;
  double defaultLow;
  double maxHigh;
  double minSpan;
  LiveSource live;
  LiveDecimals liveDecimals;
};

inline constexpr std::array<QuantityRow, 6> kQuantityTable{{
    {1, "[°Cdp]", -120, -100, 20, 20, LiveSource::Value, LiveDecimals::One},
    {2, "[°Fdp]", -184, -148, 68, 36, LiveSource::Value, LiveDecimals::One},
    {4, "[ppm(V)]", 0, 0, 49000, 0.5, LiveSource::Value, LiveDecimals::BySize},
    {8, "[%RH]", 0, 0, 100, 20, LiveSource::Value, LiveDecimals::One},
    {16, "[°C]", -40, -40, 60, 20, LiveSource::Celsius, LiveDecimals::One},
    {32, "[°F]", -40, -40, 140, 36, LiveSource::Fahrenheit, LiveDecimals::One},
}};
inline constexpr int kPpmRow = 2;
inline constexpr int kEditorRows = 4;  // the quantity list offers rows 0..3

inline constexpr double kPressureMin = 500, kPressureMax = 40000, kPressureDefault = 1013.25;
inline constexpr double kFilterRangeMin = 10, kFilterRangeMax = 10000, kFilterRangeDefault = 500;

// The last row whose code equals configWord & 0x3F; 0 when none does.
int RowOfCode(uint16_t configWord);

}  // namespace krv
