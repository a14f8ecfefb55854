#pragma once
// The window model on the virtual clock with scripted boxes, talking through a real pseudo-terminal to
// the simulated adapter and transmitter. Every pause of the program lets the simulator answer at once.
// ModelFixture is a virtual base, so a front end's fixture and this one can be joined into one fixture
// whose road runs on the front end's window.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "pty.h"
#include "support/model_fixture.h"

namespace krv::test {

class SimModelFixture : public virtual ModelFixture {
 protected:
  // Starts the simulator and points the model's port list and backend at it.
  sim::SimServer& StartSim(sim::Options options = {});
  sim::SimServer& Sim() { return *sim_; }

  void WriteSettingsFile(const std::string& entry);
  std::string ReadSettingsFile() const;

  // The user's road: each step answers the boxes it expects with OK. The buttons are pressed and the
  // ticks given through PressButton and CompletionTick.
  void FindAdapter();  // "Start" -> adapter found
  void Link();         // "Połącz" and the six completion ticks
  void Ticks(int n);   // completion ticks
  void Send();         // the send button and the six ticks of its verification read
  // The simulator started and the adapter found (or the transmitter linked as well), then the
  // simulator's log, the pauses and the boxes cleared: a test sees only what its own steps do.
  void ReadyToLink(sim::Options options = {});
  void Linked(sim::Options options = {});

  // The tool's bytes since the last ClearLog, for comparing with what the user's actions call for.
  std::vector<uint8_t> Wire() const { return sim_->BytesFromTool(); }
  static std::vector<uint8_t> Frame(char letter) { return {0x00, 0x21, static_cast<uint8_t>(letter)}; }
  static std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts);

 private:
  std::unique_ptr<sim::SimServer> sim_;
};

}  // namespace krv::test
