#pragma once
// Scripted answers for the modal boxes; every box, error box and message turn is recorded.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "model/host.h"

namespace krv::test {

class ScriptedHost final : public Host {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    Buttons buttons;
  };

  bool Ask(const std::string& caption, const std::string& text, Buttons buttons) override {
    boxes.push_back({caption, text, buttons});
    if (onAsk) onAsk(boxes.back());
    if (answers.empty()) {
      unexpected = true;  // a box the test did not expect: answer the negative way
      return false;
    }
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void ErrorBox(const std::string& text) override { errors.push_back(text); }
  void ProcessMessages() override {
    ++messageTurns;
    if (onProcessMessages) onProcessMessages();
  }
  void Terminate() override { terminated = true; }

  std::deque<bool> answers;  // true: OK / Yes / Retry
  std::vector<Shown> boxes;
  std::vector<std::string> errors;
  int messageTurns = 0;
  bool terminated = false;
  bool unexpected = false;
  std::function<void(const Shown&)> onAsk;
  std::function<void()> onProcessMessages;
};

}  // namespace krv::test
