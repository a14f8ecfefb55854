#include "platform/termination_hold.h"

namespace krv {

// A window program gets no signals on Windows; its session's end is held by the window.
TerminationHold::TerminationHold() = default;
TerminationHold::~TerminationHold() = default;

}  // namespace krv
