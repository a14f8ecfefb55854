/*
 * Drives the transmitter through one SerialLink a step at a time: Open probes the adapter on the
 * entry and then opens the port, and each other method sends one command frame, taking its pauses
 * from the shared Clock. Read and Write call StopMonitoring first, so either may follow a
 * monitoring session, and Poll belongs between StartMonitoring and StopMonitoring.
 */
#include "cli/device_line.h"

#include <cerrno>

#include "protocol/commands.h"
#include "serial/discovery.h"

namespace krv {

DeviceLine::Opened DeviceLine::Open(const std::string& entry) {
  if (!ProbeInterface(link_, clock_, entry)) {
#ifndef _WIN32
    // Only on POSIX is a failed open with EACCES or EPERM told apart as a permission problem; any
    // other failed probe counts as no adapter.
    if (link_.LastOpenStatus() == OpenStatus::Failed &&
        (link_.LastOpenError() == EACCES || link_.LastOpenError() == EPERM)) {
      return Opened::NoPermission;
    }
#endif
    return Opened::NoAdapter;
  }
  if (!link_.OpenPort(entry)) {
    // A port that fails to open is closed again, so no half-open link is left behind.
    link_.Close();
    return Opened::CannotOpen;
  }
  return Opened::Ready;
}

void DeviceLine::Link() { SendCommand(link_, cmd::kLink); }

bool DeviceLine::Read(DeviceImage& image) {
  StopMonitoring();
  link_.PurgeReceive();
  SendCommand(link_, cmd::kReadSettings);
  // The letter's own pause counts towards the wait. A count that has stopped growing at 128 is the whole
  // reply; more than 128 means junk came ahead of it, and TakeDeviceImage refuses that.
  int last = -1;
  // The loop ends once two looks in a row see the same count of at least 128, or when kReplyWait
  // runs out; a negative count is a port error and gives false. On a timeout TakeDeviceImage still
  // judges whatever arrived.
  for (auto waited = kByteDelay; waited < kReplyWait; waited += kReplyLook) {
    const int waiting = link_.BytesWaiting();
    if (waiting < 0) return false;
    if (waiting >= static_cast<int>(kImageSize) && waiting == last) break;
    last = waiting;
    clock_.Sleep(kReplyLook);
  }
  return TakeDeviceImage(link_, image);
}

void DeviceLine::Write(const SettingsBlock& block, const std::function<void(std::size_t)>& afterByte) {
  StopMonitoring();
  clock_.Sleep(kWritePause);
  SendCommand(link_, cmd::kWriteSettings);
  SendSettingsBlock(link_, block, afterByte);
}

void DeviceLine::StartMonitoring() { SendCommand(link_, cmd::kMonitorOn); }

bool DeviceLine::Poll(LiveSample& sample) {
  // Purged first, so a late answer to an earlier poll is not taken as this one.
  link_.PurgeReceive();
  SendCommand(link_, cmd::kLiveValue);
  clock_.Sleep(kLiveAnswerPause);
  return TakeLiveSample(link_, sample);
}

void DeviceLine::StopMonitoring() {
  clock_.Sleep(kStopPause);
  SendCommand(link_, cmd::kMonitorOff);
}

}  // namespace krv
