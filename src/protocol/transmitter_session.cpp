#include "protocol/transmitter_session.h"

#include "platform/termination_hold.h"
#include "protocol/commands.h"
#include "serial/discovery.h"

namespace krv {

bool TransmitterSession::FindAdapter(const std::string& entry) { return ProbeInterface(link_, clock_, entry); }

void TransmitterSession::SendConnect() { SendCommand(link_, cmd::kLink); }

void TransmitterSession::StopMonitoring() {
  clock_.Sleep(kStopPause);
  SendCommand(link_, cmd::kMonitorOff);
}

void TransmitterSession::StartMonitoring() { SendCommand(link_, cmd::kMonitorOn); }

void TransmitterSession::RequestSettings() {
  link_.PurgeReceive();
  SendCommand(link_, cmd::kReadSettings);
}

bool TransmitterSession::TakeSettingsReply(DeviceImage& image) { return TakeDeviceImage(link_, image); }

bool TransmitterSession::AwaitSettingsReply(DeviceImage& image, std::chrono::milliseconds silence) {
  // The letter's own pause counts towards the wait. A count that has stopped growing at 128 is the whole
  // reply; more than 128 means junk came ahead of it, and TakeDeviceImage refuses that.
  int last = -1;
  for (auto waited = kByteDelay; waited < kReplyWait; waited += kReplyLook) {
    const int waiting = link_.BytesWaiting();
    if (waiting < 0) return false;
    if (waiting >= static_cast<int>(kImageSize) && waiting == last) break;
    if (waiting == 0 && waited >= silence) return false;
    last = waiting;
    clock_.Sleep(kReplyLook);
  }
  return TakeDeviceImage(link_, image);
}

void TransmitterSession::PauseBeforeWrite() { clock_.Sleep(kWritePause); }

void TransmitterSession::SendBlock(const SettingsBlock& block, const std::function<void(std::size_t)>& afterByte) {
  // The transmitter takes a block whole or waits for the rest of it: a request to end the program waits
  // until the block is out.
  TerminationHold hold;
  SendCommand(link_, cmd::kWriteSettings);
  SendSettingsBlock(link_, block, afterByte);
}

bool TransmitterSession::PollLive(LiveSample& sample) {
  link_.PurgeReceive();
  SendCommand(link_, cmd::kLiveValue);
  clock_.Sleep(kLiveAnswerPause);
  return TakeLiveSample(link_, sample);
}

}  // namespace krv
