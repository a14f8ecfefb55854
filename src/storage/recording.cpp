#include "storage/recording.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "protocol/records.h"
#include "storage/files.h"
#include "storage/service_log.h"

namespace krv {

std::string DeviceTypeText(uint16_t deviceType) {
  const std::string model = ModelName(deviceType);
  return model.empty() ? std::to_string(deviceType) : model;
}

std::string RecordingLine(std::time_t when, const std::string& valueText, const std::string& unit,
                          int32_t serialNumber, uint16_t deviceType) {
  return Iso8601Local(when) + "," + valueText + "," + unit + "," + std::to_string(serialNumber) + "," +
         DeviceTypeText(deviceType) + "\n";
}

bool AppendRecording(const std::string& path, const std::string& line, std::string& error) {
  // Locked, so a second recorder on the same file gives it one header and whole lines.
  LockedAppendFile file;
  std::uint64_t size = 0;
  if (!file.Open(path, error) || !file.Size(size, error)) return false;
  std::string text;
  if (size == 0) {
    text = kRecordingHeader;
  } else {
    // A line cut by a crash is ended, so the new sample starts a line of its own.
    std::string last;
    if (!file.ReadAt(size - 1, 1, last, error)) return false;
    // A character, not a one-character literal: GCC 12 at -O3 takes the literal's copy into the string
    // for an overlapping one and warns (its bug 105329).
    if (last != "\n") text = '\n';
  }
  text += line;
  return file.AppendDurably(text, error);
}

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

// The live value's own spellings: digits with a point, or NAN, INF, -INF.
std::optional<float> ParseValue(std::string_view text) {
  if (text == "NAN") return std::numeric_limits<float>::quiet_NaN();
  if (text == "INF") return std::numeric_limits<float>::infinity();
  if (text == "-INF") return -std::numeric_limits<float>::infinity();
  if (text.empty() || text.find_first_not_of("+-0123456789.eE") != std::string_view::npos) return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("-0123456789") == std::string_view::npos;
}

// Why the line is not a sample; empty when it is one.
std::string ParseLine(std::string_view line, RecordedSample& sample) {
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() != 5) return "5 fields expected, " + std::to_string(f.size()) + " found";
  const std::optional<std::time_t> when = ParseIso8601(f[0]);
  if (!when) return "time \"" + std::string(f[0]) + "\" is not like 2026-12-15T08:03:07+01:00";
  sample.when = *when;
  sample.value.reset();
  if (!f[1].empty()) {
    sample.value = ParseValue(f[1]);
    if (!sample.value) return "value \"" + std::string(f[1]) + "\" is not a number";
  }
  if (f[2].empty()) return "no unit";
  if (!AllDigits(f[3])) return "serial number \"" + std::string(f[3]) + "\" is not a number";
  if (f[4].empty()) return "no device type";
  sample.unit = f[2];
  sample.serialNumber = f[3];
  sample.deviceType = f[4];
  return {};
}

}  // namespace

Recording ParseRecording(std::string_view text) {
  Recording recording;
  int number = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    ++number;
    const std::size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (end == std::string_view::npos) {
      // Even a cut line that happens to parse may have lost digits: it is not taken.
      recording.problems.push_back({number, "cut off"});
      break;
    }
    const std::string header(kRecordingHeader, std::char_traits<char>::length(kRecordingHeader) - 1);
    if (number == 1) {
      if (line != header) recording.problems.push_back({number, "the header \"" + header + "\" expected"});
      continue;
    }
    RecordedSample sample;
    if (const std::string why = ParseLine(line, sample); !why.empty()) {
      recording.problems.push_back({number, why});
      continue;
    }
    recording.samples.push_back(std::move(sample));
  }
  return recording;
}

bool ReadRecording(const std::string& path, Recording& recording, std::string& error) {
  std::string content;
  if (!ReadWholeFile(path, content, error)) return false;
  recording = ParseRecording(content);
  return true;
}

}  // namespace krv
