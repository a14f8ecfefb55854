#pragma once
// krvctl station's table on a terminal: a row per slot (slot, state, serial, tag, result, the unit's time)
// and the running counts, drawn again in place over the one before.
#include <chrono>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/station.h"

namespace krv {

class StationTable {
 public:
  explicit StationTable(std::ostream& out) : out_(out) {}
  // A slot's change, in the order they came.
  void Take(const StationEvent& event);
  // The table as it stands at `now`, over the one drawn before.
  void Draw(const StationCounts& counts, double unitsPerHour, std::chrono::steady_clock::time_point now);

 private:
  struct Row {
    SlotView view;
    std::optional<std::chrono::steady_clock::time_point> begun;  // the unit on it was first read
    std::optional<std::chrono::steady_clock::duration> took;     // the unit done with took so long
  };
  std::ostream& out_;
  std::map<std::string, Row> rows_;
  int drawn_ = 0;  // the lines drawn last time
};

}  // namespace krv
