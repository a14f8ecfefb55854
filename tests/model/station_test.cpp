// The station on the virtual clock: several slots at once, each against its own simulated adapter on a
// real pseudo-terminal, with units put on and taken off by the simulator's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "line.h"
#include "model/station.h"
#include "presentation/fields.h"
#include "protocol/commands.h"
#include "protocol/records.h"
#include "protocol/transmitter_session.h"
#include "pty.h"
#include "serial/adapter_watch.h"
#include "serial/serial_backend.h"
#include "storage/history.h"
#include "storage/service_log.h"
#include "support/log_entries.h"
#include "support/temp_folder.h"
#include "support/virtual_clock.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The order's settings: another range and tag than the simulator's factory block.
SettingsBlock OrderSettings() {
  SettingsBlock b = sim::Options::DefaultBlock();
  b.SetRangeLow(-80.0f);
  b.SetRangeHigh(0.0f);
  const char tag[] = "ORDER";
  b.SetTagBytes(reinterpret_cast<const uint8_t*>(tag), sizeof tag - 1);
  return b;
}

std::string TagIn(const SettingsBlock& b) { return ShownText(FieldOf(FieldId::Tag), b, true, '.').value_or(""); }

// Moments of a unit's turn on a slot, by the bytes the station has sent it: the handshake (2), the link
// (5) and the read (8); monitoring off (11), the read of who is on before the block (14), the write's
// command (17), the block (81) and the verification's read (84). `later` waits on from there.
struct Moment {
  std::size_t afterBytes;
  std::chrono::milliseconds later;
};

class StationTest : public ::testing::Test {
 protected:
  // A socket of the station: a simulated adapter, the link that names it while it is plugged in, and the
  // line that puts units on it. Touched only by its slot's thread once the station runs.
  struct SimSlot {
    std::unique_ptr<sim::SimServer> server;
    std::string path;
    std::unique_ptr<sim::Line> line;
    std::chrono::milliseconds pulledAt{-1};
    std::chrono::milliseconds backAfter{10000};  // a pulled adapter is plugged in again after this
    // What happens at a moment the test chooses: looked at after each of the slot's pauses.
    std::function<void(SimSlot&, std::chrono::milliseconds now)> at;
    std::vector<std::pair<int32_t, SettingsBlock>> blocks;  // each block taken whole, with the unit's serial
    // On the slot's clock: when an empty adapter last got a unit, and when that unit first answered.
    std::chrono::milliseconds putOnAt{-1}, answeredAt{-1};
    std::size_t answersBefore = 0;

    sim::Device& Dev() { return server->Dev(); }
    std::size_t ToolBytes() const { return server->BytesFromTool().size(); }
    std::size_t Answers() const {
      return static_cast<std::size_t>(std::count_if(server->Log().begin(), server->Log().end(),
                                                    [](const sim::LogEntry& e) { return !e.fromTool; }));
    }
    void Tick(std::chrono::milliseconds now) {
      server->Pump();
      if (at) at(*this, now);
      if (putOnAt.count() >= 0 && answeredAt.count() < 0 && Answers() > answersBefore) answeredAt = now;
      const bool wasOn = Dev().UnitOn();
      if (server->Dropped() && pulledAt.count() < 0) {
        fs::remove(path);
        pulledAt = now;
      } else if (server->Dropped() && now - pulledAt >= backAfter) {
        server->Plug();
        fs::create_symlink(server->SlavePath(), path);
        pulledAt = std::chrono::milliseconds(-1);
      }
      std::vector<sim::Device*> devices{&server->Dev()};
      line->Advance(devices, now);
      if (!wasOn && Dev().UnitOn()) {
        putOnAt = now;
        answeredAt = std::chrono::milliseconds(-1);
        answersBefore = Answers();
      }
    }
  };

  // Runs `act` once, at the first of the slot's pauses from `m` on.
  using Act = std::function<void(SimSlot&, std::chrono::milliseconds now)>;
  static Act At(Moment m, Act act) {
    return [m, act = std::move(act), seen = std::chrono::milliseconds(-1), done = false](
               SimSlot& s, std::chrono::milliseconds now) mutable {
      if (done) return;
      if (seen.count() < 0 && s.ToolBytes() >= m.afterBytes) seen = now;
      if (seen.count() >= 0 && now - seen >= m.later) {
        done = true;
        act(s, now);
      }
    };
  }

