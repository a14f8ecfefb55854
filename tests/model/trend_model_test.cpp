// The trend, the recordings and the service rows on the window model, on the virtual clock, against the
// simulated transmitter on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "presentation/editor_rules.h"
#include "presentation/trend_texts.h"
#include "storage/recording.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using C = ControlId;
constexpr std::time_t kEpoch = 1797322987;

class TrendModelTest : public SimModelFixture {
 protected:
  TrendModelTest() {
    now = [this] { return kEpoch + static_cast<std::time_t>(clock.now.count() / 1000); };
  }
  // One live tick every 3 s: its pauses pass within the period, the rest passes here.
  void Polls(int n, float value) {
    Sim().Dev().MutableOptions().liveValue = value;
    for (int i = 0; i < n; ++i) {
      const auto due = clock.now + std::chrono::milliseconds(3000);
      model().LiveTick();
      clock.now = due;
    }
  }
  TrendModel& trend() { return model().Trend(); }
};

TEST_F(TrendModelTest, LiveSamplesFeedTheTrendOnTheClockWithAGapWhereAReadStoppedMonitoring) {
  Linked();
  EXPECT_TRUE(model().Available(WindowCommand::Trend));
  Toggle(C::MonitorBox, true);
  Polls(3, -4.56f);
  ASSERT_EQ(trend().Live().Size(), 3u);
  EXPECT_EQ(trend().Live()[0].value, -4.56f);
  EXPECT_EQ(trend().Live()[2].ms - trend().Live()[1].ms, 3000);
  EXPECT_EQ(trend().Unit(), "[°Cdp]");
  EXPECT_EQ(trend().CueText(false), "ustala się");

  Send();  // the write stops monitoring: the next samples start a new run
  EXPECT_FALSE(trend().Monitoring());
  EXPECT_EQ(trend().CueText(true), "");
  Toggle(C::MonitorBox, true);
  Polls(2, -4.2f);
  ASSERT_EQ(trend().Live().Size(), 5u);
  EXPECT_TRUE(trend().Live()[3].startsRun);
  EXPECT_FALSE(trend().Live()[4].startsRun);

  const int64_t nowMs = model().NowMs();
  EXPECT_EQ(trend().StatsText(nowMs, true, ','), "last -4,2   min -4,6   max -4,2   mean -4,4   [°Cdp]");
  const TrendPicture p = trend().Draw({800, 400, 7, 16}, nowMs, true, ',', 0);
  ASSERT_EQ(p.lines.size(), 2u) << "two runs, not joined across the gap";
  for (const auto& run : p.lines) {
    for (const TrendPoint& pt : run) {
      EXPECT_GE(pt.x, p.plot.left);
      EXPECT_LT(pt.x, p.plot.left + p.plot.width);
      // Off the frame: the lowest and the highest value keep a margin to it.
      EXPECT_GT(pt.y, p.plot.top + 2);
      EXPECT_LT(pt.y, p.plot.top + p.plot.height - 3);
    }
  }

  Click(C::MainButton);  // disconnect
  EXPECT_FALSE(model().Available(WindowCommand::Trend));
  EXPECT_EQ(trend().Live().Size(), 5u) << "the session's samples stay to be looked at";
}

TEST_F(TrendModelTest, StableOnceFiveMinutesWithinHalfADegreeAndSettlingAgainWhenDisturbed) {
  Linked();
  Toggle(C::MonitorBox, true);
  Polls(100, -40.0f);
  EXPECT_EQ(trend().CueText(true), "settling") << "297 s of samples do not cover the 5 minutes";
  Polls(21, -40.3f);
  EXPECT_EQ(trend().CueText(true), "stable for 1 min 00 s");
  EXPECT_EQ(trend().CueText(false), "stabilny od 1 min 00 s");
  Polls(1, -39.0f);
  EXPECT_EQ(trend().CueText(true), "settling");
  // A wider band, typed in, judges the same samples again.
  trend().SetStabilityRule({2.0, 300'000});
  EXPECT_EQ(trend().CueText(true), "stable for 1 min 03 s");
}

TEST_F(TrendModelTest, RecordsEachSampleToFileAndOpensItEvenCutMidLine) {
  Linked();
  const std::string path = (Folder() / "window.csv").string();
  host.files = {path};
  EXPECT_EQ(model().Label(TrendCommand::Record), "Zapisuj do pliku...");
  model().Run(TrendCommand::Record);
  ASSERT_EQ(trend().RecordingPath(), path);
  EXPECT_EQ(host.dialogs.back().suggestedName, "KRV-61001-" + Iso8601Local(kEpoch).substr(0, 10) + ".csv");
  Toggle(C::MonitorBox, true);
  Polls(1, -4.56f);
  // On the disk before the next poll.
  EXPECT_EQ(TempFolder::Read(path), std::string(kRecordingHeader) + RecordingLine(trend().Live().Last().ms / 1000, "-4.6", "[°Cdp]", 61001, kTypeKrv61));
  Polls(2, -5.0f);
  EXPECT_EQ(model().Label(TrendCommand::Record), "Zatrzymaj zapis");
  model().Run(TrendCommand::Record);
  Polls(1, -6.0f);
  Toggle(C::MonitorBox, false);

  trend().SetSpan(TrendSpan::OneHour);
  host.files = {path};
  model().Run(TrendCommand::OpenRecording);
  EXPECT_TRUE(trend().ShowingRecording());
  EXPECT_EQ(trend().Shown().Size(), 3u);
  EXPECT_EQ(trend().Unit(), "[°Cdp]");
  EXPECT_TRUE(host.boxes.empty());
  // Shown whole, first sample to last, without the live trend's cue; every label inside the window.
  EXPECT_EQ(trend().Span(), TrendSpan::All);
  EXPECT_EQ(trend().CueText(true), "");
  const TrendPicture p = trend().Draw({800, 400, 7, 16}, model().NowMs() + 600'000, true, ',', 0);
  ASSERT_EQ(p.lines.size(), 1u);
  EXPECT_EQ(p.lines[0].front().x, p.plot.left);
  EXPECT_GE(p.lines[0].back().x, p.plot.left + p.plot.width - 2);
  for (const TrendText& t : p.texts) {
    EXPECT_GE(t.box.left, 0) << t.text;
    EXPECT_LE(t.box.left + t.box.width, 800) << t.text;
  }
  for (const TrendTextRole role : {TrendTextRole::Stable, TrendTextRole::Settling}) {
    EXPECT_TRUE(std::none_of(p.texts.begin(), p.texts.end(), [&](const TrendText& t) { return t.role == role; }));
  }
  model().Run(TrendCommand::ShowLive);
  EXPECT_FALSE(trend().ShowingRecording());
  EXPECT_EQ(trend().Span(), TrendSpan::OneHour) << "the live trend's span comes back";

  // Stopped while it wrote a line: everything before the cut is shown, the cut line is named.
  const std::string whole = TempFolder::Read(path);
  TempFolder::Write(path, whole.substr(0, whole.size() - 9));
  host.files = {path};
  model().Run(TrendCommand::OpenRecording);
  EXPECT_EQ(trend().Shown().Size(), 2u);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].text, "Tych wierszy nie odczytano, pozostałe pokazano:\rwiersz 4: cut off");
}

TEST_F(TrendModelTest, ARecordingThatCannotBeWrittenStopsWithOneBox) {
  Linked();
  host.files = {(Folder() / "no such folder" / "x.csv").string()};
  model().Run(TrendCommand::Record);
  Toggle(C::MonitorBox, true);
  Polls(2, -4.56f);
  EXPECT_TRUE(trend().RecordingPath().empty());
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].rfind("Zapis zatrzymano: ", 0), 0u);
}

