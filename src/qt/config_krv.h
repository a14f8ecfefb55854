#pragma once
// The main window Form1 on Qt: a thin front end on the window model. It builds the design's controls
// (resources/config_krv.ui), forwards the user's events and the two timer ticks to the model, and shows
// what the model changed after each event and whenever the model lets messages through.
#include <QWidget>
#include <array>
#include <memory>

#include "model/window_model.h"
#include "ui_config_krv.h"

class QAction;
namespace krv {
class WindowCommands;
}
class QTimer;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The deps' host gets every box and message turn after the window has shown the model's state.
  TForm1(const krv::ModelDeps& deps, bool runTimers = true, QWidget* parent = nullptr);
  ~TForm1() override;

  krv::WindowModel& model() { return *model_; }
  krv::WindowCommands& commands() { return *commands_; }
  Ui::TForm1& ui() { return ui_; }
  QWidget* widget(krv::ControlId id) const { return widgets_[static_cast<std::size_t>(id)]; }
  // Shows every control the model changed since the last call.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class RefreshingHost;

  void LoadFlags();
  void ConnectControls();
  void ShowControl(krv::ControlId id);
  void AddFileCommands();  // the panels' context menus and the window's shortcuts
  // Runs a model event and shows its outcome.
  template <typename Event>
  void Forward(Event&& event);

  Ui::TForm1 ui_;
  std::array<QWidget*, krv::kControlCount> widgets_{};
  std::unique_ptr<RefreshingHost> host_;
  std::unique_ptr<krv::WindowModel> model_;
  std::array<QAction*, krv::kFileCommands.size()> fileActions_{};
  std::unique_ptr<krv::WindowCommands> commands_;  // the trend window and the service rows
  QTimer* completionTimer_ = nullptr;
  QTimer* liveTimer_ = nullptr;
};
