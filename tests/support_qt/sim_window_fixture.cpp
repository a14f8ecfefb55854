/*
 * Takes the same simulator road as the model fixture's, with the buttons clicked as the window's
 * BitBtn1 and BitBtn4 and every completion tick run through Run, so ShowChanges follows it.
 */
#include "support_qt/sim_window_fixture.h"

#include <fstream>
#include <sstream>

#include "serial/serial_backend.h"
#include "ui_config_krv.h"

namespace krv::test {

sim::SimServer& SimWindowFixture::StartSim(sim::Options options) {
  sim_ = std::make_unique<sim::SimServer>(std::move(options));
  ports = {sim_->SlavePath()};
  backendFactory = [] { return MakeSystemSerialBackend(); };
  // The callback reads sim_ when it runs, so after a second StartSim it is the new simulator that
  // gets pumped.
  clock.onSleep = [this] { sim_->Pump(); };
  return *sim_;
}

void SimWindowFixture::WriteSettingsFile(const std::string& entry) {
  // Truncates any earlier settings file, leaving only the port entry under [ComPort].
  std::ofstream(SettingsPath()) << "[ComPort]\nName=" << entry << "\n";
}

std::string SimWindowFixture::ReadSettingsFile() const {
  // Read in text mode, unlike the model fixture's binary TempFolder helpers.
  std::ifstream in(SettingsPath());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void SimWindowFixture::FindAdapter() {
  host.answers.push_back(true);
  ui().BitBtn1->click();
}

void SimWindowFixture::Link() {
  host.answers.push_back(true);
  ui().BitBtn1->click();
  Ticks(6);
}

void SimWindowFixture::Ticks(int n) {
  for (int i = 0; i < n; ++i) Run([](WindowModel& m) { m.CompletionTick(); });
}

void SimWindowFixture::Send() {
  ui().BitBtn4->click();
  Ticks(6);
}

std::vector<uint8_t> SimWindowFixture::Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace krv::test
