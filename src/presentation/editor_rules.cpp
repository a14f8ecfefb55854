#include "presentation/editor_rules.h"

#include <cmath>

#include "presentation/quantity_table.h"
#include "presentation/texts.h"
#include "protocol/records.h"

namespace krv {
namespace {

constexpr int kTimeConstCount = static_cast<int>(txt::kTimeConstants.size());

// Rows 4 and 5 reach the rules only while the quantity list has no selection (a transmitter set to
// temperature, taken over by the copy button); their own table limits apply then.
const QuantityRow& RowLimits(int row) {
  if (row < 0 || row >= static_cast<int>(kQuantityTable.size())) row = 0;
  return kQuantityTable[row];
}

}  // namespace

double LimitLowerRange(std::optional<double> typed, int row) {
  const QuantityRow& q = RowLimits(row);
  const double v = typed.value_or(q.minLow);
  if (v < q.minLow) return q.minLow;
  if (v > q.maxHigh - q.minSpan) return q.maxHigh - q.minSpan;
  return v;
}

double LimitUpperRange(std::optional<double> typed, double low, int row) {
  const QuantityRow& q = RowLimits(row);
  const double v = typed.value_or(q.maxHigh);
  if (v > q.maxHigh) return q.maxHigh;
  if (v < low + q.minSpan) return low + q.minSpan;
  return v;
}

double LimitPressure(std::optional<double> typed) {
  const double v = typed.value_or(kPressureDefault);
  if (v > kPressureMax) return kPressureMax;
  if (v < kPressureMin) return kPressureMin;
  return v;
}

uint16_t LimitFilterRange(std::optional<double> typed) {
  double v = typed.value_or(kFilterRangeDefault);
  if (v < kFilterRangeMin) {
    v = kFilterRangeMin;
  } else if (v > kFilterRangeMax) {
    v = kFilterRangeMax;
  }
  return static_cast<uint16_t>(std::floor(v));
}

uint16_t ModeWordOfPosition(int position) {
  // Position 0 would give 1 (bit 0, outside the mode bits): normal mode is 0.
  if (position < 1 || position > 3) return 0;
  return static_cast<uint16_t>(1u << position);
}

int PositionOfModeWord(uint16_t modeWord) {
  switch (modeWord & bits::ModeMask) {
    case 0: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
  }
}

uint16_t TimeConstOfPosition(int position) {
  return position < 0 ? 0 : static_cast<uint16_t>(position + 1);
}

int PositionOfTimeConst(uint16_t stored) {
  return stored >= 1 && stored <= kTimeConstCount ? stored - 1 : -1;
}

}  // namespace krv
