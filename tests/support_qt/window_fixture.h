#pragma once
// A window on test seams: a virtual clock, scripted boxes, a fake serial port (or whatever backend the
// test sets), a port list the test sets and a settings file in a fresh temporary directory. The window
// is built on first use, so a test can choose the decimal separator and the seams before.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/records.h"
#include "support/blocks.h"
#include "qt/config_krv.h"
#include "storage/ini_settings_file.h"
#include "support/fake_serial.h"
#include "support/scripted_host.h"
#include "support/virtual_clock.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace krv::test {

class WindowFixture : public ::testing::Test {
 protected:
  WindowFixture();
  ~WindowFixture() override;

  TForm1& form();  // builds the window (running its start-up) on first use
  Ui::TForm1& ui() { return form().ui(); }
  WindowModel& model() { return form().model(); }
  ProgramState& state() { return model().State(); }
  // A model operation or timer tick run directly, then shown, as the window does after an event.
  template <typename Action>
  void Run(Action&& action) {
    action(model());
    form().Refresh();
  }
  std::string SettingsPath() const;

  // The user, through the real widgets.
  static void Type(QLineEdit* field, const QString& text);  // replaces the field's text key by key
  static void Leave(QLineEdit* field);                      // Tab on to the next control
  static void Click(QWidget* widget);                       // left button pressed and released
  // Picks an entry as the drop-down does: the selection moves and the list reports it as activated.
  static void Pick(QComboBox* list, int position);

  // A reply to "T": the given block, then the device type and serial number.
  static DeviceImage MakeImage(const SettingsBlock& block, uint16_t type, int32_t serial);

  // Seams; change them before the first form().
  char decimalSeparator = ',';
  bool runTimers = false;
  VirtualClock clock;
  ScriptedHost host;
  std::shared_ptr<FakeSerialState> serial = std::make_shared<FakeSerialState>();
  // The window's backends come from here at the moment it opens a port.
  SerialLink::BackendFactory backendFactory = FakeSerialFactory(serial);
  std::vector<std::string> ports;
  bool portsListed = true;  // what the port list reports
  std::optional<std::string> settingsPathOverride;  // another settings file than the fresh one

 private:
  QTemporaryDir dir_;
  std::unique_ptr<IniSettingsFile> settingsFile_;
  std::unique_ptr<TForm1> form_;
};

// Cases are written with a decimal comma; this gives the text for the separator in use.
QString WithSeparator(const char* text, char decimalSeparator);

}  // namespace krv::test
