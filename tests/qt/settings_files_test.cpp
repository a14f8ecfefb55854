// Settings files from the Qt window: the panels' menus and the window's shortcuts reach the model's file
// commands, and what they change shows. The commands themselves are the model's tests.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QPalette>
#include <QTemporaryDir>

#include "storage/transmitter_settings_file.h"
#include "support_qt/sim_window_fixture.h"

namespace krv::test {
namespace {

class SettingsFiles : public SimWindowFixture {
 protected:
  QAction* ActionFor(const char* shortcut) {
    for (QAction* action : window().actions()) {
      if (action->shortcut() == QKeySequence(QString::fromLatin1(shortcut))) return action;
    }
    return nullptr;
  }
  // The device panel's menu entry with this text.
  QAction* DevicePanelEntry(const std::string& text) {
    for (QAction* action : Panel(ControlId::DevicePanel)->actions()) {
      if (action->text() == QString::fromStdString(text)) return action;
    }
    return nullptr;
  }
  std::string File(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
  QTemporaryDir dir;
};

TEST_F(SettingsFiles, PanelMenusOfferTheCommandsOnceThePanelsShow) {
  StartSim();
  ASSERT_TRUE(ActionFor("Ctrl+S") && ActionFor("Ctrl+O") && ActionFor("Ctrl+Shift+S"));
  EXPECT_FALSE(ActionFor("Ctrl+S")->isEnabled());  // nothing to save before a read
  EXPECT_TRUE(Panel(ControlId::EditorPanel)->actions().contains(ActionFor("Ctrl+O")));
  EXPECT_TRUE(Panel(ControlId::DevicePanel)->actions().contains(ActionFor("Ctrl+Shift+S")));
  FindAdapter();
  Link();
  EXPECT_TRUE(ActionFor("Ctrl+S")->isEnabled());
  EXPECT_EQ(ActionFor("Ctrl+O")->text(), QString::fromUtf8("Wczytaj ustawienia do edycji..."));
  Click(Label(ControlId::EnglishFlagSmall));
  EXPECT_EQ(ActionFor("Ctrl+O")->text(), "Load Settings for Editing...");
}

TEST_F(SettingsFiles, ShortcutsRunTheCommandsAndTheWindowShowsTheOutcome) {
  StartSim();
  FindAdapter();
  Link();
  host.files = {File("device.krv")};
  ActionFor("Ctrl+Shift+S")->trigger();
  std::string error;
  const auto device = ReadTransmitterSettingsFile(File("device.krv"), error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(*device, state().deviceImage.Block());

  // A file whose lower value is below the limit: the field on the screen shows it forced.
  SettingsBlock outside = *device;
  outside.SetRangeLow(-150);
  ASSERT_TRUE(WriteTransmitterSettingsFile(File("outside.krv"), outside, error)) << error;
  host.files = {File("outside.krv")};
  host.answers.push_back(true);
  ActionFor("Ctrl+O")->trigger();
  EXPECT_EQ(Edit(ControlId::LowerField)->text(), "-120");
  EXPECT_FALSE(host.unexpected);
}

TEST_F(SettingsFiles, CompareMarksTheDifferingBoxesUntilTheNextRead) {
  StartSim();
  FindAdapter();
  Link();
  QAction* compare = DevicePanelEntry("Porównaj z plikiem...");
  ASSERT_TRUE(compare);
  EXPECT_TRUE(compare->isEnabled());
  SettingsBlock file = state().deviceImage.Block();
  file.SetRangeHigh(10);
  std::string error;
  ASSERT_TRUE(WriteTransmitterSettingsFile(File("order.krv"), file, error)) << error;
  const QColor normal = Edit(ControlId::DeviceLowerBox)->palette().color(QPalette::Base);

  host.files = {File("order.krv")};
  host.answers.push_back(true);
  compare->trigger();
  EXPECT_EQ(Edit(ControlId::DeviceUpperBox)->palette().color(QPalette::Base), QColor(MainWindow::kMarkedColour));
  EXPECT_EQ(Edit(ControlId::DeviceLowerBox)->palette().color(QPalette::Base), normal);
  Click(Label(ControlId::EnglishFlagSmall));
  EXPECT_EQ(compare->text(), "Compare with file...");
  EXPECT_EQ(Edit(ControlId::DeviceUpperBox)->palette().color(QPalette::Base), QColor(MainWindow::kMarkedColour)) << "kept in English";

  Send();  // the verification read: the panel shows the transmitter anew
  EXPECT_EQ(Edit(ControlId::DeviceUpperBox)->palette().color(QPalette::Base), normal);
  EXPECT_FALSE(host.unexpected);
}

}  // namespace
}  // namespace krv::test
