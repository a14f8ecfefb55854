/*
 * Tests for reading a unit list, a header row naming the serial column and settings fields
 * followed by one row per serial. Each test walks a table of inputs through ParseUnitList or
 * ReadUnitList and checks either the parsed row for one serial or the exact error text. The good
 * cases cover spreadsheet habits: mixed-case keys with spaces, blank lines, byte order marks,
 * CRLF, quoted cells and semicolon separators with decimal commas. The bad cases pin the wording
 * of errors, including the line number and control characters shown as escapes.
 */
#include "storage/unit_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "presentation/fields.h"
#include "presentation/printable.h"
#include "support/special_files.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

using Cells = std::vector<std::pair<std::size_t, std::string>>;
// Field indices as std::size_t so they compare directly with the first member of each Cells pair.
constexpr std::size_t kTag = static_cast<std::size_t>(FieldId::Tag);
constexpr std::size_t kLow = static_cast<std::size_t>(FieldId::LowerRange);

// One well-formed list: the expected cells for one serial and the total number of rows the parse
// must yield.
struct GoodList {
  const char* name;
  std::string text;
  int32_t serial;
  Cells fields;  // the serial's row
  std::size_t units;
};

// Text cells come back quoted with inner quotes escaped. A decimal comma such as "-70,5" comes
// back as "-70.5". An empty cell yields no entry, so 61001 in the second case has only its lower
// range.
TEST(UnitList, ReadsWhatSpreadsheetsSave) {
  const GoodList lists[] = {
      {"KeysInAnyCaseWithSpaces", "Serial, Tag, lowerRange\n\n62001,A-1,-70\n62002,B,-50\n", 62001,
       {{kTag, "\"A-1\""}, {kLow, "-70"}}, 2},
      {"EmptyCellKeepsTheOrders", "serial,tag,Lower Range Value\n61001,,-60\n61002,B,\n", 61001, {{kLow, "-60"}}, 2},
      {"QuotedCellWithSeparatorAndQuote", "serial,tag\r\n61001,\"Hall, \"\"2\"\"\"\r\n", 61001,
       {{kTag, "\"Hall, \\\"2\\\"\""}}, 1},
      {"ByteOrderMark", "\xEF\xBB\xBFserial,tag\n61001,A\n", 61001, {{kTag, "\"A\""}}, 1},
      {"SemicolonsWithDecimalComma", "\xEF\xBB\xBFserial;tag;Lower Range Value\r\n61001;\"A;1,5\";-70,5\r\n", 61001,
       {{kTag, "\"A;1,5\""}, {kLow, "-70.5"}}, 1},
  };
  for (const GoodList& l : lists) {
    std::string error;
    const auto list = ParseUnitList(l.text, error);
    // ASSERT inside the loop ends the whole test at the first failing case, since the later checks
    // would dereference an empty result.
    ASSERT_TRUE(list) << l.name << ": " << error;
    EXPECT_EQ(list->size(), l.units) << l.name;
    ASSERT_TRUE(list->count(l.serial)) << l.name;
    // Vector equality also checks order, so cells must appear in column order.
    EXPECT_EQ(list->at(l.serial).fields, l.fields) << l.name;
  }
}

// One malformed list and the full error text it must produce.
struct BadList {
  const char* name;
  std::string text;
  std::string says;
};

// Every error names the line except for empty input. The control characters of the two control
// cases appear as \x escapes in the message, not as raw bytes.
TEST(UnitList, ErrorsNameTheLineAndColumnPrintably) {
  const BadList lists[] = {
      {"NoHeader", "62001,A\n", "line 1: the first column must be \"serial\""},
      {"UnknownColumn", "serial,colour\n1,red\n", "line 1: \"colour\" names no field of the settings"},
      {"NoField", "serial\n", "line 1: no field after the serial"},
      {"ShortRow", "serial,tag\n1\n", "line 2: a row needs 2 values"},
      {"NotASerial", "serial,tag\nx,A\n", "line 2: \"x\" is no serial number"},
      {"Twice", "serial,tag\n1,A\n1,B\n", "line 3: 1 is listed twice"},
      {"BadValue", "serial,tag,Lower Range Value\n1,A,-70\n2,B,cold\n",
       "line 3: column \"Lower Range Value\": \"cold\" is not a number (a decimal point, no comma)"},
      {"ControlInTag", "serial,tag\n1,A\x1B]0;owned\x07\n",
       "line 2: column \"tag\": the tag \"A\\x1B]0;owned\\x07\" holds a control character; the transmitter's "
       "tag is plain text"},
      {"ControlInSerial", "serial,tag\n\x1B[2J,A\n", "line 2: \"\\x1B[2J\" is no serial number"},
      {"OpenQuote", "serial,tag\n1,\"A\n", "line 2: a quoted cell is not closed"},
      {"Empty", "", "no header \"serial,tag,...\""},
  };
  for (const BadList& l : lists) {
    std::string error;
    EXPECT_FALSE(ParseUnitList(l.text, error)) << l.name;
    EXPECT_EQ(error, l.says) << l.name;
  }
}

// File errors must begin with the path and a colon. For the missing file the expected text is
// empty, so only that prefix is checked.
TEST(UnitList, ErrorsOfTheFileNameIt) {
  test::SpecialFiles special;
  test::TempFolder folder;
  const std::string large = folder.File("large.csv");
  // 2 << 20 newlines is 2 MiB, over the 1 MB limit, even though every line after the header is
  // blank.
  test::TempFolder::Write(large, "serial,tag\n" + std::string(2 << 20, '\n'));
  const std::string bad = folder.File("bad.csv");
  test::TempFolder::Write(bad, "serial,tag\nx,A\n");
  std::vector<std::pair<std::string, std::string>> cases = {
      {large, "larger than 1 MB"}, {bad, "line 2: \"x\" is no serial number"}, {folder.File("none.csv"), ""}};
  for (const test::SpecialFile& f : special.All()) cases.emplace_back(f.path, f.says);
  for (const auto& [path, says] : cases) {
    std::string error;
    EXPECT_FALSE(ReadUnitList(path, error)) << path;
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(says), std::string::npos) << error;
  }
  // Once the same path holds a valid list, reading succeeds, which shows the earlier failure came
  // from the content and not from the path.
  test::TempFolder::Write(bad, "serial,tag\n61001,A\n");
  std::string error;
  EXPECT_TRUE(ReadUnitList(bad, error)) << error;
}

}  // namespace
}  // namespace krv
