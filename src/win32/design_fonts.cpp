/*
 * Makes GDI fonts from the design's font descriptions, scaled for a screen's dpi. It also finds,
 * by trying sizes in turn, how much smaller a font must be for a set of texts to fit a width.
 */
#include "win32/design_fonts.h"

#include <algorithm>
#include <string>

namespace krv {

HFONT CreateDesignFont(FontRole role, int dpi, int smaller) {
  // The design's heights are character heights (negative) at 120 pixels per inch.
  const FontDesign design = FontOf(role);
  const std::wstring face(design.face, design.face + std::char_traits<char>::length(design.face));
  const DWORD charset = design.characterSet == CharacterSet::CentralEuropean ? EASTEUROPE_CHARSET : DEFAULT_CHARSET;
  // MulDiv scales the design height from 120 dpi with rounding, so 16 at 144 dpi gives 19.
  // `smaller` is taken off after scaling, so it counts screen pixels.
  return CreateFontW(-(MulDiv(design.height, dpi, kDesignDpi) - smaller), 0, 0, 0, design.weight, FALSE, FALSE, FALSE,
                     charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     face.c_str());
}

int SmallerToFit(FontRole role, int dpi, HDC dc, const std::vector<std::wstring>& texts, int room, int most) {
  // Tries smaller = 0, 1, 2, ... and measures each font with GetTextExtentPoint32W, then restores
  // and deletes it. It stops at the first fit or at `most`, so it returns `most` even when the
  // texts are still too wide.
  for (int smaller = 0;; ++smaller) {
    HFONT font = CreateDesignFont(role, dpi, smaller);
    HGDIOBJ previous = SelectObject(dc, font);
    int widest = 0;
    for (const std::wstring& text : texts) {
      SIZE size{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
      widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(dc, previous);
    DeleteObject(font);
    if (widest <= room || smaller >= most) return smaller;
  }
}

}  // namespace krv
