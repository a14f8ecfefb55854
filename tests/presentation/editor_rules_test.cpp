/*
 * Checks the editor's rules for typed values. Each number is parsed with the chosen separator and
 * forced into the limits of its row or field, and it falls back to a fixed value when nothing
 * parses. The mode and time-constant list positions are mapped to and from the stored words.
 * Limited values are compared as the field shows them, through FormatGeneral.
 */
#include <gtest/gtest.h>

#include <string>

#include "presentation/editor_rules.h"
#include "presentation/numbers.h"
#include "support/separators.h"

namespace krv {
namespace {

using test::kSeparators;
using test::WithSeparator;

// Row numbers as the range rules take them. The case names call rows 4 and 5 temperature rows
// without a quantity selection.
constexpr int kDewC = 0, kDewF = 1, kPpm = 2, kRh = 3, kTempC = 4, kTempF = 5;

// Cases are typed with a decimal comma; each runs with both separators, and the field then shows
// the limited value in the general format.

struct RangeCase {
  const char* name;
  int row;
  double low;  // the lower value already in the field (upper value rule only)
  const char* typed;
  const char* shown;
};

TEST(EditorRules, LowerRangeValue) {
  // For dew point in °C the lower value lies between -120 and 0: the top is MaxHigh 20 less the
  // least span of 20, as the upper-value cases show. ppm(V) stops half a ppm under 49000. Text
  // that does not parse takes the lowest value, -120.
  const RangeCase cases[] = {
      {"dew point below MinLow", kDewC, 0, "-150", "-120"},
      {"dew point above MaxHigh - MinSpan", kDewC, 0, "5", "0"},
      {"dew point inside", kDewC, 0, "-50,5", "-50,5"},
      {"dew point no number", kDewC, 0, "abc", "-120"},
      {"dew point empty", kDewC, 0, "", "-120"},
      {"dew point in Fahrenheit", kDewF, 0, "100", "32"},
      {"ppm(V) near the top", kPpm, 0, "49000", "48999,5"},
      {"ppm(V) negative", kPpm, 0, "-1", "0"},
      {"relative humidity", kRh, 0, "95", "80"},
      {"temperature row without selection, low", kTempC, 0, "-50", "-40"},
      {"temperature row without selection, high", kTempC, 0, "50", "40"},
      {"Fahrenheit temperature row", kTempF, 0, "200", "104"},
  };
  for (char sep : kSeparators) {
    for (const RangeCase& c : cases) {
      const double v = LimitLowerRange(ParseNumber(WithSeparator(c.typed, sep), sep), c.row);
      EXPECT_EQ(FormatGeneral(v, sep), WithSeparator(c.shown, sep)) << c.name << ", separator " << sep;
    }
  }
}

TEST(EditorRules, UpperRangeValue) {
  // The upper value lies between low plus the least span and MaxHigh, so with low -10 a typed 0
  // becomes 10. When low plus the span passes MaxHigh, the span wins: low 10 gives 30, above
  // MaxHigh 20.
  const RangeCase cases[] = {
      {"dew point above MaxHigh", kDewC, -100, "30", "20"},
      {"dew point under low + MinSpan", kDewC, -10, "0", "10"},
      {"dew point no number", kDewC, -100, "x", "20"},
      {"ppm(V) above MaxHigh", kPpm, 0, "50000", "49000"},
      {"ppm(V) under low + half a ppm", kPpm, 100, "100,2", "100,5"},
      {"ppm(V) inside", kPpm, 100, "2500,75", "2500,75"},
      // A lower value of 10 taken over from the transmitter: the span wins over MaxHigh.
      {"span above MaxHigh", kDewC, 10, "20", "30"},
      {"Fahrenheit temperature row", kTempF, -40, "150", "140"},
  };
  for (char sep : kSeparators) {
    for (const RangeCase& c : cases) {
      const double v = LimitUpperRange(ParseNumber(WithSeparator(c.typed, sep), sep), c.low, c.row);
      EXPECT_EQ(FormatGeneral(v, sep), WithSeparator(c.shown, sep)) << c.name << ", separator " << sep;
    }
  }
}

// A number written with the other separator does not parse and takes each rule's fallback: -120,
// 20, 1013.25 and 500. 1e999 also gets the fallback 500, whereas 1e9 parses and is capped at
// 10000.
TEST(EditorRules, OtherSeparatorTakesTheFallback) {
  EXPECT_EQ(LimitLowerRange(ParseNumber("12.5", ','), kDewC), -120);
  EXPECT_EQ(LimitUpperRange(ParseNumber("12,5", '.'), -100, kDewC), 20);
  EXPECT_EQ(LimitPressure(ParseNumber("1013.25", ',')), 1013.25);
  EXPECT_EQ(LimitFilterRange(ParseNumber("1e999", ',')), 500);
}

TEST(EditorRules, Pressure) {
  struct Case {
    const char* name;
    const char* typed;
    const char* shown;
  } const cases[] = {
      {"below 500", "100", "500"},
      {"above 40000", "40000,5", "40000"},
      {"no number", "hPa", "1013,25"},
      {"inside", "998,7", "998,7"},
      {"lowest", "500", "500"},
  };
  // Pressure is held to 500 through 40000, and text that does not parse falls back to 1013,25.
  for (char sep : kSeparators) {
    for (const Case& c : cases) {
      const double v = LimitPressure(ParseNumber(WithSeparator(c.typed, sep), sep));
      EXPECT_EQ(FormatGeneral(v, sep), WithSeparator(c.shown, sep)) << c.name << ", separator " << sep;
    }
  }
}

TEST(EditorRules, FilterRange) {
  struct Case {
    const char* name;
    const char* typed;
    uint16_t stored;
  } const cases[] = {
      {"below 10", "7", 10},         {"negative", "-5", 10},        {"above 10000", "10000,5", 10000},
      {"far above", "1e9", 10000},   {"rounded down", "99,9", 99},  {"empty", "", 500},
      {"no number", "many", 500},    {"highest", "10000", 10000},
  };
  // The stored value is cut, not rounded: 99,9 stores 99, and empty or non-numeric text stores
  // 500.
  for (char sep : kSeparators) {
    for (const Case& c : cases) {
      EXPECT_EQ(LimitFilterRange(ParseNumber(WithSeparator(c.typed, sep), sep)), c.stored)
          << c.name << ", separator " << sep;
    }
  }
}

// Positions -1 and 0 both give word 0, and positions 1 to 3 give 2, 4 and 8. Going back from a
// word, 6, 10, 12 and 14 have no position (-1). Words 0x0003, 0xFFF1 and 0x0108 land on 1, 0 and
// 3, as if only their 2, 4 and 8 bits counted.
TEST(EditorRules, ModeListPositions) {
  struct Position {
    int position;
    uint16_t modeWord;
  } const positions[] = {{-1, 0}, {0, 0}, {1, 2}, {2, 4}, {3, 8}};
  for (const Position& p : positions) EXPECT_EQ(ModeWordOfPosition(p.position), p.modeWord) << p.position;

  struct Word {
    uint16_t modeWord;
    int position;
  } const words[] = {{0, 0},  {2, 1},  {4, 2},  {8, 3},  {6, -1},      {10, -1},
                     {12, -1}, {14, -1}, {0x0003, 1}, {0xFFF1, 0}, {0x0108, 3}};
  for (const Word& w : words) EXPECT_EQ(PositionOfModeWord(w.modeWord), w.position) << w.modeWord;
}

// Position p gives time constant p + 1.
TEST(EditorRules, TimeConstantPositions) {
  EXPECT_EQ(TimeConstOfPosition(-1), 0);  // no selection while text is typed into the box
  EXPECT_EQ(TimeConstOfPosition(0), 1);
  EXPECT_EQ(TimeConstOfPosition(3), 4);
  EXPECT_EQ(TimeConstOfPosition(5), 6);
}

}  // namespace
}  // namespace krv
