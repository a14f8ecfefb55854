/*
 * Paints the station model's screen and shows it in a scrolling window. PaintStation draws the
 * header, an empty-screen message, one tile per station slot and a footer at the places a
 * StationLayout gives, and returns every text that needed more room than its place. StationWindow
 * owns the station model and a Canvas inside a scroll area; the Canvas paints the window's stored
 * screen with Layout(), which fits the layout to the screen's usable width. Open stops any earlier
 * station, shows the new one at once and starts the timer; each tick reads the screen in the
 * current language and Show stores it, resizes when the layout's size changed and repaints. End,
 * run on Open, close and destruction, stops the timer and then the station under a wait cursor.
 */
#include "qt/station_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "qt/shown_text.h"

namespace krv {

namespace {

// How often the window looks at the station: a state is seen within a quarter second.
constexpr int kLookMs = 250;

// QColor built from a QRgb ignores the top byte, so every tile colour is drawn opaque.
QColor Rgb(uint32_t rgb) { return QColor(static_cast<QRgb>(rgb)); }

// Works on a copy, so `base` is untouched and PaintStation can put it back on the painter when it
// is done.
QFont Sized(const QFont& base, int points, bool bold) {
  QFont f = base;
  f.setPointSize(points);
  f.setBold(bold);
  return f;
}

// `r` is relative to the tile's corner: a tile at (10,20) and a place of (4,5,30,8) give
// (14,25,30,8).
QRect In(const StationRect& tile, const StationRect& r) { return {tile.x + r.x, tile.y + r.y, r.width, r.height}; }
QRect Of(const StationRect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

std::vector<QString> PaintStation(QPainter& p, const StationScreen& s, const StationLayout& l) {
  std::vector<QString> cut;
  // drawText reports the rectangle the text really needs; any text whose need reaches past its
  // place is listed as cut, and an empty text is neither drawn nor listed.
  const auto draw = [&](const QRect& place, int flags, const std::string& text) {
    if (text.empty()) return;
    QRect needed;
    p.drawText(place, flags, Shown(text), &needed);
    if (!place.contains(needed)) cut.push_back(Shown(text));
  };
  const TileLayout& in = l.tile;
  const QFont base = p.font();
  // The whole layout is filled first, because the Canvas is marked opaque and Qt does not clear it
  // before painting.
  p.fillRect(0, 0, l.width, l.height, QColor(240, 240, 240));
  p.setPen(Qt::black);
  p.setFont(Sized(base, StationLayout::kHeaderPoints, true));
  const QRect header = Of(l.header);
  // The header is split in halves: the order in bold on the top half, the list in regular type on
  // the bottom half (a 40-pixel header gives two 20-pixel rows).
  draw(header.adjusted(0, 0, 0, -header.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, s.order);
  p.setFont(Sized(base, StationLayout::kHeaderPoints, false));
  draw(header.adjusted(0, header.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, s.list);
  // Drawn straight to the painter rather than through `draw`, so this message is never reported as
  // cut; it sits one tile height tall below the header.
  if (!s.empty.empty()) {
    p.setFont(Sized(base, StationLayout::kEmptyPoints, false));
    p.drawText(QRect(kStationMargin, header.bottom(), l.width - 2 * kStationMargin, kTileHeight),
               Qt::AlignCenter | Qt::TextWordWrap, Shown(s.empty));
  }
  // Tile i is drawn in l.tiles[i], so the layout must have a place for every tile; LayoutOf is
  // given the tile count for this.
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    const StationTile& t = s.tiles[i];
    const StationRect& r = l.tiles[i];
    const TileColours c = ColoursOf(t.look);
    p.setPen(QPen(Rgb(c.edge), 2));
    p.setBrush(Rgb(c.fill));
    // Inset by one pixel, so the 2-pixel edge stays inside the tile's place.
    p.drawRect(QRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2));
    p.setBrush(Qt::NoBrush);
    p.setPen(QColor(70, 70, 70));
    p.setFont(Sized(base, in.slotPoints, false));
    draw(In(r, in.slot), Qt::AlignLeft | Qt::AlignVCenter, t.slot);
    p.setPen(Rgb(c.text));
    p.setFont(Sized(base, in.headlinePoints, true));
    draw(In(r, in.headline), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, t.headline);
    p.setFont(Sized(base, in.serialPoints, false));
    draw(In(r, in.serial), Qt::AlignLeft | Qt::AlignVCenter, t.serial);
    p.setFont(Sized(base, in.tagPoints, false));
    draw(In(r, in.tag), Qt::AlignLeft | Qt::AlignVCenter, t.tag);
    const QRect bar = In(r, in.progress);
    p.setPen(QColor(110, 110, 110));
    p.drawRect(bar.adjusted(0, 0, -1, -1));
    // The fill is trimmed from the right by the share of steps not yet done: with 100 inner
    // pixels, a progress of kTileSteps fills all 100, 0 fills none and half the steps fills 50;
    // the integer division rounds the trim down, so the fill rounds up.
    p.fillRect(bar.adjusted(1, 1, -1, -1).adjusted(0, 0, -(bar.width() - 2) * (kTileSteps - t.progress) / kTileSteps, 0),
               Rgb(c.edge));
    p.setPen(Rgb(c.text));
    p.setFont(Sized(base, in.hintPoints, false));
    // The hint and the detail share one place: either one alone when the other is empty, else both
    // with the "\r" that Shown turns into a line break.
    const std::string hint = t.detail.empty() ? t.hint : t.hint.empty() ? t.detail : t.hint + "\r" + t.detail;
    draw(In(r, in.hint), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, hint);
  }
  p.setPen(Qt::black);
  p.setFont(Sized(base, StationLayout::kCountsPoints, true));
  draw(Of(l.footer), Qt::AlignLeft | Qt::AlignVCenter, s.counts);
  p.setFont(base);
  return cut;
}

// Laid out for the tile count alone, without the screen width that StationWindow::Layout passes.
std::vector<QString> PaintStation(QPainter& p, const StationScreen& s) {
  return PaintStation(p, s, LayoutOf(s.tiles.size()));
}

// The screen at its full size, inside the window's scroll area.
class StationWindow::Canvas final : public QWidget {
 public:
  explicit Canvas(StationWindow& window) : window_(window) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    PaintStation(p, window_.screen_, window_.Layout());
  }

 private:
  StationWindow& window_;
};

StationWindow::StationWindow(std::function<bool()> english, QWidget* parent)
    : QWidget(parent, Qt::Window), english_(std::move(english)) {
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Layout() already fits the width to the screen, so only the height needs to scroll.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  canvas_ = new Canvas(*this);
  scroll_->setWidget(canvas_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
}

StationLayout StationWindow::Layout() const {
  const QScreen* on = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
  // The frame's edges and a scroll bar beside the tiles.
  const int width = on ? on->availableGeometry().width() - 16 - style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  // With no screen known the width is 0.
  return LayoutOf(screen_.tiles.size(), std::max(width, 0));
}

StationWindow::~StationWindow() { End(); }

void StationWindow::Open(std::unique_ptr<StationWindowModel> station) {
  // The earlier station is stopped first, so its writes are finished before the new one replaces
  // it.
  End();
  station_ = std::move(station);
  // The first screen is shown now instead of a quarter second later on the first tick.
  Look();
  timer_.start(kLookMs);
}

void StationWindow::Look() {
  if (station_) Show(station_->Screen(english_()));
}

void StationWindow::Show(StationScreen screen) {
  screen_ = std::move(screen);
  setWindowTitle(Shown(screen_.caption));
  const StationLayout l = Layout();
  // The sizes are set only when the layout changes size, not on every tick. With a layout 1200
  // high and 1000 of room, the window is 1000 high and a scroll bar's width wider; at 800 high it
  // is 800 high with no bar.
  if (canvas_->size() != QSize(l.width, l.height)) {
    canvas_->setFixedSize(l.width, l.height);
    // As tall as the screen takes, and a scroll bar for the rest.
    const QScreen* on = QWidget::screen() ? QWidget::screen() : QGuiApplication::primaryScreen();
    const int room = on ? on->availableGeometry().height() - 40 : l.height;
    const int bar = l.height > room ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    setFixedSize(l.width + bar, std::min(l.height, room));
  }
  canvas_->update();
}

void StationWindow::End() {
  timer_.stop();
  // Calling End again is harmless: the timer is already stopped and there is no station to stop.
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
