#pragma once
// Holds the requests that end the program by default (a termination signal, a hang-up, Ctrl+C, quit)
// while a settings block goes out: the transmitter takes a block whole or waits for the rest of it, and
// the next byte anyone sends would complete a cut one. A request that came meanwhile takes its course
// once the object is gone. On Windows the window holds the session's end itself (Host::WriteUnderWay).
namespace krv {

class TerminationHold {
 public:
  TerminationHold();
  ~TerminationHold();
  TerminationHold(const TerminationHold&) = delete;
  TerminationHold& operator=(const TerminationHold&) = delete;
};

}  // namespace krv
