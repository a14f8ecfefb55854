#pragma once
// The Host of the running program: modal boxes through QMessageBox, the message loop and the
// application object.
#include <QFont>
#include <functional>
#include <optional>
#include <utility>

#include "model/host.h"

namespace krv {

class QtHost final : public Host {
 public:
  // The boxes follow the window: its language at the moment a box opens (Polish until told), and its
  // font. A box's caption is the window system's and keeps the desktop's font.
  void SetLanguage(std::function<bool()> english) { english_ = std::move(english); }
  void SetFont(const QFont& font) { font_ = font; }

  bool Ask(const std::string& caption, const std::string& text, Buttons buttons) override;
  void ErrorBox(const std::string& text) override;
  std::string ChooseFile(const FileChoice& choice) override;
  int ChooseFromTable(const TableChoice& table) override;
  bool OpenDocument(const std::string& path) override;
  void ProcessMessages() override;
  void Repaint() override {}  // the window repaints what it shows (see MainWindow)
  void Terminate() override;

 private:
  bool English() const { return english_ && english_(); }

  std::function<bool()> english_;
  std::optional<QFont> font_;
};

}  // namespace krv
