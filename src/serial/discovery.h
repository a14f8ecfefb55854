#pragma once
// The adapter handshake: the SB-7740R answers "?" with one fixed byte and "#" with another.
#include <chrono>
#include <cstdint>
#include <string>

#include "serial/clock.h"
#include "serial/serial_link.h"

namespace krv {

inline constexpr uint8_t kAdapterQuery1 = '?';   // 0x3F
inline constexpr uint8_t kAdapterQuery2 = '#';   // 0x23
inline constexpr uint8_t kAdapterAnswer1 = 'O';  // 0x4F, the answer to "?"
inline constexpr uint8_t kAdapterAnswer2 = 'K';  // 0x4B, the answer to "#"
inline constexpr std::chrono::milliseconds kAnswerWait{50};

// Opens `entry`, runs both steps of the handshake and closes the port again, whatever the outcome.
// True when both answers came right. Clearing RescanRequested on success is the caller's part.
bool ProbeInterface(SerialLink& link, Clock& clock, const std::string& entry);

}  // namespace krv
