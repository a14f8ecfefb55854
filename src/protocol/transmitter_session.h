#pragma once
// One transmitter behind the SB-7740R, step by step: every frame on the line with the pauses the
// transmitter needs, and its replies taken whole. The window and krvctl compose the same steps, each with
// its own doings between: the window takes a settings reply on its completion timer's sixth tick and
// lets messages through; krvctl takes it as soon as all of it is there.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "protocol/records.h"
#include "serial/clock.h"
#include "serial/serial_link.h"

namespace krv {

// The window takes a settings reply 5 to 6 s after its "T": never wait longer than that.
inline constexpr std::chrono::milliseconds kReplyWait{6000};
// How often the receive queue is looked at while a reply comes in; a count that stays the same over one
// look means the reply is complete (at 2400 baud a byte takes 4.17 ms).
inline constexpr std::chrono::milliseconds kReplyLook{20};
// The live value's period, the window's live timer.
inline constexpr std::chrono::milliseconds kLivePeriod{3000};

class TransmitterSession {
 public:
  TransmitterSession(SerialLink& link, Clock& clock) : link_(link), clock_(clock) {}

  // ---- The port ----
  // The SB-7740R's handshake on `entry`; the port is closed again whatever the outcome. When the port
  // could not even be opened, LastOpenFailure() says why.
  bool FindAdapter(const std::string& entry);
  // Opens `entry` for the link; on false the caller closes (a port whose set-up was refused stays open).
  bool Open(const std::string& entry) { return link_.OpenPort(entry); }
  OpenFailure LastOpenFailure() const { return link_.LastOpenFailure(); }
  void Close() { link_.Close(); }
  // The port itself reports an error (the adapter unplugged, the line hung up), not only silence.
  bool PortFailed() { return link_.BytesWaiting() < 0; }

  // ---- The transmitter ----
  // 00 21 43: the transmitter is linked; the first read follows.
  void SendConnect();
  // 1 s, then 00 21 6D: a transmitter that was sending its live value stops.
  void StopMonitoring();
  // 00 21 4D: the transmitter starts measuring for the live value.
  void StartMonitoring();
  // Purges what is waiting and sends 00 21 54; the 128-byte reply follows over about half a second.
  void RequestSettings();
  // The reply to RequestSettings when all of it, and nothing more, is waiting (see TakeDeviceImage).
  bool TakeSettingsReply(DeviceImage& image);
  // Waits until the reply is whole (its byte count reaches 128 and stays) or kReplyWait has passed since
  // the request, then takes it. With `silence`, gives up as soon as that has passed with not one byte in:
  // a transmitter starts its reply at once, so a quiet line means nobody is there to answer.
  bool AwaitSettingsReply(DeviceImage& image, std::chrono::milliseconds silence = kReplyWait);
  // The 1 s the transmitter needs after monitoring stops before a write.
  void PauseBeforeWrite();
  // 00 21 66, 1 s, the 64 bytes 20 ms apart; `afterByte(i)` runs once byte i is out. A termination
  // signal meanwhile is held until the last byte is out (TerminationHold).
  void SendBlock(const SettingsBlock& block, const std::function<void(std::size_t)>& afterByte = {});
  // One live poll: purge, 00 21 41, 1 s, the 6-byte sample (a partial one leaves `sample` as it was).
  bool PollLive(LiveSample& sample);

 private:
  SerialLink& link_;
  Clock& clock_;
};

}  // namespace krv
