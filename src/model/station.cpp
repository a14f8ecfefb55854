#include "model/station.h"

#include <algorithm>

#include "platform/termination_hold.h"
#include "presentation/fields.h"
#include "protocol/commands.h"
#include "protocol/transmitter_session.h"
#include "record/unit_check.h"
#include "storage/write_transaction.h"

namespace krv {

struct StationModel::Slot {
  SlotView view;
  std::string entry;     // what to open; empty while the socket is empty
  std::unique_ptr<Clock> clock;
  std::thread thread;
};

// How one try of a write ended.
struct StationModel::Try {
  UnitResult result = UnitResult::None;
  std::string logError;  // why its line is not in the log
};

// The slot's clock with the time its pauses have taken so far, so that a step done within a pause the
// transmitter needs anyway is taken off that pause.
class PausesCounted final : public Clock {
 public:
  explicit PausesCounted(Clock& clock) : clock_(clock) {}
  void Sleep(std::chrono::milliseconds ms) override {
    slept_ += ms;
    clock_.Sleep(ms);
  }
  std::chrono::milliseconds Slept() const { return slept_; }

 private:
  Clock& clock_;
  std::chrono::milliseconds slept_{0};
};

namespace {

// Tells the order's listener of each line a slot logs.
class LineNotice final : public LoggedLineSink {
 public:
  explicit LineNotice(const std::function<void()>& listener) : listener_(listener) {}
  void LineLogged() override {
    if (listener_) listener_();
  }

 private:
  const std::function<void()>& listener_;
};

std::string TagOf(const SettingsBlock& block) {
  return ShownText(FieldOf(FieldId::Tag), block, true, '.').value_or("");
}

}  // namespace

bool EndedWell(UnitResult r) { return r == UnitResult::Written || r == UnitResult::AlreadySet; }

bool RefusedUnit(UnitResult r) {
  return r == UnitResult::NotOnList || r == UnitResult::DoneBefore || r == UnitResult::OnAnotherSlot;
}

const char* StateWord(SlotState s) {
  static const char* const kWords[] = {"no adapter", "waiting", "reading", "writing", "verifying", "take it off"};
  return kWords[static_cast<int>(s)];
}

const char* ResultWord(UnitResult r) {
  static const char* const kWords[] = {"",           "written",        "already set", "done before",
                                       "not on the list", "differs",   "no reply",    "adapter pulled",
                                       "not logged", "log refused",    "unit swapped", "taken off",
                                       "stopped",    "on another slot"};
  return kWords[static_cast<int>(r)];
}

StationModel::StationModel(StationOrder order, SlotTools tools) : order_(std::move(order)), tools_(std::move(tools)) {}

StationModel::~StationModel() { Stop(); }

void StationModel::Plugged(const std::vector<PluggedPort>& ports) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return;
  for (auto& [name, slot] : slots_) {
    auto port = std::find_if(ports.begin(), ports.end(), [&](const PluggedPort& p) { return p.slot == name; });
    slot->entry = port == ports.end() ? std::string() : port->entry;
  }
  for (const PluggedPort& p : ports) {
    auto& slot = slots_[p.slot];
    if (slot) continue;
    slot = std::make_unique<Slot>();
    slot->view.slot = p.slot;
    slot->entry = p.entry;
    slot->clock = tools_.clock(p.slot);
    events_.push_back({slot->view, std::chrono::steady_clock::now()});
    slot->thread = std::thread([this, s = slot.get()] { Run(*s); });
  }
  eventCame_.notify_all();
}

void StationModel::Watch(std::unique_ptr<AdapterWatch> watch) {
  watch_ = std::move(watch);
  Plugged(watch_->Ports());
  // Short waits, so that a stop is taken within a tenth of a second; a rescan every 5 s.
  watching_ = std::thread([this] {
    for (int look = 1; !Stopping(); ++look) {
      if (watch_->AwaitChange(std::chrono::milliseconds(100)) || look % 50 == 0) Plugged(watch_->Ports());
    }
  });
}

void StationModel::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  if (watching_.joinable()) watching_.join();
  for (auto& [name, slot] : slots_) {
    if (slot->thread.joinable()) slot->thread.join();
  }
}

bool StationModel::Stopping() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return true;
  }
  return tools_.stopAsked && tools_.stopAsked();
}

std::vector<SlotView> StationModel::Slots() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<SlotView> views;
  for (const auto& [name, slot] : slots_) views.push_back(slot->view);
  return views;
}

StationCounts StationModel::Counts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_;
}

std::vector<StationEvent> StationModel::TakeEvents(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mutex_);
  eventCame_.wait_for(lock, bound, [this] { return !events_.empty(); });
  std::vector<StationEvent> taken;
  taken.swap(events_);
  return taken;
}

