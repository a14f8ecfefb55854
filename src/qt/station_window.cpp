#include "qt/station_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>

#include "qt/shown_text.h"

namespace krv {

namespace {

// How often the window looks at the station: a state is seen within a quarter second.
constexpr int kLookMs = 250;

QColor Rgb(uint32_t rgb) { return QColor(static_cast<QRgb>(rgb)); }

QFont Sized(const QFont& base, int points, bool bold) {
  QFont f = base;
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

using L = StationLayout;

QRect In(const StationRect& tile, const StationRect& r) { return {tile.x + r.x, tile.y + r.y, r.width, r.height}; }
QRect Of(const StationRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

std::vector<QString> PaintStation(QPainter& p, const StationScreen& s) {
  std::vector<QString> cut;
  const auto draw = [&](const QRect& place, int flags, const std::string& text) {
    if (text.empty()) return;
    QRect needed;
    p.drawText(place, flags, Shown(text), &needed);
    if (!place.contains(needed)) cut.push_back(Shown(text));
  };
  const StationLayout l = LayoutOf(s.tiles.size());
  const QFont base = p.font();
  p.fillRect(0, 0, l.width, l.height, QColor(240, 240, 240));
  p.setPen(Qt::black);
  p.setFont(Sized(base, L::kHeaderPoints, true));
  const QRect header = Of(l.header);
  draw(header.adjusted(0, 0, 0, -header.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, s.order);
  p.setFont(Sized(base, L::kHeaderPoints, false));
  draw(header.adjusted(0, header.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s.list);
  if (!s.empty.empty()) {
    p.setFont(Sized(base, L::kEmptyPoints, false));
    p.drawText(QRect(kStationMargin, header.bottom(), l.width - 2 * kStationMargin, kTileHeight),
               Qt::AlignCenter | Qt::TextWordWrap, Shown(s.empty));
  }
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    const StationTile& t = s.tiles[i];
    const StationRect& r = l.tiles[i];
    const TileColours c = ColoursOf(t.look);
    p.setPen(QPen(Rgb(c.edge), 2));
    p.setBrush(Rgb(c.fill));
    p.drawRect(QRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2));
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(70, 70, 70));
    p.setFont(Sized(base, L::kSlotPoints, false));
    draw(In(r, StationLayout::kSlot), Qt::AlignLeft | Qt::AlignVCenter, t.slot);
    p.setPen(Rgb(c.text));
    p.setFont(Sized(base, L::kHeadlinePoints, true));
    draw(In(r, StationLayout::kHeadline), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, t.headline);
    p.setFont(Sized(base, L::kSerialPoints, false));
    draw(In(r, StationLayout::kSerial), Qt::AlignLeft | Qt::AlignVCenter, t.serial);
    p.setFont(Sized(base, L::kTagPoints, false));
    draw(In(r, StationLayout::kTag), Qt::AlignLeft | Qt::AlignVCenter, t.tag);
    const QRect bar = In(r, StationLayout::kProgress);
    p.setPen(QColor(110, 110, 110));
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    p.fillRect(bar.adjusted(1, 1, -1, -1).adjusted(0, 0, -(bar.width() - 2) * (kTileSteps - t.progress) / kTileSteps, 0),
               Rgb(c.edge));
    p.setPen(Rgb(c.text));
    p.setFont(Sized(base, L::kHintPoints, false));
    const std::string hint = t.detail.empty() ? t.hint : t.hint.empty() ? t.detail : t.hint + "\r" + t.detail;
    draw(In(r, StationLayout::kHint), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint);
  }
  p.setPen(Qt::black);
  p.setFont(Sized(base, L::kCountsPoints, true));
  draw(Of(l.footer), Qt::AlignLeft | Qt::AlignVCenter, s.counts);
  p.setFont(base);
  return cut;
}

StationWindow::StationWindow(std::function<bool()> english, QWidget* parent)
    : QWidget(parent, Qt::Window), english_(std::move(english)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
}

StationWindow::~StationWindow() { End(); }

void StationWindow::Open(std::unique_ptr<StationWindowModel> station) {
  End();
  station_ = std::move(station);
  Look();
  timer_.start(kLookMs);
}

void StationWindow::Look() {
  if (station_) Show(station_->Screen(english_()));
}

void StationWindow::Show(StationScreen screen) {
  screen_ = std::move(screen);
  setWindowTitle(Shown(screen_.caption));
  const StationLayout l = LayoutOf(screen_.tiles.size());
  if (size() != QSize(l.width, l.height)) setFixedSize(l.width, l.height);
  update();
}

void StationWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  PaintStation(p, screen_);
}

void StationWindow::End() {
  timer_.stop();
  if (!station_) return;
  // Every write begun is finished, verified and logged before the window goes.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  station_->Stop();
  QApplication::restoreOverrideCursor();
  station_.reset();
}

void StationWindow::closeEvent(QCloseEvent* event) {
  End();
  event->accept();
}

}  // namespace krv
