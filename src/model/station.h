#pragma once
// A production station: several adapters, each a slot that waits for a unit, checks it against the order,
// writes it through the one write transaction, lets it go and waits for the next, at the same time as the
// others. No toolkit: krvctl prints its events, a window reads its slots on the window's own timer. Each
// slot runs in a thread of its own with its own port, transmitter session and clock, so one slot's pauses
// or failures never hold another up; nothing of a window is touched from a slot.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/records.h"
#include "record/unit_check.h"
#include "serial/adapter_watch.h"
#include "serial/clock.h"
#include "serial/serial_link.h"
#include "storage/unit_list.h"

namespace krv {

class TransmitterSession;
class PausesCounted;

// How often an idle slot asks its line whether a unit is on (or gone), and looks for its adapter.
inline constexpr std::chrono::milliseconds kStationCalm{2000};
// How long an idle slot's read waits for the first byte of a reply: a transmitter's reply is on the line
// within a byte or two's time of its letter, so this is many times that.
inline constexpr std::chrono::milliseconds kIdleSilence{300};

enum class SlotState {
  NoAdapter,  // nothing plugged in the socket, or nothing that answers as an SB-7740R
  Waiting,    // the adapter answers; no unit on it
  Reading,
  Writing,
  Verifying,
  TakeOff,    // done with the unit on it: waiting until it stops answering
};

enum class UnitResult {
  None,        // no unit yet
  Written,     // written, read back the same, logged
  AlreadySet,  // held the order's settings already: nothing written
  DoneBefore,  // written earlier in this run: not written again
  NotOnList,   // not on the list of units: nothing written
  Differed,    // the settings read back differ from those written
  NoReply,     // no reply to the verification read
  Pulled,      // the adapter was pulled out during the write
  NotLogged,   // verified, but the service log could not take its line
  LogRefused,  // the service log could not take a line: nothing written
  Swapped,     // another unit answered in its place before its block or after it: nothing logged of it
  TakenOff,    // it stopped answering before its block left: nothing written
  Stopped,     // the station was stopped before its block left: nothing written
  OnAnotherSlot,  // a unit of the same serial is being written on another slot: nothing written
};
// The results that count as a unit ended well.
bool EndedWell(UnitResult r);
// The results of a unit the station would not write, by the order's rules: nothing was written.
bool RefusedUnit(UnitResult r);
// In English words, as krvctl prints them and a line controller reads them.
const char* StateWord(SlotState s);
const char* ResultWord(UnitResult r);

struct StationOrder {
  SettingsBlock settings;          // the order's settings
  std::optional<UnitList> units;   // only these units, each with its row's fields
  std::string logPath;             // the service log
  std::string record;              // the central record's connection string, "" for none
  std::function<void()> lineLogged;  // told of each line the slots log (the record's forwarder), or empty
  int retries = 0;  // a write that got no reply or read back otherwise is tried again so many times
};

// What a slot runs on, one of each per slot.
struct SlotTools {
  std::function<std::unique_ptr<Clock>(const std::string& slot)> clock;
  SerialLink::BackendFactory backend;
  std::function<std::time_t()> now;
  // A request to stop from outside (a signal), looked at before each block leaves as Stop() is; or none.
  std::function<bool()> stopAsked = {};
};

struct SlotView {
  std::string slot;
  SlotState state = SlotState::NoAdapter;
  std::optional<int32_t> serial;  // the unit on it, or the last one
  std::string tag;
  UnitResult result = UnitResult::None;
  std::string detail;  // a failure's words (the log's error), or what the read found changed since the
                       // unit's last logged write
  int tries = 0;  // the tries at writing the unit on it (or the last one), the one under way among them
};

struct StationEvent {
  SlotView view;
  std::chrono::steady_clock::time_point when;
};

struct StationCounts {
  int done = 0;     // ended well
  int failed = 0;   // not ended well: failed, or left unwritten by a unit taken off or swapped
  int refused = 0;  // refused by the order's rules, nothing written (RefusedUnit)
  int retried = 0;  // writes tried again
};

class StationModel {
 public:
  StationModel(StationOrder order, SlotTools tools);
  ~StationModel();
  StationModel(const StationModel&) = delete;
  StationModel& operator=(const StationModel&) = delete;

  // The ports plugged in now: a slot starts for each socket not seen before; a slot whose socket is empty
  // shows "no adapter" until it is back, and takes it back by itself.
  void Plugged(const std::vector<PluggedPort>& ports);
  // Takes the ports from `watch` from now on, in a thread of its own: at once when the system reports a
  // change, and by a rescan now and then where it reports none.
  void Watch(std::unique_ptr<AdapterWatch> watch);
  // Ends the slots once every write that has begun is finished, verified and logged.
  void Stop();

  std::vector<SlotView> Slots() const;
  StationCounts Counts() const;
  // The events since the last call, in order; waits at most `bound` for one when there are none.
  std::vector<StationEvent> TakeEvents(std::chrono::milliseconds bound = std::chrono::milliseconds(0));

 private:
  struct Slot;
  void Run(Slot& s);
  struct Try;
  UnitResult TakeUnit(Slot& s, TransmitterSession& session, PausesCounted& clock, const DeviceImage& image);
  // One try at the unit `read`: who is on read again, the block, the read back and the log's line.
  Try WriteOnce(Slot& s, TransmitterSession& session, PausesCounted& clock, const DeviceImage& read,
                const SettingsBlock& settings);
  void Show(Slot& s, SlotState state, UnitResult result = UnitResult::None, std::string detail = {});
  // The unit's end: counted once, shown until it is taken off.
  UnitResult Ended(Slot& s, UnitResult result, std::string detail);
  bool Stopping() const;

  const StationOrder order_;
  const SlotTools tools_;
  // The central record as the slots' reads ask it: one that gave no answer is not asked for a while.
  CentralReads central_{order_.record};
  mutable std::mutex mutex_;
  std::condition_variable eventCame_;
  std::map<std::string, std::unique_ptr<Slot>> slots_;
  std::unique_ptr<AdapterWatch> watch_;
  std::thread watching_;
  std::vector<StationEvent> events_;
  std::set<int32_t> written_;  // units written and verified in this run
  std::set<int32_t> claimed_;  // units a slot is writing now: a serial is written on one slot at a time
  StationCounts counts_;
  bool stopping_ = false;
};

}  // namespace krv
