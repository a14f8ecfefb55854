#pragma once
// The live value: decoded by the unit label and written with the decimals its size calls for.
#include <string>
#include <string_view>

#include "protocol/records.h"

namespace krv {

// "[°C]": i16 * 0.01; "[°F]": i16 * 0.018 + 32; any other label: the f32. Computed in single precision.
float DecodeLiveValue(const LiveSample& sample, std::string_view unitLabel);

// Decimals chosen from the value before rounding ("[ppm(V)]": 0..4 by size, others 1), at most 6
// significant digits, trailing zeros kept, scientific above 6 integer digits; "NAN", "INF", "-INF".
std::string FormatLiveValue(float value, std::string_view unitLabel, char decimalSeparator);

}  // namespace krv
