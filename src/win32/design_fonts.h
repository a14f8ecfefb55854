// The design's fonts as Windows fonts, for the window and for whatever measures its texts.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "model/controls.h"

namespace krv {

// The resolution the design's pixels are given at.
inline constexpr int kDesignDpi = 120;

// A new font of `role` for a screen of `dpi` pixels per inch, `smaller` pixels less high than the design's;
// the caller deletes it.
HFONT CreateDesignFont(FontRole role, int dpi, int smaller = 0);

// The most a text is made smaller to fit its room, in pixels of height; the live value's large face may
// give more.
inline constexpr int kMostSmaller = 2;
inline constexpr int kMostLiveSmaller = 8;

// How many pixels less high than the design's font of `role` the texts must be drawn to fit `room`
// pixels across on `dc`: 0 when they fit as designed, at most `most`.
int SmallerToFit(FontRole role, int dpi, HDC dc, const std::vector<std::wstring>& texts, int room,
                 int most = kMostSmaller);

// A panel's title starts this far in from the panel's left edge (8 design pixels, scaled), and keeps as
// much room from its right edge.
inline int PanelTitleInset(int dpi) { return MulDiv(8, dpi, kDesignDpi); }

}  // namespace krv
