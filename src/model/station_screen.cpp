/*
 * Turns the station's slot views and counts into what its window shows. ScreenOf sorts the slots
 * by socket name, builds one tile per slot through TileOf and LookOf, and writes the header and
 * counts lines. LayoutOf places the header, tiles and footer in pixels from the tile count and the
 * screen width, and ColoursOf gives each tile look three colours. StationWindowModel starts the
 * station watching its adapters as soon as it is built; Screen, called on the window's timer,
 * empties the station's event queue and then reads the current slots and counts.
 */
#include "model/station_screen.h"

#include <algorithm>
#include <cmath>

#include "presentation/texts.h"
#include "serial/port_names.h"

namespace krv {

namespace {

// Cuts at the last slash or backslash, so both path styles give the bare file name; a path with
// neither comes back whole.
std::string FileName(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Only a slot in TakeOff gets its look from the result; every other state decides the look alone.
TileLook LookOf(const SlotView& v) {
  switch (v.state) {
    case SlotState::NoAdapter: return TileLook::Off;
    case SlotState::Waiting: return TileLook::Idle;
    case SlotState::Reading:
    case SlotState::Writing:
    case SlotState::Verifying: return TileLook::Busy;
    case SlotState::TakeOff: break;
  }
  // A unit left unwritten because the station stops is no fault of it.
  if (EndedWell(v.result)) return TileLook::Good;
  return RefusedUnit(v.result) || v.result == UnitResult::Stopped ? TileLook::Refused : TileLook::Bad;
}

// The progress bar shows step 1 to 3 while reading, writing and verifying, and is full at TakeOff;
// NoAdapter and Waiting leave it at the tile's default.
StationTile TileOf(const SlotView& v, bool en, std::size_t kept) {
  StationTile t;
  t.slot = ShortSlotName(v.slot, kept);
  t.look = LookOf(v);
  const char* result = txt::kUnitResults[static_cast<std::size_t>(v.result)](en);
  switch (v.state) {
    case SlotState::NoAdapter: t.headline = txt::kSlotNoAdapter(en); break;
    case SlotState::Waiting: t.headline = txt::kSlotWaiting(en); break;
    case SlotState::Reading: t.headline = txt::kSlotReading(en); t.progress = 1; break;
    case SlotState::Writing: t.headline = txt::kSlotWriting(en); t.progress = 2; break;
    case SlotState::Verifying: t.headline = txt::kSlotVerifying(en); t.progress = 3; break;
    case SlotState::TakeOff:
      t.headline = result;
      t.progress = kTileSteps;
      t.hint = txt::kSlotTakeOff(en);
      break;
  }
  // TakeOff counts as a unit on, so the serial and tag stay in view until the unit stops
  // answering.
  const bool unitOn = v.state != SlotState::NoAdapter && v.state != SlotState::Waiting;
  if (v.serial && unitOn) {
    t.serial = txt::kSlotSerial(en) + std::to_string(*v.serial);
    t.tag = v.tag;
  }
  // Between units the last one's result stays in view, small, until the next is put on.
  if (!unitOn && v.serial && v.result != UnitResult::None) {
    t.hint = txt::kSlotLast(en) + std::to_string(*v.serial) + " - " + result;
  }
  // The detail is hidden while reading, writing and verifying, and shown once the unit has ended
  // or has gone.
  if (v.state == SlotState::TakeOff || !unitOn) t.detail = v.detail;
  return t;
}

}  // namespace

// Keeps at most the last `kept` bytes behind "...". For example, a 30-byte name with kept 12
// starts at byte 18; if that is a UTF-8 continuation byte, the start moves forward so no character
// is split, leaving fewer than 12 bytes.
std::string ShortSlotName(const std::string& slot, std::size_t kept) {
  // Sockets differ at their ends ("...usb-0:2.3:1.0-port0").
  if (slot.size() <= kept) return slot;
  std::size_t from = slot.size() - kept;
  while (from < slot.size() && (static_cast<unsigned char>(slot[from]) & 0xC0) == 0x80) ++from;  // whole UTF-8
  return "..." + slot.substr(from);
}

TileColours ColoursOf(TileLook look) {
  switch (look) {
    case TileLook::Off: return {0xDEDEDE, 0x969696, 0x5A5A5A};
    case TileLook::Idle: return {0xFFFFFF, 0x969696, 0x000000};
    case TileLook::Busy: return {0xCDE1FA, 0x285AAA, 0x000000};
    case TileLook::Good: return {0xAFE4AF, 0x1E821E, 0x000000};
    case TileLook::Refused: return {0xFCDE96, 0xBE8200, 0x000000};
    case TileLook::Bad: return {0xF5ACA6, 0xB41E14, 0x000000};
  }
  // A look outside the enum's values gets the Idle colours.
  return {0xFFFFFF, 0x969696, 0x000000};
}

StationScreen ScreenOf(const std::vector<SlotView>& slots, const StationCounts& counts, double unitsPerHour,
                       const std::string& orderPath, const std::string& listPath, bool en) {
  StationScreen s;
  s.caption = std::string(txt::kStationCaption(en)) + " - " + txt::kCaption;
  s.order = txt::kStationOrder(en) + FileName(orderPath);
  s.list = txt::kStationList(en) + (listPath.empty() ? std::string(txt::kStationNoList(en)) : FileName(listPath));
  if (slots.empty()) s.empty = txt::kStationNoAdapters(en);
  // More slots than kLargeTilesUpTo means small tiles in LayoutOf, so the names are cut shorter to
  // match.
  const std::size_t kept = slots.size() > kLargeTilesUpTo ? kSmallSlotNameKept : kSlotNameKept;
  // In the sockets' natural order: COM3 before COM10, hub port 2 before port 10.
  std::vector<const SlotView*> ordered;
  for (const SlotView& v : slots) ordered.push_back(&v);
  // The sort is stable, so names that NaturalLess ranks as equal keep the order Slots() gave.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const SlotView* a, const SlotView* b) { return NaturalLess(a->slot, b->slot); });
  for (const SlotView* v : ordered) s.tiles.push_back(TileOf(*v, en, kept));
  const std::string gap = "   ";
  s.counts = txt::kStationDone(en) + std::to_string(counts.done) + gap + txt::kStationFailed(en) +
             std::to_string(counts.failed) + gap + txt::kStationRefused(en) + std::to_string(counts.refused) + gap +
             txt::kStationRate(en) + std::to_string(static_cast<long>(std::lround(unitsPerHour)));
  return s;
}

StationLayout LayoutOf(std::size_t tileCount, int screenWidth) {
  // With no tiles, n is still 1, so the grid keeps one row's height under the "no adapters" text.
  const int n = static_cast<int>(std::max<std::size_t>(tileCount, 1));
  const bool large = tileCount <= kLargeTilesUpTo;
  const int width = large ? kTileWidth : kSmallTileWidth;
  const int height = large ? kTileHeight : kSmallTileHeight;
  const int gap = large ? kStationMargin : kStationMargin / 2;
  int columns = 0;
  if (large) {
    // Four tiles make a square, more go four to a row; never narrower than two, for the files' names.
    columns = n <= 4 ? 2 : std::min(n, 4);
  } else {
    // This is the largest count for which the margins, the tiles and the gaps between them fit the
    // screen; with an unknown width (0 or less) it is 8, and any result is kept between 4 and 8.
    const int fit = screenWidth > 0 ? (screenWidth - 2 * kStationMargin + gap) / (width + gap) : 8;
    columns = std::clamp(fit, 4, 8);
  }
  const int rows = (n + columns - 1) / columns;
  StationLayout l;
  l.width = 2 * kStationMargin + columns * width + (columns - 1) * gap;
  const int gridTop = kStationMargin + kStationHeaderHeight;
  // Each row carries a gap below it, the last one included, which separates the grid from the
  // footer.
  const int gridHeight = rows * (height + gap);
  l.height = gridTop + gridHeight + kStationFooterHeight;
  l.header = {kStationMargin, kStationMargin, l.width - 2 * kStationMargin, kStationHeaderHeight - kStationMargin / 2};
  l.footer = {kStationMargin, gridTop + gridHeight, l.width - 2 * kStationMargin, kStationFooterHeight - kStationMargin};
  for (std::size_t i = 0; i < tileCount; ++i) {
    const int column = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    l.tiles.push_back({kStationMargin + column * (width + gap), gridTop + row * (height + gap), width, height});
  }
  if (large) {
    const int w = kTileWidth - 20;
    l.tile = {{10, 6, w, 18}, {10, 26, w, 56}, {10, 86, w, 28}, {10, 114, w, 22}, {10, 142, w, 10}, {10, 158, w, 50},
              9, 15, 15, 11, 10};
  } else {
    // The same lines, smaller: a headline of two lines, the serial, the tag, the bar and two lines of hint.
    const int w = kSmallTileWidth - 12;
    l.tile = {{6, 3, w, 14}, {6, 17, w, 34}, {6, 51, w, 17}, {6, 68, w, 15}, {6, 85, w, 6}, {6, 93, w, 29},
              7, 9, 9, 8, 7};
  }
  return l;
}

// Retries are not counted, only units that ended. For example, 30 units in 1800 s give 60 per
// hour; with no units or no time passed the rate is 0.
double UnitsPerHour(const StationCounts& counts, std::chrono::steady_clock::duration since) {
  const int units = counts.done + counts.failed + counts.refused;
  const double hours = std::chrono::duration<double>(since).count() / 3600.0;
  return units == 0 || hours <= 0 ? 0.0 : units / hours;
}

StationWindowModel::StationWindowModel(StationOrder order, std::string orderPath, std::string listPath,
                                       SlotTools tools, std::unique_ptr<AdapterWatch> watch)
    : station_(std::move(order), std::move(tools)), orderPath_(std::move(orderPath)), listPath_(std::move(listPath)) {
  station_.Watch(std::move(watch));
}

StationScreen StationWindowModel::Screen(bool english) {
  // A zero bound returns at once. The events are dropped because the tiles come from Slots(), and
  // taking them stops the queue from growing while the window is open.
  station_.TakeEvents();
  const StationCounts counts = station_.Counts();
  return ScreenOf(station_.Slots(), counts, UnitsPerHour(counts, std::chrono::steady_clock::now() - started_),
                  orderPath_, listPath_, english);
}

}  // namespace krv
