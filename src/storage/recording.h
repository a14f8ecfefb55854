#pragma once
// Recordings of the live value: one CSV line per sample, written by the window's "Record to file..." and
// by `krvctl monitor --csv` alike, each line on the disk before the next sample; read back strictly.
//
//   time,value,unit,serial number,device type
//   2026-12-15T08:03:07+01:00,-4.6,[°Cdp],61001,KRV-61
//
// The value has a point for its decimals and is empty for a poll that found no reply.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

inline constexpr const char* kRecordingHeader = "time,value,unit,serial number,device type\n";

// "KRV-61", "KRV-62", or the number for a type without a name.
std::string DeviceTypeText(uint16_t deviceType);

// One line with its "\n". `valueText` as the live value box writes it, with a point (empty: no reply).
std::string RecordingLine(std::time_t when, const std::string& valueText, const std::string& unit,
                          int32_t serialNumber, uint16_t deviceType);

// Adds one line, with the header first in a new or empty file, and has it on the disk before returning.
bool AppendRecording(const std::string& path, const std::string& line, std::string& error);

struct RecordedSample {
  std::time_t when = 0;
  std::optional<float> value;  // none: the poll found no reply
  std::string unit;
  std::string serialNumber;
  std::string deviceType;
};

struct RecordingProblem {
  int line = 0;  // counted from 1, the header being line 1
  std::string what;
};

// A recording is read a line at a time, and up to a week and a day of samples, one every three seconds,
// are kept: the trend shows a day, and `monitor --csv` writes any length.
inline constexpr std::size_t kMaxRecordedSamples = 8 * 24 * 60 * 20;
// A sample's line is some 60 bytes; a longer line than this is none, and is not held whole.
inline constexpr std::size_t kMaxRecordingLine = 1024;

struct Recording {
  std::vector<RecordedSample> samples;
  std::vector<RecordingProblem> problems;  // lines that were not taken: the first kProblemsKept of them
  std::size_t problemCount = 0;            // and how many there were
  static constexpr std::size_t kProblemsKept = 100;
};

// Every line that parses is taken; each other one is named with its number. A last line without its
// end (the program was stopped while writing it) is not taken either. Past kMaxRecordedSamples samples
// the rest is named as one problem and not read.
Recording ParseRecording(std::string_view text);
// The file read a line at a time; false (with `error`) when it cannot be read at all.
bool ReadRecording(const std::string& path, Recording& recording, std::string& error);

}  // namespace krv
