// krv-bench-station: the production station in real time against simulated adapters on pseudo-terminals
// answering at the line's pace, with the station's own pacing (20 ms between bytes on every port). Prints
// its tables; asserts nothing.
//   krv-bench-station [--units-per-slot N] [--slots 1,8,16,32,64] [--bad-units N] [--put-ons N]
//   [--faults 0,1,2,3,4]
// (--bad-units 0 or --put-ons 0 leaves that part out, --slots 0 the first; --faults picks the bad ports: 0
// none, 1 garbage, 2 a stall, 3 pulled and put back, 4 a unit that never answers)
//
// Units per hour at 1, 8, 16, 32 and 64 slots: each slot starts with a unit on and takes its next one as
// soon as it says "take it off" (the unit is taken off and the next put on within the simulator's 20 ms
// turn), N units a slot; the rate is the units finished over the time from the start to the last one
// finished. The station's threads and the memory it adds are read from /proc while it runs.
// One bad port: eight good slots alone, then beside a ninth whose adapter answers garbage, stalls in the
// middle of its reply, is pulled and put back every three seconds, or whose unit never answers; the good
// slots' time per unit each time.
// A unit put on: one idle slot, a unit put on at a different moment of its asking each time; the time to
// the unit's first answer, from the simulator's byte log, which shares this process's clock.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "line.h"
#include "model/station.h"
#include "protocol/commands.h"
#include "pty.h"
#include "serial/serial_backend.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The order: a range and a tag other than the simulator's factory block, so every unit is written.
krv::SettingsBlock Order() {
  krv::SettingsBlock b = krv::sim::Options::DefaultBlock();
  b.SetRangeLow(-80.0f);
  b.SetRangeHigh(0.0f);
  const char tag[] = "BENCH";
  b.SetTagBytes(reinterpret_cast<const uint8_t*>(tag), sizeof tag - 1);
  return b;
}

// The order's settings, its lines logged to `log`.
krv::StationOrder OrderTo(const std::string& log) {
  krv::StationOrder order;
  order.settings = Order();
  order.logPath = log;
  return order;
}

// The adapters of a bench run, served in one thread as krv-sim serves them, with the line's schedule.
struct Adapters {
  std::vector<std::unique_ptr<krv::sim::SimServer>> servers;
  std::vector<krv::sim::Device*> devices;
  std::unique_ptr<krv::sim::Line> line;
  krv::sim::StopFlag stop;
  std::thread serving;
  Clock::time_point start = Clock::now();

  Adapters(std::size_t count, krv::sim::Schedule schedule) {
    for (std::size_t i = 0; i < count; ++i) {
      servers.push_back(std::make_unique<krv::sim::SimServer>(krv::sim::Options{}));
      devices.push_back(&servers.back()->Dev());
    }
    line = std::make_unique<krv::sim::Line>(std::move(schedule), krv::sim::Options::DefaultBlock());
  }
  // `between` runs in the serving thread at least every 20 ms, before the line's schedule.
  void Serve(std::function<void(milliseconds)> between) {
    line->Start(devices);
    start = Clock::now();
    serving = std::thread([this, between = std::move(between)] {
      std::vector<krv::sim::SimServer*> all;
      for (auto& s : servers) all.push_back(s.get());
      krv::sim::Serve(all, stop, true, [&] {
        const auto now = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        if (between) between(now);
        line->Advance(devices, now);
      });
    });
  }
  ~Adapters() {
    stop.Set();
    if (serving.joinable()) serving.join();
  }
};

krv::SlotTools RealTools() {
  return {[](const std::string&) { return std::make_unique<krv::SystemClock>(); },
          [] { return krv::MakeSystemSerialBackend(); }, [] { return std::time(nullptr); }};
}

// This process's resident memory (kB) and threads, from /proc.
struct Footprint {
  long rssKb = 0;
  int threads = 0;
};
Footprint Now() {
  Footprint f;
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return f;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    std::sscanf(line, "VmRSS: %ld", &f.rssKb);
    std::sscanf(line, "Threads: %d", &f.threads);
  }
  std::fclose(status);
  return f;
}

// What goes wrong on the bad port.
enum class Fault { None, Garbage, Stall, Replug, Silent };
const char* FaultName(Fault f) {
  static const char* const kNames[] = {"none (8 good slots alone)", "garbage before every reply",
                                       "stalls in the middle of its reply", "pulled and put back every 3 s",
                                       "its unit never answers"};
  return kNames[static_cast<int>(f)];
}

