#pragma once
// The window design's fonts.
class QWidget;

namespace Ui {
class TForm1;
}

namespace krv {

// Before the window's controls are built: the design's face at the window's character height becomes
// the application's font (the boxes' too), so every control is laid out once, in the font it keeps.
void UseDesignFont();

// After they are built: the controls with a height of their own, the model label and the live value box.
void ApplyDesignFonts(Ui::TForm1& ui);

}  // namespace krv
