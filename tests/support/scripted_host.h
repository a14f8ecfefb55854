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
  std::string ChooseFile(const FileChoice& choice) override {
    dialogs.push_back(choice);
    if (files.empty()) return {};
    std::string path = files.front();
    files.pop_front();
    return path;
  }
  int ChooseFromTable(const TableChoice& table) override {
    tables.push_back(table);
    if (choices.empty()) return -1;
    const int chosen = choices.front();
    choices.pop_front();
    return chosen;
  }
  bool OpenDocument(const std::string& path) override {
    opened.push_back(path);
    return openSucceeds;
  }
  void ProcessMessages() override {
    ++messageTurns;
    if (onProcessMessages) onProcessMessages();
  }
  void Repaint() override {
    ++repaints;
    if (onRepaint) onRepaint();
  }
  void Terminate() override { terminated = true; }

  using Dialog = FileChoice;

  std::deque<bool> answers;  // true: OK / Yes / Retry
  std::deque<int> choices;   // rows chosen in the tables; none left: closed
  std::vector<TableChoice> tables;
  std::deque<std::string> files;  // paths the file dialogs return; none left: cancelled
  std::vector<Dialog> dialogs;
  std::vector<Shown> boxes;
  std::vector<std::string> errors;
  std::vector<std::string> opened;  // documents handed to the system's browser
  bool openSucceeds = true;
  int messageTurns = 0;
  int repaints = 0;
  std::function<void()> onRepaint;
  bool terminated = false;
  bool unexpected = false;
  std::function<void(const Shown&)> onAsk;
  std::function<void()> onProcessMessages;
};

}  // namespace krv::test