  // A unit after another as in the schedule: each taken off 3 s after its write.
  SimSlot& AddSlot(const std::string& name, std::vector<int32_t> serials, sim::Options o = {},
                   sim::Schedule schedule = {{}, std::nullopt, std::nullopt, 3000ms}) {
    SimSlot& s = sims[folder.File(name)];
    s.path = folder.File(name);
    s.server = std::make_unique<sim::SimServer>(o);
    fs::create_symlink(s.server->SlavePath(), s.path);
    schedule.serials = std::move(serials);
    s.line = std::make_unique<sim::Line>(schedule, o.block);
    s.server->OnBlockWritten([&s](const SettingsBlock& b) { s.blocks.emplace_back(s.Dev().Opts().serialNumber, b); });
    std::vector<sim::Device*> devices{&s.server->Dev()};
    s.line->Start(devices);
    return s;
  }

  SystemClock watchClock;  // the watch looks every 20 ms in real time, as the slots' clocks run on

  void Start(std::optional<UnitList> units = std::nullopt, int retries = 0, std::function<bool()> stopAsked = {}) {
    SlotTools tools;
    tools.clock = [this](const std::string& slot) {
      auto clock = std::make_unique<test::VirtualClock>();
      SimSlot* sim = &sims.at(slot);
      test::VirtualClock* c = clock.get();
      c->onSleep = [sim, c] {
        c->pauses.clear();  // a slot runs for hours of virtual time
        sim->Tick(c->now);
      };
      return clock;
    };
    tools.backend = [] { return MakeSystemSerialBackend(); };
    tools.now = [] { return std::time_t{1765900000}; };
    tools.stopAsked = std::move(stopAsked);
    StationOrder order;
    order.settings = OrderSettings();
    order.units = std::move(units);
    order.retries = retries;
    order.logPath = log;
    order.lineLogged = [this] { ++linesHeard; };
    station = std::make_unique<StationModel>(std::move(order), tools);
    // The sockets as krvctl watches given ports: a link that goes is an adapter pulled out, told to the
    // station by the watch's own thread.
    std::vector<std::string> paths;
    for (const auto& [path, s] : sims) paths.push_back(path);
    station->Watch(MakeFixedSlotWatch(paths, watchClock, 20ms));
  }

  // Waits (bounded, in real time) until every named slot's view satisfies `done` (and `also` holds); then
  // stops the station.
  bool Until(const std::function<bool(const SlotView&)>& done, const std::vector<std::string>& names,
             const std::function<bool()>& also = {}) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
      for (StationEvent& e : station->TakeEvents(20ms)) events.push_back(std::move(e));
      std::map<std::string, SlotView> views;
      for (const SlotView& v : station->Slots()) views[v.slot] = v;
      if (std::all_of(names.begin(), names.end(), [&](const std::string& n) {
            return views.count(folder.File(n)) && done(views[folder.File(n)]);
          }) && (!also || also())) {
        station->Stop();
        return true;
      }
    }
    station->Stop();
    return false;
  }
  SlotView ViewOf(const std::string& name) const {
    for (const SlotView& v : station->Slots()) {
      if (v.slot == folder.File(name)) return v;
    }
    return {};
  }
  // The results a slot showed, in order, each once.
  std::vector<UnitResult> ResultsOf(const std::string& name) const {
    std::vector<UnitResult> results;
    for (const StationEvent& e : events) {
      if (e.view.slot == folder.File(name) && e.view.result != UnitResult::None &&
          (results.empty() || results.back() != e.view.result)) {
        results.push_back(e.view.result);
      }
    }
    return results;
  }
  static bool Gone(const SlotView& v) { return v.state == SlotState::Waiting && v.result != UnitResult::None; }
  std::vector<LoggedWrite> Logged() {
    std::vector<LoggedWrite> writes;
    ServiceLogReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(log, error)) << error;
    for (LogLine line; reader.Next(line);) {
      EXPECT_TRUE(line.readable) << line.text;
      writes.push_back(line.write);
    }
    return writes;
  }
  static std::size_t WriteFrames(sim::SimServer& s) {
    const auto bytes = s.BytesFromTool();
    std::size_t n = 0;
    for (std::size_t i = 2; i < bytes.size(); ++i) n += bytes[i - 2] == 0x00 && bytes[i - 1] == 0x21 && bytes[i] == 'f';
    return n;
  }

  test::TempFolder folder;
  std::string log = folder.File("service.log");
  std::map<std::string, SimSlot> sims;
  std::unique_ptr<StationModel> station;
  std::vector<StationEvent> events;
  std::atomic<int> linesHeard{0};  // lines the record's forwarder was told of
};

