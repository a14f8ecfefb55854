#pragma once
// The window model on test seams: a virtual clock, scripted boxes, a fake serial port (or whatever backend
// the test sets), a port list the test sets and "K-config.ini" in a fresh temporary folder. No toolkit, no
// display. The model is built (running its start-up) on first use, so a test can choose the decimal
// separator and the seams before. A front end's fixture derives from this one: it builds its window around
// the model and takes the user's road on its own controls.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/window_model.h"
#include "protocol/records.h"
#include "support/blocks.h"
#include "storage/ini_settings_file.h"
#include "support/fake_serial.h"
#include "support/scripted_host.h"
#include "support/temp_folder.h"
#include "support/virtual_clock.h"

namespace krv::test {

class ModelFixture : public ::testing::Test {
 protected:
  ModelFixture();
  ~ModelFixture() override;

  WindowModel& model();  // built on first use
  ProgramState& state() { return model().State(); }
  std::filesystem::path Folder() const { return folder_.Path(); }  // the fresh temporary folder
  std::string SettingsPath() const;

  // What a user sees of a control.
  const std::string& Text(ControlId id) { return model()[id].text; }
  // Shown, and so is every panel it sits in.
  bool Visible(ControlId id);
  bool Enabled(ControlId id) { return model()[id].enabled; }

  // The user's events.
  void Type(ControlId id, const std::string& text) { model().Type(id, text); }
  void Leave(ControlId id) { model().Leave(id); }
  void Click(ControlId id) { model().Click(id); }
  void Pick(ControlId id, int position) { model().Pick(id, position); }
  void Toggle(ControlId id, bool ticked) { model().Toggle(id, ticked); }
  void TypeAndLeave(ControlId id, const std::string& text) {
    Type(id, text);
    Leave(id);
  }

  // A front end overrides these three: its window owns the model, and its user presses the real buttons
  // and sees each completion tick shown.
  virtual WindowModel& BuildModel(const ModelDeps& deps);
  virtual void PressButton(ControlId button) { Click(button); }
  virtual void CompletionTick() { model().CompletionTick(); }

  // Seams; change them before the first model().
  char decimalSeparator = ',';
  VirtualClock clock;
  ScriptedHost host;
  std::shared_ptr<FakeSerialState> serial = std::make_shared<FakeSerialState>();
  // The model's backends come from here at the moment it opens a port, so a test may change it later.
  SerialLink::BackendFactory backendFactory = FakeSerialFactory(serial);
  std::vector<std::string> ports;
  bool portsListed = true;  // what the port list reports
  std::optional<std::string> settingsPathOverride;  // another settings file than the fresh one
  // The wall clock (the trend's and the logs' time); unset, the system's.
  std::function<std::time_t()> now;

 private:
  TempFolder folder_;
  std::unique_ptr<IniSettingsFile> settingsFile_;
  std::unique_ptr<WindowModel> ownModel_;  // unless a front end's window owns it
  WindowModel* model_ = nullptr;
};

}  // namespace krv::test
