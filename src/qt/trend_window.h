#pragma once
// The trend window on Qt. It paints only what the model's TrendPicture holds; its few controls forward to
// the model.
#include <QWidget>
#include <functional>

#include "model/window_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;

namespace krv {

// Paints the trend's picture into `area` with `font`: the grid, the lines, the texts.
void PaintTrend(QPainter& painter, const QRect& area, const TrendModel& trend, int64_t nowMs, bool english,
                char decimalSeparator);

class TrendCanvas : public QWidget {
 public:
  explicit TrendCanvas(const WindowModel& model, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const WindowModel& model_;
};

class TrendWindow : public QWidget {
 public:
  // `showChanges` shows the main window's state after a command of this window ran.
  TrendWindow(WindowModel& model, std::function<void()> showChanges, QWidget* parent = nullptr);
  // The texts in the language, the fields as the model holds them, and a new picture.
  void Refresh();
  TrendCanvas* Canvas() const { return canvas_; }

 private:
  void Run(TrendCommand command);
  void TakeScale();
  void TakeRule();

  WindowModel& model_;
  std::function<void()> showChanges_;
  TrendCanvas* canvas_;
  QLabel* spanLabel_;
  QComboBox* span_;
  QCheckBox* autoScale_;
  QLabel* fromLabel_;
  QLineEdit* low_;
  QLabel* toLabel_;
  QLineEdit* high_;
  QLabel* bandLabel_;
  QLineEdit* band_;
  QLabel* minutesLabel_;
  QLineEdit* minutes_;
  QPushButton* record_;
  QPushButton* open_;
  QPushButton* live_;
};

}  // namespace krv