TEST_F(StationTest, FourSlotsEachWriteTheirUnitOnceWithItsOwnTag) {
  const std::vector<int32_t> serials = {62001, 62002, 62003, 62004};
  std::string list = "serial,tag\n";
  for (int32_t s : serials) list += std::to_string(s) + ",TAG-" + std::to_string(s) + "\n";
  std::string error;
  auto units = ParseUnitList(list, error);
  ASSERT_TRUE(units) << error;
  for (std::size_t i = 0; i < serials.size(); ++i) AddSlot("slot" + std::to_string(i + 1), {serials[i]});
  Start(units);
  ASSERT_TRUE(Until(Gone, {"slot1", "slot2", "slot3", "slot4"}));

  for (std::size_t i = 0; i < serials.size(); ++i) {
    const std::string name = "slot" + std::to_string(i + 1);
    SimSlot& s = sims.at(folder.File(name));
    EXPECT_EQ(ResultsOf(name), std::vector<UnitResult>{UnitResult::Written}) << name;
    // The unit came off with its block; the line keeps it: put it on again to look.
    s.line->PutOn(s.Dev(), serials[i], 0ms);
    EXPECT_EQ(TagIn(s.Dev().Block()), "TAG-" + std::to_string(serials[i]));
    SettingsBlock expected = OrderSettings();
    expected.SetTagBytes(s.Dev().Block().bytes.data() + offs::Tag, 16);
    std::copy(s.Dev().Block().bytes.begin() + offs::Preserved1, s.Dev().Block().bytes.begin() + offs::PreservedEnd,
              expected.bytes.begin() + offs::Preserved1);
    EXPECT_EQ(s.Dev().Block(), expected) << name;
    EXPECT_EQ(WriteFrames(*s.server), 1u) << name;
  }
  EXPECT_EQ(station->Counts().done, 4);
  EXPECT_EQ(station->Counts().failed, 0);
  const auto writes = Logged();
  ASSERT_EQ(writes.size(), 4u);
  std::vector<int32_t> logged;
  for (const LoggedWrite& w : writes) {
    logged.push_back(w.entry.serialNumber);
    EXPECT_EQ(w.entry.outcome, WriteOutcome::Verified);
  }
  std::sort(logged.begin(), logged.end());
  EXPECT_EQ(logged, serials);
  std::string text = test::TempFolder::Read(log);
  const ChainCheck check = VerifyServiceLog(text);
  EXPECT_EQ(check.fault, ChainFault::None) << DescribeChainCheck(check);
  EXPECT_EQ(check.chained, 4u);
}

// One slot's fault shows in that slot alone; the pulled adapter is taken back and its unit written then.
TEST_F(StationTest, FaultsStayInTheirSlots) {
  sim::Options silent, altered, pulled;
  silent.transmitterSilent = true;
  altered.alterVerification = true;
  // The handshake (2 bytes), the link and a read (6), monitoring off (3), the write's letter (3): the
  // line goes in the middle of the block.
  pulled.dropAfter = 2 + 6 + 3 + 3 + 30;
  AddSlot("silent", {61001}, silent);
  AddSlot("altered", {61002}, altered);
  AddSlot("pulled", {61003}, pulled);
  AddSlot("fine", {61004});
  Start();
  // The pulled slot waits with its "adapter pulled" once the adapter is back, before its unit is written:
  // it is done only when that unit is written and taken off.
  ASSERT_TRUE(Until(
      [](const SlotView& v) {
        return v.result == UnitResult::Differed || (Gone(v) && v.result != UnitResult::Pulled);
      },
      {"altered", "pulled", "fine"}));

  EXPECT_EQ(ResultsOf("silent"), std::vector<UnitResult>{});
  EXPECT_EQ(ViewOf("silent").state, SlotState::Waiting);
  EXPECT_EQ(WriteFrames(*sims.at(folder.File("silent")).server), 0u);
  EXPECT_EQ(ResultsOf("altered"), std::vector<UnitResult>{UnitResult::Differed});
  EXPECT_EQ(ResultsOf("pulled"), (std::vector<UnitResult>{UnitResult::Pulled, UnitResult::Written}));
  bool noAdapterShown = false;
  for (const StationEvent& e : events) {
    noAdapterShown |= e.view.slot == folder.File("pulled") && e.view.state == SlotState::NoAdapter;
  }
  EXPECT_TRUE(noAdapterShown);
  EXPECT_EQ(ResultsOf("fine"), std::vector<UnitResult>{UnitResult::Written});
  EXPECT_EQ(station->Counts().done, 2);
  EXPECT_EQ(station->Counts().failed, 2);

  std::map<WriteOutcome, int> outcomes;
  for (const LoggedWrite& w : Logged()) ++outcomes[w.entry.outcome];
  EXPECT_EQ(outcomes[WriteOutcome::Verified], 2);
  EXPECT_EQ(outcomes[WriteOutcome::Differed], 1);
  EXPECT_EQ(outcomes[WriteOutcome::NoReply], 1) << "the pulled write";
}

