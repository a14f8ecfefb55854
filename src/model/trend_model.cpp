/*
 * Holds the trend's state for a window: the live buffer fed by AddLive, an optional recording
 * shown in its place, the span, a fixed value scale and a stability rule typed in. SpanBounds
 * turns the span into a time range over whichever buffer is shown. Stats, Cue and Draw all build
 * on that range. Draw lays out one TrendPicture from the texts, axes and per-column lines, so a
 * front end only paints it. The cue is cached and recomputed only when the live samples or the
 * rule change.
 */
#include "model/trend_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "presentation/live_format.h"
#include "presentation/numbers.h"
#include "presentation/trend_texts.h"

namespace krv {

void TrendModel::AddLive(const LiveSample& sample) {
  // unit_ starts empty, so the first sample takes the unit without clearing anything.
  if (sample.unit != unit_) {
    // Another quantity (or another transmitter's) does not continue the line of the last one.
    if (!unit_.empty()) live_.Clear();
    unit_ = sample.unit;
  }
  monitoring_ = true;
  live_.Add(sample.ms, sample.value);
}

// The break makes the next live sample start a new run, and clearing monitoring_ hides the cue
// until samples come again.
void TrendModel::MonitoringStopped() {
  monitoring_ = false;
  live_.Break();
}

void TrendModel::ShowRecording(const std::string& path, TrendBuffer samples, const std::string& unit) {
  // A recording is shown whole, from its first sample to its last, whatever its length; the live
  // trend's span comes back with it.
  if (!ShowingRecording()) liveSpan_ = span_;
  span_ = TrendSpan::All;
  shownFile_ = path;
  file_ = std::move(samples);
  fileUnit_ = unit;
}

// The span is restored only if a recording was shown; Clear also frees the recording's memory.
void TrendModel::ShowLive() {
  if (ShowingRecording()) span_ = liveSpan_;
  shownFile_.clear();
  file_.Clear();
}

void TrendModel::SetFixedScale(double low, double high) {
  if (low > high) std::swap(low, high);
  fixed_ = std::make_pair(low, high);
}

bool TrendModel::TypeFixedScale(const std::string& low, const std::string& high, char sep) {
  const std::optional<double> lo = ParseNumber(low, sep), hi = ParseNumber(high, sep);
  // On any rejection the previous scale stays. Equal ends are refused because they leave no range
  // to draw.
  if (!lo || !hi || !std::isfinite(*lo) || !std::isfinite(*hi) || *lo == *hi) return false;
  SetFixedScale(*lo, *hi);
  return true;
}

bool TrendModel::TypeStabilityRule(const std::string& band, const std::string& minutes, char sep) {
  const std::optional<double> b = ParseNumber(band, sep), m = ParseNumber(minutes, sep);
  // The band must be positive and finite; the minutes must be positive and at most a day. NaN
  // fails the > 0 tests, and infinity fails the day limit. With sep ',', "2,5" minutes becomes
  // 150000 ms.
  if (!b || !m || !(*b > 0) || !(*m > 0) || !std::isfinite(*b) || *m > 24 * 60) return false;
  SetStabilityRule({*b, static_cast<int64_t>(std::llround(*m * 60'000))});
  return true;
}

std::string TrendModel::FixedLowText(char sep) const { return fixed_ ? FormatGeneral(fixed_->first, sep) : ""; }
std::string TrendModel::FixedHighText(char sep) const { return fixed_ ? FormatGeneral(fixed_->second, sep) : ""; }
std::string TrendModel::BandText(char sep) const { return FormatGeneral(Rule().band, sep); }
std::string TrendModel::MinutesText(char sep) const {
  return FormatGeneral(static_cast<double>(Rule().windowMs) / 60'000, sep);
}

// A rule typed in wins; otherwise the default follows the shown unit's label.
StabilityRule TrendModel::Rule() const { return rule_ ? *rule_ : DefaultStability(Unit()); }

void TrendModel::SpanBounds(int64_t nowMs, int64_t& fromMs, int64_t& toMs) const {
  const TrendBuffer& b = Shown();
  // A recording ends at its last sample. A live trend ends now, but never before its last sample,
  // which the clock may have placed ahead of nowMs.
  toMs = ShowingRecording() ? (b.Empty() ? 0 : b.Last().ms) : nowMs;
  if (!b.Empty()) toMs = std::max(toMs, b.Last().ms);
  const int64_t span = SpanMs(span_);
  // OneMinute at now 100000 gives 40000 to 100000. All starts at the first kept sample, or at toMs
  // when nothing is kept.
  fromMs = span > 0 ? toMs - span : (b.Empty() ? toMs : b[0].ms);
}

TrendStats TrendModel::Stats(int64_t nowMs) const {
  int64_t from = 0, to = 0;
  SpanBounds(nowMs, from, to);
  return StatsOver(Shown(), from, to);
}

StabilityCue TrendModel::Cue() const {
  // The cue tells how the unit behaves now: a recording's past says nothing of that.
  if (ShowingRecording() || !monitoring_) return {};
  const StabilityRule rule = Rule();
  // The size alone does not change once the ring is full, so the last sample's time is part of the
  // key too.
  const CueKey key{live_.Size(), live_.Empty() ? 0 : live_.Last().ms, rule.band, rule.windowMs};
  if (!cue_ || !(cue_->first == key)) cue_ = std::make_pair(key, StabilityOf(live_, rule));
  return cue_->second;
}

// Negative input counts as 0. 59999 gives "59 s", 125000 gives "2 min 05 s" and 3725000 gives "1 h
// 02 min".
std::string DurationText(int64_t ms) {
  const int64_t s = std::max<int64_t>(ms, 0) / 1000;
  char buf[48];
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%lld s", static_cast<long long>(s));
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%lld min %02lld s", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  else
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60));
  return buf;
}

namespace {

// The statistics are written as the live value box writes the value.
std::string ValueText(double v, const std::string& unit, char sep) {
  // A unit not in the table falls back to the table's first row; when several rows match, the last
  // one wins.
  const QuantityRow* row = &kQuantityTable[0];
  for (const QuantityRow& r : kQuantityTable) {
    if (r.unitLabel == unit) row = &r;
  }
  return FormatLiveValue(static_cast<float>(v), *row, sep);
}

}  // namespace

std::string TrendModel::StatsText(int64_t nowMs, bool english, char sep) const {
  const TrendStats s = Stats(nowMs);
  // With no samples in the span, only the unit is shown.
  if (s.count == 0) return Unit();
  const std::string& u = Unit();
  return std::string(txt::kLast(english)) + " " + ValueText(s.last, u, sep) + "   " + txt::kMinimum(english) +
         " " + ValueText(s.min, u, sep) + "   " + txt::kMaximum(english) + " " + ValueText(s.max, u, sep) + "   " +
         txt::kMean(english) + " " + ValueText(s.mean, u, sep) + "   " + u;
}

std::string TrendModel::CueText(bool english) const {
  const StabilityCue cue = Cue();
  switch (cue.state) {
    case Stability::None: return {};
    case Stability::Settling: return txt::kSettling(english);
    // The time shown runs from the sample that began the stable stretch to the last sample, not to
    // the clock's now.
    case Stability::Stable: return txt::kStableFor(english) + DurationText(cue.atMs - cue.sinceMs);
  }
  return {};
}

TrendPicture TrendModel::Draw(const TrendMetrics& m, int64_t nowMs, bool english, char sep,
                              long utcOffsetSeconds) const {
  TrendPicture p;
  const int line = m.lineHeight;
  int top = 4;
  // The statistics take the left two-thirds of the top line and the cue the right third.
  p.texts.push_back({{6, top, m.width * 2 / 3, line}, StatsText(nowMs, english, sep), TrendAlign::Left,
                     TrendTextRole::Stats});
  const StabilityCue cue = Cue();
  if (cue.state != Stability::None) {
    p.texts.push_back({{m.width * 2 / 3, top, m.width / 3 - 8, line}, CueText(english), TrendAlign::Right,
                       cue.state == Stability::Stable ? TrendTextRole::Stable : TrendTextRole::Settling});
  }
  top += line + 2;
  std::string note;
  if (ShowingRecording())
    note = txt::kShowingRecording(english) + shownFile_;
  else if (!recordingPath_.empty())
    note = txt::kRecordingTo(english) + recordingPath_;
  if (!note.empty()) {
    p.texts.push_back({{6, top, m.width - 12, line}, note, TrendAlign::Left, TrendTextRole::Note});
    top += line + 2;
  }

  int64_t from = 0, to = 0;
  SpanBounds(nowMs, from, to);
  const TrendBuffer& b = Shown();
  const TrendStats stats = StatsOver(b, from, to);
  // A twentieth of the values' spread above and below, so a line that settles at its lowest value does not
  // lie on the frame.
  const double margin = stats.count ? (static_cast<double>(stats.max) - stats.min) / 20 : 0;
  ValueAxis axis = fixed_ ? FixedAxis(fixed_->first, fixed_->second)
                          : (stats.count ? AutoAxis(stats.min - margin, stats.max + margin) : AutoAxis(0, 1));
  std::size_t widest = 1;
  std::vector<std::string> tickTexts;
  for (double t : axis.ticks) {
    tickTexts.push_back(TickText(t, axis.decimals, sep));
    widest = std::max(widest, tickTexts.back().size());
  }
  // The plot starts right of the widest tick text, counted in digit widths plus one.
  const int left = static_cast<int>(widest + 1) * m.digitWidth + 4;
  p.plot = {left, top + line / 2, std::max(m.width - left - 12, 1), std::max(m.height - top - line / 2 - line - 8, 1)};
  const Rect& r = p.plot;
  const auto yOf = [&](double v) {
    // The high end maps to the top. Values outside a fixed scale are pinned to the frame by the
    // clamp. On axis 0 to 8 with a height of 101, the value 2 gives f 0.75, 75 pixels below the
    // top.
    const double f = (axis.high - v) / (axis.high - axis.low);
    return r.top + static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * (r.height - 1)));
  };
  for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
    const int y = yOf(axis.ticks[i]);
    p.gridY.push_back(y);
    p.texts.push_back({{0, y - line / 2, left - 6, line}, tickTexts[i], TrendAlign::Right, TrendTextRole::Axis});
  }
  // About one time interval per 110 pixels of plot width, at least one.
  const TimeTicks times = TimeAxisTicks(from, to, std::max(r.width / 110, 1), utcOffsetSeconds);
  const double perPixel = static_cast<double>(std::max<int64_t>(to - from, 1)) / r.width;
  for (int64_t t : times.ticks) {
    const int x = r.left + static_cast<int>(static_cast<double>(t - from) / perPixel);
    p.gridX.push_back(x);
    // The label is the local time of day; the modulo of a time before 1970 is negative, so a day
    // is added back.
    const int64_t local = (t / 1000 + utcOffsetSeconds) % 86400;
    const long long daySeconds = local < 0 ? local + 86400 : local;
    char buf[16];
    if (times.stepMs < 60'000)
      std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", daySeconds / 3600, daySeconds / 60 % 60, daySeconds % 60);
    else
      std::snprintf(buf, sizeof buf, "%02lld:%02lld", daySeconds / 3600, daySeconds / 60 % 60);
    // Centred under its tick, but inside the window: a label at the plot's right end is not cut.
    const int width = 10 * m.digitWidth;
    const int labelLeft = std::clamp(x - width / 2, 0, std::max(m.width - width - 2, 0));
    p.texts.push_back({{labelLeft, r.top + r.height + 4, width, line}, buf, TrendAlign::Center, TrendTextRole::Axis});
  }

  // A column that does not join starts a new polyline. Each column adds its first, min, max and
  // last points, skipping repeats, so a spike inside one pixel still shows as a vertical stroke.
  for (const TrendColumn& c : ReduceToColumns(b, from, to, r.width)) {
    if (!c.joinsPrevious || p.lines.empty()) p.lines.emplace_back();
    std::vector<TrendPoint>& run = p.lines.back();
    const int x = r.left + c.x;
    for (float v : {c.first, c.min, c.max, c.last}) {
      const TrendPoint point{x, yOf(v)};
      if (run.empty() || !(run.back() == point)) run.push_back(point);
    }
  }
  // An empty span gets a centred note, so an empty frame is not left unexplained.
  if (stats.count == 0) {
    p.texts.push_back({{r.left, r.top + r.height / 2 - line / 2, r.width, line}, txt::kNoSamples(english),
                       TrendAlign::Center, TrendTextRole::Note});
  }
  return p;
}

}  // namespace krv
