/*
 * Parses serial lists and control-channel commands, and moves units on and off adapters for a
 * `Line`. `Start` fills the adapters once. `Advance` is then called with rising times. It takes
 * units off after their time on, or after a write, and refills empty adapters after the gap.
 * `PutOn` and `TakeOff` both reset the adapter's `Place`. `TakeOff` also stores the unit's block
 * in `kept_`, so a returning serial gets it back instead of the fresh block.
 */
#include "line.h"

#include <climits>
#include <sstream>

#include "protocol/whole_number.h"

namespace krv::sim {

namespace {

// A list of a few thousand units is a long day at a station; a range beyond that is a typing error.
constexpr long long kMostSerials = 100000;

}  // namespace

std::optional<std::vector<int32_t>> ParseSerials(const std::string& text) {
  std::vector<int32_t> serials;
  // A trailing comma would end `getline` without an empty item, so it is rejected here.
  if (text.empty() || text.back() == ',') return std::nullopt;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    // A dash after the first character splits a range; a leading one is a sign.
    const std::size_t dash = item.find('-', 1);
    auto first = WholeNumber(item.substr(0, dash), INT32_MIN, INT32_MAX);
    auto last = dash == std::string::npos ? first : WholeNumber(item.substr(dash + 1), INT32_MIN, INT32_MAX);
    // The list would then hold size + last - first + 1 serials, so an empty list accepts 1-100000
    // but not 1-100001.
    if (!first || !last || *last < *first ||
        static_cast<long long>(serials.size()) + *last - *first >= kMostSerials) {
      return std::nullopt;
    }
    // A `long long` counter keeps `++s` from overflowing when `last` is `INT32_MAX`.
    for (long long s = *first; s <= *last; ++s) serials.push_back(static_cast<int32_t>(s));
  }
  if (serials.empty()) return std::nullopt;
  return serials;
}

std::optional<Command> ParseCommand(const std::string& text) {
  std::stringstream in(text);
  std::string verb, adapter, serial, extra;
  in >> verb >> adapter >> serial >> extra;
  static const std::map<std::string, Command::Kind> kVerbs = {{"on", Command::Kind::On},
                                                               {"off", Command::Kind::Off},
                                                               {"unplug", Command::Kind::Unplug},
                                                               {"plug", Command::Kind::Plug}};
  auto kind = kVerbs.find(verb);
  auto number = WholeNumber(adapter, 1, 1024);
  // A non-empty `extra` means a fourth word.
  if (kind == kVerbs.end() || !number || !extra.empty()) return std::nullopt;
  Command c{kind->second, static_cast<std::size_t>(*number - 1), std::nullopt};
  if (!serial.empty()) {
    auto s = WholeNumber(serial, INT32_MIN, INT32_MAX);
    // Only `on` takes a serial.
    if (c.kind != Command::Kind::On || !s) return std::nullopt;
    c.serial = static_cast<int32_t>(*s);
  }
  return c;
}

Line::Line(Schedule schedule, SettingsBlock freshBlock) : schedule_(std::move(schedule)), fresh_(freshBlock) {}

void Line::Start(const std::vector<Device*>& adapters) {
  for (Device* d : adapters) {
    // With no serials left, the adapter still gets a `Place` at time 0, so `putOnAfter` counts
    // from the start.
    if (!PutOn(*d, std::nullopt, {})) TakeOff(*d, {});
  }
}

void Line::Advance(const std::vector<Device*>& adapters, std::chrono::milliseconds now) {
  for (Device* d : adapters) {
    // An adapter seen for the first time gets a default `Place` with `since` 0.
    Place& p = places_[d];
    if (d->UnitOn()) {
      // The write time is only as fine as the steps between `Advance` calls.
      if (!p.writtenAt && d->WritesReceived() > p.writesBefore) p.writtenAt = now;
      const bool timeUp = schedule_.takeOffAfter && now - p.since >= *schedule_.takeOffAfter;
      const bool doneWith =
          schedule_.takeOffAfterWrite && p.writtenAt && now - *p.writtenAt >= *schedule_.takeOffAfterWrite;
      if (timeUp || doneWith) TakeOff(*d, now);
    }
    // Checked again after a unit came off, so that with no gap the next one goes straight on.
    if (!d->UnitOn() && schedule_.putOnAfter && now - places_[d].since >= *schedule_.putOnAfter) {
      PutOn(*d, std::nullopt, now);
    }
  }
}

bool Line::PutOn(Device& device, std::optional<int32_t> serial, std::chrono::milliseconds now) {
  if (!serial) {
    // Only an automatic pick consumes `next_`; an explicit serial leaves the line's order alone.
    if (next_ == schedule_.serials.size()) return false;
    serial = schedule_.serials[next_++];
  }
  // Coming off first stores the old unit's block in `kept_`.
  if (device.UnitOn()) TakeOff(device, now);
  auto kept = kept_.find(*serial);
  device.PutOn(*serial, kept == kept_.end() ? fresh_ : kept->second);
  places_[&device] = Place{now, device.WritesReceived(), std::nullopt};
  return true;
}

void Line::TakeOff(Device& device, std::chrono::milliseconds now) {
  // A serial taken off again overwrites its earlier block.
  if (device.UnitOn()) kept_[device.Opts().serialNumber] = device.Block();
  device.TakeOff();
  places_[&device] = Place{now, device.WritesReceived(), std::nullopt};
}

}  // namespace krv::sim
