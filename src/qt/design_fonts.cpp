#include "qt/design_fonts.h"

#include <QApplication>
#include <QFont>

#include "model/controls.h"
#include "ui_config_krv.h"

namespace krv {
namespace {

QFont SansSerif(int designHeight) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(DesignSansSerifHeight(designHeight));
  return font;
}

// Gives `control` its font only where it differs from the one it inherits: setting a font walks every
// control inside, and the device panel holds forty.
void SetFontOf(QWidget& control, const QFont& font) {
  if (control.font() != font) control.setFont(font);
}

}  // namespace

void UseDesignFont() {
  // Neither design face exists outside Windows. Liberation Sans has Arial's widths, the nearest a free
  // scalable face comes to the design's; Liberation Mono has Courier New's. Named before the first look-up,
  // a missing face costs no search for a fallback.
  static const bool substituted = [] {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    return true;
  }();
  (void)substituted;
  const QFont window = SansSerif(14);
  if (QApplication::font() != window) QApplication::setFont(window);
}

void ApplyDesignFonts(Ui::TForm1& ui) {
  SetFontOf(*ui.GroupBox2, SansSerif(13));
  SetFontOf(*ui.Label39, SansSerif(20));
  QFont live(QStringLiteral("Courier New"));
  live.setPixelSize(27);
  live.setBold(true);
  SetFontOf(*ui.Edit21, live);
}

}  // namespace krv
