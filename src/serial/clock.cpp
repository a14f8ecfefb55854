#include "serial/clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <thread>
#endif

namespace krv {

void SystemClock::Sleep(std::chrono::milliseconds ms) {
  if (ms.count() <= 0) return;
#ifdef _WIN32
  // The system's own pause: the threads library's sleep rounds through a coarser path and lands later.
  ::Sleep(static_cast<DWORD>(ms.count()));
#else
  std::this_thread::sleep_for(ms);
#endif
}

}  // namespace krv
