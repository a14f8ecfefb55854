#pragma once
// Program-wide state: one instance, owned by the window, passed to the operations that need it.
#include <cstdint>

#include "protocol/records.h"

namespace krv {

struct ProgramState {
  SettingsBlock editBlock;  // what the editor shows and the send button writes
  DeviceImage deviceImage;  // the last reply to "T"
  LiveSample liveSample;    // the last answered poll

  bool connected = false;
  bool verifyPending = false;  // the awaited reply verifies a write
  bool readPending = false;    // a reply to "T" is awaited
  bool rescanRequested = false;
  bool monitorActive = false;
  bool english = false;
  uint16_t lastDeviceType = 0;

  char decimalSeparator = ',';  // the system locale's, fixed at start-up

  static constexpr int ByteDelayMs = 20;
};

}  // namespace krv
