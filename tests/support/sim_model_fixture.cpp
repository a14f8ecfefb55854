/*
 * Sets up the model against the simulator and walks the user's road on it. StartSim must come
 * before any step, since the steps press buttons and give ticks only through the virtual
 * PressButton and CompletionTick, which a window fixture redirects to its widgets.
 */
#include "support/sim_model_fixture.h"

#include "serial/serial_backend.h"

namespace krv::test {

sim::SimServer& SimModelFixture::StartSim(sim::Options options) {
  sim_ = std::make_unique<sim::SimServer>(std::move(options));
  ports = {sim_->SlavePath()};
  // The backend is the system's real serial one, opening the pseudo-terminal's slave path listed
  // above.
  backendFactory = [] { return MakeSystemSerialBackend(); };
  clock.onSleep = [this] { sim_->Pump(); };
  return *sim_;
}

void SimModelFixture::WriteSettingsFile(const std::string& entry) {
  TempFolder::Write(SettingsPath(), "[ComPort]\nName=" + entry + "\n");
}

std::string SimModelFixture::ReadSettingsFile() const { return TempFolder::Read(SettingsPath()); }

void SimModelFixture::FindAdapter() {
  // One OK is queued for the box this press is expected to raise; a second box finds the queue
  // empty and gets the negative answer.
  host.answers.push_back(true);
  PressButton(ControlId::MainButton);
}

void SimModelFixture::Link() {
  host.answers.push_back(true);
  PressButton(ControlId::MainButton);
  Ticks(6);
}

void SimModelFixture::Ticks(int n) {
  for (int i = 0; i < n; ++i) CompletionTick();
}

void SimModelFixture::Send() {
  PressButton(ControlId::SendButton);
  Ticks(6);
}

void SimModelFixture::ReadyToLink(sim::Options options) {
  StartSim(std::move(options));
  FindAdapter();
  ASSERT_EQ(Text(ControlId::MainButton), "Połącz");
  Sim().ClearLog();
  clock.pauses.clear();
  host.boxes.clear();
}

void SimModelFixture::Linked(sim::Options options) {
  ReadyToLink(std::move(options));
  Link();
  ASSERT_TRUE(state().connected);
  Sim().ClearLog();
  clock.pauses.clear();
  host.boxes.clear();
}

std::vector<uint8_t> SimModelFixture::Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace krv::test
