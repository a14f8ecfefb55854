#pragma once
// The editor's field rules: typed values forced into the limits of the quantity row. Each takes the
// parsed text (nullopt when it was no number) and returns the value to store and show.
#include <cstdint>
#include <optional>

namespace krv {

// Lower range value: fallback MinLow; below MinLow -> MinLow; above MaxHigh - MinSpan -> that.
double LimitLowerRange(std::optional<double> typed, int row);
// Upper range value against the current lower value: fallback MaxHigh; above MaxHigh -> MaxHigh;
// below low + MinSpan -> low + MinSpan.
double LimitUpperRange(std::optional<double> typed, double low, int row);
// Pressure: fallback 1013.25; above 40000 -> 40000; below 500 -> 500.
double LimitPressure(std::optional<double> typed);
// Filter range: fallback 500; below 10 -> 10; above 10000 -> 10000; then rounded down.
uint16_t LimitFilterRange(std::optional<double> typed);

// Mode list position (0..3, -1 none) to the whole ModeWord: 0, 2, 4, 8 (0 for none).
uint16_t ModeWordOfPosition(int position);
// ModeWord & 0x000E to a list position, -1 for values that name no mode.
int PositionOfModeWord(uint16_t modeWord);
// Time constant list position (-1 none) to the stored value (position + 1; 0 for none).
uint16_t TimeConstOfPosition(int position);
// A stored time constant to its list position, -1 outside 1..6.
int PositionOfTimeConst(uint16_t stored);

}  // namespace krv