// An idle slot asks again as soon as its line has stayed silent a short while after the read's letter, so
// a unit put on at any moment of the asking is answered within one ask, not a whole reply's wait later.
TEST_F(StationTest, AUnitPutOnIsAnsweredWithinOneIdleAsk) {
  const std::vector<std::chrono::milliseconds> gaps = {7000ms, 7130ms, 7270ms, 7390ms};
  std::vector<std::string> names;
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    names.push_back("slot" + std::to_string(i + 1));
    // The adapter starts empty: its first unit comes off at once, and the same one goes on after the gap.
    const int32_t serial = 63001 + static_cast<int32_t>(i);
    SimSlot& s = AddSlot(names.back(), {serial, serial}, {}, {{}, gaps[i], std::nullopt, 3000ms});
    s.line->TakeOff(s.Dev(), 0ms);
  }
  Start();
  ASSERT_TRUE(Until(Gone, names));
  // The worst moment: just after the letter. The silence, then the next link and read frames.
  const auto worst = kIdleSilence + 6 * kByteDelay + kReplyLook;
  for (const std::string& name : names) {
    const SimSlot& s = sims.at(folder.File(name));
    ASSERT_GE(s.putOnAt.count(), 0) << name;
    ASSERT_GE(s.answeredAt.count(), 0) << name;
    EXPECT_LE(s.answeredAt - s.putOnAt, worst) << name;
    EXPECT_EQ(ResultsOf(name), std::vector<UnitResult>{UnitResult::Written}) << name;
  }
}

TEST_F(StationTest, UnitsRefusedDoneBeforeOrAlreadySetAreNotWritten) {
  std::string error;
  auto units = ParseUnitList("serial,tag\n61001,A\n61002,B\n63000,ORDER\n", error);
  ASSERT_TRUE(units) << error;
  // The same unit after its write, taken off and put back 5 s later.
  AddSlot("again", {61001, 61001}, {}, {{}, 5000ms, std::nullopt, 3000ms});
  AddSlot("unlisted", {61999});
  sim::Options set;
  set.block = OrderSettings();
  AddSlot("set", {63000}, set);
  Start(units);
  ASSERT_TRUE(Until(
      [](const SlotView& v) {
        return v.result == UnitResult::DoneBefore || v.result == UnitResult::NotOnList ||
               v.result == UnitResult::AlreadySet;
      },
      {"again", "unlisted", "set"}));

  EXPECT_EQ(ResultsOf("again"), (std::vector<UnitResult>{UnitResult::Written, UnitResult::DoneBefore}));
  EXPECT_EQ(WriteFrames(*sims.at(folder.File("again")).server), 1u);
  EXPECT_EQ(ResultsOf("unlisted"), std::vector<UnitResult>{UnitResult::NotOnList});
  EXPECT_EQ(ResultsOf("set"), std::vector<UnitResult>{UnitResult::AlreadySet});
  // Nothing but the handshake, the link and reads went to the refused unit and to the one already set.
  for (const char* name : {"unlisted", "set"}) {
    const auto bytes = sims.at(folder.File(name)).server->BytesFromTool();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const uint8_t b = bytes[i];
      const bool letter = i >= 2 && bytes[i - 2] == 0x00 && bytes[i - 1] == 0x21;
      EXPECT_TRUE(b == '?' || b == '#' || b == 0x00 || b == 0x21 || (letter && (b == 'C' || b == 'T')))
          << name << ": byte " << i << " is " << int(b);
    }
  }
  EXPECT_EQ(ViewOf("set").tag, "ORDER");
  // The unit already set is logged as checked, with what it holds both before and as left.
  const auto writes = Logged();
  ASSERT_EQ(writes.size(), 2u);
  std::map<int32_t, WriteOutcome> outcomes;
  for (const LoggedWrite& w : writes) outcomes[w.entry.serialNumber] = w.entry.outcome;
  EXPECT_EQ(outcomes, (std::map<int32_t, WriteOutcome>{{61001, WriteOutcome::Verified}, {63000, WriteOutcome::AlreadySet}}));
  for (const LoggedWrite& w : writes) {
    if (w.entry.outcome == WriteOutcome::AlreadySet) {
      EXPECT_EQ(w.entry.before, w.entry.written);
    }
  }
  EXPECT_EQ(linesHeard, 2) << "each line logged goes on to the central record";
  // Refused with nothing written (not on the list, done before) is neither done nor failed.
  EXPECT_EQ(station->Counts().done, 2);
  EXPECT_EQ(station->Counts().failed, 0);
  EXPECT_EQ(station->Counts().refused, 2);
}

