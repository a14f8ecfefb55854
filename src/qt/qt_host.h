#pragma once
// The Host of the running program: modal boxes through QMessageBox, the message loop and the
// application object.
#include "model/host.h"

namespace krv {

class QtHost final : public Host {
 public:
  bool Ask(const std::string& caption, const std::string& text, Buttons buttons) override;
  void ErrorBox(const std::string& text) override;
  std::string ChooseFile(FileDialog kind, const std::string& title, const std::string& suggestedName) override;
  void ProcessMessages() override;
  void Repaint() override {}  // the window repaints what it shows (see TForm1)
  void Terminate() override;
};

}  // namespace krv
