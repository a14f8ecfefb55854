#pragma once
// Texts on their way from the program's UTF-8 strings to the controls.
#include <QString>
#include <string_view>

#include "presentation/texts.h"

namespace krv {

// As a control shows it: the texts' "\r" line break becomes the "\n" Qt breaks lines at.
inline QString Shown(std::string_view utf8) {
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

inline QString Shown(const Text& text, bool english) { return Shown(text(english)); }

}  // namespace krv
