#include "storage/service_log.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/workstation.h"
#include "platform/sha256.h"
#include "storage/files.h"
#include "storage/transmitter_settings_file.h"

#ifndef KRV_PROGRAM_VERSION
#define KRV_PROGRAM_VERSION "1.1"
#endif

namespace krv {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

long long FieldsAsUtc(const std::tm& t) {
  return DaysFromCivil(t.tm_year + 1900LL, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday)) *
             86400 +
         t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

bool LocalFields(std::time_t when, std::tm& out) {
#ifdef _WIN32
  return localtime_s(&out, &when) == 0;
#else
  return localtime_r(&when, &out) != nullptr;
#endif
}

constexpr std::size_t kFieldsV1 = 7;
constexpr std::size_t kFieldsV2 = 12;
constexpr std::size_t kFingerprintDigits = 64;

// A name as one CSV field: control characters would break the line, so they become "?"; a comma or a
// quote puts the field in quotes, with quotes doubled.
std::string CsvField(const std::string& text) {
  std::string clean;
  for (char c : text) clean += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  if (clean.find_first_of(",\"") == std::string::npos) return clean;
  std::string quoted = "\"";
  for (char c : clean) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The fields of one line; false when a quoted field is not closed.
bool SplitCsv(std::string_view line, std::vector<std::string>& fields) {
  fields.assign(1, "");
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"' && fields.back().empty()) {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return !quoted;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseBlock(const std::string& hex, SettingsBlock& block) {
  if (hex.size() != 2 * kBlockSize) return false;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    block.bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

bool IsFingerprint(const std::string& text) {
  return text.size() == kFingerprintDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool ParseInteger(const std::string& text, long long low, long long high, long long& value) {
  if (text.empty() || text.size() > 12) return false;
  std::size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  value = text[0] == '-' ? -v : v;
  return value >= low && value <= high;
}

bool ParseOutcome(const std::string& text, WriteOutcome& outcome) {
  for (WriteOutcome o : {WriteOutcome::Verified, WriteOutcome::Differed, WriteOutcome::NoReply}) {
    if (text == OutcomeText(o)) {
      outcome = o;
      return true;
    }
  }
  return false;
}

// One line without its line end, in either format; false when it is neither.
bool ParseLine(std::string_view line, LoggedWrite& out) {
  std::vector<std::string> f;
  if (!SplitCsv(line, f) || (f.size() != kFieldsV1 && f.size() != kFieldsV2)) return false;
  LoggedWrite w;
  long long serial = 0, type = 0;
  if (!ParseIso8601(f[0], w.entry.when) || !ParseInteger(f[1], INT32_MIN, INT32_MAX, serial) ||
      !ParseInteger(f[2], 0, 65535, type) || !ParseBlock(f[4], w.entry.before) || !ParseBlock(f[5], w.entry.written) ||
      !ParseOutcome(f[6], w.entry.outcome)) {
    return false;
  }
  w.time = f[0];
  w.entry.serialNumber = static_cast<int32_t>(serial);
  w.entry.deviceType = static_cast<uint16_t>(type);
  w.model = f[3];
  w.beforeChain = f.size() == kFieldsV1;
  if (!w.beforeChain) {
    if (!IsFingerprint(f[10]) || !IsFingerprint(f[11])) return false;
    // The hashed text ends with the comma before the fingerprint, which a quoted field cannot hold.
    if (line.size() < kFingerprintDigits + 1 || line.substr(line.size() - kFingerprintDigits) != f[11]) return false;
    w.entry.computer = f[7];
    w.entry.user = f[8];
    w.entry.programVersion = f[9];
    w.previousFingerprint = f[10];
    w.fingerprint = f[11];
  }
  out = std::move(w);
  return true;
}

// The lines of a text: without their "\r\n" or "\n"; a last line without its end is kept as it is.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsOurHeader(std::string_view line) {
  const std::string_view v2(kServiceLogHeader), v1(kServiceLogHeaderV1);
  return line == v2.substr(0, v2.size() - 2) || line == v1.substr(0, v1.size() - 2);
}

// The text a fingerprint is taken over: the line up to and including the comma before it.
std::string_view HashedPart(std::string_view line) { return line.substr(0, line.size() - kFingerprintDigits); }

bool OwnFingerprintHolds(std::string_view line, const LoggedWrite& w) {
  return Sha256Hex(HashedPart(line)) == w.fingerprint;
}

std::string NotOursText(const std::string& path) {
  return path + " is not a service log of this program (its first line is not the log's header); it is left as it "
                "is, and no line is added to it until it is moved away or fixed";
}

// The last fingerprint in the log, read from its end under the lock: the tail grows until a chained line
// is found or the whole file was read.
bool LastFingerprint(LockedAppendFile& file, std::uint64_t size, std::string& fingerprint, std::string& error) {
  fingerprint = kChainStart;
  for (std::uint64_t tail = 64 * 1024;; tail *= 16) {
    const std::uint64_t from = size > tail ? size - tail : 0;
    std::string text;
    if (!file.ReadAt(from, static_cast<std::size_t>(size - from), text, error)) return false;
    std::vector<std::string_view> lines = SplitLines(text);
    if (from > 0 && !lines.empty()) lines.erase(lines.begin());  // begun before the tail
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      LoggedWrite w;
      if (ParseLine(*it, w) && !w.beforeChain) {
        fingerprint = w.fingerprint;
        return true;
      }
    }
    if (from == 0) return true;
  }
}

}  // namespace

const char* OutcomeText(WriteOutcome outcome) {
  switch (outcome) {
    case WriteOutcome::Verified: return "verified";
    case WriteOutcome::Differed: return "verification differed";
    case WriteOutcome::NoReply: return "no reply";
  }
  return "";
}

bool ParseIso8601(std::string_view t, std::time_t& when) {
  // 2026-12-15T08:03:07+01:00
  if (t.size() != 25 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
      (t[19] != '+' && t[19] != '-') || t[22] != ':') {
    return false;
  }
  auto num = [&](std::size_t at, std::size_t n, long long& v) {
    v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      v = v * 10 + (t[i] - '0');
    }
    return true;
  };
  long long y, mo, d, h, mi, s, oh, om;
  if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, s) ||
      !num(20, 2, oh) || !num(23, 2, om) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) {
    return false;
  }
  const long long offset = (t[19] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
  when = static_cast<std::time_t>(DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                                  h * 3600 + mi * 60 + s - offset);
  return true;
}

