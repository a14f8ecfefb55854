#pragma once
// Every protocol pause goes through a Clock, so tests run them on a virtual clock.
#include <chrono>

namespace krv {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(std::chrono::milliseconds ms) = 0;
};

// Production: the pause really blocks the calling (main) thread.
class SystemClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds ms) override;
};

}  // namespace krv
