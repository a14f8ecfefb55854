#include "win32/design_fonts.h"

#include <string>

namespace krv {

HFONT CreateDesignFont(FontRole role, int dpi) {
  // The design's heights are character heights (negative) at 120 pixels per inch.
  const FontDesign design = FontOf(role);
  const std::wstring face(design.face, design.face + std::char_traits<char>::length(design.face));
  const DWORD charset = design.characterSet == CharacterSet::CentralEuropean ? EASTEUROPE_CHARSET : DEFAULT_CHARSET;
  return CreateFontW(-MulDiv(design.height, dpi, kDesignDpi), 0, 0, 0, design.weight, FALSE, FALSE, FALSE, charset,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     face.c_str());
}

}  // namespace krv
