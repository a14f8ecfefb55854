#pragma once
// The window design's fonts on the window's controls.
class QWidget;

namespace Ui {
class TForm1;
}

namespace krv {

// The design's faces at its character heights: the window, the device panel, the model label and the
// live value box. Where a face is missing, a free face with its metrics stands in.
void ApplyDesignFonts(QWidget& window, Ui::TForm1& ui);

}  // namespace krv
