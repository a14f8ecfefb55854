// A recording made by `krvctl monitor --csv` opens in the window's trend, on the same simulated line.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/krvctl.h"
#include "storage/ini_settings_file.h"
#include "storage/recording.h"
#include "support/sim_model_fixture.h"

namespace krv::test {
namespace {

using RecordingExchange = SimModelFixture;

TEST_F(RecordingExchange, TheCommandLinesRecordingOpensInTheWindow) {
  StartSim();
  std::ostringstream out, err;
  std::istringstream in;
  IniSettingsFile settings((Folder() / "cli.ini").string());
  CliWorld world{in, out, err, false, clock, backendFactory, nullptr, settings};
  world.now = [this] { return 1797322987 + static_cast<std::time_t>(clock.now.count() / 1000); };
  ASSERT_EQ(RunKrvctl({"monitor", "--count", "3", "--csv", "--port", Sim().SlavePath()}, world), 0) << err.str();
  const std::string path = (Folder() / "cli.csv").string();
  TempFolder::Write(path, out.str());

  host.files = {path};
  model().Run(TrendCommand::OpenRecording);
  EXPECT_TRUE(host.boxes.empty()) << host.boxes.back().text;
  ASSERT_EQ(model().Trend().Shown().Size(), 3u);
  EXPECT_EQ(model().Trend().Shown()[0].value, -4.6f);  // as the live value box shows it
  EXPECT_EQ(model().Trend().Shown()[1].ms - model().Trend().Shown()[0].ms, 3000);
  EXPECT_EQ(model().Trend().Unit(), "[°Cdp]");
}

}  // namespace
}  // namespace krv::test
