// Settings files and the service log from the Qt window: the panels' menus and shortcuts, save, load
// with a value forced into its limits, save what the device panel shows, and one log line a write.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "storage/service_log.h"
#include "storage/transmitter_settings_file.h"
#include "support_qt/sim_window_fixture.h"

namespace krv::test {
namespace {

class SettingsFiles : public SimWindowFixture {
 protected:
  QAction* ActionFor(const char* shortcut) {
    for (QAction* action : form().actions()) {
      if (action->shortcut() == QKeySequence(QString::fromLatin1(shortcut))) return action;
    }
    return nullptr;
  }
  std::string File(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
  std::vector<std::string> LogLines() const {
    std::ifstream in(ServiceLogPath(IniSettingsFile(SettingsPath())));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  QTemporaryDir dir;
};

TEST_F(SettingsFiles, PanelMenusOfferTheCommandsOnceThePanelsShow) {
  StartSim();
  ASSERT_TRUE(ActionFor("Ctrl+S") && ActionFor("Ctrl+O") && ActionFor("Ctrl+Shift+S"));
  EXPECT_FALSE(ActionFor("Ctrl+S")->isEnabled());  // nothing to save before a read
  EXPECT_TRUE(ui().GroupBox1->actions().contains(ActionFor("Ctrl+O")));
  EXPECT_TRUE(ui().GroupBox2->actions().contains(ActionFor("Ctrl+Shift+S")));
  FindAdapter();
  Link();
  EXPECT_TRUE(ActionFor("Ctrl+S")->isEnabled());
  EXPECT_EQ(ActionFor("Ctrl+O")->text(), QString::fromUtf8("Wczytaj ustawienia do edycji..."));
  Click(ui().Image4);
  EXPECT_EQ(ActionFor("Ctrl+O")->text(), "Load Settings for Editing...");
}

TEST_F(SettingsFiles, SaveLoadAndSaveDevice) {
  StartSim();
  FindAdapter();
  Link();

  // What the device panel shows, then the editor's own settings after an edit.
  host.files = {File("device.krv")};
  ActionFor("Ctrl+Shift+S")->trigger();
  std::string error;
  const auto device = ReadTransmitterSettingsFile(File("device.krv"), error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(*device, state().deviceImage.Block());
  EXPECT_EQ(host.dialogs.back().suggestedName, "KRV-61001.krv");

  Type(ui().Edit5, "PUMP 7");
  Leave(ui().Edit5);
  host.files = {File("edited.krv")};
  ActionFor("Ctrl+S")->trigger();
  const auto edited = ReadTransmitterSettingsFile(File("edited.krv"), error);
  ASSERT_TRUE(edited) << error;
  EXPECT_EQ(*edited, state().editBlock);

  // A file whose lower value is below the limit: forced as if typed, and the user is told.
  SettingsBlock outside = *edited;
  outside.SetRangeLow(-150);
  ASSERT_TRUE(WriteTransmitterSettingsFile(File("outside.krv"), outside, error)) << error;
  const auto wire = Wire();
  host.files = {File("outside.krv")};
  host.answers.push_back(true);
  ActionFor("Ctrl+O")->trigger();
  EXPECT_EQ(ui().Edit1->text(), "-120");
  EXPECT_EQ(state().editBlock.RangeLow(), -120.0f);
  EXPECT_EQ(ui().Edit5->text(), "PUMP 7");
  ASSERT_FALSE(host.boxes.empty());
  EXPECT_NE(host.boxes.back().text.find("Lower Range Value"), std::string::npos) << host.boxes.back().text;
  EXPECT_EQ(Wire(), wire);  // loading sends nothing to the transmitter

  // A file that is not ours: one message naming it, nothing loaded.
  std::ofstream(File("junk.krv")) << "hello\n";
  const SettingsBlock before = state().editBlock;
  host.files = {File("junk.krv")};
  host.answers.push_back(true);
  ActionFor("Ctrl+O")->trigger();
  EXPECT_EQ(state().editBlock, before);
  EXPECT_NE(host.boxes.back().text.find("junk.krv"), std::string::npos) << host.boxes.back().text;
}

TEST_F(SettingsFiles, EveryWriteLeavesOneLogLine) {
  sim::Options options;
  options.alterVerification = true;
  StartSim(std::move(options));
  FindAdapter();
  Link();
  ui().BitBtn3->click();
  host.answers.push_back(false);  // "Repeat writing?" No
  Send();
  const std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0] + "\n", kServiceLogHeader);  // getline keeps the line's "\r"
  EXPECT_NE(lines[1].find(",61001,"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("differ"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace krv::test
