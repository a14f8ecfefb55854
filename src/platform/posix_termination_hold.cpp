#include <signal.h>

#include <cstddef>

#include "platform/termination_hold.h"

namespace krv {

namespace {

// A caught signal is held rather than masked: the program's other threads would take a masked one.
constexpr int kHeld[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::size_t kCount = sizeof kHeld / sizeof kHeld[0];
struct sigaction previous[kCount];
volatile sig_atomic_t pending[kCount];

extern "C" void OnHeldSignal(int signal) {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (kHeld[i] == signal) pending[i] = 1;
  }
}

}  // namespace

TerminationHold::TerminationHold() {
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
  for (std::size_t i = 0; i < kCount; ++i) sigaction(kHeld[i], &previous[i], nullptr);
  for (std::size_t i = 0; i < kCount; ++i) {
    if (pending[i]) raise(kHeld[i]);
  }
}

}  // namespace krv