struct Rate {
  int units = 0;
  int failed = 0;
  double seconds = 0;
  double perHour = 0;
  double goodSecondsPerUnit = 0;  // the good slots' time per unit: each one's last unit over its count
  Footprint base, peak;           // before the station starts (simulator only), and its largest while running
};

// `slots` good slots, N units each, and one bad slot beside them unless `fault` is None.
Rate RunStation(std::size_t slots, int unitsPerSlot, const std::string& log, Fault fault = Fault::None) {
  const std::size_t all = slots + (fault == Fault::None ? 0 : 1);
  krv::sim::Schedule schedule;
  for (int i = 0; i < static_cast<int>(all) * (unitsPerSlot + 20); ++i) schedule.serials.push_back(70001 + i);
  schedule.putOnAfter = milliseconds(0);
  Adapters adapters(all, schedule);
  std::vector<krv::PluggedPort> ports;
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < all; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "slot%02zu", i + 1);
    ports.push_back({name, adapters.servers[i]->SlavePath()});
    index[name] = i;
  }
  const std::size_t bad = slots;  // the last one, when there is one
  if (fault != Fault::None) {
    krv::sim::Options& o = adapters.devices[bad]->MutableOptions();
    if (fault == Fault::Garbage) o.garbageBeforeReply = std::vector<uint8_t>(40, 0x5A);
    if (fault == Fault::Stall) o.shortReply = 70;
    if (fault == Fault::Silent) o.transmitterSilent = true;
  }
  fs::remove(log);
  Rate r;
  r.base = Now();
  krv::StationModel station(OrderTo(log), RealTools());
  // "Take it off": the unit done with comes off, and the next goes on at the line's next turn.
  std::vector<std::optional<int32_t>> takenOff(all);
  const std::vector<krv::PluggedPort> first = ports;  // `ports` is the serving thread's from here on
  std::optional<milliseconds> pulledAt;
  milliseconds plugged{0};
  adapters.Serve([&](milliseconds now) {
    if (fault == Fault::Replug) {
      krv::sim::SimServer& s = *adapters.servers[bad];
      if (!s.Dropped() && now - plugged >= milliseconds(3000)) {
        s.DropLine();
        ports[bad].entry.clear();
        pulledAt = now;
        station.Plugged(ports);
      } else if (s.Dropped() && now - *pulledAt >= milliseconds(1000)) {
        s.Plug();
        ports[bad].entry = s.SlavePath();
        plugged = now;
        station.Plugged(ports);
      }
    }
    for (const krv::SlotView& v : station.Slots()) {
      const std::size_t i = index.at(v.slot);
      if (v.state == krv::SlotState::TakeOff && v.serial && takenOff[i] != v.serial &&
          adapters.devices[i]->UnitOn()) {
        adapters.line->TakeOff(*adapters.devices[i], now);
        takenOff[i] = v.serial;
      }
    }
  });
  const auto begun = Clock::now();
  station.Plugged(first);
  const int wanted = static_cast<int>(slots) * unitsPerSlot;
  std::vector<int> finished(all);
  std::vector<Clock::time_point> lastOf(all, begun);
  int goodDone = 0;
  Clock::time_point last = begun;
  r.peak = r.base;
  while (Clock::now() - begun < std::chrono::minutes(10) && goodDone < wanted) {
    for (const krv::StationEvent& e : station.TakeEvents(milliseconds(100))) {
      if (e.view.state != krv::SlotState::TakeOff || e.view.result == krv::UnitResult::None) continue;
      const std::size_t i = index.at(e.view.slot);
      if (i >= slots || finished[i] >= unitsPerSlot) continue;
      ++finished[i];
      lastOf[i] = e.when;
      last = std::max(last, e.when);
      ++goodDone;
      r.failed += !krv::EndedWell(e.view.result);
    }
    const Footprint f = Now();
    r.peak.rssKb = std::max(r.peak.rssKb, f.rssKb);
    r.peak.threads = std::max(r.peak.threads, f.threads);
  }
  station.Stop();
  r.units = goodDone;
  r.seconds = Ms(last - begun) / 1000;
  r.perHour = r.seconds > 0 ? r.units * 3600 / r.seconds : 0;
  double sum = 0;
  for (std::size_t i = 0; i < slots; ++i) sum += finished[i] ? Ms(lastOf[i] - begun) / 1000 / finished[i] : 0;
  r.goodSecondsPerUnit = sum / static_cast<double>(slots);
  return r;
}