TEST_F(TrendModelTest, ServiceRowsShowEveryRowAndAClippedControlTakesNoInput) {
  Linked();
  Click(C::CopyButton);
  // Compact, as at start-up: the compensation list is clipped by its panel, so it takes nothing.
  EXPECT_FALSE(model().FullLayout());
  EXPECT_TRUE(model().Clipped(C::CompensationList));
  EXPECT_FALSE(model().Usable(C::CompensationList));
  EXPECT_FALSE(model().Usable(C::DeviceCompensationBox));
  EXPECT_TRUE(model().Usable(C::TagField));
  Type(C::CompensationList, "x");
  Pick(C::CompensationList, 1);
  EXPECT_EQ(model()[C::CompensationList].selected, 0);
  Sim().ClearLog();
  Send();
  EXPECT_FALSE(Sim().Dev().Block().ConfigBit(bits::CompensationOff)) << "the unseen list changed the transmitter";

  model().Run(WindowCommand::ServiceRows);
  EXPECT_EQ(model().Label(WindowCommand::ServiceRows), "Wiersze serwisowe");
  EXPECT_EQ(model().ClientHeight(), kDesignClientHeight);
  for (C row : {C::TimeConstCList, C::TimeConstRList, C::FilterRangeCField, C::FilterRangeRField, C::ModeList,
                C::CompensationList, C::DeviceTimeConstCBox, C::DeviceFilterRangeRBox, C::DeviceModeBox,
                C::DeviceCompensationBox}) {
    EXPECT_TRUE(Visible(row)) << static_cast<int>(row);
    EXPECT_FALSE(model().Clipped(row)) << static_cast<int>(row);
    EXPECT_TRUE(model().Usable(row)) << static_cast<int>(row);
  }
  // A service row's value is forced into its limits and written.
  TypeAndLeave(C::FilterRangeCField, "3");
  EXPECT_EQ(Text(C::FilterRangeCField), "10");
  TypeAndLeave(C::FilterRangeRField, "20000");
  EXPECT_EQ(Text(C::FilterRangeRField), "10000");
  Pick(C::TimeConstRList, 5);
  Pick(C::CompensationList, 1);
  Send();
  const SettingsBlock& written = Sim().Dev().Block();
  EXPECT_EQ(written.FilterRangeC(), 10);
  EXPECT_EQ(written.FilterRangeR(), 10000);
  EXPECT_EQ(written.TimeConstR(), TimeConstOfPosition(5));
  EXPECT_TRUE(written.ConfigBit(bits::CompensationOff));
  EXPECT_EQ(Text(C::DeviceFilterRangeCBox), "10");

  // Disconnect brings back the size start-up shows without the panels; the next link the full layout.
  Click(C::MainButton);
  EXPECT_FALSE(state().connected);
  EXPECT_EQ(model().ClientWidth(), kCompactClientWidth);
  EXPECT_EQ(model().ClientHeight(), kCompactClientHeight);
  Link();
  ASSERT_TRUE(state().connected);
  EXPECT_EQ(model().ClientWidth(), kDesignClientWidth);
  EXPECT_EQ(model().ClientHeight(), kDesignClientHeight);

  model().Run(WindowCommand::ServiceRows);
  EXPECT_EQ(model().ClientHeight(), kCompactClientHeight);
  EXPECT_FALSE(Visible(C::FilterRangeCField));
  EXPECT_FALSE(model().Usable(C::CompensationList));
}

}  // namespace
}  // namespace krv::test
