#include "presentation/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace krv {
namespace {

TEST(Printable, EscapesControlAndBidirectionalCharactersAndKeepsTheRest) {
  struct Case {
    std::string text, printable;
  } cases[] = {
      {"Sprężarka 2", "Sprężarka 2"},
      {"A\x1B[2J\x07", "A\\x1B[2J\\x07"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"x\x7F", "x\\x7F"},
      {"\xC2\x9B" "31m", "\\x9B31m"},  // a C1 control in UTF-8 is one escape
      {"\xC2\xA0", "\xC2\xA0"},          // a no-break space is no control
      {"\xC2", "\xC2"},                  // a lead byte at the end stays as it is
      {"Hall \u202E3 enil", "Hall \\u202E3 enil"},  // a right-to-left override
      {"\u2066a\u2069\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2067\u2068",
       "\\u2066a\\u2069\\u200E\\u200F\\u061C\\u202A\\u202B\\u202C\\u202D\\u2067\\u2068"},
      {"\u2029\u2065\u202F\u200D\u061B", "\u2029\u2065\u202F\u200D\u061B"},  // their neighbours are text
      {"\xE2\x80", "\xE2\x80"},        // a character cut short stays as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Printable(c.text), c.printable) << c.printable;
    EXPECT_EQ(HasControlCharacter(c.text), c.text != c.printable) << c.printable;
  }
}

TEST(Quoted, CutsAfterWholeCharactersOnly) {
  EXPECT_EQ(Quoted("abc", 3), "\"abc\"");
  EXPECT_EQ(Quoted("abcd", 3), "\"abc\"...");
  EXPECT_EQ(Quoted("żółw", 2), "\"żó\"...");  // never inside a two-byte character
  EXPECT_EQ(Quoted("a\x1B" "b", 2), "\"a\\x1B\"...");
  EXPECT_EQ(Quoted("\u202E\x80z", 2), "\"\\u202E\x80\"...");  // the escape ends its character
  EXPECT_EQ(Quoted("\x80\x80\x80", 2), "\"\x80\x80\"...");  // stray continuation bytes count one each
}

}  // namespace
}  // namespace krv
