/*
 * Treats a fixed list of paths as adapter slots and watches them by polling, and finds which
 * by-path link names a device node. The watch sorts its entries once and takes the ports present
 * at construction as its baseline. AwaitChange then sleeps on the clock in steps and compares each
 * new scan with that baseline, replacing it when they differ. The factory without a clock gives
 * the watch a system clock of its own, so the clock lives as long as the watch.
 */
#include "serial/adapter_watch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "serial/port_names.h"

namespace krv {

namespace fs = std::filesystem;

namespace {

class FixedSlotWatch final : public AdapterWatch {
 public:
  FixedSlotWatch(std::vector<std::string> entries, Clock& clock, std::chrono::milliseconds look,
                 std::unique_ptr<Clock> own = nullptr)
      : own_(std::move(own)), entries_(std::move(entries)), clock_(clock), look_(look) {
    // Sorted once, so every scan lists ports in the same order and two scans compare equal when
    // nothing was plugged or pulled.
    std::sort(entries_.begin(), entries_.end(), NaturalLess);
    // The baseline is taken here, so a port plugged in before the first AwaitChange still counts
    // as a change.
    seen_ = Ports();
  }

  std::vector<PluggedPort> Ports() override {
    std::vector<PluggedPort> ports;
    for (const std::string& e : entries_) {
      std::error_code ec;
      if (fs::exists(e, ec)) ports.push_back({e, e});  // follows a link: a dangling one is no adapter
    }
    return ports;
  }

  bool AwaitChange(std::chrono::milliseconds bound) override {
    for (auto waited = std::chrono::milliseconds(0); waited < bound;) {
      // The last step is cut to what remains: a bound of 1200 ms with look 500 sleeps 500, 500,
      // then 200. A bound of zero or less scans nothing and returns false.
      const auto step = std::min(look_, bound - waited);
      clock_.Sleep(step);
      waited += step;
      std::vector<PluggedPort> now = Ports();
      if (now != seen_) {
        seen_ = std::move(now);
        return true;
      }
    }
    return false;
  }

 private:
  // Owns the clock that clock_ refers to when the watch was made with a clock of its own.
  std::unique_ptr<Clock> own_;  // the clock, where the watch has one of its own
  std::vector<std::string> entries_;
  Clock& clock_;
  std::chrono::milliseconds look_;
  std::vector<PluggedPort> seen_;
};

}  // namespace

std::unique_ptr<AdapterWatch> MakeFixedSlotWatch(std::vector<std::string> entries, Clock& clock,
                                                 std::chrono::milliseconds look) {
  return std::make_unique<FixedSlotWatch>(std::move(entries), clock, look);
}

std::unique_ptr<AdapterWatch> MakeFixedSlotWatch(std::vector<std::string> entries) {
  auto clock = std::make_unique<SystemClock>();
  // The reference is taken before the pointer moves into the watch; moving the pointer leaves the
  // clock itself where it is.
  Clock& looks = *clock;
  return std::make_unique<FixedSlotWatch>(std::move(entries), looks, std::chrono::milliseconds(500), std::move(clock));
}

std::string SlotOfNode(const std::string& node, const std::string& byPathDir) {
  std::error_code ec;
  // A node that cannot be resolved, for instance one already gone, is its own slot.
  const fs::path target = fs::canonical(node, ec);
  if (ec) return node;
  for (fs::directory_iterator it(byPathDir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code linkError;
    // Links are compared by where they lead, and a dangling link is passed over.
    if (fs::canonical(it->path(), linkError) == target && !linkError) return it->path().filename().string();
  }
  return node;
}

}  // namespace krv