ServiceLogEntry WriteEntry(std::time_t when, const DeviceImage& before, const SettingsBlock& written,
                           WriteOutcome outcome) {
  ServiceLogEntry entry;
  entry.when = when;
  entry.serialNumber = before.SerialNumber();
  entry.deviceType = before.DeviceType();
  entry.before = before.Block();
  entry.written = written;
  entry.outcome = outcome;
  entry.computer = ComputerName();
  entry.user = UserName();
  entry.programVersion = KRV_PROGRAM_VERSION;
  return entry;
}

std::string ServiceLogPath(const SettingsFile& settings) {
  return JoinPath(FolderOf(settings.Path()), kServiceLogName);
}

std::string Iso8601(std::time_t when, long offsetSeconds) {
  // The offset's own fields, then the local fields from the shifted time read as UTC.
  const long long local = static_cast<long long>(when) + offsetSeconds;
  long long days = local / 86400;
  long long secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Civil date from days (the inverse of DaysFromCivil).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);

  const long absOffset = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld%c%02ld:%02ld", y, m, d, secs / 3600,
                secs / 60 % 60, secs % 60, offsetSeconds < 0 ? '-' : '+', absOffset / 3600, absOffset / 60 % 60);
  return buf;
}

long UtcOffsetAt(std::time_t when) {
  std::tm fields{};
  if (!LocalFields(when, fields)) return 0;
  return static_cast<long>(FieldsAsUtc(fields) - static_cast<long long>(when));
}

