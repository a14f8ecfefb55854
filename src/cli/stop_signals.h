#pragma once
// The requests to stop that would end krvctl by default: Ctrl+C, a hang-up (a closed terminal or a
// dropped SSH session), quit, a closed output pipe, a termination request; on Windows the console's
// Ctrl+C, Ctrl+Break, close, logoff and shutdown events. Each only raises a flag, so the commands stop
// between steps and a write that has begun is finished, verified and logged.
namespace krv {

class StopSignals {
 public:
  // Catches them for as long as the object lives; the previous handling comes back after it.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The first request caught: its signal number (the console event's code on Windows), 0 when none.
  static int Caught();
  // The exit code for a run that stopped on request: 128 + the signal, as shells report it (130 for
  // Ctrl+C); 130 on Windows.
  static int ExitCode();
  // The command has ended: on Windows a console handler that holds a close, logoff or shutdown until
  // then lets the system end the process.
  static void CommandEnded();
  static void ResetForTest();
};

}  // namespace krv