TEST_F(StationTest, AUnitChangedSinceItsLastLoggedWriteIsSaidSoWithEachOfItsSteps) {
  // Written to the order's settings before, at another bench; found holding the factory block.
  ServiceLogEntry earlier = test::BenchWrite(0, 61005);
  earlier.written = OrderSettings();
  std::string error;
  ASSERT_TRUE(AppendServiceLog(log, earlier, error)) << error;
  AddSlot("slot", {61005});
  Start();
  ASSERT_TRUE(Until(Gone, {"slot"}));
  const std::string heading = "changed since its last write on " + HistoryTime(Iso8601Local(earlier.when)) +
                              " at bench-3: ";
  std::vector<SlotState> said;
  for (const StationEvent& e : events) {
    if (e.view.detail.empty()) continue;
    said.push_back(e.view.state);
    EXPECT_TRUE(e.view.detail.starts_with(heading)) << e.view.detail;
    EXPECT_TRUE(e.view.detail.ends_with("; Tag: \"ORDER\" -> \"KRV-TEST\"")) << e.view.detail;
  }
  // And kept while the slot waits for the next unit.
  EXPECT_EQ(said, (std::vector<SlotState>{SlotState::Reading, SlotState::Writing, SlotState::Verifying,
                                          SlotState::TakeOff, SlotState::Waiting}));
  EXPECT_EQ(ResultsOf("slot"), std::vector<UnitResult>{UnitResult::Written});
  // The finding is logged before the write.
  std::vector<WriteOutcome> outcomes;
  for (const LoggedWrite& w : Logged()) outcomes.push_back(w.entry.outcome);
  EXPECT_EQ(outcomes, (std::vector<WriteOutcome>{WriteOutcome::Verified, WriteOutcome::FoundChanged,
                                                 WriteOutcome::Verified}));
  EXPECT_EQ(linesHeard, 2) << "the finding's line and the write's go on to the central record";
}

TEST_F(StationTest, ALogThatCannotTakeALineStopsEveryWriteBeforeItIsSent) {
  const std::string foreign = "name;amount\r\nflour;2\r\n";  // not a service log: never written to
  test::TempFolder::Write(log, foreign);
  AddSlot("slot1", {61001});
  Start();
  ASSERT_TRUE(Until([](const SlotView& v) { return v.result == UnitResult::LogRefused; }, {"slot1"}));
  EXPECT_EQ(WriteFrames(*sims.at(folder.File("slot1")).server), 0u);
  EXPECT_NE(ViewOf("slot1").detail.find("service.log"), std::string::npos) << ViewOf("slot1").detail;
  EXPECT_EQ(test::TempFolder::Read(log), foreign);
  EXPECT_EQ(station->Counts().failed, 1);
}

// Blocks alike but for bytes 40 to 49, which are each transmitter's own.
bool SameSettings(SettingsBlock a, const SettingsBlock& b) {
  std::copy(b.bytes.begin() + offs::Preserved1, b.bytes.begin() + offs::PreservedEnd, a.bytes.begin() + offs::Preserved1);
  return a == b;
}

