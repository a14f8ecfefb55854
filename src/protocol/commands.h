#pragma once
// The transmitter's command frames and replies on the line: bytes, frames and the pauses the transmitter
// needs. What a transfer shows on a screen is the caller's business.
#include <chrono>
#include <cstdint>
#include <functional>

#include "protocol/records.h"
#include "serial/serial_link.h"

namespace krv {

namespace cmd {
inline constexpr uint8_t kFrame1 = 0x00;
inline constexpr uint8_t kFrame2 = 0x21;
inline constexpr char kLink = 'C';
inline constexpr char kReadSettings = 'T';
inline constexpr char kWriteSettings = 'f';
inline constexpr char kMonitorOn = 'M';
inline constexpr char kMonitorOff = 'm';
inline constexpr char kLiveValue = 'A';
}  // namespace cmd

inline constexpr std::chrono::milliseconds kByteDelay{20};
inline constexpr std::chrono::milliseconds kLetterPauseAfterWrite{1000};
inline constexpr std::chrono::milliseconds kStopPause{1000};
inline constexpr std::chrono::milliseconds kWritePause{1000};
inline constexpr std::chrono::milliseconds kLiveAnswerPause{1000};

// 00 21 letter, 20 ms after each byte (1000 ms after "f", before the data bytes).
void SendCommand(SerialLink& link, char letter);

// The 64 data bytes that follow "f", 20 ms after each; `afterByte(i)` runs once byte i is out.
void SendSettingsBlock(SerialLink& link, const SettingsBlock& block,
                       const std::function<void(std::size_t)>& afterByte = {});

// Takes the reply to "T" when all of it, and nothing more, is waiting. A shorter reply would mix in bytes
// of an older one, and bytes beyond 128 mean junk came ahead of the reply and shifted it: both count as
// no reply, and `image` is left as it was.
bool TakeDeviceImage(SerialLink& link, DeviceImage& image);

// Takes the reply to "A" when at least its 6 bytes are waiting; a partial sample leaves `sample` as it was.
bool TakeLiveSample(SerialLink& link, LiveSample& sample);

}  // namespace krv
