/*
 * Checks that RowOfCode takes the quantity row from the low six bits of the config word, bit n
 * giving row n, and ignores all higher bits; no code bit, two code bits or bit 6 alone give row 0.
 */
#include <gtest/gtest.h>

#include "presentation/quantity_table.h"

namespace krv {
namespace {

TEST(RowOfCode, PicksTheRowOfTheLowSixBits) {
  struct Case {
    const char* name;
    uint16_t configWord;
    int row;
  } const cases[] = {
      {"default dew point with failure high", 0x0201, 0},
      {"ppm(V) with output inverted", 0x0104, 2},
      {"degrees Fahrenheit", 0x0020, 5},
      {"%RH with bits 6 and 7 set", 0x00C8, 3},
      {"degrees Celsius under all option bits", 0xFFD0, 4},
      {"two codes at once is no row", 0x0003, 0},
      {"no code", 0x0000, 0},
      {"bit 6 alone is outside the code", 0x0040, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RowOfCode(c.configWord), c.row) << c.name;
}

}  // namespace
}  // namespace krv
