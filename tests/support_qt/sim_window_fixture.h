#pragma once
// The real window on the virtual clock with scripted boxes, talking through a real pseudo-terminal to the
// simulated adapter and transmitter: the simulator fixture's road, taken on the window's own buttons.
#include "support/sim_model_fixture.h"
#include "support_qt/window_fixture.h"

namespace krv::test {

class SimWindowFixture : public WindowFixture, public SimModelFixture {};

}  // namespace krv::test
