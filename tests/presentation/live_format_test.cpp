/*
 * Checks how a live sample becomes the text shown for it. Sample packs a signed 16-bit temperature
 * in hundredths of a degree and a float into the sample bytes. DecodeLiveValue takes whichever of
 * the two the quantity row calls for, and FormatLiveValue writes it with the given decimal
 * separator. Rows are looked up by unit label, and each case runs once for every separator in
 * kSeparators.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "support/separators.h"
#include "presentation/live_format.h"
#include "protocol/bytes.h"

namespace krv {
namespace {

using test::kSeparators;
using test::WithSeparator;

// The quantity row with this unit label.
const QuantityRow& Row(std::string_view unit) {
  // The result of find_if is dereferenced without a check, so the label must be one kQuantityTable
  // holds; if two rows shared a label, the first would win.
  return *std::find_if(kQuantityTable.begin(), kQuantityTable.end(),
                       [&](const QuantityRow& row) { return row.unitLabel == unit; });
}

// The int16 cast keeps the two's-complement bits, so -1234 goes out as 0xFB2E. PutU16 writes it
// from byte 0 and PutF32 writes the float from byte 2, in whatever byte order those helpers use.
LiveSample Sample(int16_t temperature, float value) {
  LiveSample s;
  PutU16(&s.bytes[0], static_cast<uint16_t>(temperature));
  PutF32(&s.bytes[2], value);
  return s;
}

// The ppm cases show that the count of decimals is chosen from the magnitude before rounding. For
// example, 999.99 still falls below 1000 and gets one decimal, so it prints as 1000,0 rather than
// 1000. A value needing seven integer digits switches to an exponent with six significant digits.
TEST(LiveValue, DecodedForTheQuantityRowAndFormatted) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    const char* unit;
    int16_t temperature;
    float value;
    const char* shown;
  } const cases[] = {
      {"dew point one decimal", "[°Cdp]", 0, -4.56f, "-4,6"},
      {"dew point label is not [°C]", "[°Cdp]", 250, 12.0f, "12,0"},
      {"ppm 1000", "[ppm(V)]", 0, 1000.0f, "1000"},
      {"ppm 100", "[ppm(V)]", 0, 100.0f, "100,0"},
      {"ppm 10", "[ppm(V)]", 0, 10.0f, "10,00"},
      {"ppm 1", "[ppm(V)]", 0, 1.0f, "1,000"},
      {"ppm 0.5", "[ppm(V)]", 0, 0.5f, "0,5000"},
      {"ppm negative", "[ppm(V)]", 0, -0.25f, "-0,2500"},
      {"ppm decimals chosen before rounding, 1000", "[ppm(V)]", 0, 999.99f, "1000,0"},
      {"ppm decimals chosen before rounding, 10", "[ppm(V)]", 0, 9.9999f, "10,000"},
      {"ppm decimals chosen before rounding, 1", "[ppm(V)]", 0, 0.99999f, "1,0000"},
      {"ppm six significant digits", "[ppm(V)]", 0, 123456.7f, "123457"},
      {"ppm tiny rounds to zero", "[ppm(V)]", 0, 0.00004f, "0,0000"},
      {"ppm rounds up to the fourth decimal", "[ppm(V)]", 0, 0.00006f, "0,0001"},
      {"exact half rounds away from zero", "[%RH]", 0, 0.25f, "0,3"},
      {"negative exact half rounds away from zero", "[%RH]", 0, -0.25f, "-0,3"},
      {"ppm exact half at no decimals", "[ppm(V)]", 0, 1000.5f, "1001"},
      {"six digits limit the decimals", "[%RH]", 0, 12345.678f, "12345,7"},
      {"seven integer digits", "[%RH]", 0, 1234567.0f, "1,23457E6"},
      {"rounds up to seven integer digits", "[ppm(V)]", 0, 999999.6f, "1E6"},
      {"negative seven integer digits", "[°Fdp]", 0, -2500000.0f, "-2,5E6"},
      {"negative rounding to zero drops the sign", "[%RH]", 0, -0.04f, "0,0"},
      {"Celsius from hundredths", "[°C]", 250, nan, "2,5"},
      {"Celsius negative", "[°C]", -1234, 0, "-12,3"},
      {"Fahrenheit from hundredths", "[°F]", 250, 0, "36,5"},
      {"Fahrenheit at -40", "[°F]", -4000, 0, "-40,0"},
      {"NaN", "[%RH]", 0, nan, "NAN"},
      {"ppm NaN", "[ppm(V)]", 0, nan, "NAN"},
      {"infinity", "[ppm(V)]", 0, inf, "INF"},
      {"minus infinity", "[°Cdp]", 0, -inf, "-INF"},
  };
  for (char sep : kSeparators) {
    for (const Case& c : cases) {
      // On the temperature rows the float is ignored, even when it is NaN. For example, 250
      // hundredths give 2.5 °C, and on the [°F] row 2.5 × 1.8 + 32 = 36.5.
      const float v = DecodeLiveValue(Sample(c.temperature, c.value), Row(c.unit));
      EXPECT_EQ(FormatLiveValue(v, Row(c.unit), sep), WithSeparator(c.shown, sep))
          << c.name << ", separator " << sep;
    }
  }
}

TEST(LiveValue, DecodedInSinglePrecision) {
  // Each expectation differs in the last bit from a computation carried out in double precision
  // (or with the constants 0.01 and 0.018 taken as doubles).
  EXPECT_EQ(DecodeLiveValue(Sample(1234, 0), Row("[°F]")), 0x1.b1b22cp+5f);
  // -4000 hundredths is -40 °C, where both scales meet, and the result comes out exact.
  EXPECT_EQ(DecodeLiveValue(Sample(-4000, 0), Row("[°F]")), -40.0f);
  EXPECT_EQ(DecodeLiveValue(Sample(-32767, 0), Row("[°C]")), -0x1.47ab84p+8f);
  // On the %RH row the temperature word counts for nothing, even -1 (0xFFFF), and the float passes
  // through bit for bit.
  EXPECT_EQ(DecodeLiveValue(Sample(-1, 1.25f), Row("[%RH]")), 1.25f);
}

}  // namespace
}  // namespace krv
