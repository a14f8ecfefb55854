// krv-bench-station: the production station in real time against simulated adapters on pseudo-terminals
// answering at the line's pace, with the station's own pacing (20 ms between bytes on every port). Prints
// one table; asserts nothing.
//   krv-bench-station [--units-per-slot N]
//
// Units per hour at 1, 2, 4 and 8 slots: each slot starts with a unit on and takes its next one as soon
// as it says "take it off" (the unit is taken off and the next put on within the simulator's 20 ms turn),
// N units a slot; the rate is the units finished over the time from the start to the last one finished.
// Then on one idle slot: how often it asks its line while no unit is on, and a unit put on between two
// asks: the time to its first answer, and from the end of its settings reply to the first byte of the
// write. Every line figure is read from the simulator's byte log, which shares this process's clock.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// The order's settings, its lines logged to `log`, each unit read checked against `record` ("" for none).
krv::StationOrder OrderTo(const std::string& log, const std::string& record = "") {
  krv::StationOrder order;
  order.settings = Order();
  order.logPath = log;
  order.record = record;
  return order;
}

// The adapters of a bench run, served in one thread as krv-sim serves them, with the line's schedule.
struct Adapters {
  std::vector<std::unique_ptr<krv::sim::SimServer>> servers;
  std::vector<krv::sim::Device*> devices;
  std::unique_ptr<krv::sim::Line> line;
  std::atomic<bool> stop{false};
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
    stop = true;
    if (serving.joinable()) serving.join();
  }
};

krv::SlotTools RealTools() {
  return {[](const std::string&) { return std::make_unique<krv::SystemClock>(); },
          [] { return krv::MakeSystemSerialBackend(); }, [] { return std::time(nullptr); }};
}

struct Rate {
  int units = 0;
  int failed = 0;
  double seconds = 0;
  double perHour = 0;
};

Rate UnitsPerHour(std::size_t slots, int unitsPerSlot, const std::string& log, const std::string& record = "") {
  krv::sim::Schedule schedule;
  for (int i = 0; i < static_cast<int>(slots) * unitsPerSlot; ++i) schedule.serials.push_back(70001 + i);
  schedule.putOnAfter = milliseconds(0);
  Adapters adapters(slots, schedule);
  std::vector<krv::PluggedPort> ports;
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < slots; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "slot%02zu", i + 1);
    ports.push_back({name, adapters.servers[i]->SlavePath()});
    index[name] = i;
  }
  fs::remove(log);
  krv::StationModel station(OrderTo(log, record), RealTools());
  // "Take it off": the unit done with comes off, and the next goes on at the line's next turn.
  std::vector<std::optional<int32_t>> takenOff(slots);
  adapters.Serve([&](milliseconds now) {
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
  station.Plugged(ports);
  const int all = static_cast<int>(slots) * unitsPerSlot;
  Clock::time_point last = begun;
  while (Clock::now() - begun < std::chrono::minutes(10)) {
    station.TakeEvents(milliseconds(100));
    const krv::StationCounts c = station.Counts();
    if (c.done + c.failed >= all) {
      last = Clock::now();
      break;
    }
  }
  station.Stop();
  const krv::StationCounts c = station.Counts();
  Rate r;
  r.units = c.done + c.failed;
  r.failed = c.failed;
  r.seconds = Ms(last - begun) / 1000;
  r.perHour = r.seconds > 0 ? r.units * 3600 / r.seconds : 0;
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
  double toFirstAnswerMs = 0;
  double answerToWriteMs = 0;
};

Idle IdleSlot(const std::string& log) {
  krv::sim::Schedule schedule;
  schedule.serials = {71001};
  Adapters adapters(1, schedule);
  krv::sim::Device& device = *adapters.devices[0];
  fs::remove(log);
  krv::StationModel station(OrderTo(log), RealTools());
  // The line starts with its unit on: taken off at once, put on again after 20 s of asking, in the
  // middle of a wait for a reply.
  std::optional<milliseconds> putOnAt;
  std::atomic<bool> offDone{false};
  adapters.Serve([&](milliseconds now) {
    if (!offDone) {
      adapters.line->TakeOff(device, now);
      offDone = true;
    } else if (!putOnAt && now >= milliseconds(20000) + milliseconds(2500)) {
      adapters.line->PutOn(device, 71001, now);
      putOnAt = now;
    }
  });
  while (!offDone) std::this_thread::sleep_for(milliseconds(5));
  station.Plugged({{"slot", adapters.servers[0]->SlavePath()}});
  const auto begun = Clock::now();
  while (Clock::now() - begun < std::chrono::minutes(2) && station.Counts().done == 0) station.TakeEvents(milliseconds(100));
  station.Stop();
  adapters.stop = true;
  adapters.serving.join();

  Idle idle;
  const krv::sim::SimServer& s = *adapters.servers[0];
  const auto asks = Commands(s, krv::cmd::kLink);
  const Clock::time_point putOn = adapters.start + *putOnAt;
  std::vector<double> periods;
  for (std::size_t i = 1; i < asks.size() && asks[i] < putOn; ++i) periods.push_back(Ms(asks[i] - asks[i - 1]));
  if (!periods.empty()) {
    std::sort(periods.begin(), periods.end());
    idle.askPeriodMs = periods[periods.size() / 2];
  }
  std::size_t toolBytes = 0;
  std::size_t idleAsks = 0;
  for (const auto& a : asks) idleAsks += a < putOn;
  for (const auto& e : s.Log()) toolBytes += e.fromTool && e.when < putOn && e.when >= asks.front();
  idle.bytesPerAsk = idleAsks ? static_cast<double>(toolBytes) / static_cast<double>(idleAsks) : 0;
  // The unit's first answer after it went on, the end of that settings reply, and the write's first byte.
  const auto writes = Commands(s, krv::cmd::kWriteSettings);
  std::optional<Clock::time_point> first, replyEnd;
  for (const auto& e : s.Log()) {
    if (e.fromTool || e.when < putOn) continue;
    if (!first) first = e.when;
    if (!writes.empty() && e.when < writes.front()) replyEnd = e.when;
  }
  if (first) idle.toFirstAnswerMs = Ms(*first - putOn);
  if (replyEnd && !writes.empty()) idle.answerToWriteMs = Ms(writes.front() - *replyEnd);
  return idle;
}

}  // namespace

