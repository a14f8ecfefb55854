#pragma once
// Two rules of the window design that Qt's controls do not keep by themselves.
class QWidget;

namespace krv {

// Every drop-down list of `window` drops rows 16 pixels high, and no read-only box takes the focus, so
// hiding the focused button (as a write or a Disconnect does) hands it on to a control the user can use.
void ApplyControlRules(QWidget& window);

}  // namespace krv
