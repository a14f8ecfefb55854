// What a station window shows of its slots: each state and result in words and colour, the unit's serial
// and tag while it is on, the last result while the slot waits, and the counts.
#include <gtest/gtest.h>

#include "model/station_screen.h"

namespace krv {
namespace {

// Every slot from View carries a long socket name, serial 61004 and tag TT-104, so the tests can
// check how the name is shortened and when serial and tag are shown.
SlotView View(SlotState state, UnitResult result = UnitResult::None, std::string detail = {}) {
  return {"pci-0000:00:14.0-usb-0:2.10.4.3:1.0-port0", state, 61004, "TT-104", result, std::move(detail)};
}

TEST(StationScreen, EachSlotInWordsAndColour) {
  // Each case pairs a slot's state and last result with the tile's words, colour and progress
  // step: 1 for reading, 3 for verifying, kTileSteps once the unit may be taken off, 0 while no
  // unit is on.
  struct Case {
    SlotView view;
    const char* headline;
    const char* serial;
    const char* hint;
    TileLook look;
    int progress;
  };
  const Case cases[] = {
      {{"COM3", SlotState::NoAdapter, {}, {}, UnitResult::None, {}}, "No adapter", "", "", TileLook::Off, 0},
      {{"COM3", SlotState::Waiting, {}, {}, UnitResult::None, {}}, "Waiting for a unit", "", "", TileLook::Idle, 0},
      {View(SlotState::Reading), "Reading", "No. 61004", "", TileLook::Busy, 1},
      {View(SlotState::Verifying), "Verifying", "No. 61004", "", TileLook::Busy, 3},
      {View(SlotState::TakeOff, UnitResult::Written), "Written and verified", "No. 61004", "Take the unit off",
       TileLook::Good, kTileSteps},
      {View(SlotState::TakeOff, UnitResult::AlreadySet), "Already set", "No. 61004", "Take the unit off",
       TileLook::Good, kTileSteps},
      {View(SlotState::TakeOff, UnitResult::NotOnList), "Refused: not on the list", "No. 61004", "Take the unit off",
       TileLook::Refused, kTileSteps},
      {View(SlotState::TakeOff, UnitResult::DoneBefore), "Done before", "No. 61004", "Take the unit off",
       TileLook::Refused, kTileSteps},
      {View(SlotState::TakeOff, UnitResult::Pulled), "Failed: adapter pulled out", "No. 61004", "Take the unit off",
       TileLook::Bad, kTileSteps},
      {View(SlotState::TakeOff, UnitResult::Swapped), "Failed: another unit put on", "No. 61004", "Take the unit off",
       TileLook::Bad, kTileSteps},
      {View(SlotState::TakeOff, UnitResult::OnAnotherSlot), "Refused: the same serial on another slot", "No. 61004",
       "Take the unit off", TileLook::Refused, kTileSteps},
      {View(SlotState::TakeOff, UnitResult::Stopped), "Not written: the station stopped", "No. 61004",
       "Take the unit off", TileLook::Refused, kTileSteps},
      // Between units the last one stays in view, small; the serial and tag belong to a unit on the slot.
      {View(SlotState::Waiting, UnitResult::Differed), "Waiting for a unit", "", "Last: 61004 - Failed: read-back differs",
       TileLook::Idle, 0},
      {View(SlotState::NoAdapter, UnitResult::Written), "No adapter", "", "Last: 61004 - Written and verified",
       TileLook::Off, 0},
  };
  for (const Case& c : cases) {
    // The arguments are the slots, the counts, the units per hour, the order file, the list file
    // and whether the text is English; here one slot, no counts and English.
    const StationScreen s = ScreenOf({c.view}, {}, 0, "/o/order.krv", "", true);
    ASSERT_EQ(s.tiles.size(), 1u);
    const StationTile& t = s.tiles[0];
    EXPECT_EQ(t.headline, c.headline);
    EXPECT_EQ(t.serial, c.serial) << c.headline;
    // The tag is expected exactly when the serial line is not empty, so a case with an empty
    // serial also checks that the tag is hidden.
    EXPECT_EQ(t.tag, *c.serial ? "TT-104" : "") << c.headline;
    EXPECT_EQ(t.hint, c.hint) << c.headline;
    EXPECT_EQ(t.look, c.look) << c.headline;
    EXPECT_EQ(t.progress, c.progress) << c.headline;
  }
}

TEST(StationScreen, HeaderCountsAndSlotNamesInBothLanguages) {
  const SlotView failed = View(SlotState::TakeOff, UnitResult::NotLogged, "disk full");
  // Polish text, since the last argument is false; 117.6 units per hour is shown rounded as 118,
  // and the order and list keep only their file names, whether the path uses / or \.
  const StationScreen pl = ScreenOf({failed}, {40, 2, 3}, 117.6, "/o/order-2417.krv", "C:\\o\\units.csv", false);
  EXPECT_EQ(pl.caption, "Stacja produkcyjna - KRV-config");
  EXPECT_EQ(pl.order, "Zamówienie: order-2417.krv");
  EXPECT_EQ(pl.list, "Lista: units.csv");
  EXPECT_EQ(pl.counts, "Gotowe: 40   Błędy: 2   Odrzucone: 3   Sztuk na godzinę: 118");
  EXPECT_EQ(pl.tiles[0].headline, "Błąd: brak wpisu w dzienniku");
  EXPECT_EQ(pl.tiles[0].detail, "disk full");
  // A socket's name keeps its end, where sockets differ.
  EXPECT_EQ(pl.tiles[0].slot, "...ci-0000:00:14.0-usb-0:2.10.4.3:1.0-port0");
  // With no slots the tiles give way to a message about the adapters, and with no list every unit
  // is allowed.
  const StationScreen en = ScreenOf({}, {}, 0, "order.krv", "", true);
  EXPECT_EQ(en.list, "List: none, every unit");
  EXPECT_EQ(en.empty, "No SB-7740R adapters: plug them into the PC's USB ports.");
  EXPECT_EQ(en.counts, "Done: 0   Failed: 0   Refused: 0   Units per hour: 0");
}

// Up to sixteen large tiles four to a row; more are small, as many to a row as the screen is wide (four
// to eight), with the sockets' names shorter; the grid never overlaps and the counts come under it.
TEST(StationScreen, LayoutFromFourToSixtyFourSlots) {
  // The number of slots and the screen width, then the tile width and the number of tiles in a row
  // that the layout should give.
  struct Case {
    std::size_t tiles;
    int screenWidth;
    int tileWidth, columns;
  };
  // Four slots make two columns, sixteen make four large ones, and from seventeen on the tiles are
  // small; a width of 0 gives eight columns, like 1920.
  for (const Case& c : {Case{4, 1280, kTileWidth, 2}, Case{16, 1280, kTileWidth, 4}, Case{17, 1280, kSmallTileWidth, 6},
                        Case{64, 1920, kSmallTileWidth, 8}, Case{64, 1280, kSmallTileWidth, 6},
                        Case{64, 640, kSmallTileWidth, 4}, Case{64, 0, kSmallTileWidth, 8}}) {
    SCOPED_TRACE(std::to_string(c.tiles) + " tiles, " + std::to_string(c.screenWidth) + " px");
    const StationLayout l = LayoutOf(c.tiles, c.screenWidth);
    ASSERT_EQ(l.tiles.size(), c.tiles);
    int columns = 0;
    // The columns are counted as the tiles that share the first tile's top edge, that is, the
    // first row.
    for (const StationRect& t : l.tiles) columns += t.y == l.tiles.front().y;
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(l.tiles.front().width, c.tileWidth);
    // The grid is checked to fit the screen only for small tiles at 1280 px or more; at 640 px
    // even the minimum of four columns is not required to fit.
    if (c.tileWidth == kSmallTileWidth && c.screenWidth >= 1280) {
      EXPECT_LE(l.width, c.screenWidth);
    }
    for (std::size_t i = 0; i < l.tiles.size(); ++i) {
      const StationRect& a = l.tiles[i];
      // Every tile must end a margin short of the right edge and above the footer with the counts.
      EXPECT_LE(a.x + a.width, l.width - kStationMargin);
      EXPECT_LE(a.y + a.height, l.footer.y);
      for (std::size_t j = i + 1; j < l.tiles.size(); ++j) {
        const StationRect& b = l.tiles[j];
        // Two rectangles overlap when each one starts before the other ends on both axes; each
        // pair is checked once.
        EXPECT_FALSE(a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
            << i << " and " << j;
      }
    }
    // l.tile holds the places inside a single tile, so the hint must end within the tile's height.
    const StationRect& hint = l.tile.hint;
    EXPECT_LE(hint.y + hint.height, l.tiles.front().height);
  }
  std::vector<SlotView> many(17, View(SlotState::Waiting));
  // Seventeen slots switch to small tiles, which keep a shorter end of the socket's name than the
  // large ones.
  EXPECT_EQ(ScreenOf(many, {}, 0, "o.krv", "", true).tiles[0].slot, "...0-usb-0:2.10.4.3:1.0-port0");
  // The tiles in the ports' natural order, whatever order the slots come in.
  std::vector<SlotView> ports;
  // In natural order the numbers are compared by value, so VCP10 comes after VCP7, where a plain
  // text sort would put it right after VCP1.
  for (const char* name : {"VCP0:COM3", "VCP10:COM13", "VCP7:COM10", "VCP1:COM4", "VCP17:COM20", "VCP6:COM9"}) {
    ports.push_back(View(SlotState::Waiting));
    ports.back().slot = name;
  }
  std::vector<std::string> shown;
  for (const StationTile& t : ScreenOf(ports, {}, 0, "o.krv", "", true).tiles) shown.push_back(t.slot);
  EXPECT_EQ(shown, (std::vector<std::string>{"VCP0:COM3", "VCP1:COM4", "VCP6:COM9", "VCP7:COM10", "VCP10:COM13",
                                             "VCP17:COM20"}));
}

TEST(StationScreen, UnitsPerHourFromTheStart) {
  // Nothing handled gives 0; otherwise every unit counts: 9 + 1 units in 5 minutes is 10 × 12 =
  // 120 an hour, and so is 7 + 1 + 2.
  EXPECT_EQ(UnitsPerHour({0, 0}, std::chrono::minutes(5)), 0.0);
  EXPECT_DOUBLE_EQ(UnitsPerHour({9, 1}, std::chrono::minutes(5)), 120.0);
  EXPECT_DOUBLE_EQ(UnitsPerHour({7, 1, 2}, std::chrono::minutes(5)), 120.0) << "a unit refused is a unit handled";
}

}  // namespace
}  // namespace krv