void StationModel::Show(Slot& s, SlotState state, UnitResult result, std::string detail) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (s.view.state == state && s.view.result == result && s.view.detail == detail) return;
  s.view.state = state;
  s.view.result = result;
  s.view.detail = std::move(detail);
  events_.push_back({s.view, std::chrono::steady_clock::now()});
  eventCame_.notify_all();
}

UnitResult StationModel::Ended(Slot& s, UnitResult result, std::string detail) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (EndedWell(result)) ++counts_.done;
    else if (RefusedUnit(result)) ++counts_.refused;
    else if (result != UnitResult::Stopped) ++counts_.failed;
  }
  Show(s, SlotState::TakeOff, result, std::move(detail));
  return result;
}

void StationModel::Run(Slot& s) {
  PausesCounted clock(*s.clock);
  SerialLink link(clock, tools_.backend);
  TransmitterSession session(link, clock);
  auto entry = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return s.entry;
  };
  // The link and a read: the read's frames as ever, but a line still silent a short while after the
  // letter has nobody on it, and the next ask goes out at once, so a unit put on is answered within one.
  auto ask = [&](DeviceImage& image) {
    session.SendConnect();
    session.RequestSettings();
    return session.AwaitSettingsReply(image, kIdleSilence);
  };
  // The unit on the slot, taken already (a flag beside the number: GCC 12 takes an optional's value for
  // uninitialised here).
  bool unitOn = false;
  int32_t onSlot = 0;
  while (!Stopping()) {
    if (!link.Valid()) {
      unitOn = false;
      // The adapter's handshake first: a port that does not answer as an SB-7740R is no adapter.
      const std::string port = entry();
      if (port.empty() || !session.FindAdapter(port) || !session.Open(port)) {
        session.Close();
        Show(s, SlotState::NoAdapter, s.view.result, s.view.detail);
        clock.Sleep(kStationCalm);
        continue;
      }
      Show(s, SlotState::Waiting, s.view.result, s.view.detail);
    }
    DeviceImage image;
    if (!ask(image)) {
      if (unitOn) Show(s, SlotState::Waiting, s.view.result, s.view.detail);  // taken off
      unitOn = false;
      if (session.PortFailed()) session.Close();  // pulled out: looked for again at the calm pace
      continue;
    }
    // The unit done with is still on: asked again at the calm pace until it is taken off, or another is
    // put on in its place.
    if (unitOn && onSlot == image.SerialNumber()) {
      clock.Sleep(kStationCalm);
      continue;
    }
    unitOn = true;
    onSlot = image.SerialNumber();
    // One that went silent before its block is taken again should it answer again.
    if (TakeUnit(s, session, clock, image) == UnitResult::TakenOff) unitOn = false;
  }
  session.Close();
}

UnitResult StationModel::TakeUnit(Slot& s, TransmitterSession& session, PausesCounted& clock,
                                    const DeviceImage& image) {
  const int32_t serial = image.SerialNumber();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s.view.serial = serial;
    s.view.tag = TagOf(image.Block());
    s.view.tries = 0;
  }
  Show(s, SlotState::Reading);
  // Changed behind our back since its last logged write: said with every step of this unit.
  std::string found;
  std::string logError;  // the finding not logged: the unit goes on, told of all the same
  LineNotice record(order_.lineLogged);
  if (const auto changed =
          CheckUnitRead(order_.logPath, &central_, image, tools_.now(), &record, true, '.', logError)) {
    found = changed->heading;
    for (std::size_t i = 0; i < changed->fields.size(); ++i) found += (i == 0 ? " " : "; ") + changed->fields[i];
  }
  if (!found.empty()) Show(s, SlotState::Reading, UnitResult::None, found);
  const UnitRow* row = nullptr;
  if (order_.units) {
    auto listed = order_.units->find(serial);
    if (listed == order_.units->end()) return Ended(s, UnitResult::NotOnList, found);
    row = &listed->second;
  }
  // The serial is this slot's from here until the unit ends: written on one slot at a time, and once.
  UnitResult refused = UnitResult::None;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (written_.count(serial) != 0) refused = UnitResult::DoneBefore;
    else if (!claimed_.insert(serial).second) refused = UnitResult::OnAnotherSlot;
  }
  if (refused != UnitResult::None) return Ended(s, refused, found);
  struct Claim {
    StationModel& station;
    int32_t serial;
    ~Claim() {
      std::lock_guard<std::mutex> lock(station.mutex_);
      station.claimed_.erase(serial);
    }
  } claim{*this, serial};

  SettingsBlock settings = order_.settings;
  if (row) {
    for (const auto& [field, value] : row->fields) {
      std::string why;
      Fields()[field].parse(value, settings, why);  // checked when the list was read
    }
  }
  const WriteTransaction first(image, settings);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    s.view.tag = TagOf(first.Block());
  }
  if (BlocksEqual(first.Block(), image)) {
    // Checked, not written: the log's line says so.
    const WriteResult checked = first.AlreadySet(tools_.now(), order_.logPath, &record);
    if (!checked.logged) return Ended(s, UnitResult::NotLogged, checked.logError);
    return Ended(s, UnitResult::AlreadySet, found);
  }
  UnitResult last = UnitResult::LogRefused;
  for (int tries = 1;; ++tries) {
    // A write the log could not take would leave the unit changed with nothing on record.
    if (std::string why; !ServiceLogCanTakeALine(order_.logPath, why)) return Ended(s, last, why);
    if (Stopping()) return Ended(s, tries == 1 ? UnitResult::Stopped : last, found);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s.view.tries = tries;
    }
    Show(s, SlotState::Writing, UnitResult::None, found);
    const Try t = WriteOnce(s, session, clock, image, settings);
    std::string detail = t.logError.empty() ? found : t.logError;
    // A try again that sent nothing leaves the unit as the last one did.
    if (tries > 1 && (t.result == UnitResult::TakenOff || t.result == UnitResult::Stopped)) return Ended(s, last, detail);
    const bool again = (t.result == UnitResult::Differed || t.result == UnitResult::NoReply) && tries <= order_.retries;
    if (!again) return Ended(s, t.result, detail);
    last = t.result;
    Show(s, SlotState::Verifying, t.result, detail);
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.retried;
  }
}

