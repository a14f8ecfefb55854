// Pictures of the station window with four slots in different states, in each language, and every
// tile's text in both languages within its place. Written to $KRV_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QImage>
#include <QDir>
#include <QPainter>
#include <QScreen>

#include "presentation/texts.h"
#include "qt/station_window.h"
#include "screenshot_fixture.h"

namespace krv::test {
namespace {

// Sockets as /dev/serial/by-path names them: long, different only at their ends.
std::string Socket(int port) {
  return "pci-0000:00:14.0-usb-0:2." + std::to_string(port) + ":1.0-port0";
}

SlotView View(int port, SlotState state, std::optional<int32_t> serial = std::nullopt, std::string tag = {},
              UnitResult result = UnitResult::None, std::string detail = {}) {
  return {Socket(port), state, serial, std::move(tag), result, std::move(detail)};
}

// One being written, one done and green, one whose read-back differed, one whose adapter was pulled out
// after a unit written well.
std::vector<SlotView> FourSlots() {
  return {View(1, SlotState::Writing, 61004, "TT-104"),
          View(2, SlotState::TakeOff, 61002, "TT-102", UnitResult::Written),
          View(3, SlotState::TakeOff, 61003, "TT-103", UnitResult::Differed),
          View(4, SlotState::NoAdapter, 61001, "TT-101", UnitResult::Written)};
}

class StationScreenshot : public ScreenshotFixture {
 protected:
  void Shoot(bool english, const QString& name) {
    StationWindow window([english] { return english; });
    window.Show(ScreenOf(FourSlots(), {3, 1}, 118.4, "/orders/order-2417.krv", "/orders/units-2417.csv", english));
    Save(window, name);
    QImage image(window.size(), QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(window.font());
    const std::vector<QString> cut = PaintStation(p, window.Screen());
    EXPECT_TRUE(cut.empty()) << cut.front().toStdString();
  }
};

TEST_F(StationScreenshot, FourSlotsInPolish) { Shoot(false, QStringLiteral("station-pl.png")); }
TEST_F(StationScreenshot, FourSlotsInEnglish) { Shoot(true, QStringLiteral("station-en.png")); }

// Sixty-four adapters behind hubs: small tiles, every text within its place, the window no taller than the
// screen (it scrolls), in each language; the window as shown and its whole picture.
TEST_F(StationScreenshot, SixtyFourSlotsInBothLanguages) {
  std::vector<SlotView> views;
  const SlotState states[] = {SlotState::Writing, SlotState::TakeOff, SlotState::Waiting, SlotState::Verifying,
                              SlotState::Reading, SlotState::TakeOff, SlotState::NoAdapter, SlotState::TakeOff};
  const UnitResult results[] = {UnitResult::None, UnitResult::Written, UnitResult::Written, UnitResult::None,
                                UnitResult::None, UnitResult::NotOnList, UnitResult::None, UnitResult::Differed};
  for (int i = 0; i < 64; ++i) {
    const std::string socket = "pci-0000:00:14.0-usb-0:" + std::to_string(1 + i / 16) + "." + std::to_string(1 + i / 4 % 4) +
                               "." + std::to_string(1 + i % 4) + ":1.0-port0";
    views.push_back({socket, states[i % 8], 64001 + i, "ST-" + std::to_string(64001 + i), results[i % 8], {}});
  }
  for (bool english : {false, true}) {
    const QString language = english ? QStringLiteral("en") : QStringLiteral("pl");
    StationWindow window([english] { return english; });
    window.Show(ScreenOf(views, {40, 8}, 1812.6, "/orders/order-2417.krv", "/orders/units-2417.csv", english));
    Save(window, QStringLiteral("station-64-%1.png").arg(language));
    const StationLayout l = window.Layout();
    EXPECT_EQ(l.tiles.front().width, kSmallTileWidth);
    EXPECT_LE(window.height(), window.screen()->availableGeometry().height());
    EXPECT_LE(window.width(), window.screen()->availableGeometry().width());
    QImage whole(l.width, l.height, QImage::Format_RGB32);
    QPainter p(&whole);
    p.setFont(window.font());
    const std::vector<QString> cut = PaintStation(p, window.Screen(), l);
    EXPECT_TRUE(cut.empty()) << language.toStdString() << ": " << cut.front().toStdString();
    p.end();
    whole.save(QDir(qEnvironmentVariable("KRV_SCREENSHOT_DIR")).filePath(QStringLiteral("station-64-%1-whole.png").arg(language)));
  }
}

// Every state and every result, with the longest serial, tag and file names, fits its tile in both
// languages; and a station without adapters says what to do.
TEST_F(StationScreenshot, EveryStateAndResultFits) {
  std::vector<SlotView> views;
  int port = 1;
  for (SlotState state : {SlotState::NoAdapter, SlotState::Waiting, SlotState::Reading, SlotState::Writing,
                          SlotState::Verifying}) {
    views.push_back(View(port++, state, -2147483647, "WWWWWWWWWWWWWWWW", UnitResult::Differed));
  }
  for (std::size_t r = 1; r < txt::kUnitResults.size(); ++r) {
    views.push_back(View(port++, SlotState::TakeOff, -2147483647, "WWWWWWWWWWWWWWWW", static_cast<UnitResult>(r)));
    views.push_back(View(port++, SlotState::Waiting, -2147483647, "WWWWWWWWWWWWWWWW", static_cast<UnitResult>(r)));
  }
  const std::vector<SlotView> none;
  const std::vector<SlotView>* const screens[] = {&views, &none};
  for (bool english : {false, true}) {
    for (const std::vector<SlotView>* shown : screens) {
      StationWindow window([english] { return english; });
      window.Show(ScreenOf(*shown, {99999, 99999, 99999}, 99999, "/o/zamówienie-z-bardzo-długą-nazwą-2417.krv",
                           "/o/lista-przetworników-2417.csv", english));
      QImage image(window.size(), QImage::Format_RGB32);
      QPainter p(&image);
      p.setFont(window.font());
      const std::vector<QString> cut = PaintStation(p, window.Screen());
      EXPECT_TRUE(cut.empty()) << (english ? "en: " : "pl: ") << cut.front().toStdString();
    }
  }
}

}  // namespace
}  // namespace krv::test
