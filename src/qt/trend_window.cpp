/*
 * Draws a trend picture and gives the window that sets the trend's span, scale and stability rule.
 * PaintTrend asks the TrendModel for a picture sized to the area and the font, then paints its
 * grid, frame, sample lines and texts offset to the area's corner. TrendCanvas repaints from the
 * window model's trend whenever Qt asks. TrendWindow builds its controls once; each control's
 * event writes into the model's trend, then Refresh reads every label, field and button state back
 * from the model and schedules a repaint. The buttons run the model's commands and then call the
 * showChanges callback, so the main window also shows what the model changed.
 */
#include "qt/trend_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <ctime>
#include <vector>

#include "presentation/trend_texts.h"
#include "qt/shown_text.h"
#include "storage/service_log.h"

namespace krv {

namespace {

// Axis and stats texts, and any role not listed, are drawn in black.
QColor ColorOf(TrendTextRole role) {
  switch (role) {
    case TrendTextRole::Stable: return QColor(0, 120, 0);
    case TrendTextRole::Settling: return QColor(170, 90, 0);
    case TrendTextRole::Note: return QColor(90, 90, 90);
    case TrendTextRole::Axis:
    case TrendTextRole::Stats: break;
  }
  return Qt::black;
}

// Left, and any value not listed, align left.
Qt::Alignment AlignOf(TrendAlign align) {
  switch (align) {
    case TrendAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TrendAlign::Center: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TrendAlign::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// The canvas keeps a reference to the model and reads it at each paint, so the model has to
// outlive the canvas.
TrendCanvas::TrendCanvas(const WindowModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setMinimumSize(320, 200);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintTrend(QPainter& p, const QRect& area, const TrendModel& trend, int64_t now, bool english, char sep) {
  p.fillRect(area, Qt::white);
  const QFont font = p.font();
  const QFontMetrics fm(font);
  // The model sizes its axis labels from the width of a '0' and the line height; `now` is in
  // milliseconds, and the UTC offset is looked up for whole seconds (5250 ms gives 5 s).
  const TrendPicture picture = trend.Draw({area.width(), area.height(), fm.horizontalAdvance(QLatin1Char('0')), fm.height()},
                                          now, english, sep, UtcOffsetAt(static_cast<std::time_t>(now / 1000)));
  p.save();
  // The picture's coordinates are relative to the area; restore() later takes back the offset, the
  // pen and the font.
  p.translate(area.topLeft());
  const Rect& r = picture.plot;
  p.setPen(QColor(225, 225, 225));
  for (int y : picture.gridY) p.drawLine(r.left, y, r.left + r.width - 1, y);
  for (int x : picture.gridX) p.drawLine(x, r.top, x, r.top + r.height - 1);
  p.setPen(QColor(120, 120, 120));
  // One pixel outside the plot on each side: with Qt's 1-pixel pen this rectangle covers columns
  // left-1 to left+width, which encloses exactly the plot's columns left to left+width-1.
  p.drawRect(r.left - 1, r.top - 1, r.width + 1, r.height + 1);

  p.setPen(QPen(QColor(0, 70, 160), 1.5));
  std::vector<QPoint> points;
  // Each run is drawn on its own, so no line is drawn across a gap between runs.
  for (const std::vector<TrendPoint>& run : picture.lines) {
    points.clear();
    for (const TrendPoint& pt : run) points.emplace_back(pt.x, pt.y);
    if (points.size() == 1)
      p.drawEllipse(points[0], 1, 1);  // a lone sample between two gaps
    else
      p.drawPolyline(points.data(), static_cast<int>(points.size()));
  }
  QFont bold = font;
  bold.setBold(true);
  for (const TrendText& t : picture.texts) {
    // Stable and settling verdicts are in bold.
    p.setFont(t.role == TrendTextRole::Stable || t.role == TrendTextRole::Settling ? bold : font);
    p.setPen(ColorOf(t.role));
    p.drawText(QRect(t.box.left, t.box.top, t.box.width, t.box.height), AlignOf(t.align), Shown(t.text));
  }
  p.restore();
}

void TrendCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  // The language and the decimal separator are read from the model at each paint, so a change
  // shows at the next repaint.
  PaintTrend(p, rect(), model_.Trend(), model_.NowMs(), model_.State().english, model_.State().decimalSeparator);
}

TrendWindow::TrendWindow(WindowModel& model, std::function<void()> showChanges, QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), showChanges_(std::move(showChanges)) {
  canvas_ = new TrendCanvas(model, this);
  spanLabel_ = new QLabel(this);
  span_ = new QComboBox(this);
  autoScale_ = new QCheckBox(this);
  fromLabel_ = new QLabel(this);
  low_ = new QLineEdit(this);
  toLabel_ = new QLabel(this);
  high_ = new QLineEdit(this);
  bandLabel_ = new QLabel(this);
  band_ = new QLineEdit(this);
  minutesLabel_ = new QLabel(this);
  minutes_ = new QLineEdit(this);
  record_ = new QPushButton(this);
  open_ = new QPushButton(this);
  live_ = new QPushButton(this);
  // Each of the four number fields is at most 70 pixels wide.
  for (QLineEdit* field : {low_, high_, band_, minutes_}) field->setMaximumWidth(70);

  auto* controls = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{spanLabel_, span_, autoScale_, fromLabel_, low_, toLabel_, high_,
                                                    bandLabel_, band_, minutesLabel_, minutes_}) {
    controls->addWidget(w);
  }
  controls->addStretch();
  auto* files = new QHBoxLayout;
  for (QWidget* w : {record_, open_, live_}) files->addWidget(w);
  files->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(controls);
  layout->addLayout(files);
  layout->addWidget(canvas_, 1);
  resize(860, 480);

  connect(span_, &QComboBox::activated, this, [this](int i) {
    // The combo's item i stands for kTrendSpans[i], as Refresh fills it; an index out of range
    // changes nothing but still refreshes.
    if (i >= 0 && i < static_cast<int>(kTrendSpans.size())) model_.Trend().SetSpan(kTrendSpans[static_cast<std::size_t>(i)]);
    Refresh();
  });
  connect(autoScale_, &QCheckBox::clicked, this, [this](bool on) {
    // Clearing the box fixes the scale to what the two fields hold.
    if (on) model_.Trend().SetAutoScale();
    else TakeScale();
    Refresh();
  });
  // editingFinished comes on Return or when the field loses focus.
  for (QLineEdit* field : {low_, high_}) connect(field, &QLineEdit::editingFinished, this, [this] {
      TakeScale();
      Refresh();
    });
  for (QLineEdit* field : {band_, minutes_}) connect(field, &QLineEdit::editingFinished, this, [this] {
      TakeRule();
      Refresh();
    });
  connect(record_, &QPushButton::clicked, this, [this] { Run(TrendCommand::Record); });
  connect(open_, &QPushButton::clicked, this, [this] { Run(TrendCommand::OpenRecording); });
  connect(live_, &QPushButton::clicked, this, [this] { Run(TrendCommand::ShowLive); });
  Refresh();
}

void TrendWindow::TakeScale() {
  // Typing a range is choosing a fixed scale; the fields start from the axis shown.
  const char sep = model_.State().decimalSeparator;
  // The model parses both texts with the window's decimal separator.
  model_.Trend().TypeFixedScale(low_->text().toStdString(), high_->text().toStdString(), sep);
}

void TrendWindow::TakeRule() {
  model_.Trend().TypeStabilityRule(band_->text().toStdString(), minutes_->text().toStdString(),
                                   model_.State().decimalSeparator);
}

// Refresh comes before showChanges, so this window shows the command's outcome even when no
// callback is given.
void TrendWindow::Run(TrendCommand command) {
  model_.Run(command);
  Refresh();
  if (showChanges_) showChanges_();
}

void TrendWindow::Refresh() {
  const bool en = model_.State().english;
  const char sep = model_.State().decimalSeparator;
  const TrendModel& trend = model_.Trend();
  setWindowTitle(Shown(txt::kTrendCaption, en) + QStringLiteral(" - ") + Shown(model_.Caption()));
  spanLabel_->setText(Shown(txt::kTrendSpan, en));
  // The span items are added only when their count differs from kTrendSpans'; their texts are set
  // on every refresh, so a change of language shows.
  if (span_->count() != static_cast<int>(kTrendSpans.size())) {
    for (std::size_t i = 0; i < kTrendSpans.size(); ++i) span_->addItem(QString());
  }
  for (std::size_t i = 0; i < kTrendSpans.size(); ++i) {
    span_->setItemText(static_cast<int>(i), Shown(txt::kTrendSpanNames[i], en));
    if (kTrendSpans[i] == trend.Span()) span_->setCurrentIndex(static_cast<int>(i));
  }
  autoScale_->setText(Shown(txt::kAutoScale, en));
  autoScale_->setChecked(trend.AutoScale());
  fromLabel_->setText(Shown(txt::kFixedScaleFrom, en));
  toLabel_->setText(Shown(txt::kFixedScaleTo, en));
  // A field is rewritten only when it does not have the focus, so a value being typed is not
  // overwritten; while the scale is automatic the range fields keep their last text.
  if (!trend.AutoScale()) {
    if (!low_->hasFocus()) low_->setText(Shown(trend.FixedLowText(sep)));
    if (!high_->hasFocus()) high_->setText(Shown(trend.FixedHighText(sep)));
  }
  bandLabel_->setText(Shown(txt::kStabilityBand, en));
  minutesLabel_->setText(Shown(txt::kStabilityOver, en));
  if (!band_->hasFocus()) band_->setText(Shown(trend.BandText(sep)));
  if (!minutes_->hasFocus()) minutes_->setText(Shown(trend.MinutesText(sep)));
  const std::pair<QPushButton*, TrendCommand> buttons[] = {
      {record_, TrendCommand::Record}, {open_, TrendCommand::OpenRecording}, {live_, TrendCommand::ShowLive}};
  for (const auto& [button, command] : buttons) {
    button->setText(Shown(model_.Label(command)));
    // Each button's label and whether it can be pressed come from the model.
    button->setEnabled(model_.Available(command));
  }
  canvas_->update();
}

}  // namespace krv
