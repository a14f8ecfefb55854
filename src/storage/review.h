#pragma once
// The review of a service log (or of the central record): only its exceptions, for the plant's quality
// people. A write whose verification differed or got no reply, a unit found changed since its last write,
// a unit written more than once in the span, and a break in a chain; nothing else.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/service_log.h"

namespace krv {

// What is reviewed: writes from `since` up to `until` (either open), of one station (all when empty).
struct ReviewSpan {
  std::optional<std::time_t> since, until;
  std::string station;
  bool Holds(std::time_t when) const { return (!since || when >= *since) && (!until || when <= *until); }
};

enum class ExceptionKind {
  VerificationDiffered,
  NoReply,
  FoundChanged,   // the unit held other settings than its last write left
  WrittenAgain,   // written more than once in the span
  ChainBroken,    // a line (or a row) changed, removed or put in
  LineCut,        // a line cut off while it was written: a write that may be missing
};

struct ReviewException {
  ExceptionKind kind = ExceptionKind::VerificationDiffered;
  std::string time;                // as logged; "" for a break in a chain
  std::optional<int32_t> serial;
  std::string station;             // where: the station's name, or the log's computer
  std::size_t line = 0;            // the line in that station's log; 0 when none
  std::string detail;              // one English sentence, or the heading of `lines`
  std::vector<std::string> lines;  // the fields changed, the times written
};

// The kind in the review's words: "verification differed", "changed since its last write", ...
const char* ExceptionWord(ExceptionKind kind);

using ExceptionSink = std::function<void(const ReviewException&)>;

// Goes through writes in the order they were made and hands on the exceptions at Finish, in the order of
// their time (a break in a chain first). Holds each unit's last write and the exceptions, never the log's
// writes.
class Review {
 public:
  Review(ReviewSpan span, ExceptionSink sink) : span_(std::move(span)), sink_(std::move(sink)) {}
  // `station`: where the write was made. Every write counts as a unit's last, whether in the span or not.
  // A read's finding logged is listed as the unit found changed, and not again at the write that follows.
  void Take(const LoggedWrite& write, const std::string& station);
  void Finish();
  // A break found by a chain's check: listed whatever the span, as it may hide any write.
  void Break(ExceptionKind kind, const std::string& station, std::size_t line, const std::string& detail);
  std::size_t Count() const { return count_; }

 private:
  struct Unit {
    bool written = false;     // a write of it came before
    LoggedWrite last;         // the last write, for what the unit should hold
    std::string lastStation;
    std::optional<SettingsBlock> found;  // what a finding since that write found it holding, listed already
    std::size_t inSpan = 0;   // its writes in the span (of the station asked for)
    std::vector<std::string> times;  // their times, the first few
    std::string time;         // the last of them: its time,
    std::time_t when = 0;
    std::string station;      // station
    std::size_t line = 0;     // and its line
  };
  void Emit(const ReviewException& e, std::time_t when);

  ReviewSpan span_;
  ExceptionSink sink_;
  std::map<int32_t, Unit> units_;
  std::vector<std::pair<std::time_t, ReviewException>> held_;  // until Finish, with their times
  std::size_t count_ = 0;
};

// Reviews the log at `path`, a line at a time: its chain first, then its writes in the log's order.
// False with the reason when it cannot be read or is not ours.
bool ReviewServiceLog(const std::string& path, const ReviewSpan& span, const ExceptionSink& sink,
                      std::size_t& count, std::string& error);

// "2026-12-15" (from the start of that day, local time; `endOfDay`: up to its end) or a time in ISO 8601
// with its offset; nullopt when it is neither.
std::optional<std::time_t> ReviewDate(const std::string& text, bool endOfDay);

}  // namespace krv
