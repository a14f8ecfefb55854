// Any bytes as a recording: read without a crash, every sample taken has a unit, a serial number and a
// device type, and the lines not taken are counted with the first of them named by a line in the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "storage/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const krv::Recording r = krv::ParseRecording(text);
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (r.problems.size() > krv::Recording::kProblemsKept || r.problems.size() > r.problemCount) __builtin_trap();
  if (r.samples.size() + r.problemCount > lines + 1) __builtin_trap();
  for (const krv::RecordingProblem& p : r.problems) {
    if (p.line < 1 || static_cast<std::size_t>(p.line) > lines + 1 || p.what.empty()) __builtin_trap();
  }
  for (const krv::RecordedSample& s : r.samples) {
    if (s.unit.empty() || s.serialNumber.empty() || s.deviceType.empty()) __builtin_trap();
  }
  return 0;
}