// The times the tool sent a command frame with `letter`, from a server's byte log.
std::vector<Clock::time_point> Commands(const krv::sim::SimServer& s, char letter) {
  std::vector<Clock::time_point> at;
  const auto& log = s.Log();
  std::vector<const krv::sim::LogEntry*> tool;
  for (const auto& e : log) {
    if (e.fromTool) tool.push_back(&e);
  }
  for (std::size_t i = 2; i < tool.size(); ++i) {
    if (tool[i - 2]->byte == krv::cmd::kFrame1 && tool[i - 1]->byte == krv::cmd::kFrame2 &&
        tool[i]->byte == static_cast<uint8_t>(letter)) {
      at.push_back(tool[i - 2]->when);
    }
  }
  return at;
}

struct Idle {
  double askPeriodMs = 0;
  double bytesPerAsk = 0;
  std::vector<double> toFirstAnswerMs;  // sorted
};

// One idle slot; a unit not on the order's list is put on, answers, is told to come off, and goes on again
// after a gap that moves its moment against the slot's asking each time.
Idle IdleSlot(const std::string& log, int putOns) {
  krv::sim::Schedule schedule;
  schedule.serials = {71001};
  Adapters adapters(1, schedule);
  krv::sim::Device& device = *adapters.devices[0];
  fs::remove(log);
  krv::StationOrder order = OrderTo(log);
  order.units = krv::UnitList{{71999, {}}};
  krv::StationModel station(std::move(order), RealTools());
  std::vector<Clock::time_point> putOnAt;
  std::atomic<bool> offDone{false};
  std::optional<milliseconds> offAt;
  constexpr milliseconds kFirstIdle{6000};
  int seen = 0;
  adapters.Serve([&](milliseconds now) {
    if (!offDone) {
      adapters.line->TakeOff(device, now);
      offAt = now;
      offDone = true;
      return;
    }
    if (device.UnitOn()) {
      for (const krv::SlotView& v : station.Slots()) {
        if (v.state == krv::SlotState::TakeOff && v.result != krv::UnitResult::None &&
            static_cast<int>(putOnAt.size()) > seen) {
          adapters.line->TakeOff(device, now);
          offAt = now;
          seen = static_cast<int>(putOnAt.size());
        }
      }
      return;
    }
    // Off: on again once the slot has seen it go (waiting), after a gap of 0 to 1 s, a new one each time.
    const bool waiting = !station.Slots().empty() && station.Slots().front().state == krv::SlotState::Waiting;
    const milliseconds gap = putOnAt.empty() ? kFirstIdle : milliseconds(2500 + (putOnAt.size() * 373) % 1000);
    if (waiting && static_cast<int>(putOnAt.size()) < putOns && now - *offAt >= gap) {
      adapters.line->PutOn(device, 71001, now);
      putOnAt.push_back(Clock::now());
    }
  });
  while (!offDone) std::this_thread::sleep_for(milliseconds(5));
  station.Plugged({{"slot", adapters.servers[0]->SlavePath()}});
  const auto begun = Clock::now();
  while (Clock::now() - begun < std::chrono::minutes(5) &&
         !(static_cast<int>(putOnAt.size()) == putOns && seen == putOns)) {
    station.TakeEvents(milliseconds(100));
  }
  station.Stop();
  adapters.stop.Set();
  adapters.serving.join();

  Idle idle;
  const krv::sim::SimServer& s = *adapters.servers[0];
  const auto asks = Commands(s, krv::cmd::kLink);
  // The asks before the first unit went on.
  const Clock::time_point firstOn = putOnAt.empty() ? Clock::now() : putOnAt.front();
  std::vector<double> periods;
  std::size_t idleAsks = 0;
  for (std::size_t i = 0; i < asks.size() && asks[i] < firstOn; ++i) {
    ++idleAsks;
    if (i > 0) periods.push_back(Ms(asks[i] - asks[i - 1]));
  }
  if (!periods.empty()) {
    std::sort(periods.begin(), periods.end());
    idle.askPeriodMs = periods[periods.size() / 2];
  }
  std::size_t toolBytes = 0;
  for (const auto& e : s.Log()) toolBytes += e.fromTool && e.when < firstOn && !asks.empty() && e.when >= asks.front();
  idle.bytesPerAsk = idleAsks ? static_cast<double>(toolBytes) / static_cast<double>(idleAsks) : 0;
  // Each unit's first answer after it went on.
  for (const Clock::time_point on : putOnAt) {
    for (const auto& e : s.Log()) {
      if (!e.fromTool && e.when >= on) {
        idle.toFirstAnswerMs.push_back(Ms(e.when - on));
        break;
      }
    }
  }
  std::sort(idle.toFirstAnswerMs.begin(), idle.toFirstAnswerMs.end());
  return idle;
}

}  // namespace

