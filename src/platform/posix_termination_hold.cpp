#include <signal.h>

#include <cstddef>
#include <mutex>

#include "platform/termination_hold.h"

namespace krv {

namespace {

// A caught signal is held rather than masked: the program's other threads would take a masked one.
constexpr int kHeld[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t kCount = sizeof kHeld / sizeof kHeld[0];
struct sigaction previous[kCount];
volatile sig_atomic_t pending[kCount];
// Several slots of a station write at once: the first hold takes the signals, the last one gives them
// back, so an inner hold never saves (and later restores) the held handler as the program's own.
std::mutex holdMutex;
int holders = 0;

extern "C" void OnHeldSignal(int signal) {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (kHeld[i] == signal) pending[i] = 1;
  }
}

}  // namespace

TerminationHold::TerminationHold() {
  std::lock_guard<std::mutex> lock(holdMutex);
  if (holders++ > 0) return;
  struct sigaction action{};
  action.sa_handler = OnHeldSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kCount; ++i) {
    pending[i] = 0;
    sigaction(kHeld[i], &action, &previous[i]);
  }
}

TerminationHold::~TerminationHold() {
  std::lock_guard<std::mutex> lock(holdMutex);
  if (--holders > 0) return;
  for (std::size_t i = 0; i < kCount; ++i) sigaction(kHeld[i], &previous[i], nullptr);
  for (std::size_t i = 0; i < kCount; ++i) {
    if (pending[i]) raise(kHeld[i]);
  }
}

}  // namespace krv