// A unit swapped for another at any moment of its read, the pause and its block: the station writes the
// unit it read or none, and the log names a unit as written only with a block that unit took.
TEST_F(StationTest, AUnitSwappedAnywhereInItsTurnIsNeverLoggedUnderTheOther) {
  enum class Took { OnlyTheSecond, BothTheSecond, EachItsOwn };
  struct Case {
    const char* when;
    Moment moment;
    bool swapShown;  // the first unit was read, and its end says another took its place
    Took blocks;     // which units took a block: the second alone, the second the first's and its own, each its own
  };
  const Case cases[] = {
      {"before the read", {5, 0ms}, false, Took::OnlyTheSecond},
      {"as the read's reply comes", {8, 0ms}, true, Took::OnlyTheSecond},
      {"in the pause after the read", {8, 500ms}, true, Took::OnlyTheSecond},
      {"after monitoring off", {11, 0ms}, true, Took::OnlyTheSecond},
      {"as the check's reply comes", {14, 0ms}, true, Took::BothTheSecond},
      {"in the pause before the block", {14, 500ms}, true, Took::BothTheSecond},
      {"after the write's command", {17, 0ms}, true, Took::BothTheSecond},
      {"after the block's first byte", {18, 0ms}, true, Took::BothTheSecond},
      {"in the middle of the block", {49, 0ms}, true, Took::BothTheSecond},
      {"before the block's last byte", {80, 0ms}, true, Took::BothTheSecond},
      {"after the block", {81, 0ms}, true, Took::EachItsOwn},
      {"as the verification's reply comes", {84, 0ms}, false, Took::EachItsOwn},
  };
  std::string list = "serial,tag\n";
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int32_t first = 66000 + 2 * static_cast<int32_t>(i), second = first + 1;
    list += std::to_string(first) + ",T" + std::to_string(first) + "\n" + std::to_string(second) + ",T" +
            std::to_string(second) + "\n";
    names.push_back("swap" + std::to_string(i));
    SimSlot& s = AddSlot(names.back(), {first}, {}, {{}, std::nullopt, std::nullopt, std::nullopt});
    s.at = At(cases[i].moment, [second](SimSlot& slot, std::chrono::milliseconds now) {
      slot.line->PutOn(slot.Dev(), second, now);
    });
  }
  std::string error;
  Start(ParseUnitList(list, error));
  ASSERT_TRUE(Until([](const SlotView& v) { return v.state == SlotState::TakeOff && v.serial && *v.serial % 2 == 1; },
                    names));

  const std::vector<LoggedWrite> logged = Logged();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int32_t first = 66000 + 2 * static_cast<int32_t>(i), second = first + 1;
    SimSlot& s = sims.at(folder.File(names[i]));
    // Every line that says a unit was written names the unit that took that block.
    std::vector<int32_t> lines;
    for (const LoggedWrite& w : logged) {
      if (w.entry.serialNumber != first && w.entry.serialNumber != second) continue;
      lines.push_back(w.entry.serialNumber);
      EXPECT_EQ(w.entry.outcome, WriteOutcome::Verified) << c.when;
      EXPECT_TRUE(std::any_of(s.blocks.begin(), s.blocks.end(), [&](const auto& b) {
        return b.first == w.entry.serialNumber && SameSettings(w.entry.written, b.second);
      })) << c.when << ": " << w.entry.serialNumber << " is logged with a block it never took";
    }
    std::vector<int32_t> took;
    for (const auto& b : s.blocks) took.push_back(b.first);
    const std::vector<int32_t> expectedTook = c.blocks == Took::OnlyTheSecond   ? std::vector<int32_t>{second}
                                              : c.blocks == Took::BothTheSecond ? std::vector<int32_t>{second, second}
                                                                                : std::vector<int32_t>{first, second};
    EXPECT_EQ(took, expectedTook) << c.when;
    // The first unit is logged only when its own read-back verified it.
    const bool firstVerified = c.blocks == Took::EachItsOwn && !c.swapShown;
    EXPECT_EQ(lines, firstVerified ? (std::vector<int32_t>{first, second}) : (std::vector<int32_t>{second})) << c.when;
    const auto results = ResultsOf(names[i]);
    EXPECT_EQ(std::count(results.begin(), results.end(), UnitResult::Swapped), c.swapShown ? 1 : 0) << c.when;
    // The second unit ends with its own settings.
    EXPECT_EQ(TagIn(s.Dev().Block()), "T" + std::to_string(second)) << c.when;
  }
  EXPECT_EQ(station->Counts().failed, 10) << "each unit left unwritten by a swap";
}

