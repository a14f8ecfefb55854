/*
 * Keeps a row for each slot, keyed by slot name so the rows come out in name order, and builds
 * each row from the events handed to Take. Draw turns the rows into text columns sized by the
 * characters they show, with a header line first and a counts line last. It moves the cursor up
 * over the previous drawing with an ANSI escape and rewrites it. drawn_ links one Draw to the
 * next, so the output stream must receive nothing else between calls.
 */
#include "cli/station_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/station_screen.h"
#include "presentation/printable.h"

namespace krv {

namespace {

// Columns by the characters they show: UTF-8 continuation bytes take no room.
std::size_t Width(const std::string& text) {
  // Only bytes that are not of the form 10xxxxxx are counted, so a two-byte "é" counts as one
  // column.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Padded(const std::string& text, std::size_t width) {
  const std::size_t shown = Width(text);
  return text + std::string(shown < width ? width - shown : 0, ' ');
}

std::string Seconds(std::chrono::steady_clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
  return text;
}

}  // namespace

void StationTable::Take(const StationEvent& e) {
  Row& row = rows_[e.view.slot];
  const bool busy = e.view.state == SlotState::Reading || e.view.state == SlotState::Writing ||
                    e.view.state == SlotState::Verifying;
  // Each new read starts the unit's clock again and clears the time frozen for the previous unit.
  if (e.view.state == SlotState::Reading) {
    row.begun = e.when;
    row.took.reset();
  } else if (!busy && row.begun && !row.took) {
    // The first non-busy state after a read freezes the elapsed time, and later non-busy events
    // leave it as it is. A slot that was never read gets no time.
    row.took = e.when - *row.begun;
  }
  row.view = e.view;
}

void StationTable::Draw(const StationCounts& counts, double unitsPerHour, std::chrono::steady_clock::time_point now) {
  std::vector<std::vector<std::string>> lines{{"slot", "state", "serial", "tag", "result", "time"}};
  for (const auto& [name, row] : rows_) {
    const SlotView& v = row.view;
    std::string result = ResultWord(v.result);
    if (v.tries > 1 && v.result != UnitResult::None) result += " (try " + std::to_string(v.tries) + ")";
    if (!v.detail.empty()) result += ": " + v.detail;
    std::string time;
    // A finished unit shows its frozen time. A unit still in progress shows the time elapsed up to
    // now.
    if (row.took) time = Seconds(*row.took);
    else if (row.begun) time = Seconds(now - *row.begun);
    lines.push_back({Printable(ShortSlotName(name)), StateWord(v.state), v.serial ? std::to_string(*v.serial) : "",
                     Printable(v.tag), Printable(result), time});
  }
  std::vector<std::size_t> widths(lines.front().size(), 0);
  for (const auto& line : lines) {
    for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], Width(line[c]));
  }
  // Back to the table's first line; each line is cleared to its end as it is drawn again.
  if (drawn_ > 0) out_ << "\x1b[" << drawn_ << "A";
  for (const auto& line : lines) {
    std::string text;
    // The last column gets width 0, so it is never padded. Two spaces separate the columns.
    for (std::size_t c = 0; c < line.size(); ++c) text += (c ? "  " : "") + Padded(line[c], c + 1 < line.size() ? widths[c] : 0);
    // Removes the padding left by empty trailing cells. On an all-blank line, npos + 1 wraps to 0
    // and erases the whole line.
    text.erase(text.find_last_not_of(' ') + 1);
    out_ << "\r" << text << "\x1b[K\n";
  }
  out_ << "\r" << "done " << counts.done << ", failed " << counts.failed << ", refused " << counts.refused << ", "
       << static_cast<long>(std::lround(unitsPerHour)) << " units per hour" << "\x1b[K\n" << std::flush;
  // This counts the header, every slot row and the counts line. The next Draw moves up this many
  // lines.
  drawn_ = static_cast<int>(lines.size()) + 1;
}

}  // namespace krv
