#include "storage/recording.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "protocol/records.h"
#include "storage/files.h"
#include "storage/iso_time.h"
#include "storage/text_lines.h"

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
    // A file that is not a recording (a settings file chosen by mistake) is never added to.
    const std::string_view header(kRecordingHeader, std::char_traits<char>::length(kRecordingHeader) - 1);
    std::string head;
    if (!file.ReadAt(0, header.size() + 2, head, error)) return false;
    if (!head.starts_with(header) || (head.size() > header.size() && head[header.size()] != '\n' &&
                                      head.substr(header.size()) != "\r\n")) {
      error = path + " is no recording of this program (its first line is not a recording's header); nothing is "
                     "added to it";
      return false;
    }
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

namespace {

void Problem(Recording& recording, std::size_t line, std::string what) {
  if (recording.problems.size() < Recording::kProblemsKept) {
    recording.problems.push_back({static_cast<int>(line), std::move(what)});
  }
  ++recording.problemCount;
}

bool ReadFrom(ByteSource& source, Recording& recording, std::string& error) {
  recording = {};
  LineReader lines(source, kMaxRecordingLine);
  const std::string header(kRecordingHeader, std::char_traits<char>::length(kRecordingHeader) - 1);
  TextLine line;
  while (lines.Next(line)) {
    if (!line.ended) {
      // Even a cut line that happens to parse may have lost digits: it is not taken.
      Problem(recording, line.number, "cut off");
      break;
    }
    if (line.tooLong) {
      Problem(recording, line.number, "longer than " + std::to_string(kMaxRecordingLine) + " bytes");
      continue;
    }
    if (line.number == 1) {
      if (line.text != header) Problem(recording, 1, "the header \"" + header + "\" expected");
      continue;
    }
    if (recording.samples.size() == kMaxRecordedSamples) {
      Problem(recording, line.number,
              "more than " + std::to_string(kMaxRecordedSamples) + " samples: the rest is not read");
      break;
    }
    RecordedSample sample;
    if (std::string why = ParseLine(line.text, sample); !why.empty()) {
      Problem(recording, line.number, std::move(why));
      continue;
    }
    recording.samples.push_back(std::move(sample));
  }
  error = lines.Error();
  return error.empty();
}

}  // namespace

Recording ParseRecording(std::string_view text) {
  Recording recording;
  TextBytes bytes(text);
  std::string error;
  ReadFrom(bytes, recording, error);
  return recording;
}

bool ReadRecording(const std::string& path, Recording& recording, std::string& error) {
  ReadOnlyFile file;
  if (!file.Open(path, error)) return false;
  return ReadFrom(file, recording, error);
}

}  // namespace krv
