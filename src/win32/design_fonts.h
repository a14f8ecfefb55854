// The design's fonts as Windows fonts, for the window and for whatever measures its texts.
#pragma once

#include <windows.h>

#include "model/controls.h"

namespace krv {

// The resolution the design's pixels are given at.
inline constexpr int kDesignDpi = 120;

// A new font of `role` for a screen of `dpi` pixels per inch; the caller deletes it.
HFONT CreateDesignFont(FontRole role, int dpi);

}  // namespace krv
