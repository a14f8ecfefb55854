#pragma once
// The language flags, drawn with GDI at the size the window gives them (the same pictures as
// resources/flags/*.svg), so they stay sharp at any screen resolution.
#include <windows.h>

namespace krv {

enum class Flag { Polish, English };

// A bitmap of the flag, `width` x `height` pixels; the caller deletes it.
HBITMAP MakeFlagBitmap(Flag flag, int width, int height);

}  // namespace krv