int main(int argc, char** argv) {
  int unitsPerSlot = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--units-per-slot") == 0) unitsPerSlot = std::max(1, std::atoi(argv[i + 1]));
  }
  const fs::path dir = fs::temp_directory_path() / ("krv-bench-station-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string log = (dir / "KRV-service-log.csv").string();

  std::printf("Station, real time, paced simulator, %d units a slot\n", unitsPerSlot);
  std::printf("%-6s %6s %7s %10s %12s %10s\n", "slots", "units", "failed", "seconds", "units/hour", "x 1 slot");
  double one = 0;
  for (std::size_t slots : {1, 2, 4, 8}) {
    const Rate r = UnitsPerHour(slots, unitsPerSlot, log);
    if (slots == 1) one = r.perHour;
    std::printf("%-6zu %6d %7d %10.1f %12.0f %10.2f\n", slots, r.units, r.failed, r.seconds, r.perHour,
                one > 0 ? r.perHour / one : 0.0);
    std::fflush(stdout);
  }
  // Each unit's read checked against a central record whose server takes the connection and never answers,
  // against none.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::listen(listener, 64) == 0 && ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    const std::string silent = "Driver={PostgreSQL Unicode};Database=krv_record;Uid=station_a;Server=127.0.0.1;Port=" +
                               std::to_string(ntohs(address.sin_port));
    std::printf("\n16 slots, 2 units a slot, each unit's read checked against the central record\n");
    for (const auto& [name, record] : {std::pair<const char*, std::string>{"no record", ""},
                                       {"a server that never answers", silent}}) {
      const Rate r = UnitsPerHour(16, 2, log, record);
      std::printf("  %-28s %6d units %4d failed %8.1f s\n", name, r.units, r.failed, r.seconds);
      std::fflush(stdout);
    }
  }
  const Idle idle = IdleSlot(log);
  std::printf("\nIdle slot\n");
  std::printf("  asks its line every                      %8.0f ms (median; %.0f bytes sent an ask)\n",
              idle.askPeriodMs, idle.bytesPerAsk);
  std::printf("  unit put on -> its first answer          %8.0f ms\n", idle.toFirstAnswerMs);
  std::printf("  end of its settings reply -> write starts %7.0f ms\n", idle.answerToWriteMs);
  fs::remove_all(dir);
  return 0;
}
