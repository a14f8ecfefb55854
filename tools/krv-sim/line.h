#pragma once
// The line at a station: units put on the adapters and taken off again, a serial after another, on a
// schedule or on command. Time is given from outside (the program's clock, a test's virtual one), so the
// schedule runs the same either way. An empty adapter takes the line's next serial; a unit that comes
// back brings the block it left with.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim_core.h"

namespace krv::sim {

struct Schedule {
  std::vector<int32_t> serials;  // the units in the order they go on; a serial may come again
  // An adapter left empty gets the next unit after this gap (none: only on command).
  std::optional<std::chrono::milliseconds> putOnAfter;
  // A unit is taken off this long after it went on, or after a block was written to it (none: never).
  std::optional<std::chrono::milliseconds> takeOffAfter;
  std::optional<std::chrono::milliseconds> takeOffAfterWrite;
};

// "61001,61005-61008": serials and rising ranges of them, in order; nullopt on anything else.
std::optional<std::vector<int32_t>> ParseSerials(const std::string& text);

// One line of the control channel: "on K [SERIAL]", "off K", "unplug K", "plug K"; adapters count from 1.
struct Command {
  enum class Kind { On, Off, Unplug, Plug } kind;
  std::size_t adapter;            // 0-based
  std::optional<int32_t> serial;  // On: this unit rather than the line's next
};
std::optional<Command> ParseCommand(const std::string& text);

class Line {
 public:
  Line(Schedule schedule, SettingsBlock freshBlock);

  // Each adapter gets the line's next unit, in order, as long as there are any; the rest stand empty.
  void Start(const std::vector<Device*>& adapters);
  // Brings the adapters up to `now` (time since the line started) as the schedule says.
  void Advance(const std::vector<Device*>& adapters, std::chrono::milliseconds now);

  // `serial`, or else the line's next one, goes on `device` (a unit already there comes off first);
  // false when the line has no unit left.
  bool PutOn(Device& device, std::optional<int32_t> serial, std::chrono::milliseconds now);
  void TakeOff(Device& device, std::chrono::milliseconds now);
  std::size_t Left() const { return schedule_.serials.size() - next_; }

 private:
  struct Place {
    std::chrono::milliseconds since{0};  // when the unit went on or came off
    std::size_t writesBefore = 0;        // the device's writes when the unit went on
    std::optional<std::chrono::milliseconds> writtenAt;
  };

  Schedule schedule_;
  SettingsBlock fresh_;
  std::size_t next_ = 0;
  std::map<int32_t, SettingsBlock> kept_;  // each unit's block as it came off
  std::map<const Device*, Place> places_;
};

}  // namespace krv::sim
