// The service log at the size years of writes give it: log verify, a transmitter's history and an append
// on a log of 500 000 lines, each in a process of its own, with its time and its peak memory (the
// process's largest resident set, a process that only starts taken as the base).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "storage/service_log.h"

namespace {

constexpr int kLines = 500000;

krv::ServiceLogEntry Entry(int i) {
  krv::ServiceLogEntry e;
  e.when = 1797322987 + 60 * i;
  e.serialNumber = 61001 + i % 1000;  // a thousand transmitters, 500 writes each
  e.deviceType = krv::kTypeKrv61;
  e.before.bytes.fill(static_cast<uint8_t>(i));
  e.written.bytes.fill(static_cast<uint8_t>(i + 1));
  e.outcome = krv::WriteOutcome::Verified;
  e.computer = "bench-3";
  e.user = "jan";
  e.programVersion = "1.1";
  return e;
}

// Runs `step` in a child; its wall time and its peak resident set in MB.
void Measure(const char* name, const std::function<bool()>& step) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) _exit(step() ? 0 : 1);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-34s %9.0f ms %8.1f MB peak%s\n", name, ms, usage.ru_maxrss / 1024.0,
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  FAILED");
}

}  // namespace

int main() {
  char folder[] = "/tmp/krv-bench-log-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string path = std::string(folder) + "/" + krv::kServiceLogName;
  {
    std::ofstream out(path, std::ios::binary);
    out << krv::kServiceLogHeader;
    std::string previous = krv::kChainStart;
    for (int i = 0; i < kLines; ++i) {
      const std::string line = krv::ServiceLogLine(Entry(i), previous);
      previous = line.substr(line.size() - 66, 64);
      out << line;
    }
  }
  std::ifstream size(path, std::ios::binary | std::ios::ate);
  std::printf("service log of %d lines, %.0f MB (%.0f bytes a line)\n", kLines, size.tellg() / 1048576.0,
              static_cast<double>(size.tellg()) / kLines);
  Measure("a process that only starts", [] { return true; });
  Measure("log verify", [&] {
    krv::ReadOnlyFile file;
    std::string error;
    return file.Open(path, error) && krv::VerifyServiceLog(file).fault == krv::ChainFault::None;
  });
  Measure("history of one transmitter (500)", [&] {
    krv::LogPass pass;
    std::string error;
    std::size_t n = 0;
    return krv::WritesNewestFirst(path, 61001, pass, [&](const krv::LoggedWrite&) { return ++n > 0; }, error) &&
           n == 500;
  });
  Measure("report (the last write to one)", [&] {
    std::optional<krv::LoggedWrite> found;
    krv::LogPass pass;
    krv::LineList damaged;
    std::string error;
    return krv::LastWriteTo(path, 61001, found, pass, damaged, error) && found;
  });
  Measure("an append", [&] {
    std::string error;
    return krv::ServiceLogCanTakeALine(path, error) && krv::AppendServiceLog(path, Entry(kLines), error);
  });
  std::remove(path.c_str());
  ::rmdir(folder);
  return 0;
}
