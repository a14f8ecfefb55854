#include "qt/design_fonts.h"

#include <QApplication>

namespace krv {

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
  const QFont window = DesignFont(FontRole::Window);
  if (QApplication::font() != window) QApplication::setFont(window);
}

QFont DesignFont(FontRole role) {
  // Qt's faces are Unicode: the design's character set needs no asking for.
  const FontDesign design = FontOf(role);
  QFont font(QString::fromLatin1(design.face));
  font.setPixelSize(design.height);
  font.setWeight(static_cast<QFont::Weight>(design.weight));
  return font;
}

}  // namespace krv
