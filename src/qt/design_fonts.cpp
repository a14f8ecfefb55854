#include "qt/design_fonts.h"

#include <QFont>

#include "ui_config_krv.h"

namespace krv {
namespace {

// The design's sans-serif face is a bitmap face. At 120 pixels per inch it has the character heights
// 13, 17 and 20 pixels (8, 10 and 12 points), and a height between two of them is drawn in the smaller:
// the design's 14 is drawn 13 pixels high. The stand-in, scalable, takes the height the face has.
constexpr int kSansSerifHeights[] = {13, 17, 20};

int SansSerifHeight(int designHeight) {
  int height = kSansSerifHeights[0];
  for (int h : kSansSerifHeights) {
    if (h <= designHeight) height = h;
  }
  return height;
}

QFont SansSerif(int designHeight) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(SansSerifHeight(designHeight));
  return font;
}

void SubstituteMissingFaces() {
  // Neither face exists outside Windows. Liberation Sans has Arial's widths, the nearest a free scalable
  // face comes to the design's; Liberation Mono has Courier New's.
  static const bool substituted = [] {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    return true;
  }();
  (void)substituted;
}

}  // namespace

void ApplyDesignFonts(QWidget& window, Ui::TForm1& ui) {
  SubstituteMissingFaces();
  window.setFont(SansSerif(14));
  ui.GroupBox2->setFont(SansSerif(13));
  ui.Label39->setFont(SansSerif(20));
  QFont live(QStringLiteral("Courier New"));
  live.setPixelSize(27);
  live.setBold(true);
  ui.Edit21->setFont(live);
}

}  // namespace krv
