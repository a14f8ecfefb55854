// Pictures of the station window with four slots in different states, in each language, and every
// tile's text in both languages within its place. Written to $KRV_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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
