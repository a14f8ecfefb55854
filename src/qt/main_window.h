#pragma once
// The program's window on Qt: a thin front end on the window model. It builds a real control for each
// control of the design (Design()) when it is first shown (or first asked for), forwards the user's events
// and the two timer ticks to the model, and shows what the model changed after each event and whenever the
// model lets messages through.
#include <QWidget>
#include <array>
#include <memory>

#include "model/window_model.h"
#include "qt/window_commands.h"

class QTimer;

namespace krv {

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The deps' host gets every box and message turn after the window has shown the model's state.
  MainWindow(const ModelDeps& deps, bool runTimers = true, QWidget* parent = nullptr);
  ~MainWindow() override;

  WindowModel& model() { return *model_; }
  WindowCommands& commands() { return *commands_; }
  // The control, built now if it was not yet (a control hidden at start is built when first shown).
  QWidget* widget(ControlId id) const;
  // Whether `id` has been built.
  bool Built(ControlId id) const { return widgets_[static_cast<std::size_t>(id)] != nullptr; }
  // Builds every control not built yet.
  void BuildAll();
  QTimer* completionTimer() const { return completionTimer_; }
  QTimer* liveTimer() const { return liveTimer_; }
  // Shows every control the model changed since the last call, and the commands' state.
  void ShowChanges();
  // The background of a device panel box the model marks.
  static constexpr QRgb kMarkedColour = 0xFFFFD666;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ShowingHost;

  QWidget* Build(ControlId id);
  void Connect(ControlId id, QWidget* w);
  // Shown, inside panels that are all shown.
  bool Seen(ControlId id) const;
  void ShowControl(ControlId id);
  // A device panel box that differs from the file it was compared with: an amber background.
  void ShowMarked(QWidget* box, bool marked);
  static constexpr const char* kMarkedProperty = "krvMarked";
  // Runs a model event and shows its outcome.
  template <typename Event>
  void Forward(Event&& event);

  std::array<QWidget*, kControlCount> widgets_{};
  std::unique_ptr<ShowingHost> host_;
  std::unique_ptr<WindowModel> model_;
  std::unique_ptr<WindowCommands> commands_;  // the menus, the shortcuts and the trend window
  QTimer* completionTimer_ = nullptr;
  QTimer* liveTimer_ = nullptr;
};

}  // namespace krv