std::string Iso8601Local(std::time_t when) { return Iso8601(when, UtcOffsetAt(when)); }

std::optional<std::time_t> ParseIso8601(std::string_view text) {
  // "2026-12-15T08:03:07+01:00" or "...Z", nothing more or less.
  auto digits = [&](std::size_t at, std::size_t n, long long& out) {
    if (at + n > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  long long y, mo, d, h, mi, s, oh = 0, om = 0;
  if (text.size() < 20 || !digits(0, 4, y) || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-' ||
      !digits(8, 2, d) || text[10] != 'T' || !digits(11, 2, h) || text[13] != ':' || !digits(14, 2, mi) ||
      text[16] != ':' || !digits(17, 2, s)) {
    return std::nullopt;
  }
  int sign = 0;
  if (text.size() == 20 && text[19] == 'Z') {
    sign = 1;
  } else if (text.size() == 25 && (text[19] == '+' || text[19] == '-') && digits(20, 2, oh) && text[22] == ':' &&
             digits(23, 2, om)) {
    sign = text[19] == '-' ? -1 : 1;
  }
  if (sign == 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || oh > 23 || om > 59) {
    return std::nullopt;
  }
  const long long local = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                          h * 3600 + mi * 60 + s;
  return static_cast<std::time_t>(local - sign * (oh * 3600 + om * 60));
}

std::string ServiceLogLine(const ServiceLogEntry& e, const std::string& previousFingerprint) {
  std::string line = Iso8601Local(e.when) + "," + std::to_string(e.serialNumber) + "," +
                     std::to_string(e.deviceType) + "," + ModelName(e.deviceType) + "," + BlockHex(e.before) + "," +
                     BlockHex(e.written) + "," + OutcomeText(e.outcome) + "," + CsvField(e.computer) + "," +
                     CsvField(e.user) + "," + CsvField(e.programVersion) + "," + previousFingerprint + ",";
  return line + Sha256Hex(line) + "\r\n";
}

bool AppendServiceLog(const std::string& path, const ServiceLogEntry& entry, std::string& error) {
  const std::string cannot = "cannot add to the service log " + path + ": ";
  LockedAppendFile file;
  std::string why;
  std::uint64_t size = 0;
  if (!file.Open(path, why) || !file.Size(size, why)) {
    error = cannot + why;
    return false;
  }
  std::string text;
  std::string previous = kChainStart;
  if (size == 0) {
    // Under the lock, so two programs creating the log at once give it one header.
    text = kServiceLogHeader;
  } else {
    std::string head;
    if (!file.ReadAt(0, static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096)), head, why)) {
      error = cannot + why;
      return false;
    }
    const std::size_t end = head.find('\n');
    if (end == std::string::npos || !IsOurHeader(SplitLines(head.substr(0, end + 1)).front())) {
      error = NotOursText(path);
      return false;
    }
    std::string last;
    if (!LastFingerprint(file, size, previous, why) || !file.ReadAt(size - 1, 1, last, why)) {
      error = cannot + why;
      return false;
    }
    // A line cut off by a crash (or between its CR and LF) is ended, so that ours stays whole; the chain
    // passes it by.
    if (last == "\r") text = "\n";
    else if (last != "\n") text = "\r\n";
  }
  text += ServiceLogLine(entry, previous);
  if (!file.AppendDurably(text, why)) {
    error = cannot + why;
    return false;
  }
  return true;
}

bool ParseServiceLog(std::string_view text, ServiceLogContent& content) {
  content = {};
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty()) return true;
  if (!IsOurHeader(lines[0])) return false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    LoggedWrite w;
    if (ParseLine(lines[i], w)) {
      w.line = i + 1;
      content.writes.push_back(std::move(w));
    } else {
      content.unreadable.push_back(i + 1);
    }
  }
  return true;
}

