/*
 * Sends the transmitter's three-byte command frames and the 64 settings bytes, pausing after each
 * byte, and copies replies out of the link's receive buffer only when their length checks pass. A
 * failed check returns false and leaves the caller's record untouched.
 */
#include "protocol/commands.h"

#include <algorithm>

namespace krv {

namespace {
// Turns the chrono constants into the plain int that SendByte takes; the pauses used here are at
// most 1000 ms.
int Ms(std::chrono::milliseconds ms) { return static_cast<int>(ms.count()); }
}  // namespace

void SendCommand(SerialLink& link, char letter) {
  link.SendByte(cmd::kFrame1, Ms(kByteDelay));
  link.SendByte(cmd::kFrame2, Ms(kByteDelay));
  // The transmitter needs a long breath after "f" before the data bytes follow.
  const auto pause = letter == cmd::kWriteSettings ? kLetterPauseAfterWrite : kByteDelay;
  link.SendByte(static_cast<uint8_t>(letter), Ms(pause));
}

void SendSettingsBlock(SerialLink& link, const SettingsBlock& block,
                       const std::function<void(std::size_t)>& afterByte) {
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    link.SendByte(block.bytes[i], Ms(kByteDelay));
    // The index is 0-based, so the callback sees 0 after the first byte and 63 after the last.
    if (afterByte) afterByte(i);
  }
}

bool TakeDeviceImage(SerialLink& link, DeviceImage& image) {
  int taken = 0;
  if (!link.ReadAvailable(static_cast<int>(kImageSize), &taken)) return false;
  if (taken < static_cast<int>(kImageSize) || link.BytesWaiting() > 0) return false;
  std::copy_n(link.ReceiveBuffer().begin(), kImageSize, image.bytes.begin());
  return true;
}

bool TakeLiveSample(SerialLink& link, LiveSample& sample) {
  int taken = 0;
  if (!link.ReadAvailable(static_cast<int>(kSampleSize), &taken)) return false;
  // Unlike the image, extra waiting bytes are not rejected here; the first 6 bytes of the buffer
  // become the sample.
  if (taken < static_cast<int>(kSampleSize)) return false;
  std::copy_n(link.ReceiveBuffer().begin(), kSampleSize, sample.bytes.begin());
  return true;
}

}  // namespace krv
