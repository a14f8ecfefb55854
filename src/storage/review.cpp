#include "storage/review.h"

#include <algorithm>
#include <limits>

#include "storage/changed_since.h"
#include "storage/history.h"
#include "storage/iso_time.h"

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

void Review::Emit(const ReviewException& e, std::time_t when) { held_.emplace_back(when, e); }

void Review::Take(const LoggedWrite& w, const std::string& station) {
  Unit& u = units_[w.entry.serialNumber];
  const bool finding = !IsWrite(w.entry);
  const bool inSpan = span_.Holds(w.entry.when) && (span_.station.empty() || station == span_.station);
  ReviewException e;
  e.time = w.time;
  e.serial = w.entry.serialNumber;
  e.station = station;
  e.line = w.line;
  // Found changed, by a read or by a write's own read before it; once for what was found.
  if (inSpan && !(u.found && *u.found == w.entry.before)) {
    std::optional<ChangedSince> changed;
    if (u.written) {
      changed = ChangedSinceLastWrite(u.last, u.lastStation, w.entry.before, true, '.');
    } else if (finding) {
      // Its last write is not among those reviewed (another station's, or older than the log): the
      // finding's own line holds what that write left.
      changed = ChangedSinceLastWrite(w, station, w.entry.before, true, '.');
      if (changed) changed->heading = "changed since its last write:";
    }
    if (changed) {
      e.kind = ExceptionKind::FoundChanged;
      e.detail = "found " + changed->heading;
      e.lines = std::move(changed->fields);
      Emit(e, w.entry.when);
      e.lines.clear();
    }
  }
  if (finding) {
    if (inSpan) u.found = w.entry.before;
    return;
  }
  u.found.reset();
  // A unit checked and found set already was not written.
  if (inSpan && w.entry.outcome != WriteOutcome::AlreadySet) {
    if (w.entry.outcome != WriteOutcome::Verified) {
      const bool differed = w.entry.outcome == WriteOutcome::Differed;
      e.kind = differed ? ExceptionKind::VerificationDiffered : ExceptionKind::NoReply;
      e.detail = differed ? "the settings read back differed from those written"
                          : "nothing came back to the read that verifies the write";
      Emit(e, w.entry.when);
    }
    ++u.inSpan;
    if (u.times.size() < kTimesListed) u.times.push_back(HistoryTime(w.time) + " at " + station);
    u.time = w.time;
    u.when = w.entry.when;
    u.station = station;
    u.line = w.line;
  }
  u.written = true;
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
    Emit(e, u.when);
  }
  // In the order of time, whoever found them; a break, which has no time, first.
  std::stable_sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  count_ += held_.size();
  for (const auto& [when, e] : held_) sink_(e);
  held_.clear();
}

void Review::Break(ExceptionKind kind, const std::string& station, std::size_t line, const std::string& detail) {
  ReviewException e;
  e.kind = kind;
  e.station = station;
  e.line = line;
  e.detail = detail;
  Emit(e, std::numeric_limits<std::time_t>::min());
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
    if (check.fault != ChainFault::None) {
      review.Break(ExceptionKind::ChainBroken, "", check.line, DescribeChainCheck(check));
    }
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
  // Midnight in UTC by the one parser; a day that does not exist (30 February) comes back as another.
  const std::optional<std::time_t> utc = ParseIso8601(text + "T00:00:00Z");
  if (!utc || Iso8601(*utc, 0).substr(0, 10) != text) return std::nullopt;
  // Then the day's start (or the next day's) in local time: the offset taken where that start lies.
  const std::time_t day = *utc + (endOfDay ? 86400 : 0);
  std::time_t local = day - UtcOffsetAt(day);
  local = day - UtcOffsetAt(local);
  return endOfDay ? local - 1 : local;
}

}  // namespace krv
