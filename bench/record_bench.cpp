// The time a write's end takes (its line on the disk, then handed on) with no central record, and with
// one whose server is up, refusing (down), both servers of a pair down, or not answering at all: the record
// must add nothing that shows, as its uploads run in the background. The check of a unit just read against
// the record, with none and with a server that never answers. Then, on the server that is up: the upload of
// a backlog of 100 000 lines, and a failover (the server killed, its standby promoted) with the time from
// the promotion to the first line the new server takes. The servers come from KRV_BENCH_RECORD (a server
// with its standby on 127.0.0.2, the same port: bench/run starts a private pair) and KRV_BENCH_PAIR (the
// pair's state file and record_server.sh, for the failover); without them those cases are left out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "record/central_read.h"
#include "record/forwarder.h"
#include "record/odbc.h"
#include "record/unit_check.h"
#include "storage/service_log.h"
#include "storage/write_transaction.h"

namespace {

constexpr int kWrites = 200;

struct Case {
  const char* name;
  std::string connection;  // "" for no record
};

void Measure(const Case& c) {
  std::string folder = (std::filesystem::temp_directory_path() / "krv-bench-record-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return;
  krv::RecordSetup setup;
  setup.logPath = folder + "/" + krv::kServiceLogName;
  setup.connection = c.connection;
  std::string error;
  krv::LoadStation(setup.logPath, setup.station, error);
  std::unique_ptr<krv::RecordForwarder> record;
  if (!c.connection.empty()) {
    record = std::make_unique<krv::RecordForwarder>(setup, std::chrono::seconds{60}, std::chrono::milliseconds{0});
  }
  const krv::DeviceImage before{};
  const krv::WriteTransaction write(before, before.Block());
  std::vector<double> us;
  for (int i = 0; i < kWrites; ++i) {
    const auto start = std::chrono::steady_clock::now();
    write.Finish(&before, 1797322987 + i, setup.logPath, record.get());
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  std::printf("  %-34s median %7.0f us, 95th %7.0f us, max %7.0f us\n", c.name, us[us.size() / 2],
              us[us.size() * 95 / 100], us.back());
  record.reset();  // an upload still under way is left to end by itself
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

using Steady = std::chrono::steady_clock;

double Seconds(Steady::duration d) { return std::chrono::duration<double>(d).count(); }

std::string NewFolder() {
  std::string folder = (std::filesystem::temp_directory_path() / "krv-bench-record-XXXXXX").string();
  return ::mkdtemp(folder.data()) == nullptr ? std::string() : folder;
}

// A port on the loopback that takes connections and never answers on them.
int SilentPort(int& listener) {
  listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// A unit's read checked against its last write, three reads one after another.
void ReadCheck(const char* name, const std::string& connection) {
  const std::string folder = NewFolder();
  const std::string log = folder + "/" + krv::kServiceLogName;
  krv::CentralReads reads(connection);
  const krv::DeviceImage found{};
  std::printf("  %-34s", name);
  for (int i = 0; i < 3; ++i) {
    const auto start = Steady::now();
    std::string error;
    krv::CheckUnitRead(log, &reads, found, 1797322987, nullptr, true, '.', error);
    std::printf(" %7.0f ms", Seconds(Steady::now() - start) * 1000);
  }
  std::printf("\n");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

krv::RecordSetup Bench(const std::string& folder, const std::string& connection) {
  krv::RecordSetup setup;
  setup.logPath = folder + "/" + krv::kServiceLogName;
  setup.connection = connection;
  std::string error;
  krv::LoadStation(setup.logPath, setup.station, error);
  return setup;
}

// A log of `lines` writes, made at once.
void MakeLog(const std::string& path, int lines) {
  std::ofstream out(path, std::ios::binary);
  out << krv::kServiceLogHeader;
  std::string previous = krv::kChainStart;
  for (int i = 0; i < lines; ++i) {
    krv::ServiceLogEntry e;
    e.when = 1797322987 + 60 * i;
    e.serialNumber = 61001 + i % 1000;
    e.deviceType = krv::kTypeKrv61;
    e.outcome = krv::WriteOutcome::Verified;
    e.computer = "bench-3";
    e.user = "jan";
    e.programVersion = "1.1";
    const std::string line = krv::ServiceLogLine(e, previous);
    previous = line.substr(line.size() - 66, 64);
    out << line;
  }
}

void Backlog(const std::string& connection) {
  constexpr int kLines = 100000;
  const std::string folder = NewFolder();
  const krv::RecordSetup setup = Bench(folder, connection);
  MakeLog(setup.logPath, kLines);
  const auto start = Steady::now();
  const krv::SyncOutcome out = krv::SyncRecord(setup);
  const double s = Seconds(Steady::now() - start);
  std::printf("  a backlog of %d lines sent: %.1f s, %.0f lines/s%s\n", kLines, s, out.sent / s,
              out.state == krv::SyncState::Done && out.sent == kLines ? "" : ("  FAILED: " + out.error).c_str());
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void Script(const std::string& pair, const char* command) {
  const std::size_t space = pair.find(' ');
  const std::string line = "'" + pair.substr(space + 1) + "' " + command + " '" + pair.substr(0, space) + "'";
  if (std::system(line.c_str()) != 0) std::printf("  FAILED: %s\n", line.c_str());
}

// The server killed while a line waits, the standby promoted a while later: from the promotion to the line
// on the new server, the forwarder left to find it by itself.
void Failover(const std::string& connection, const std::string& pair) {
  const std::string folder = NewFolder();
  const krv::RecordSetup setup = Bench(folder, connection);
  krv::RecordForwarder forwarder(setup, std::chrono::seconds{60}, std::chrono::milliseconds{0});
  const auto log = [&](int i) {
    krv::ServiceLogEntry e;
    e.when = 1797322987 + 60 * i;
    e.serialNumber = 61001;
    e.deviceType = krv::kTypeKrv61;
    e.outcome = krv::WriteOutcome::Verified;
    std::string error;
    krv::AppendServiceLog(setup.logPath, e, error);
    forwarder.LineLogged();
    forwarder.WaitIdle();
  };
  log(0);
  Script(pair, "kill");
  log(1);
  std::this_thread::sleep_for(std::chrono::seconds{5});  // the forwarder's pauses grow meanwhile
  Script(pair, "promote");
  const auto promoted = Steady::now();
  while (forwarder.State().waiting > 0 || forwarder.State().unreachable) {
    if (Steady::now() - promoted > std::chrono::seconds{60}) break;
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  std::printf("  failover: the standby promoted -> its first line taken: %.2f s%s\n",
              Seconds(Steady::now() - promoted), forwarder.State().waiting > 0 ? "  FAILED" : "");
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

int main() {
  const std::string driver = "Driver={PostgreSQL Unicode};Database=krv_record;Uid=station_a;";
  std::vector<Case> cases{{"no central record", ""}};
  if (const char* up = std::getenv("KRV_BENCH_RECORD"); up != nullptr && *up != '\0') {
    cases.push_back({"record, server up", up});
  }
  cases.push_back({"record, server down (refusing)", driver + "Server=127.0.0.1;Port=1"});
  cases.push_back({"record, server and standby down", driver + "Server=127.0.0.1,127.0.0.2;Port=1"});
  // An address of the documentation range: nothing answers there.
  cases.push_back({"record, server not answering", driver + "Server=192.0.2.1;Port=5432"});
  int listener = -1;
  const std::string silent = driver + "Server=127.0.0.1;Port=" + std::to_string(SilentPort(listener));
  cases.push_back({"record, server never answering", silent});
  std::printf("A write's end (its service-log line on the disk, handed on), %d writes each:\n", kWrites);
  for (const Case& c : cases) Measure(c);
  std::printf("\nA unit's read checked against its last write (three reads):\n");
  ReadCheck("no central record", "");
  ReadCheck("record, server never answering", silent);
  std::fflush(stdout);
  if (const char* up = std::getenv("KRV_BENCH_RECORD"); up != nullptr && *up != '\0') {
    std::printf("\nThe server up (local):\n");
    Backlog(up);
    std::fflush(stdout);
    if (const char* pair = std::getenv("KRV_BENCH_PAIR"); pair != nullptr && std::strchr(pair, ' ') != nullptr) {
      std::string both = up;
      both.replace(both.find("Server=127.0.0.1"), 16, "Server=127.0.0.1,127.0.0.2");
      Failover(both, pair);
    }
  }
  std::fflush(stdout);
  // Uploads still waiting on a server that does not answer are not waited for.
  ::_exit(0);
}
