// The station on the virtual clock: several slots at once, each against its own simulated adapter on a
// real pseudo-terminal, with units put on and taken off by the simulator's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "line.h"
#include "model/station.h"
#include "presentation/fields.h"
#include "protocol/records.h"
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

    sim::Device& Dev() { return server->Dev(); }
    void Tick(std::chrono::milliseconds now) {
      server->Pump();
      if (server->Dropped() && pulledAt.count() < 0) {
        fs::remove(path);
        pulledAt = now;
      } else if (server->Dropped() && now - pulledAt >= backAfter) {
        server->Plug();
        fs::create_symlink(server->SlavePath(), path);
      }
      std::vector<sim::Device*> devices{&server->Dev()};
      line->Advance(devices, now);
    }
  };

  // A unit after another as in the schedule: each taken off 3 s after its write.
  SimSlot& AddSlot(const std::string& name, std::vector<int32_t> serials, sim::Options o = {},
                   sim::Schedule schedule = {{}, std::nullopt, std::nullopt, 3000ms}) {
    SimSlot& s = sims[folder.File(name)];
    s.path = folder.File(name);
    s.server = std::make_unique<sim::SimServer>(o);
    fs::create_symlink(s.server->SlavePath(), s.path);
    schedule.serials = std::move(serials);
    s.line = std::make_unique<sim::Line>(schedule, o.block);
    std::vector<sim::Device*> devices{&s.server->Dev()};
    s.line->Start(devices);
    return s;
  }

  SystemClock watchClock;  // the watch looks every 20 ms in real time, as the slots' clocks run on

  void Start(std::optional<UnitList> units = std::nullopt) {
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
    StationOrder order;
    order.settings = OrderSettings();
    order.units = std::move(units);
    order.logPath = log;
    order.lineLogged = [this] { ++linesHeard; };
    station = std::make_unique<StationModel>(std::move(order), tools);
    // The sockets as krvctl watches given ports: a link that goes is an adapter pulled out, told to the
    // station by the watch's own thread.
    std::vector<std::string> paths;
    for (const auto& [path, s] : sims) paths.push_back(path);
    station->Watch(MakeFixedSlotWatch(paths, watchClock, 20ms));
  }

  // Waits (bounded, in real time) until every named slot's view satisfies `done`; then stops the station.
  bool Until(const std::function<bool(const SlotView&)>& done, const std::vector<std::string>& names) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
      for (StationEvent& e : station->TakeEvents(20ms)) events.push_back(std::move(e));
      std::map<std::string, SlotView> views;
      for (const SlotView& v : station->Slots()) views[v.slot] = v;
      if (std::all_of(names.begin(), names.end(), [&](const std::string& n) {
            return views.count(folder.File(n)) && done(views[folder.File(n)]);
          })) {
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
  EXPECT_EQ(station->Counts().done, 2);
  EXPECT_EQ(station->Counts().failed, 1);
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

}  // namespace
}  // namespace krv
