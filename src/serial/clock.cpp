#include "serial/clock.h"

#include <thread>

namespace krv {

void SystemClock::Sleep(std::chrono::milliseconds ms) {
  if (ms.count() > 0) std::this_thread::sleep_for(ms);
}

}  // namespace krv
