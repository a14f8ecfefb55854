#pragma once
// The design's fonts on Qt.
#include <QFont>

#include "model/controls.h"

namespace krv {

// Before the window's controls are built: the design's face at the window's character height becomes
// the application's font (the boxes' too), so every control is laid out once, in the font it keeps.
void UseDesignFont();

// The font of `role`, at the height the design draws it.
QFont DesignFont(FontRole role);

}  // namespace krv
