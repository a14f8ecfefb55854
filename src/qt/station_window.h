#pragma once
// The production station's window on Qt: it paints the station model's screen, read on its own timer, and
// scrolls where the screen is too short for it.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "model/station_screen.h"

class QPainter;
class QScrollArea;

namespace krv {

// Paints `screen` laid out as LayoutOf gives it, in design pixels; returns the texts that did not fit their
// place.
std::vector<QString> PaintStation(QPainter& painter, const StationScreen& screen);
std::vector<QString> PaintStation(QPainter& painter, const StationScreen& screen, const StationLayout& layout);

class StationWindow : public QWidget {
 public:
  // `english` tells the main window's language at each look.
  StationWindow(std::function<bool()> english, QWidget* parent = nullptr);
  ~StationWindow() override;
  // Starts showing `station` (a station shown before is stopped first).
  void Open(std::unique_ptr<StationWindowModel> station);
  // Shows `screen` as it is; the timer's look does this with the running station's.
  void Show(StationScreen screen);
  const StationScreen& Screen() const { return screen_; }
  // The layout for this screen's width.
  StationLayout Layout() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class Canvas;
  void Look();
  void End();

  std::function<bool()> english_;
  std::unique_ptr<StationWindowModel> station_;
  StationScreen screen_;
  QTimer timer_;
  QScrollArea* scroll_;
  Canvas* canvas_;
};

}  // namespace krv
