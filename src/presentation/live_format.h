#pragma once
// The live value: decoded for the transmitter's quantity row and written with the decimals its size calls
// for.
#include <string>

#include "presentation/quantity_table.h"
#include "protocol/records.h"

namespace krv {

// Celsius: i16 * 0.01; Fahrenheit: i16 * 0.018 + 32; the other rows: the f32. Computed in single
// precision.
float DecodeLiveValue(const LiveSample& sample, const QuantityRow& row);

// Decimals chosen from the value before rounding (ppm(V): 0..4 by size, others 1), at most 6 significant
// digits, trailing zeros kept, scientific above 6 integer digits; "NAN", "INF", "-INF".
std::string FormatLiveValue(float value, const QuantityRow& row, char decimalSeparator);

}  // namespace krv
