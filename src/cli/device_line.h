#pragma once
// The transmitter on the adapter, step by step, for the command line: the same frames and pauses as
// the window, but a reply is taken as soon as all of it is there instead of on the sixth timer tick.
#include <chrono>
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
// The live timer's period and what one poll takes (the "A" frame and the answer pause).
inline constexpr std::chrono::milliseconds kLivePeriod{3000};

class DeviceLine {
 public:
  enum class Opened { Ready, NoAdapter, NoPermission, CannotOpen };

  DeviceLine(Clock& clock, SerialLink::BackendFactory factory) : clock_(clock), link_(clock, std::move(factory)) {}
  ~DeviceLine() { link_.Close(); }

  // The adapter's handshake on `entry` (which closes the port again), then the port opened for the link.
  Opened Open(const std::string& entry);
  // 00 21 43: the transmitter is linked; the first read follows.
  void Link();
  // Stops monitoring (1 s, 00 21 6D), purges, sends 00 21 54 and takes the 128-byte reply.
  bool Read(DeviceImage& image);
  // Stops monitoring (1 s, 00 21 6D), pauses 1 s, sends 00 21 66 (1 s) and the 64 bytes at 20 ms each.
  // `afterByte(i)` runs once byte i is out. The verification is a Read of its own.
  void Write(const SettingsBlock& block, const std::function<void(std::size_t)>& afterByte = {});
  void StartMonitoring();
  // One poll of the live timer: purge, 00 21 41, 1 s, the 6-byte sample.
  bool Poll(LiveSample& sample);
  void StopMonitoring();
  // The port itself reports an error (the adapter unplugged, the line hung up), not only silence.
  bool PortFailed() { return link_.BytesWaiting() < 0; }
  void Close() { link_.Close(); }

 private:
  Clock& clock_;
  SerialLink link_;
};

}  // namespace krv
