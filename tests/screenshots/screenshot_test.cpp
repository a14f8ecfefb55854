// Pictures of the window for the documentation and for a look at the layout: at start-up, and with
// both panels showing a KRV-62 read in each language. Written to $KRV_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "presentation/texts.h"
#include "screenshot_fixture.h"
#include "storage/transmitter_settings_file.h"

namespace krv::test {
namespace {

class Screenshot : public ScreenshotFixture {
 protected:
  // The main window as it shows now.
  void Save(const QString& name) { ScreenshotFixture::Save(window(), name); }

  // The window as a user sees it after linking a KRV-62 set to ppm(V), copying its settings into the
  // editor and ticking the monitoring box, all against the simulated adapter and transmitter.
  void ShowConnected() {
    sim::Options options;
    options.deviceType = kTypeKrv62;
    options.serialNumber = 610042;
    SettingsBlock block;
    ResetEditBlock(block);
    block.SetConfigWord(0x0204);  // ppm(V), failure at 23 mA
    block.SetRangeLow(0);
    block.SetRangeHigh(2500);
    block.SetPressure(7000);
    options.block = WithTag(block, "Sprężarka 2");
    options.liveValue = 2481.3f;
    StartSim(std::move(options));
    FindAdapter();
    Link();
    Button(ControlId::CopyButton)->click();
    CheckBox(ControlId::MonitorBox)->click();
    Run([](WindowModel& m) { m.LiveTick(); });
  }
};

// The device panel after "Compare with file..." with a file that differs in three fields: their boxes are
// marked (the box listing them is answered by the test).
TEST_F(Screenshot, CompareMarkedInPolishAndEnglish) {
  ShowConnected();
  SettingsBlock file = state().deviceImage.Block();
  file.SetRangeHigh(3000);
  file.SetConfigBit(bits::OutputInverted, true);
  file = WithTag(file, "Sprężarka 3");
  const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("krv-compare-screenshot.krv"));
  std::string error;
  ASSERT_TRUE(WriteTransmitterSettingsFile(path.toStdString(), file, error)) << error;
  host.boxes.clear();
  host.files = {path.toStdString()};
  host.answers.push_back(true);
  Run([](WindowModel& m) { m.Run(FileCommand::CompareWithFile); });
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_NE(host.boxes.back().text.find("Identyfikator obiektowy"), std::string::npos) << host.boxes.back().text;
  Save(QStringLiteral("compare-pl.png"));
  Click(Label(ControlId::EnglishFlagSmall));
  Save(QStringLiteral("compare-en.png"));
  QFile::remove(path);
}

// After a write that verified: the quiet line under the copy button, in each language.
TEST_F(Screenshot, WrittenAndVerifiedInBothLanguages) {
  ShowConnected();
  host.boxes.clear();
  Run([](WindowModel& m) {
    m.Type(ControlId::UpperField, "2000");
    m.Leave(ControlId::UpperField);
  });
  Send();
  ASSERT_TRUE(host.boxes.empty());
  EXPECT_EQ(model()[ControlId::ResultStatus].text.rfind("Zapisano i\rsprawdzono ", 0), 0u);
  Save(QStringLiteral("written-pl.png"));
  Click(Label(ControlId::EnglishFlagSmall));
  Save(QStringLiteral("written-en.png"));
}

TEST_F(Screenshot, StartUp) { Save(QStringLiteral("startup.png")); }

TEST_F(Screenshot, PanelsInPolish) {
  ShowConnected();
  Save(QStringLiteral("panels-pl.png"));
}

TEST_F(Screenshot, PanelsInEnglish) {
  ShowConnected();
  Click(Label(ControlId::EnglishFlagSmall));
  Save(QStringLiteral("panels-en.png"));
}

}  // namespace
}  // namespace krv::test
