/*
 * Draws a 30-column text bar: Begin starts it, Advance fills it by adding slept milliseconds
 * against the expected total, and End wipes it from the line. Each draw goes back to the start of
 * the line with a carriage return.
 */
#include "cli/progress.h"

#include <algorithm>

namespace krv {

namespace {
constexpr int kWidth = 30;
}

void ProgressBar::Begin(const std::string& label, std::chrono::milliseconds expected) {
  label_ = label;
  expectedMs_ = std::max<double>(1, static_cast<double>(expected.count()));
  doneMs_ = 0;
  drawn_ = -1;
  active_ = true;
  Draw();
}

void ProgressBar::Advance(std::chrono::milliseconds ms) {
  if (!active_) return;
  doneMs_ += static_cast<double>(ms.count());
  Draw();
}

void ProgressBar::Draw() {
  if (!shown_) return;
  // The percent is capped at 99, so the bar never reads complete before End is called. For
  // example, 500 of 2000 ms gives 25%, which fills 7 of the 30 cells.
  const int percent = std::min(99, static_cast<int>(100 * doneMs_ / expectedMs_));
  if (percent == drawn_) return;
  drawn_ = percent;
  const int filled = percent * kWidth / 100;
  out_ << '\r' << label_ << " [" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent << '%' << std::flush;
}

void ProgressBar::End() {
  if (active_ && shown_) out_ << '\r' << std::string(label_.size() + kWidth + 10, ' ') << '\r' << std::flush;
  active_ = false;
}

}  // namespace krv
