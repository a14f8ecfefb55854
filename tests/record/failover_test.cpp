// The central record on a server with a streaming standby: the server killed while two benches write, the
// standby (stopped for a while before, so it lacks lines the server had taken) promoted in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "record/central_check.h"
#include "record/central_read.h"
#include "record/forwarder.h"
#include "record/odbc.h"
#include "record/record_server.h"
#include "record/upload.h"
#include "storage/service_log.h"
#include "support/log_entries.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

class Failover : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pair_.Ready()) << "no server pair: run through ctest, which starts one"; }

  RecordSetup MakeBench(const test::TempFolder& folder, const std::string& login, const std::string& servers) {
    RecordSetup setup;
    setup.logPath = folder.File(kServiceLogName);
    setup.connection = pair_.Connection(login, servers);
    std::string error;
    EXPECT_TRUE(LoadStation(setup.logPath, setup.station, error)) << error;
    setup.station.name = login;
    return setup;
  }

  void Log(const RecordSetup& setup, int i) {
    std::string error;
    ASSERT_TRUE(AppendServiceLog(setup.logPath, test::BenchWrite(i, 61000 + i % 5), error)) << error;
  }

  // The fingerprints of a station's rows on the server at `address`, one entry per row.
  std::multiset<std::string> Held(const std::string& address, const RecordSetup& bench) {
    OdbcConnection db;
    OdbcError e;
    std::vector<OdbcRow> rows;
    EXPECT_TRUE(db.Open(pair_.Connection("krv_it", address), kRecordTimeout, e)) << e.message;
    EXPECT_TRUE(db.Run("SELECT fingerprint FROM krv_record.service_line WHERE station_id = ?", {bench.station.id}, e,
                       &rows))
        << e.message;
    std::multiset<std::string> held;
    for (const OdbcRow& row : rows) held.insert(row[0]);
    return held;
  }

  static std::multiset<std::string> Logged(const RecordSetup& bench) {
    ServiceLogContent content;
    EXPECT_TRUE(ParseServiceLog(test::TempFolder::Read(bench.logPath), content));
    std::multiset<std::string> logged;
    for (const LoggedWrite& w : content.writes) logged.insert(w.fingerprint);
    return logged;
  }

  test::RecordServer pair_{"KRV_TEST_RECORD_PAIR"};
  test::TempFolder a_, b_, c_;
};

TEST_F(Failover, EveryLineOfEveryBenchEndsOnTheNewServerOnceAndItsChainIsWhole) {
  const std::string both = "127.0.0.1,127.0.0.2";
  const RecordSetup a = MakeBench(a_, "station_a", both);
  const RecordSetup b = MakeBench(b_, "station_b", both);
  RecordForwarder forwardA(a), forwardB(b);
  const auto write = [&](int from, int to) {
    for (int i = from; i < to; ++i) {
      Log(a, i);
      Log(b, i + 100);
      forwardA.LineLogged();
      forwardB.LineLogged();
    }
    forwardA.WaitIdle();
    forwardB.WaitIdle();
  };
  write(0, 5);
  EXPECT_EQ(forwardA.State().waiting + forwardB.State().waiting, 0u) << forwardA.State().error;

  // Lines the server takes while its standby is away: acknowledged, and on the server alone.
  pair_.PauseStandby();
  write(5, 10);
  EXPECT_EQ(forwardA.State().waiting + forwardB.State().waiting, 0u) << forwardA.State().error;
  EXPECT_EQ(Held("127.0.0.1", a), Logged(a));

  // The server fails; the standby, back but not yet promoted, takes no lines: they wait, none counted sent
  // or refused for good.
  pair_.Kill();
  pair_.ResumeStandby();
  write(10, 12);
  for (const RecordForwarder* f : {&forwardA, &forwardB}) {
    EXPECT_TRUE(f->State().unreachable) << f->State().error;
    EXPECT_EQ(f->State().waiting, 2u);
  }
  // A string that names the standby alone lands there: refused as read-only, which is no refusal for good.
  const RecordSetup onStandby = MakeBench(c_, "station_a", "127.0.0.2");
  Log(onStandby, 0);
  const SyncOutcome refused = SyncRecord(onStandby);
  EXPECT_EQ(refused.state, SyncState::Unreachable) << refused.error;
  EXPECT_EQ(refused.sent + refused.alreadyThere, 0u);
  EXPECT_EQ(refused.waiting, 1u);
  // The status names the server that answered, and that it takes no writes.
  RecordStatus status;
  std::string error;
  ASSERT_TRUE(ReadRecordStatus(a, status, error)) << error;
  EXPECT_FALSE(status.reachable);
  EXPECT_TRUE(status.readOnly);
  EXPECT_EQ(status.server.rfind("127.0.0.2:", 0), 0u) << status.server;
  // Reads go on, on the standby: read-only is enough for them.
  std::vector<CentralWrite> writes;
  bool unreachable = false;
  EXPECT_TRUE(CentralWritesTo(a.connection, 61001, writes, error, unreachable)) << error;
  EXPECT_FALSE(writes.empty());

  // Promoted, the standby takes lines: the waiting ones, and those it lost, which the benches' positions
  // said were sent.
  pair_.Promote();
  write(12, 14);
  for (const RecordSetup* bench : {&a, &b}) {
    EXPECT_EQ(Held("127.0.0.2", *bench), Logged(*bench)) << bench->station.name;
  }
  EXPECT_EQ(forwardA.State().waiting + forwardB.State().waiting, 0u) << forwardA.State().error;
  ASSERT_TRUE(ReadRecordStatus(a, status, error)) << error;
  EXPECT_TRUE(status.reachable) << status.unreachable;
  EXPECT_FALSE(status.readOnly);

  CentralCheck check;
  ASSERT_TRUE(VerifyCentral(a.connection, check, error, unreachable)) << error;
  EXPECT_EQ(check.stations.size(), 2u);
  EXPECT_TRUE(check.Whole());
  for (const StationCheck& s : check.stations) EXPECT_EQ(s.rows, 14u) << s.finding;
}

}  // namespace
}  // namespace krv
