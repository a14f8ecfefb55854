// The time a write's end takes (its line on the disk, then handed on) with no central record, and with
// one whose server is up, refusing (down) or not answering at all: the record must add nothing that shows,
// as its uploads run in the background. The server that is up comes from KRV_BENCH_RECORD (bench/run
// starts a private one); without it that case is left out.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "record/forwarder.h"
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

}  // namespace

int main() {
  const std::string driver = "Driver={PostgreSQL Unicode};Database=krv_record;Uid=station_a;";
  std::vector<Case> cases{{"no central record", ""}};
  if (const char* up = std::getenv("KRV_BENCH_RECORD"); up != nullptr && *up != '\0') {
    cases.push_back({"record, server up", up});
  }
  cases.push_back({"record, server down (refusing)", driver + "Server=127.0.0.1;Port=1"});
  // An address of the documentation range: nothing answers there.
  cases.push_back({"record, server not answering", driver + "Server=192.0.2.1;Port=5432"});
  std::printf("A write's end (its service-log line on the disk, handed on), %d writes each:\n", kWrites);
  for (const Case& c : cases) Measure(c);
  std::fflush(stdout);
  // Uploads still waiting on a server that does not answer are not waited for.
  ::_exit(0);
}