StationModel::Try StationModel::WriteOnce(Slot& s, TransmitterSession& session, PausesCounted& clock,
                                          const DeviceImage& read, const SettingsBlock& settings) {
  Try t;
  const int32_t serial = read.SerialNumber();
  // The unit as its reply names it: its serial and its device type.
  auto same = [&](const DeviceImage& other) {
    return other.SerialNumber() == serial && other.DeviceType() == read.DeviceType();
  };
  LineNotice record(order_.lineLogged);
  session.StopMonitoring();
  // Whether the unit on the line is still the one read: a transmitter tells its serial only in the reply
  // to a read, and neither the adapter nor the line shows a unit taken off and another put on. So it is
  // read once more, within the pause the transmitter needs between monitoring off and a write, which is
  // waited through anyway, and the block leaves right after it.
  const auto mark = clock.Slept();
  DeviceImage current;
  session.RequestSettings();
  if (!session.AwaitSettingsReply(current)) {
    t.result = session.PortFailed() ? UnitResult::Pulled : UnitResult::TakenOff;
    return t;
  }
  if (!same(current)) {
    t.result = UnitResult::Swapped;
    return t;
  }
  const WriteTransaction write(current, settings);
  if (BlocksEqual(write.Block(), current)) {
    // A try again that finds the settings there after all: checked, nothing written.
    const WriteResult checked = write.AlreadySet(tools_.now(), order_.logPath, &record);
    t.result = checked.logged ? UnitResult::AlreadySet : UnitResult::NotLogged;
    t.logError = checked.logError;
    return t;
  }
  const auto spent = clock.Slept() - mark;
  if (spent < kWritePause) clock.Sleep(kWritePause - spent);
  {
    // A request to stop that comes from here on waits until the block is out: it is a write begun.
    TerminationHold hold;
    if (Stopping()) {
      t.result = UnitResult::Stopped;
      return t;
    }
    if (session.PortFailed()) {
      t.result = UnitResult::Pulled;
      return t;
    }
    // The block has left once its first byte is out on a port that still works; a port that failed before
    // then sent nothing the unit could take, and that is no write to log.
    bool left = false;
    session.SendBlock(write.Block(), [&](std::size_t i) {
      if (i == 0) left = !session.PortFailed();
    });
    if (!left) {
      t.result = UnitResult::Pulled;
      return t;
    }
  }
  Show(s, SlotState::Verifying, UnitResult::None, s.view.detail);
  DeviceImage after;
  session.RequestSettings();
  const bool replied = session.AwaitSettingsReply(after);
  if (replied && !same(after)) {
    // Another unit took this one's place while the block went out: which of them took it is not known,
    // and neither is logged as written. The other is read and taken as it comes.
    t.result = UnitResult::Swapped;
    return t;
  }
  const bool pulled = !replied && session.PortFailed();
  const WriteResult result = write.Finish(replied ? &after : nullptr, tools_.now(), order_.logPath, &record);
  t.result = pulled                                         ? UnitResult::Pulled
             : result.outcome == WriteOutcome::Verified ? UnitResult::Written
             : result.outcome == WriteOutcome::Differed ? UnitResult::Differed
                                                          : UnitResult::NoReply;
  if (t.result == UnitResult::Written) {
    std::lock_guard<std::mutex> lock(mutex_);
    written_.insert(serial);
  }
  if (!result.logged) {
    if (t.result == UnitResult::Written) t.result = UnitResult::NotLogged;
    t.logError = result.logError;
  }
  return t;
}

}  // namespace krv
