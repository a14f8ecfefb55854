/*
 * Checks the conversion between UTF-8 and code page 1250 in both directions. Utf8ToCp1250 writes
 * one byte per character, with '?' for each character it cannot map and for each byte of a
 * malformed sequence. Cp1250ToUtf8 turns the bytes back into UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/cp1250.h"

namespace krv {
namespace {

// Passes the vector to the pointer-and-length form, so each test can give a plain list of bytes.
std::string Decode(const std::vector<uint8_t>& bytes) { return Cp1250ToUtf8(bytes.data(), bytes.size()); }

TEST(Cp1250, PolishLettersRoundTrip) {
  const std::string letters = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ";
  const std::vector<uint8_t> bytes{0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF,
                                   0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF};
  EXPECT_EQ(Utf8ToCp1250(letters), bytes);
  EXPECT_EQ(Decode(bytes), letters);
}

TEST(Cp1250, Encoding) {
  struct Case {
    const char* name;
    std::string utf8;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {"ASCII", "Tag-01 ~", {'T', 'a', 'g', '-', '0', '1', ' ', '~'}},
      {"euro sign", "€", {0x80}},
      {"degree sign", "°", {0xB0}},
      {"no such character", "日", {'?'}},
      {"four-byte character", "a😀b", {'a', '?', 'b'}},
      {"replacement character is not an unassigned byte", "\xEF\xBF\xBD", {'?'}},
      {"lone lead byte at the end", "A\xC5", {'A', '?'}},
      {"lead byte before ASCII", "\xC5" "A", {'?', 'A'}},
      {"stray continuation byte", "\x80Z", {'?', 'Z'}},
      {"overlong slash", "\xC0\xAF", {'?', '?'}},
      {"surrogate", "\xED\xA0\x80", {'?', '?', '?'}},
  };
  // Malformed input gives one '?' per offending byte, and the ASCII after it is kept: the two-byte
  // overlong sequence gives two, the three-byte surrogate three.
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1250(c.utf8), c.bytes) << c.name;
}

TEST(Cp1250, EveryAssignedByteRoundTripsAndUnassignedDecodeToReplacement) {
  for (int b = 0x01; b <= 0xFF; ++b) {
    const std::vector<uint8_t> one{static_cast<uint8_t>(b)};
    const std::string utf8 = Decode(one);
    // These five bytes have no character of their own, so they cannot round-trip: they decode to
    // the same three bytes as the replacement-character case and encode back to '?'.
    if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) {
      EXPECT_EQ(utf8, "\xEF\xBF\xBD") << "byte " << b;
      EXPECT_EQ(Utf8ToCp1250(utf8), std::vector<uint8_t>{'?'}) << "byte " << b;
    } else {
      EXPECT_EQ(Utf8ToCp1250(utf8), one) << "byte " << b;
    }
  }
}

}  // namespace
}  // namespace krv