// Two units of one serial on two slots at once: the serial is claimed before the block, so one of them is
// written and the other refused with nothing written.
TEST_F(StationTest, OneSerialOnTwoSlotsAtOnceIsWrittenOnOneOfThem) {
  // Each slot holds its write back until the other has read its unit.
  std::atomic<int> read{0};
  for (const char* name : {"left", "right"}) {
    SimSlot& s = AddSlot(name, {61001}, {}, {{}, std::nullopt, std::nullopt, std::nullopt});
    s.at = [&read, counted = false](SimSlot& slot, std::chrono::milliseconds) mutable {
      if (!counted && slot.ToolBytes() >= 8) {
        counted = true;
        ++read;
      }
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (slot.ToolBytes() >= 11 && read < 2 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
      }
    };
  }
  Start();
  ASSERT_TRUE(Until([](const SlotView& v) { return v.state == SlotState::TakeOff; }, {"left", "right"}));
  std::vector<UnitResult> ends = {ViewOf("left").result, ViewOf("right").result};
  std::sort(ends.begin(), ends.end());
  EXPECT_EQ(ends, (std::vector<UnitResult>{UnitResult::Written, UnitResult::OnAnotherSlot}));
  EXPECT_EQ(WriteFrames(*sims.at(folder.File("left")).server) + WriteFrames(*sims.at(folder.File("right")).server), 1u);
  EXPECT_EQ(Logged().size(), 1u);
  EXPECT_EQ(station->Counts().done, 1);
  EXPECT_EQ(station->Counts().refused, 1);
}

// A stop requested (a signal) before the block leaves writes nothing; one that comes while the block goes
// out lets that write finish, verified and logged.
TEST_F(StationTest, AStopBeforeTheBlockLeavesWritesNothing) {
  struct Case {
    const char* when;
    Moment moment;
    bool written;
  };
  const Case cases[] = {
      {"in the read", {5, 0ms}, false},
      {"in the pause after the read", {8, 500ms}, false},
      {"in the read before the block", {11, 0ms}, false},
      {"just before the block", {14, 500ms}, false},
      {"in the block", {30, 0ms}, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    station.reset();
    events.clear();
    fs::remove(log);
    const std::string name = "stop" + std::to_string(i);
    std::atomic<bool> stop{false};
    SimSlot& s = AddSlot(name, {61001}, {}, {{}, std::nullopt, std::nullopt, std::nullopt});
    s.at = At(c.moment, [&stop](SimSlot&, std::chrono::milliseconds) { stop = true; });
    Start(std::nullopt, 0, [&stop] { return stop.load(); });
    ASSERT_TRUE(Until([](const SlotView& v) { return v.state == SlotState::TakeOff; }, {name})) << c.when;
    EXPECT_EQ(ViewOf(name).result, c.written ? UnitResult::Written : UnitResult::Stopped) << c.when;
    EXPECT_EQ(WriteFrames(*s.server), c.written ? 1u : 0u) << c.when;
    EXPECT_EQ(Logged().size(), c.written ? 1u : 0u) << c.when;
    EXPECT_EQ(station->Counts().failed, 0) << c.when;
    sims.erase(folder.File(name));
  }
}

// An adapter pulled before the block left: nothing is logged, and once it is back the unit is read (with no
// finding that it changed) and written.
TEST_F(StationTest, AnAdapterPulledBeforeTheBlockLeftLogsNoWrite) {
  struct Case {
    const char* name;
    int dropAfter;      // the tool's bytes the line takes before it goes (see Moment)
    bool unitWasTaken;  // the read was whole: the unit shows "adapter pulled"
  };
  const Case cases[] = {
      {"read", 6, false}, {"monitoringoff", 9, true}, {"check", 12, true}, {"writecommand", 15, true}};
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    sim::Options o;
    o.dropAfter = cases[i].dropAfter;
    AddSlot(cases[i].name, {61001 + static_cast<int32_t>(i)}, o).backAfter = 3000ms;
    names.push_back(cases[i].name);
  }
  Start();
  ASSERT_TRUE(Until([](const SlotView& v) { return v.result == UnitResult::Written; }, names));
  std::map<int32_t, std::vector<WriteOutcome>> lines;
  for (const LoggedWrite& w : Logged()) lines[w.entry.serialNumber].push_back(w.entry.outcome);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(lines[61001 + static_cast<int32_t>(i)], std::vector<WriteOutcome>{WriteOutcome::Verified}) << c.name;
    EXPECT_EQ(ResultsOf(c.name), c.unitWasTaken ? (std::vector<UnitResult>{UnitResult::Pulled, UnitResult::Written})
                                                : std::vector<UnitResult>{UnitResult::Written})
        << c.name;
    EXPECT_EQ(WriteFrames(*sims.at(folder.File(c.name)).server), 1u) << c.name;
  }
}

