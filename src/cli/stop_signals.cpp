#include "cli/stop_signals.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace krv {

namespace {

std::atomic<int> caught{0};

void Note(int what) {
  int none = 0;
  caught.compare_exchange_strong(none, what);
}

#ifdef _WIN32
HANDLE commandEnded = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  Note(static_cast<int>(event) + 1);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process once this returns (or after its few seconds): hold it until the
    // command has finished the write it has begun.
    if (commandEnded) WaitForSingleObject(commandEnded, INFINITE);
  }
  return TRUE;
}
#else
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

extern "C" void OnStopSignal(int signal) { Note(signal); }
#endif

}  // namespace

StopSignals::StopSignals() {
#ifdef _WIN32
  commandEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  // No SA_RESTART: a question waiting for Enter gives up at once.
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &action, &previous[i]);
#endif
}

StopSignals::~StopSignals() {
#ifdef _WIN32
  CommandEnded();
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &previous[i], nullptr);
#endif
}

int StopSignals::Caught() { return caught.load(); }

int StopSignals::ExitCode() {
#ifdef _WIN32
  return 130;
#else
  const int signal = Caught();
  return signal > 0 ? 128 + signal : 130;
#endif
}

void StopSignals::CommandEnded() {
#ifdef _WIN32
  if (commandEnded) SetEvent(commandEnded);
#endif
}

void StopSignals::ResetForTest() { caught.store(0); }

}  // namespace krv
