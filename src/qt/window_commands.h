#pragma once
// The window's commands on Qt: the panels' file commands in their context menus, the window's own (the
// trend, the service rows, the station) in the live value's, each with its shortcut, and the windows they
// open.
#include <QWidget>
#include <array>
#include <functional>

#include "model/window_model.h"

class QAction;

namespace krv {

class StationWindow;
class TrendWindow;

class WindowCommands {
 public:
  // `showChanges` shows the window's state after a command ran. The shortcuts work from the start; each
  // context menu is filled when its control is built (ControlBuilt).
  WindowCommands(QWidget* window, WindowModel& model, std::function<void()> showChanges);
  // `id` has just been built as `control`: the entries of its context menu go on it.
  void ControlBuilt(ControlId id, QWidget* control);
  // The entries' texts and availability, and the open trend window's contents.
  void ShowChanges();
  TrendWindow* Trend() { return trend_; }
  void OpenTrend();
  // The station's order and list chosen, and its window opened on the running station.
  void OpenStation();
  // A window command, from its shortcut, its menu entry or its button, when it is available.
  void Run(WindowCommand command);
  StationWindow* Station() { return station_; }

 private:
  QWidget* window_;
  WindowModel& model_;
  std::function<void()> showChanges_;
  std::array<QAction*, kFileCommands.size()> fileActions_{};
  std::array<QAction*, kWindowCommands.size()> actions_{};
  TrendWindow* trend_ = nullptr;
  StationWindow* station_ = nullptr;
};

}  // namespace krv