// --retries: a write read back otherwise is tried again, each try a line of the log, while the unit next
// to it goes on; one that never reads back right ends failed after its last try.
TEST_F(StationTest, AWriteReadBackOtherwiseIsTriedAgain) {
  sim::Options altered;
  altered.alterVerification = true;
  const sim::Schedule stays{{}, std::nullopt, std::nullopt, std::nullopt};
  // Reads back wrong after its first write only.
  AddSlot("second", {61001}, altered, stays).at = [](SimSlot& s, std::chrono::milliseconds) {
    if (s.Dev().WritesReceived() >= 2) s.Dev().MutableOptions().alterVerification = false;
  };
  AddSlot("never", {61002}, altered, stays);
  AddSlot("fine", {61003}, {}, stays);
  Start(std::nullopt, 2);
  ASSERT_TRUE(Until([](const SlotView& v) { return v.state == SlotState::TakeOff; }, {"second", "never", "fine"}));

  std::map<int32_t, std::vector<WriteOutcome>> lines;
  for (const LoggedWrite& w : Logged()) lines[w.entry.serialNumber].push_back(w.entry.outcome);
  using W = WriteOutcome;
  EXPECT_EQ(lines[61001], (std::vector<W>{W::Differed, W::Verified}));
  EXPECT_EQ(lines[61002], (std::vector<W>{W::Differed, W::Differed, W::Differed}));
  EXPECT_EQ(lines[61003], (std::vector<W>{W::Verified}));
  EXPECT_EQ(ResultsOf("second"), (std::vector<UnitResult>{UnitResult::Differed, UnitResult::Written}));
  EXPECT_EQ(ViewOf("never").result, UnitResult::Differed) << "never shown as done";
  const std::map<std::string, std::pair<std::size_t, int>> tries = {{"second", {2, 2}}, {"never", {3, 3}}, {"fine", {1, 1}}};
  for (const auto& [name, expected] : tries) {
    EXPECT_EQ(WriteFrames(*sims.at(folder.File(name)).server), expected.first) << name;
    EXPECT_EQ(ViewOf(name).tries, expected.second) << name;
  }
  const StationCounts counts = station->Counts();
  EXPECT_EQ(counts.done, 2);
  EXPECT_EQ(counts.failed, 1);
  EXPECT_EQ(counts.retried, 3);
}

// An adapter pulled and plugged in again a hundred times, beside three others: it comes back to its own
// socket's slot each time, no slot ever shows another socket's unit, and the others write theirs as before.
TEST_F(StationTest, AnAdapterPluggedInAgainComesBackToItsOwnSlot) {
  const sim::Schedule line{{}, 0ms, std::nullopt, 1000ms};
  const std::map<std::string, std::vector<int32_t>> units = {{"pulled", {69001, 69002, 69003, 69004, 69005}},
                                                             {"a", {61001, 61002, 61003}},
                                                             {"b", {62001, 62002, 62003}},
                                                             {"c", {63001, 63002, 63003}}};
  for (const auto& [name, serials] : units) AddSlot(name, serials, {}, line);
  std::atomic<int> pulls{0};
  SimSlot& pulled = sims.at(folder.File("pulled"));
  pulled.backAfter = 700ms;
  // Pulled after a time up that varies, so that it goes at every step of a unit's turn.
  pulled.at = [&pulls, up = 0ms](SimSlot& s, std::chrono::milliseconds now) mutable {
    if (s.server->Dropped()) {
      up = now;
      return;
    }
    if (now - up >= std::chrono::milliseconds(300 + 379 * (pulls % 11)) && pulls < 100) {
      s.server->DropLine();
      ++pulls;
    }
  };
  Start();
  ASSERT_TRUE(Until([](const SlotView& v) { return v.state == SlotState::Waiting && v.result == UnitResult::Written; },
                    {"a", "b", "c"}, [&pulls] { return pulls >= 100; }));
  for (const StationEvent& e : events) {
    if (!e.view.serial) continue;
    const std::string name = e.view.slot.substr(e.view.slot.find_last_of('/') + 1);
    const auto& own = units.at(name);
    EXPECT_NE(std::find(own.begin(), own.end(), *e.view.serial), own.end())
        << name << " showed " << *e.view.serial;
  }
  std::map<int32_t, std::vector<WriteOutcome>> lines;
  for (const LoggedWrite& w : Logged()) lines[w.entry.serialNumber].push_back(w.entry.outcome);
  for (const char* name : {"a", "b", "c"}) {
    for (int32_t serial : units.at(name)) {
      EXPECT_EQ(lines[serial], std::vector<WriteOutcome>{WriteOutcome::Verified}) << name << " " << serial;
    }
  }
  EXPECT_EQ(pulls, 100);
}

}  // namespace
}  // namespace krv
