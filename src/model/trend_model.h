#pragma once
// The trend window's state and picture: the live samples of the session (or a recording opened from a
// file), the span, the scale, the stability rule and the recording in progress. Draw() computes every
// line and text in pixels; a front end paints them as given and builds its few controls from the texts.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/controls.h"
#include "model/trend.h"

namespace krv {

struct TrendPoint {
  int x = 0, y = 0;
  bool operator==(const TrendPoint&) const = default;
};

enum class TrendTextRole { Axis, Stats, Stable, Settling, Note };
enum class TrendAlign { Left, Right, Center };
struct TrendText {
  Rect box;
  std::string text;
  TrendAlign align = TrendAlign::Left;
  TrendTextRole role = TrendTextRole::Axis;
};

// The font a front end paints with, measured: the width of a digit and the line's height.
struct TrendMetrics {
  int width = 800, height = 400;
  int digitWidth = 7, lineHeight = 16;
};

struct TrendPicture {
  Rect plot;                                   // the frame the lines stay inside
  std::vector<int> gridY, gridX;               // at the ticks
  std::vector<std::vector<TrendPoint>> lines;  // one polyline per unbroken run
  std::vector<TrendText> texts;
};

class TrendModel {
 public:
  // A live sample of the session.
  struct LiveSample {
    int64_t ms = 0;
    float value = 0;
    std::string unit;
  };
  void AddLive(const LiveSample& sample);
  void MonitoringStopped();  // a gap follows; the cue waits for new samples
  const TrendBuffer& Live() const { return live_; }
  bool Monitoring() const { return monitoring_; }

  // What the window shows: the live trend, or a recording read from a file (shown whole: span All).
  bool ShowingRecording() const { return !shownFile_.empty(); }
  void ShowRecording(const std::string& path, TrendBuffer samples, const std::string& unit);
  void ShowLive();
  const TrendBuffer& Shown() const { return ShowingRecording() ? file_ : live_; }
  const std::string& Unit() const { return ShowingRecording() ? fileUnit_ : unit_; }

  void SetSpan(TrendSpan span) { span_ = span; }
  TrendSpan Span() const { return span_; }
  void SetAutoScale() { fixed_.reset(); }
  void SetFixedScale(double low, double high);
  bool AutoScale() const { return !fixed_; }
  // The rule follows the quantity until the user changes it.
  void SetStabilityRule(StabilityRule rule) { rule_ = rule; }
  StabilityRule Rule() const;

  // The trend window's typed fields: a fixed range and the stability rule (band, minutes). A text that is
  // no number, or a band or time not above zero, changes nothing; the fields then show the rule in force.
  bool TypeFixedScale(const std::string& low, const std::string& high, char decimalSeparator);
  bool TypeStabilityRule(const std::string& band, const std::string& minutes, char decimalSeparator);
  std::string FixedLowText(char decimalSeparator) const;
  std::string FixedHighText(char decimalSeparator) const;
  std::string BandText(char decimalSeparator) const;
  std::string MinutesText(char decimalSeparator) const;

  // Recording to a file: each live sample's line goes there from now on.
  void StartRecording(const std::string& path) { recordingPath_ = path; }
  void StopRecording() { recordingPath_.clear(); }
  const std::string& RecordingPath() const { return recordingPath_; }

  // The span shown, the statistics over it and the cue as of `nowMs` (the clock; a recording ends at its
  // last sample).
  void SpanBounds(int64_t nowMs, int64_t& fromMs, int64_t& toMs) const;
  TrendStats Stats(int64_t nowMs) const;
  StabilityCue Cue() const;
  std::string StatsText(int64_t nowMs, bool english, char decimalSeparator) const;
  std::string CueText(bool english) const;  // empty while there is nothing to judge

  TrendPicture Draw(const TrendMetrics& metrics, int64_t nowMs, bool english, char decimalSeparator,
                    long utcOffsetSeconds) const;

 private:
  TrendBuffer live_;
  TrendBuffer file_{kTrendCapacity};
  std::string unit_, fileUnit_, shownFile_;
  bool monitoring_ = false;
  TrendSpan span_ = kDefaultTrendSpan;
  TrendSpan liveSpan_ = kDefaultTrendSpan;  // the live trend's, while a recording is shown
  std::optional<std::pair<double, double>> fixed_;
  std::optional<StabilityRule> rule_;
  std::string recordingPath_;
  // The cue replays the last run: kept until a sample, the rule or the trend shown changes, so a repaint
  // does not replay a day of samples.
  struct CueKey {
    std::size_t size = 0;
    int64_t lastMs = 0;
    double band = 0;
    int64_t windowMs = 0;
    bool operator==(const CueKey&) const = default;
  };
  mutable std::optional<std::pair<CueKey, StabilityCue>> cue_;
};

// "4 min 05 s", "1 h 02 min", "12 s".
std::string DurationText(int64_t ms);

}  // namespace krv
