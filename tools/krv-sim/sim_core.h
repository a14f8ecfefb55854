#pragma once
// The simulated SB-7740R adapter with a KRV-61/62 transmitter behind it: one state machine for the
// frames, one table of replies, a handful of fault switches. No I/O here; SimServer moves the bytes.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/records.h"

namespace krv::sim {

// The adapter's handshake: "?" is answered by the first byte, "#" by the second.
inline constexpr uint8_t kAdapterQuery1 = '?';
inline constexpr uint8_t kAdapterQuery2 = '#';

struct Options {
  bool adapterPresent = true;     // --no-adapter: nothing answers at all
  bool unitPresent = true;        // no transmitter on the adapter: only the handshake is answered
  uint8_t adapterAnswer1 = 'O';
  uint8_t adapterAnswer2 = 'K';   // --wrong-answer: another byte to "#"
  bool transmitterSilent = false; // --silent: frames are taken but never answered
  bool silentAfterWrite = false;  // --silent-after-write: a verification read gets no answer
  uint16_t deviceType = kTypeKrv61;
  int32_t serialNumber = 61001;
  SettingsBlock block = DefaultBlock();  // the transmitter's starting settings
  int16_t liveTemperature = 2150;        // hundredths of a degree Celsius
  float liveValue = -4.56f;
  // --settle FROM,SECONDS: the live value starts at FROM and approaches liveValue with that time constant,
  // counted in live samples (one every 3 s), so a trend shows a unit settling. Off when settleSeconds is 0.
  float settleFrom = 0.0f;
  float settleSeconds = 0.0f;
  // On (the program's default): liveValue and settleFrom are a dew point in degC, which the sample carries
  // in the quantity the block is set to (ppm(V) at its pressure, %RH at liveTemperature), kept inside the
  // block's range. Off: liveValue goes out as it is, whatever the unit measures.
  bool liveIsDewPoint = false;
  int shortReply = 0;             // --short-reply N: replies to "T" carry only N bytes (0: whole)
  bool alterVerification = false; // --alter-verify: after a write, byte 4 comes back changed
  int dropAfter = -1;             // --drop-after N: the line drops after N bytes received (-1: never)
  bool nanField = false;          // --nan: RangeLow of the reply is a NaN
  std::vector<uint8_t> garbageBeforeReply;  // --garbage N: junk bytes sent before each reply to "T"

  static SettingsBlock DefaultBlock();  // a plausible factory block: dew point degC, -60..20, 1013.25
};

// The dew point `dewPointC` as a transmitter set to `block`'s quantity reports it, with the sample's
// temperature `temperature` (hundredths of degC) beside it; the story's `fromC` and `toC` (the dew points it
// starts and settles at) and `settled` (0 at the start, 1 once settled) keep it inside the block's range.
struct Reading {
  float value;
  int16_t temperature;
};
Reading ReadingOfDewPoint(const SettingsBlock& block, double fromC, double toC, double settled,
                          int16_t temperature);

struct LogEntry {
  std::chrono::steady_clock::time_point when;
  bool fromTool;  // true: the tool sent it; false: the simulator answered it
  uint8_t byte;
};

class Device {
 public:
  explicit Device(Options options);

  // Bytes from the tool, in order; returns what the simulator sends back (adapter answers, replies).
  std::vector<uint8_t> Receive(const uint8_t* data, std::size_t n);

  const SettingsBlock& Block() const { return options_.block; }
  bool Monitoring() const { return monitoring_; }
  bool LineDropped() const;           // the drop-after count was reached
  const Options& Opts() const { return options_; }
  Options& MutableOptions() { return options_; }
  std::size_t WritesReceived() const { return writes_; }

  // A unit put on the adapter (its own serial and block) or taken off it. The adapter's handshake goes
  // on answering either way; a unit put on starts unlinked and not monitoring.
  void PutOn(int32_t serial, const SettingsBlock& block);
  void TakeOff();
  bool UnitOn() const { return options_.unitPresent; }
  // The adapter was pulled and is back: a frame cut in half is forgotten, and a --drop-after fault, having
  // happened, does not happen again.
  void NewLine();

 private:
  std::vector<uint8_t> OnFrame(uint8_t letter);
  std::vector<uint8_t> ImageReply() const;
  std::vector<uint8_t> LiveReply();

  Options options_;
  enum class State { Idle, Frame1, Frame2, WriteData } state_ = State::Idle;
  std::vector<uint8_t> writeData_;
  bool monitoring_ = false;
  bool linked_ = false;
  bool afterWrite_ = false;
  std::size_t received_ = 0;
  std::size_t writes_ = 0;
  std::size_t liveSamples_ = 0;  // answered so far, for --settle
};

}  // namespace krv::sim
