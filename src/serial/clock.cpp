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
  // The system's pause may also end a fraction of its timer period early; the transmitter needs the whole
  // pause, so the rest is waited out on the performance counter.
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const LONGLONG ticks = frequency.QuadPart * ms.count() / 1000;
  ::Sleep(static_cast<DWORD>(ms.count()));
  for (QueryPerformanceCounter(&now); now.QuadPart - start.QuadPart < ticks; QueryPerformanceCounter(&now)) {
    ::Sleep(0);
  }
#else
  std::this_thread::sleep_for(ms);
#endif
}

}  // namespace krv