bool ReadServiceLog(const std::string& path, ServiceLogContent& content, std::string& error) {
  content = {};
  if (!FileExists(path)) return true;
  std::string text, why;
  if (!ReadWholeFile(path, text, why, kMaxServiceLogSize)) {
    error = "cannot read the service log " + path + ": " + why;
    return false;
  }
  if (!ParseServiceLog(text, content)) {
    error = path + " is not a service log of this program (its first line is not the log's header)";
    return false;
  }
  return true;
}

std::vector<LoggedWrite> WritesTo(const ServiceLogContent& content, int32_t serialNumber) {
  std::vector<LoggedWrite> found;
  for (auto it = content.writes.rbegin(); it != content.writes.rend(); ++it) {
    if (it->entry.serialNumber == serialNumber) found.push_back(*it);
  }
  return found;
}

ChainCheck VerifyServiceLog(std::string_view text) {
  ChainCheck check;
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty()) return check;
  if (!IsOurHeader(lines[0])) {
    check.fault = ChainFault::NotOurs;
    check.line = 1;
    return check;
  }
  std::vector<LoggedWrite> parsed(lines.size());
  std::vector<bool> readable(lines.size(), false);
  for (std::size_t i = 1; i < lines.size(); ++i) readable[i] = ParseLine(lines[i], parsed[i]);

  std::string previous = kChainStart;
  std::vector<std::pair<std::size_t, std::string>> accepted;  // line number and fingerprint
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const LoggedWrite& w = parsed[i];
    if (readable[i] && w.beforeChain && accepted.empty()) {
      ++check.beforeChain;
      continue;
    }
    const bool chained = readable[i] && !w.beforeChain;
    const bool own = chained && OwnFingerprintHolds(lines[i], w);
    if (own && w.previousFingerprint == previous) {
      previous = w.fingerprint;
      accepted.emplace_back(i + 1, w.fingerprint);
      ++check.chained;
      continue;
    }
    check.line = i + 1;
    check.fault = ChainFault::PutIn;
    // A later line goes on from the line before this one, so the chain passes this one by.
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      if (readable[j] && !parsed[j].beforeChain && parsed[j].previousFingerprint == previous &&
          OwnFingerprintHolds(lines[j], parsed[j])) {
        return check;
      }
    }
    if (own && !accepted.empty()) {
      // This line goes on from an earlier line of the chain: what lies between was put in, even when it
      // was given a fingerprint that fits.
      if (w.previousFingerprint == kChainStart) {
        check.line = accepted.front().first;
        return check;
      }
      for (std::size_t m = accepted.size() - 1; m-- > 0;) {
        if (accepted[m].second == w.previousFingerprint) {
          check.line = accepted[m + 1].first;
          return check;
        }
      }
    }
    // A line of the first format after the chain began has no place in it.
    if (readable[i] && w.beforeChain) return check;
    check.fault = own ? ChainFault::Removed : ChainFault::Changed;
    return check;
  }
  return check;
}

std::string DescribeChainCheck(const ChainCheck& c) {
  const std::string n = std::to_string(c.line);
  const std::string before =
      c.beforeChain == 0 ? ""
      : c.beforeChain == 1
          ? "; line 2 is before the chain (written without a fingerprint, so it is not protected)"
          : "; lines 2 to " + std::to_string(c.beforeChain + 1) +
                " are before the chain (written without fingerprints, so they are not protected)";
  switch (c.fault) {
    case ChainFault::None:
      return "The service log is whole: " + std::to_string(c.chained) +
             (c.chained == 1 ? " line" : " lines") + " in the chain" + before + ".";
    case ChainFault::NotOurs:
      return "Line 1 is not the header of a service log of this program.";
    case ChainFault::Changed:
      return "Line " + n + " was changed: it no longer gives its fingerprint" + before + ".";
    case ChainFault::Removed:
      return "A line was removed before line " + n + ": line " + n +
             " does not follow the line before it (or that line was replaced whole)" + before + ".";
    case ChainFault::PutIn:
      return "Line " + n + " was put in: the chain goes on past it from the line before it" + before + ".";
  }
  return "";
}

}  // namespace krv
