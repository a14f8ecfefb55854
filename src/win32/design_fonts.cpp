#include "win32/design_fonts.h"

#include <algorithm>

namespace krv {

HFONT CreateDesignFont(FontRole role, int dpi, int smaller) {
  // The design's heights are character heights (negative) at 120 pixels per inch. The Central European
  // character set carries every Polish letter of the texts in either language.
  const auto font = [dpi, smaller](int height, int weight, const wchar_t* face) {
    return CreateFontW(-(MulDiv(height, dpi, kDesignDpi) - smaller), 0, 0, 0, weight, FALSE, FALSE, FALSE, EASTEUROPE_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
  };
  switch (role) {
    case FontRole::Window: return font(DesignSansSerifHeight(14), FW_NORMAL, L"MS Sans Serif");
    case FontRole::DevicePanel: return font(DesignSansSerifHeight(13), FW_NORMAL, L"MS Sans Serif");
    case FontRole::ModelName: return font(DesignSansSerifHeight(20), FW_NORMAL, L"MS Sans Serif");
    case FontRole::LiveValue: return font(27, FW_BOLD, L"Courier New");
  }
  return nullptr;
}

int SmallerToFit(FontRole role, int dpi, HDC dc, const std::vector<std::wstring>& texts, int room) {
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
    if (widest <= room || smaller == kMostSmaller) return smaller;
  }
}

}  // namespace krv
