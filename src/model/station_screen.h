#pragma once
// What a station window shows, the same in both windows: a tile per slot (its state in words and colour,
// the unit's serial and tag, its progress, the last result), the order and the list at the top, the counts
// at the bottom, all in the window's language. The window reads it on its own timer from the running
// station; nothing here belongs to a toolkit.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/station.h"

namespace krv {

// A tile's colour, named for what it tells.
enum class TileLook {
  Off,      // no adapter: grey
  Idle,     // waiting for a unit: white
  Busy,     // reading, writing, verifying: blue
  Good,     // written and verified, or already set: green
  Refused,  // nothing written: not on the list, done before, on another slot, the station stopped: amber
  Bad,      // the write failed: red
};

// A tile's colours as 0xRRGGBB: its fill, its edge (and progress), its texts.
struct TileColours {
  uint32_t fill, edge, text;
};
TileColours ColoursOf(TileLook look);

struct StationTile {
  std::string slot;      // the socket, shortened from the left to what tells sockets apart
  std::string headline;  // the state, or what became of the unit done with
  std::string serial;    // "No. 61001"; empty before the first unit
  std::string tag;
  std::string hint;      // "Take the unit off", or the last unit's result while the slot waits
  std::string detail;    // a failure's own words, or what the read found changed since the unit's last write
  TileLook look = TileLook::Idle;
  int progress = 0;      // 0 .. kTileSteps
};
inline constexpr int kTileSteps = 4;

struct StationScreen {
  std::string caption;
  std::string order;   // "Order: FILE"
  std::string list;    // "List: FILE", or that there is none
  std::string empty;   // what to do while there is no slot at all; empty once there is one
  std::vector<StationTile> tiles;
  std::string counts;  // done, failed, refused, units per hour
};

// A socket's name as a station shows it: a long one keeps its end, where sockets differ (`kept`
// characters of it).
inline constexpr std::size_t kSlotNameKept = 40;
inline constexpr std::size_t kSmallSlotNameKept = 26;
std::string ShortSlotName(const std::string& slot, std::size_t kept = kSlotNameKept);

StationScreen ScreenOf(const std::vector<SlotView>& slots, const StationCounts& counts, double unitsPerHour,
                       const std::string& orderPath, const std::string& listPath, bool english);

// The window's layout in design pixels (96 per inch), scaled by the front end: the tiles in a grid under
// the order and the list, the counts under the grid. Up to sixteen tiles are large, four to a row; more
// are small, as many to a row as the screen's width takes (up to eight), and a window taller than the
// screen scrolls.
struct StationRect {
  int x, y, width, height;
};
inline constexpr int kTileWidth = 330;
inline constexpr int kTileHeight = 214;
inline constexpr int kSmallTileWidth = 200;
inline constexpr int kSmallTileHeight = 124;
inline constexpr std::size_t kLargeTilesUpTo = 16;
inline constexpr int kStationMargin = 12;
inline constexpr int kStationHeaderHeight = 48;
inline constexpr int kStationFooterHeight = 40;
// Inside a tile, from its top-left corner, and the texts' sizes in points in the window font's face (the
// headline bold).
struct TileLayout {
  StationRect slot, headline, serial, tag, progress, hint;
  int slotPoints, headlinePoints, serialPoints, tagPoints, hintPoints;
};
struct StationLayout {
  int width, height;  // the client area
  StationRect header, footer;
  std::vector<StationRect> tiles;
  TileLayout tile;
  // The order, the list, the counts (bold) and what to do with no slot.
  static constexpr int kHeaderPoints = 10, kCountsPoints = 11, kEmptyPoints = 12;
};
// `screenWidth`: the widest client area the screen takes, in design pixels (0: no limit).
StationLayout LayoutOf(std::size_t tileCount, int screenWidth = 0);

// A station run from a window: the model with its slots on every adapter the watch reports, and the time
// it started, for the units per hour.
class StationWindowModel {
 public:
  StationWindowModel(StationOrder order, std::string orderPath, std::string listPath, SlotTools tools,
                     std::unique_ptr<AdapterWatch> watch);
  // The screen now; the station's events, which a window does not list, are let go of here.
  StationScreen Screen(bool english);
  // Ends the slots once every write begun is finished, verified and logged.
  void Stop() { station_.Stop(); }

 private:
  StationModel station_;
  std::string orderPath_;
  std::string listPath_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

// Units finished per hour since `started`; none before the first.
double UnitsPerHour(const StationCounts& counts, std::chrono::steady_clock::duration since);

}  // namespace krv
