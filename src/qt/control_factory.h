#pragma once
// The real Qt control for each kind of control of the design.
#include "model/controls.h"

class QWidget;

namespace krv {

// Builds the control `design` describes inside `parent`, at its designed place, with its font, length
// limit, picture and the rules of its kind. What it shows (texts, entries, visibility) is the window
// model's to set; the tab order is the window's, across controls.
QWidget* MakeControl(const ControlDesign& design, QWidget* parent);

}  // namespace krv
