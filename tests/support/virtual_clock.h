#pragma once
// A clock that never sleeps: it records every pause, advances virtual time, and lets the in-process
// simulator answer whatever the program has sent so far.
#include <chrono>
#include <functional>
#include <vector>

#include "serial/clock.h"

namespace krv::test {

class VirtualClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds ms) override {
    pauses.push_back(static_cast<int>(ms.count()));
    now += ms;
    if (onSleep) onSleep();
  }

  std::vector<int> pauses;
  std::chrono::milliseconds now{0};
  std::function<void()> onSleep;  // typically SimServer::Pump
};

}  // namespace krv::test
