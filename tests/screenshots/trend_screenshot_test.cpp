// Pictures of the trend window after a quarter of an hour of monitoring on the simulator (on the virtual
// clock: a dew point settling, a gap where monitoring was off, then stable), and of the main window's
// service rows, in each language. Written to $KRV_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <ctime>

#include "qt/trend_window.h"
#include "screenshot_fixture.h"

namespace krv::test {
namespace {

class TrendScreenshot : public ScreenshotFixture {
 protected:
  void SetUp() override {
    ScreenshotFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    now = [this] { return 1797322987 + static_cast<std::time_t>(clock.now.count() / 1000); };
  }

  // One live tick every 3 s with the transmitter's value `at` the seconds since monitoring began.
  template <typename Value>
  void Monitor(int polls, Value at) {
    for (int i = 0; i < polls; ++i) {
      Sim().Dev().MutableOptions().liveValue = at(seconds_);
      const auto due = clock.now + std::chrono::milliseconds(3000);
      Run([](WindowModel& m) { m.LiveTick(); });
      clock.now = due;
      seconds_ += 3;
    }
  }

  // A line purged and dried: the dew point falls from -12 towards -41 °C, monitoring is off for a
  // minute while the settings are read again, then it stays within a few hundredths.
  void MonitorASettlingDewPoint() {
    StartSim();
    FindAdapter();
    Link();
    Run([](WindowModel& m) { m.Toggle(ControlId::MonitorBox, true); });
    const auto settling = [](int s) {
      return static_cast<float>(-41.0 + 29.0 * std::exp(-s / 110.0) + 0.05 * std::sin(s * 0.7));
    };
    Monitor(120, settling);
    Run([](WindowModel& m) { m.Toggle(ControlId::MonitorBox, false); });
    clock.now += std::chrono::seconds(60);
    seconds_ += 60;
    Run([](WindowModel& m) { m.Toggle(ControlId::MonitorBox, true); });
    Monitor(150, settling);
  }

  int seconds_ = 0;
};

TEST_F(TrendScreenshot, TrendInPolish) {
  MonitorASettlingDewPoint();
  window().commands().OpenTrend();
  EXPECT_EQ(model().Trend().CueText(false).rfind("stabilny od ", 0), 0u) << model().Trend().CueText(false);
  Save(*window().commands().Trend(), QStringLiteral("trend-pl.png"));
}

TEST_F(TrendScreenshot, TrendInEnglishOverAllSamples) {
  MonitorASettlingDewPoint();
  Run([](WindowModel& m) { m.Click(ControlId::EnglishFlagSmall); });
  model().Trend().SetSpan(TrendSpan::All);
  window().commands().OpenTrend();
  Save(*window().commands().Trend(), QStringLiteral("trend-en.png"));
}

// A recording of nine seconds, opened: shown whole across the plot, without the live trend's cue.
TEST_F(TrendScreenshot, ShortRecordingFitsTheSpanInBothLanguages) {
  StartSim();
  FindAdapter();
  Link();
  const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("krv-nine-seconds.csv"));
  host.files = {path.toStdString()};
  Run([](WindowModel& m) { m.Run(TrendCommand::Record); });
  Run([](WindowModel& m) { m.Toggle(ControlId::MonitorBox, true); });
  Monitor(4, [](int s) { return static_cast<float>(-40.0 + 0.2 * s); });
  Run([](WindowModel& m) {
    m.Run(TrendCommand::Record);
    m.Toggle(ControlId::MonitorBox, false);
  });
  host.files = {path.toStdString()};
  Run([](WindowModel& m) { m.Run(TrendCommand::OpenRecording); });
  ASSERT_TRUE(model().Trend().ShowingRecording());
  EXPECT_EQ(model().Trend().Span(), TrendSpan::All);
  window().commands().OpenTrend();
  Save(*window().commands().Trend(), QStringLiteral("trend-recording-pl.png"));
  Run([](WindowModel& m) { m.Click(ControlId::EnglishFlagSmall); });
  Save(*window().commands().Trend(), QStringLiteral("trend-recording-en.png"));
  QFile::remove(path);
}

TEST_F(TrendScreenshot, ServiceRowsInBothLanguages) {
  StartSim();
  FindAdapter();
  Link();
  Run([](WindowModel& m) {
    m.Click(ControlId::CopyButton);
    m.Run(WindowCommand::ServiceRows);
  });
  EXPECT_EQ(window().height(), kDesignClientHeight);
  Save(window(), QStringLiteral("service-rows-pl.png"));
  Run([](WindowModel& m) { m.Click(ControlId::EnglishFlagSmall); });
  Save(window(), QStringLiteral("service-rows-en.png"));
}

}  // namespace
}  // namespace krv::test
