// krvctl station's table on a terminal: a row per slot with the unit's time, the counts, and each drawing
// over the one before.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/station_table.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// Take records each slot's latest report and its time, and Draw writes the whole table; the second
// Draw must first move the cursor back over the lines the first one wrote.
TEST(StationTable, RowsWithTheUnitsTimeAndCountsDrawnInPlace) {
  std::ostringstream out;
  StationTable table(out);
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  table.Take({{"slot-b", SlotState::Waiting, {}, "", UnitResult::None, ""}, t0});
  // The tag holds a screen-clearing escape sequence, which the table has to print escaped.
  table.Take({{"slot-a", SlotState::Reading, 61001, "TAG\x1b[2J", UnitResult::None, ""}, t0});
  table.Draw({0, 0}, 0, t0 + 2500ms);
  const std::string first = out.str();
  // The first escape sequence in the output is the line-clearing one.
  EXPECT_EQ(first.find("\x1b[", 0), first.find("\x1b[K")) << "no cursor movement before the first table";
  EXPECT_NE(first.find("slot    state    serial  tag         result  time"), std::string::npos) << first;
  EXPECT_NE(first.find("slot-a  reading  61001   TAG\\x1B[2J          2.5 s"), std::string::npos) << "the tag is shown, not obeyed";
  EXPECT_NE(first.find("\rslot-b  waiting\x1b[K"), std::string::npos) << "no unit yet: no time";
  EXPECT_NE(first.find("done 0, failed 0, refused 0, 0 units per hour"), std::string::npos);

  out.str("");
  table.Take({{"slot-a", SlotState::Writing, 61001, "ORDER", UnitResult::None, ""}, t0 + 3s});
  // A slot's time stops at the report that brings the result: from t0 to t0 + 6400 ms gives 6.4 s,
  // even though the draw comes at t0 + 20 s.
  table.Take({{"slot-a", SlotState::TakeOff, 61001, "ORDER", UnitResult::Written, ""}, t0 + 6400ms});
  table.Take({{"slot-a", SlotState::Waiting, 61001, "ORDER", UnitResult::Written, ""}, t0 + 9s});
  // A unit written on its second try says so.
  table.Take({{"slot-b", SlotState::TakeOff, 61002, "ORDER", UnitResult::Written, "", 2}, t0 + 9s});
  // The counts are done 2, failed 0 and refused 1, and the rate of 118.4 is printed as 118.
  table.Draw({2, 0, 1}, 118.4, t0 + 20s);
  const std::string second = out.str();
  // "\x1b[4A" moves the cursor up four lines.
  EXPECT_EQ(second.rfind("\x1b[4A", 0), 0u) << "back over the header, two slots and the counts";
  EXPECT_NE(second.find("slot-a  waiting      61001   ORDER  written          6.4 s"), std::string::npos) << second;
  EXPECT_NE(second.find("slot-b  take it off  61002   ORDER  written (try 2)"), std::string::npos) << second;
  EXPECT_NE(second.find("done 2, failed 0, refused 1, 118 units per hour"), std::string::npos);
}

}  // namespace
}  // namespace krv