int main(int argc, char** argv) {
  int unitsPerSlot = 3;
  int badUnits = 5;
  int putOns = 20;
  std::vector<std::size_t> counts = {1, 8, 16, 32, 64};
  std::vector<Fault> faults = {Fault::None, Fault::Garbage, Fault::Stall, Fault::Replug, Fault::Silent};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--units-per-slot") == 0) unitsPerSlot = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--bad-units") == 0) badUnits = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--put-ons") == 0) putOns = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--faults") == 0) {
      faults.clear();
      for (const char* p = argv[i + 1]; *p >= '0' && *p <= '4'; p += p[1] == ',' ? 2 : 1) faults.push_back(static_cast<Fault>(*p - '0'));
    }
    if (std::strcmp(argv[i], "--slots") == 0) {
      counts.clear();
      for (const char* p = argv[i + 1]; *p;) {
        char* end = nullptr;
        counts.push_back(std::strtoul(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
    }
  }
  const fs::path dir = fs::temp_directory_path() / ("krv-bench-station-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string log = (dir / "KRV-service-log.csv").string();

  counts.erase(std::remove(counts.begin(), counts.end(), 0), counts.end());
  if (!counts.empty()) {
    std::printf("Station, real time, paced simulator, %d units a slot\n", unitsPerSlot);
    std::printf("%-6s %6s %7s %9s %11s %9s %8s %14s\n", "slots", "units", "failed", "seconds", "units/hour",
                "x 1 slot", "threads", "memory added");
  }
  double one = 0;
  for (std::size_t slots : counts) {
    const Rate r = RunStation(slots, unitsPerSlot, log);
    if (slots == 1) one = r.perHour;
    std::printf("%-6zu %6d %7d %9.1f %11.0f %9.2f %8d %11.1f MiB\n", slots, r.units, r.failed, r.seconds,
                r.perHour, one > 0 ? r.perHour / one : 0.0, r.peak.threads - r.base.threads,
                static_cast<double>(r.peak.rssKb - r.base.rssKb) / 1024);
    std::fflush(stdout);
  }
  if (badUnits > 0) {
    std::printf("\nOne bad port beside 8 good slots, %d units a good slot\n", badUnits);
    std::printf("%-36s %12s %12s %9s\n", "the bad port", "s per unit", "against none", "failed");
    double none = 0;
    for (Fault f : faults) {
      const Rate r = RunStation(8, badUnits, log, f);
      if (f == Fault::None) none = r.goodSecondsPerUnit;
      std::printf("%-36s %12.3f %+11.1f%% %9d\n", FaultName(f), r.goodSecondsPerUnit,
                  none > 0 ? (r.goodSecondsPerUnit / none - 1) * 100 : 0.0, r.failed);
      std::fflush(stdout);
    }
  }
  if (putOns > 0) {
    const Idle idle = IdleSlot(log, putOns);
    std::printf("\nIdle slot\n");
    std::printf("  asks its line every                 %8.0f ms (median; %.0f bytes sent an ask)\n", idle.askPeriodMs,
                idle.bytesPerAsk);
    if (!idle.toFirstAnswerMs.empty()) {
      const auto& t = idle.toFirstAnswerMs;
      std::printf("  unit put on -> its first answer     %8.0f ms median, %.0f ms best, %.0f ms worst (%zu put on)\n",
                  t[t.size() / 2], t.front(), t.back(), t.size());
    }
  }
  fs::remove_all(dir);
  return 0;
}
