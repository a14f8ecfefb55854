/*
 * Checks both directions of number text under a chosen decimal separator. ParseNumber reads what a
 * user types and returns nothing for any text that is not a finite number. FormatGeneral writes a
 * double with up to fifteen significant digits, switching to an exponent below 1e-5 and from
 * sixteen integer digits on. Cases are written with a comma, WithSeparator converts them for each
 * separator in kSeparators, and the last test reads formatted values back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "support/separators.h"
#include "presentation/numbers.h"

namespace krv {
namespace {

using test::kSeparators;
using test::WithSeparator;

// Blanks and tabs may surround the number, and a separator may stand at either end of the digits.
// An exponent takes e or E with an optional sign. A value too small for a double reads as zero,
// while the largest double is still accepted.
TEST(ParseNumber, AcceptsTheTypedForms) {
  struct Case {
    const char* name;
    const char* text;
    double value;
  } const cases[] = {
      {"decimal", "12,3", 12.3},
      {"blanks, sign and exponent", "  -1,5e3 ", -1500},
      {"plus sign", "+7", 7},
      {"separator first", ",5", 0.5},
      {"separator last", "5,", 5},
      {"capital exponent", "1E-6", 1e-6},
      {"exponent with plus", "2,5e+2", 250},
      {"tab around", "\t42\t", 42},
      {"largest double", "1,7976931348623157e308", std::numeric_limits<double>::max()},
      {"underflow is zero", "1e-400", 0},
  };
  for (char sep : kSeparators) {
    for (const Case& c : cases) {
      const std::string text = WithSeparator(c.text, sep);
      const std::optional<double> v = ParseNumber(text, sep);
      ASSERT_TRUE(v.has_value()) << c.name << ": \"" << text << "\"";
      EXPECT_EQ(*v, c.value) << c.name << ": \"" << text << "\"";
    }
  }
}

// Anything that is not a finite double is refused. That includes NAN and INF, even though
// FormatGeneral writes them, as well as hex, inner blanks, a second separator and an exponent
// without digits. Values past the double range fail instead of becoming infinity.
TEST(ParseNumber, RejectsWhatIsNoNumber) {
  struct Case {
    const char* name;
    const char* text;
  } const cases[] = {
      {"empty", ""},
      {"blank", "   "},
      {"separator alone", ","},
      {"sign alone", "-"},
      {"NAN", "NAN"},
      {"INF", "INF"},
      {"minus INF", "-INF"},
      {"lower-case nan", "nan"},
      {"hex", "0x1A"},
      {"thousands blank", "1 000"},
      {"two separators", "1,000,5"},
      {"trailing junk", "12,5x"},
      {"exponent without digits", "1e"},
      {"exponent sign without digits", "1e+"},
      {"exponent alone", "e5"},
      {"double sign", "--1"},
      {"overflow", "1e309"},
      {"negative overflow", "-2e308"},
      {"huge exponent", "1e99999999999999999999"},
  };
  for (char sep : kSeparators) {
    for (const Case& c : cases) {
      const std::string text = WithSeparator(c.text, sep);
      EXPECT_FALSE(ParseNumber(text, sep).has_value()) << c.name << ": \"" << text << "\"";
    }
  }
}

// Only the separator passed in counts as a decimal point, and the other one is a stranger. Text
// written with the other separator is refused rather than misread, and no thousands separator is
// accepted.
TEST(ParseNumber, TheOtherSeparatorIsNoNumber) {
  EXPECT_FALSE(ParseNumber("12.5", ',').has_value());
  EXPECT_FALSE(ParseNumber("12,5", '.').has_value());
  EXPECT_FALSE(ParseNumber("1.000,5", ',').has_value());  // thousands separator
  EXPECT_FALSE(ParseNumber("1,000.5", '.').has_value());
}

// Fifteen digits hide noise such as 0.1 + 0.2, yet they show the error of a single-precision
// value: 12.3f widened prints as 12,3000001907349. Negative zero loses its sign. The choice of
// exponent form follows rounding, so 999999999999999.9 rounds to 1e15 and prints as 1E15.
TEST(FormatGeneral, FifteenSignificantDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double value;
    const char* text;
  } const cases[] = {
      {"typed 12.3", 12.3, "12,3"},
      {"12.3 through single precision", static_cast<double>(12.3f), "12,3000001907349"},
      {"pressure default", 1013.25, "1013,25"},
      {"negative integer", -100, "-100"},
      {"integer with zeros", 49000, "49000"},
      {"binary noise hidden", 0.1 + 0.2, "0,3"},
      {"zero", 0.0, "0"},
      {"negative zero", -0.0, "0"},
      {"1e-5 still fixed", 1e-5, "0,00001"},
      {"negative 1e-5", -1.5e-5, "-0,000015"},
      {"below 1e-5 scientific", 9.9e-6, "9,9E-6"},
      {"rounds up to 1e-5", 9.9999999999999999e-6, "0,00001"},
      {"1E-6", 1e-6, "1E-6"},
      {"negative small", -2.5e-7, "-2,5E-7"},
      {"1,5E20", 1.5e20, "1,5E20"},
      {"fifteen integer digits", 999999999999999.0, "999999999999999"},
      {"sixteen integer digits", 1e15, "1E15"},
      {"rounds up to sixteen digits", 999999999999999.9, "1E15"},
      {"rounded to fifteen digits", 123456789012345678.0, "1,23456789012346E17"},
      {"tiny", 1e-300, "1E-300"},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {"infinity", inf, "INF"},
      {"minus infinity", -inf, "-INF"},
  };
  for (char sep : kSeparators) {
    for (const Case& c : cases) {
      EXPECT_EQ(FormatGeneral(c.value, sep), WithSeparator(c.text, sep)) << c.name << ", separator " << sep;
    }
  }
}

// Each value, once formatted, parses back to the identical double. 3.14159265358979 uses all
// fifteen digits.
TEST(FormatGeneral, TypedValuesReadBackUnchanged) {
  for (char sep : kSeparators) {
    for (double v : {12.3, -120.0, 100.5, 1013.25, 0.001, 48999.5, 1e-7, 3.14159265358979}) {
      const std::optional<double> back = ParseNumber(FormatGeneral(v, sep), sep);
      ASSERT_TRUE(back.has_value()) << v;
      EXPECT_EQ(*back, v) << "separator " << sep;
    }
  }
}

}  // namespace
}  // namespace krv
