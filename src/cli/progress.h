#pragma once
// A progress bar on the error stream while the line is busy, drawn only where that stream is a terminal.
// It advances with the pauses the protocol takes, through a Clock that passes them on.
#include <chrono>
#include <ostream>
#include <string>

#include "serial/clock.h"

namespace krv {

class ProgressBar {
 public:
  ProgressBar(std::ostream& out, bool shown) : out_(out), shown_(shown) {}
  void Begin(const std::string& label, std::chrono::milliseconds expected);
  void Advance(std::chrono::milliseconds ms);
  void End();  // clears the line

 private:
  void Draw();
  std::ostream& out_;
  bool shown_;
  bool active_ = false;
  std::string label_;
  double expectedMs_ = 1;
  double doneMs_ = 0;
  int drawn_ = -1;
};

class ProgressClock final : public Clock {
 public:
  ProgressClock(Clock& inner, ProgressBar& bar) : inner_(inner), bar_(bar) {}
  void Sleep(std::chrono::milliseconds ms) override {
    inner_.Sleep(ms);
    bar_.Advance(ms);
  }

 private:
  Clock& inner_;
  ProgressBar& bar_;
};

}  // namespace krv
