#include "storage/review.h"

#include <ctime>

#include "storage/changed_since.h"

namespace krv {

namespace {

// The times a unit's repeated writes are listed with; the rest are counted.
constexpr std::size_t kTimesListed = 5;

}  // namespace

const char* ExceptionWord(ExceptionKind kind) {
  switch (kind) {
    case ExceptionKind::VerificationDiffered: return "verification differed";
    case ExceptionKind::NoReply: return "no reply to the verification";
    case ExceptionKind::FoundChanged: return "changed since its last write";
    case ExceptionKind::WrittenAgain: return "written more than once";
    case ExceptionKind::ChainBroken: return "chain broken";
    case ExceptionKind::LineCut: return "line cut off";
  }
  return "";
}

void Review::Emit(const ReviewException& e) {
  ++count_;
  sink_(e);
}

void Review::Take(const LoggedWrite& w, const std::string& station) {
  const auto [it, first] = units_.try_emplace(w.entry.serialNumber);
  Unit& u = it->second;
  if (span_.Holds(w.entry.when) && (span_.station.empty() || station == span_.station)) {
    ReviewException e;
    e.time = w.time;
    e.serial = w.entry.serialNumber;
    e.station = station;
    e.line = w.line;
    if (!first) {
      if (auto changed = ChangedSinceLastWrite(u.last, u.lastStation, w.entry.before, true, '.')) {
        e.kind = ExceptionKind::FoundChanged;
        e.detail = "found " + changed->heading;
        e.lines = std::move(changed->fields);
        Emit(e);
        e.lines.clear();
      }
    }
    if (w.entry.outcome != WriteOutcome::Verified) {
      const bool differed = w.entry.outcome == WriteOutcome::Differed;
      e.kind = differed ? ExceptionKind::VerificationDiffered : ExceptionKind::NoReply;
      e.detail = differed ? "the settings read back differed from those written"
                          : "nothing came back to the read that verifies the write";
      Emit(e);
    }
    ++u.inSpan;
    if (u.times.size() < kTimesListed) u.times.push_back(w.time + " at " + station);
    u.time = w.time;
    u.station = station;
    u.line = w.line;
  }
  u.last = w;
  u.lastStation = station;
}

void Review::Finish() {
  for (const auto& [serial, u] : units_) {
    if (u.inSpan < 2) continue;
    ReviewException e;
    e.kind = ExceptionKind::WrittenAgain;
    e.time = u.time;
    e.serial = serial;
    e.station = u.station;
    e.line = u.line;
    e.detail = "written " + std::to_string(u.inSpan) + " times in the span:";
    e.lines = u.times;
    if (u.inSpan > u.times.size()) e.lines.push_back("and " + std::to_string(u.inSpan - u.times.size()) + " more");
    Emit(e);
  }
}

void Review::Break(ExceptionKind kind, const std::string& station, std::size_t line, const std::string& detail) {
  ReviewException e;
  e.kind = kind;
  e.station = station;
  e.line = line;
  e.detail = detail;
  Emit(e);
}

bool ReviewServiceLog(const std::string& path, const ReviewSpan& span, const ExceptionSink& sink,
                      std::size_t& count, std::string& error) {
  count = 0;
  ServiceLogReader reader;
  if (!reader.Open(path, error)) return false;
  Review review(span, sink);
  if (FileExists(path)) {
    const ChainCheck check = VerifyServiceLog(reader.Source());
    if (check.fault == ChainFault::CannotRead) {
      error = "cannot read the service log " + path + ": " + check.error;
      return false;
    }
    if (check.fault != ChainFault::None) review.Break(ExceptionKind::ChainBroken, "", check.line, DescribeChainCheck(check));
    if (check.cut.count > 0) {
      review.Break(ExceptionKind::LineCut, "", check.cut.named.front(),
                   check.cut.Text() + (check.cut.count == 1 ? " was" : " were") +
                       " cut off while written (the program was stopped, or the disk was full): a write may be "
                       "missing from the log");
    }
  }
  LogLine line;
  while (reader.Next(line)) {
    if (line.readable) review.Take(line.write, WriteStation(line.write, true));
  }
  if (!reader.Error().empty()) {
    error = "cannot read the service log " + path + ": " + reader.Error();
    return false;
  }
  review.Finish();
  count = review.Count();
  return true;
}

std::optional<std::time_t> ReviewDate(const std::string& text, bool endOfDay) {
  if (text.size() != 10) return ParseIso8601(text);
  if (!ParseIso8601(text + "T00:00:00Z")) return std::nullopt;
  // The start of that day in local time, and of the next for its end; a day that does not exist (30
  // February) comes back from the calendar as another.
  std::tm day{};
  day.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  day.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  day.tm_mday = std::stoi(text.substr(8, 2));
  day.tm_isdst = -1;
  std::tm asked = day;
  const std::time_t start = std::mktime(&day);
  if (start == static_cast<std::time_t>(-1) || day.tm_mday != asked.tm_mday || day.tm_mon != asked.tm_mon) {
    return std::nullopt;
  }
  if (!endOfDay) return start;
  ++asked.tm_mday;
  return std::mktime(&asked) - 1;
}

}  // namespace krv
