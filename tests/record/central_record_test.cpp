// The central record against a real PostgreSQL server through unixODBC and the server's ODBC driver.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <filesystem>
#include <sstream>

#include "cli/krvctl.h"
#include "record/central_check.h"
#include "record/central_read.h"
#include "record/forwarder.h"
#include "record/odbc.h"
#include "record/unit_check.h"
#include "record/upload.h"
#include "record/record_server.h"
#include "serial/serial_backend.h"
#include "support/blocks.h"
#include "support/log_entries.h"
#include "support/sim_model_fixture.h"
#include "support/temp_folder.h"
#include "support/virtual_clock.h"
#include "storage/history.h"
#include "storage/iso_time.h"
#include "storage/ini_settings_file.h"

namespace krv {
namespace {

// After every test of the record: the driver, registered as the docs tell IT, left no log of this
// process's connections in /tmp (Debian registers it with CommLog=1, and a log for each run).
class NoDriverLogLeft : public ::testing::Environment {
 public:
  // Runs once after every test in the binary, since it is registered as a global environment. It
  // fails a test for each file in /tmp whose name starts with psqlodbc_ or mylog_ and ends with
  // this process's user and pid, so logs of other processes or users are left alone.
  void TearDown() override {
    // The driver names its logs ..._USERPID.log.
    const passwd* user = ::getpwuid(::geteuid());
    // For a user named ci and pid 4242 this gives "_ci4242.log". If getpwuid finds no entry, the
    // user part is empty and the suffix is "_4242.log".
    const std::string pid = "_" + std::string(user ? user->pw_name : "") + std::to_string(::getpid()) + ".log";
    std::error_code error;
    // The error_code overload means a /tmp that cannot be listed gives an empty loop instead of an
    // exception, so the check then passes without looking.
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE((name.starts_with("psqlodbc_") || name.starts_with("mylog_")) && name.ends_with(pid))
          << entry.path();
    }
  }
};
// Registering during static initialisation puts the environment in place before the tests run;
// gtest takes ownership of it, and the pointer is kept only so the call has somewhere to go.
const auto* const kNoDriverLogLeft = ::testing::AddGlobalTestEnvironment(new NoDriverLogLeft);

// Every test gets its own record server handle and two empty station folders, a_ and b_. A
// station's log line numbers start at 2 for its first entry, which is why the expected line_number
// values begin there.
class CentralRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server is started by ctest. Without it the whole test stops here rather than failing on
    // every query below.
    ASSERT_TRUE(server_.Ready()) << "no record server: run through ctest, which starts one";
    // The row counts the tests check, such as COUNT(*) equal to 1 after one upload, depend on each
    // test starting from the state this leaves.
    server_.Clear();
  }

  // A station with its own folder (its log beside its identity) that logs in as `login`.
  RecordSetup MakeStation(const test::TempFolder& folder, const std::string& login) {
    // Builds the setup a sync needs: the station's log path, the connection for the login, and the
    // identity loaded from beside the log.
    RecordSetup setup;
    setup.logPath = folder.File(kServiceLogName);
    setup.connection = server_.Connection(login);
    std::string error;
    // This is an EXPECT, not an ASSERT, so a failed load still returns a setup with whatever
    // station LoadStation left, and later checks fail instead.
    EXPECT_TRUE(LoadStation(setup.logPath, setup.station, error)) << error;
    // Overwriting the name with the login makes station_name in the rows equal the login. The
    // queries that filter on station_name = 'station_a' rely on this.
    setup.station.name = login;
    return setup;
  }

  // Appends the test's i-th bench write for the given serial to the station's log. The ASSERT only
  // returns from this helper, so the calling test goes on after a failed append.
  void Log(const RecordSetup& setup, int i, int32_t serial = 61001) {
    std::string error;
    ASSERT_TRUE(AppendServiceLog(setup.logPath, test::BenchWrite(i, serial), error)) << error;
  }

  // A statement as the given login; false with the SQLSTATE when the server refuses it.
  bool Run(const std::string& login, const std::string& sql, std::vector<OdbcRow>* rows = nullptr,
           std::string* state = nullptr) {
    // A new connection for each statement, so every Run is its own session. Settings such as a
    // disabled trigger are table state, not session state, and outlive it.
    OdbcConnection db;
    OdbcError e;
    EXPECT_TRUE(db.Open(server_.Connection(login), kRecordTimeout, e)) << e.message;
    // Passes no parameters; rows is filled only when the caller asked for them.
    const bool ran = db.Run(sql, {}, e, rows);
    // The SQLSTATE is copied whether or not the statement ran, so callers compare it with "" or
    // with the code they expect.
    if (state != nullptr) *state = e.state;
    return ran;
  }

  // Reads as krv_it, the owner login used for direct queries. A failed query gives an empty
  // vector, so the caller's comparison fails with the SQL printed here.
  std::vector<OdbcRow> Rows(const std::string& sql) {
    std::vector<OdbcRow> rows;
    EXPECT_TRUE(Run("krv_it", sql, &rows)) << sql;
    return rows;
  }

  // One record server handle and two station folders for each test; each TempFolder is its own
  // directory, so two stations never share a log or an identity.
  test::RecordServer server_;
  test::TempFolder a_, b_;
};

// Both stations write to serial 61001, and each keeps its own line numbering and chain.
TEST_F(CentralRecord, TwoStationsWritingToOneUnitEachKeepTheirChain) {
  const RecordSetup a = MakeStation(a_, "station_a");
  const RecordSetup b = MakeStation(b_, "station_b");
  Log(a, 0);
  Log(b, 1);
  Log(a, 2);
  Log(a, 3, 61002);
  // Each sync must finish with nothing left waiting, before the rows of both are compared.
  for (const RecordSetup* s : {&a, &b}) {
    const SyncOutcome sent = SyncRecord(*s);
    EXPECT_EQ(sent.state, SyncState::Done) << sent.error;
    EXPECT_EQ(sent.waiting, 0u);
  }
  const auto rows = Rows(
      "SELECT station_name, line_number FROM krv_record.service_line WHERE serial_number = 61001 "
      "ORDER BY station_name, line_number");
  ASSERT_EQ(rows, (std::vector<OdbcRow>{{"station_a", "2"}, {"station_a", "3"}, {"station_b", "2"}}));

  // Nothing is sent twice.
  const SyncOutcome again = SyncRecord(a);
  EXPECT_EQ(again.state, SyncState::Done);
  // Zero sent and zero found already there means the second sync offered nothing at all, not that
  // it offered lines the server turned away.
  EXPECT_EQ(again.sent + again.alreadyThere, 0u);

  CentralCheck check;
  std::string error;
  bool unreachable = false;
  // Connected as station_a, the check still sees both stations' chains, two of them here, and each
  // must be whole.
  ASSERT_TRUE(VerifyCentral(server_.Connection("station_a"), check, error, unreachable)) << error;
  ASSERT_EQ(check.stations.size(), 2u);
  EXPECT_TRUE(check.Whole());
}

// Shows that a stopped server only delays a line and never fails the write.
TEST_F(CentralRecord, AServerDownNeverFailsAWriteAndItsLineArrivesOnceWhenItIsBack) {
  const RecordSetup a = MakeStation(a_, "station_a");
  // The forwarder is held in an optional so it can be destroyed at a chosen point below; its own
  // later retries must not add to the counts this test checks.
  std::optional<RecordForwarder> record(std::in_place, a);
  RecordForwarder& forwarder = *record;
  Log(a, 0);
  // LineLogged tells the forwarder a line was appended, and WaitIdle blocks until the work that
  // started has ended, so the state read next is settled.
  forwarder.LineLogged();
  forwarder.WaitIdle();
  EXPECT_FALSE(forwarder.State().unreachable);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM krv_record.service_line"), (std::vector<OdbcRow>{{"1"}}));

  server_.Stop();
  Log(a, 1);  // the write is logged all the same
  forwarder.LineLogged();
  forwarder.WaitIdle();
  EXPECT_TRUE(forwarder.State().unreachable);
  // The second line was logged to the file all the same; it is counted as waiting rather than
  // lost.
  EXPECT_EQ(forwarder.State().waiting, 1u);
  RecordStatus status;
  std::string error;
  // The status is read on its own, apart from the forwarder. It finds the server unreachable,
  // gives a reason, and still reports the time of the one upload that went through.
  ASSERT_TRUE(ReadRecordStatus(a, status, error)) << error;
  EXPECT_FALSE(status.reachable);
  EXPECT_FALSE(status.unreachable.empty());
  EXPECT_EQ(status.waiting, 1u);
  EXPECT_FALSE(status.lastUpload.empty());

  record.reset();  // its own tries again are not what this test counts
  server_.Start();
  // Once the forwarder is gone and the server is back, one explicit sync sends exactly the waiting
  // line. A second sync sends nothing, so the line arrives only once.
  const SyncOutcome back = SyncRecord(a);
  EXPECT_EQ(back.state, SyncState::Done) << back.error;
  EXPECT_EQ(back.sent, 1u);
  const SyncOutcome second = SyncRecord(a);
  EXPECT_EQ(second.sent + second.alreadyThere, 0u);
  ASSERT_TRUE(ReadRecordStatus(a, status, error)) << error;
  EXPECT_TRUE(status.reachable);
  EXPECT_EQ(status.waiting, 0u);
  EXPECT_EQ(Rows("SELECT line_number FROM krv_record.service_line ORDER BY line_number"),
            (std::vector<OdbcRow>{{"2"}, {"3"}}));
}

// Ending the forwarder's scope right after LineLogged must still deliver the line, and must leave
// no upload thread running.
TEST_F(CentralRecord, ALineLoggedJustBeforeTheProgramEndsIsStillSent) {
  const RecordSetup a = MakeStation(a_, "station_a");
  // Counts this process's threads through /proc/self/task, which lists one entry per thread on
  // Linux.
  const auto threads = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  // Taken before the forwarder exists, so any thread it starts and leaves behind would raise the
  // later count.
  const std::size_t before = threads();
  {
    RecordForwarder forwarder(a);
    Log(a, 0);
    forwarder.LineLogged();
  }
  // And no thread of the upload outlives it (a program ending then would end it mid-way).
  EXPECT_EQ(threads(), before);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM krv_record.service_line"), (std::vector<OdbcRow>{{"1"}}));
}

// 150 lines spread over serials 61000 to 61006 (i % 7). A forked child uploads them and is killed
// part way, with no chance to save its position.
TEST_F(CentralRecord, AnUploadKilledMidwaySendsEachLineOnceInTheEnd) {
  const RecordSetup a = MakeStation(a_, "station_a");
  constexpr int kLines = 150;
  for (int i = 0; i < kLines; ++i) Log(a, i, 61000 + i % 7);
  // Past the first kept position (100 lines), before the second.
  const pid_t child = fork();
  // fork returns -1 on failure. The child gets 0 and the parent gets the child's pid.
  ASSERT_GE(child, 0);
  if (child == 0) {
    SyncOptions options;
    // afterLine is called with the number of lines sent so far. At 130 the child sends itself
    // SIGKILL, so no destructor or file write after that point runs.
    options.afterLine = [](std::size_t n) {
      if (n == 130) ::kill(::getpid(), SIGKILL);
    };
    // If the hook never fires, the child exits with status 0 and the WIFSIGNALED check below
    // fails.
    SyncRecord(a, options);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have died by signal, not exited, for the midway state to be the one under test.
  ASSERT_TRUE(WIFSIGNALED(status));
  // Exactly 130 rows: every line sent before the kill was committed, and none after it.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM krv_record.service_line"), (std::vector<OdbcRow>{{"130"}}));

  // The server tells what it holds: the 30 lines sent after the position last kept are not offered again.
  const SyncOutcome rest = SyncRecord(a);
  EXPECT_EQ(rest.state, SyncState::Done) << rest.error;
  EXPECT_EQ(rest.alreadyThere, 0u);
  EXPECT_EQ(rest.sent, 20u);
  // 150 rows with 150 distinct fingerprints means no duplicates. The line numbers run from 2 to
  // 151, the 150 entries of the log.
  EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT fingerprint), MIN(line_number), MAX(line_number) "
                 "FROM krv_record.service_line"),
            (std::vector<OdbcRow>{{"150", "150", "2", "151"}}));
}

// The saved position says four lines were sent, but the server now holds two of them. The sync
// must trust the server and send the two again.
TEST_F(CentralRecord, LinesThePositionCallsSentAreSentAgainWhenTheServerLacksThem) {
  const RecordSetup a = MakeStation(a_, "station_a");
  for (int i = 0; i < 4; ++i) Log(a, i);
  ASSERT_EQ(SyncRecord(a).sent, 4u);
  // A copy of the position file, so it can be shown unchanged after the rows go.
  const std::string position = test::TempFolder::Read(a_.File(kRecordPositionName));
  // The last two lines gone from the server (its owner, past the trigger), the position left as it was.
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER"));
  ASSERT_TRUE(Run("krv_it", "DELETE FROM krv_record.service_line WHERE line_number >= 4"));
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"));
  // The removal happened only on the server; the station's own record of what it sent is the same
  // as before.
  EXPECT_EQ(test::TempFolder::Read(a_.File(kRecordPositionName)), position);
  const SyncOutcome again = SyncRecord(a);
  EXPECT_EQ(again.state, SyncState::Done) << again.error;
  EXPECT_EQ(again.sent, 2u);
  EXPECT_EQ(Rows("SELECT line_number FROM krv_record.service_line ORDER BY line_number"),
            (std::vector<OdbcRow>{{"2"}, {"3"}, {"4"}, {"5"}}));
}

// Whatever is typed into Line= (and Offset=) of the position, the sync must neither skip nor
// repeat a line.
TEST_F(CentralRecord, AnEditedPositionNeverGivesALineNumber) {
  struct Case {
    const char* line;  // Line= as edited
    const char* offset;
  };
  // A negative line, a line far past the log's end, the largest 64-bit value, that value in both
  // keys, and a non-number with a negative offset.
  const Case cases[] = {{"-5", nullptr}, {"900000", nullptr}, {"9223372036854775807", nullptr},
                        {"9223372036854775807", "9223372036854775807"}, {"x", "-1"}};
  // Each case uses a fresh folder and a cleared server, so the cases never see each other's rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    server_.Clear();
    test::TempFolder folder;
    const RecordSetup a = MakeStation(folder, "station_a");
    Log(a, 0);
    ASSERT_EQ(SyncRecord(a).sent, 1u);
    Log(a, 1);
    Log(a, 2);
    const std::string path = folder.File(kRecordPositionName);
    // Rewrites only the Line key of the [Uploaded] section and keeps the rest of the file as it
    // was.
    std::string text = IniWithValue(test::TempFolder::Read(path), "Uploaded", "Line", c.line);
    if (c.offset != nullptr) text = IniWithValue(text, "Uploaded", "Offset", c.offset);
    test::TempFolder::Write(path, text);
    std::size_t waiting = 0;
    std::string error;
    // Counting what waits must still succeed with the edited position; the count itself is not
    // checked.
    ASSERT_TRUE(CountWaiting(a.logPath, waiting, error)) << error;
    EXPECT_EQ(SyncRecord(a).sent, 2u);
    EXPECT_EQ(Rows("SELECT line_number FROM krv_record.service_line ORDER BY line_number"),
              (std::vector<OdbcRow>{{"2"}, {"3"}, {"4"}}));
    CentralCheck check;
    bool unreachable = false;
    ASSERT_TRUE(VerifyCentral(a.connection, check, error, unreachable)) << error;
    // Run per case, the check confirms that the chain built this way is whole.
    EXPECT_TRUE(check.Whole());
  }
}

// The server stops during an upload. The sync must report Unreachable, keep what went, and leave
// the rest waiting.
TEST_F(CentralRecord, AServerStoppedMidUploadIsUnreachableAndTheRestWaits) {
  const RecordSetup a = MakeStation(a_, "station_a");
  for (int i = 0; i < 15; ++i) Log(a, i);
  SyncOptions options;
  options.afterLine = [this](std::size_t n) {
    // Stopping after the tenth line cuts the upload between statements, since the first ten go in
    // one statement.
    if (n == 10) server_.Stop();  // after the first ten, which go in one statement
  };
  const SyncOutcome cut = SyncRecord(a, options);
  // 10 sent and 5 waiting add up to the 15 logged.
  EXPECT_EQ(cut.state, SyncState::Unreachable) << cut.error;
  EXPECT_EQ(cut.sent, 10u);
  EXPECT_EQ(cut.waiting, 5u);
  // The reason has no line break in it, so it shows as a single line wherever it is printed.
  EXPECT_EQ(cut.error.find('\n'), std::string::npos) << cut.error;
  server_.Start();
  // After the restart only the remaining five are sent, bringing the distinct line numbers to 15.
  EXPECT_EQ(SyncRecord(a).sent, 5u);
  EXPECT_EQ(Rows("SELECT COUNT(DISTINCT line_number) FROM krv_record.service_line"), (std::vector<OdbcRow>{{"15"}}));
}

// A server that takes the connection and never answers, and one that refuses the login: the lines wait, and
// a read of a unit is not held up again while the record is quiet.
TEST_F(CentralRecord, AServerThatNeverAnswersOrRefusesTheLoginKeepsTheLinesWaiting) {
  // A plain TCP socket that listens but never runs a server: connections are accepted by the
  // kernel and then hear nothing.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port zero in sin_port, left by the value-initialised address, lets the kernel choose a free
  // port. getsockname reads back which one it chose.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);  // the kernel takes the connection; nobody ever answers on it
  socklen_t size = sizeof address;
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  // A connection string pointing at that silent port, with the station's login.
  const std::string silent = "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" +
                             std::to_string(ntohs(address.sin_port)) + ";Database=krv_record;Uid=station_a";
  RecordSetup a = MakeStation(a_, "station_a");
  Log(a, 0);
  struct Case {
    std::string connection;
    const char* why;  // in the reason given
  };
  // The silent server's reason is matched against "", which any text contains. The refused login's
  // reason must mention the password.
  const Case cases[] = {{silent, ""}, {server_.Connection("nobody_here"), "password"}};
  for (const Case& c : cases) {
    a.connection = c.connection;
    // A one-second timeout bounds how long the silent case waits.
    a.timeout = std::chrono::seconds{1};
    // In both cases nothing is sent or found there, and the single line stays waiting.
    const SyncOutcome outcome = SyncRecord(a);
    EXPECT_EQ(outcome.state, SyncState::Unreachable) << outcome.error;
    EXPECT_EQ(outcome.sent + outcome.alreadyThere, 0u);
    EXPECT_EQ(outcome.waiting, 1u);
    EXPECT_NE(outcome.error.find(c.why), std::string::npos) << outcome.error;
  }

  // A clock that starts at its epoch and moves only when the test adds to now, so the quiet period
  // is stepped through exactly.
  auto now = std::chrono::steady_clock::time_point{};
  // CentralReads asks the silent server for a unit's writes. After a failure it stays quiet for
  // kCentralReadQuiet before asking again.
  CentralReads reads(silent, [&now] { return now; });
  std::vector<CentralWrite> writes;
  EXPECT_FALSE(reads.WritesTo(61001, writes));
  // One second short of the quiet period, the lookup fails at once without a new try, so Tries
  // stays at 1.
  now += kCentralReadQuiet - std::chrono::seconds{1};
  EXPECT_FALSE(reads.WritesTo(61001, writes));
  EXPECT_EQ(reads.Tries(), 1u);  // quiet: not asked again
  // Reaching the full quiet period since the first try lets the next lookup go to the server
  // again, making 2 tries.
  now += std::chrono::seconds{1};
  EXPECT_FALSE(reads.WritesTo(61001, writes));
  EXPECT_EQ(reads.Tries(), 2u);
  ::close(listener);
}

// An entry with no line end after it is either cut off or still being written. It is not taken
// until a line end follows, and a cut one is then passed over.
TEST_F(CentralRecord, ALineCutInTheLogIsPassedByAndOneBeingWrittenWaits) {
  const RecordSetup a = MakeStation(a_, "station_a");
  Log(a, 0);
  const std::string whole = test::TempFolder::Read(a.logPath);
  // The extra entry is written without a line end.
  test::TempFolder::Write(a.logPath, whole + "2026-12-16T10:00:00+01:00,61001,61,KRV-61,00");
  // Starting at 9 proves that CountWaiting sets the count rather than leaving it as it was.
  std::size_t waiting = 9;
  std::string error;
  ASSERT_TRUE(CountWaiting(a.logPath, waiting, error)) << error;
  EXPECT_EQ(waiting, 1u);  // the unfinished line is not taken
  Log(a, 1);               // ends the cut line and goes on after it
  EXPECT_EQ(SyncRecord(a).sent, 2u);
  EXPECT_EQ(Rows("SELECT line_number FROM krv_record.service_line ORDER BY line_number"),
            (std::vector<OdbcRow>{{"2"}, {"4"}}));
}

// A log that starts another chain under a known identity goes on as a new station, said plainly, never
// refused at the same line for ever; the old identity's rows stay as they were, and both chains are whole.
TEST_F(CentralRecord, ALogReplacedOrAFolderCopiedGoesOnAsANewStation) {
  // Three ways to end up with a second chain under one identity: the log moved away, the whole
  // folder copied to another bench, or copied to a bench with a different login.
  struct Case {
    const char* name;
    bool copied;  // the folder copied to another bench, which logs on after it; else the log moved away
    const char* login;  // the other bench's
  };
  for (const Case c : {Case{"log moved away", false, "station_a"}, Case{"folder copied", true, "station_a"},
                       Case{"folder copied to another login's bench", true, "station_b"}}) {
    SCOPED_TRACE(c.name);
    server_.Clear();
    // Fresh folders for each case. In the moved case, other stays equal to a, with the same folder
    // and login.
    test::TempFolder first, second;
    const RecordSetup a = MakeStation(first, "station_a");
    Log(a, 0);
    Log(a, 1);
    ASSERT_EQ(SyncRecord(a).sent, 2u);
    RecordSetup other = a;
    if (c.copied) {
      // Copies identity, log and position alike, so the copy starts out as the same station.
      for (const auto& file : std::filesystem::directory_iterator(first.Path())) {
        std::filesystem::copy_file(file.path(), std::filesystem::path(second.Path()) / file.path().filename());
      }
      other = MakeStation(second, c.login);
      Log(a, 2);
      ASSERT_EQ(SyncRecord(a).sent, 1u);
      Log(other, 3);
    } else {
      std::filesystem::rename(a.logPath, a.logPath + ".damaged");
      Log(other, 5);
    }
    // The sync does not refuse the log. It says it is another chain and continues under a new
    // identity.
    const SyncOutcome moved = SyncRecord(other);
    EXPECT_EQ(moved.state, SyncState::Done) << moved.error;
    EXPECT_NE(moved.notice.find("this service log is another chain"), std::string::npos) << moved.notice;
    Station now;
    std::string error;
    // Reading the identity again shows it was replaced, and the notice names the new id.
    ASSERT_TRUE(LoadStation(other.logPath, now, error)) << error;
    EXPECT_NE(now.id, a.station.id);
    EXPECT_NE(moved.notice.find("goes on as a new station, " + now.id), std::string::npos) << moved.notice;
    // The station file in the folder that went on keeps the old id as Previous=.
    EXPECT_NE(test::TempFolder::Read((c.copied ? second : first).File(kStationFileName)).find("Previous=" + a.station.id),
              std::string::npos);
    // Once: the next upload goes on under the new identity, with nothing to say.
    Log(other, 6);
    const SyncOutcome next = SyncRecord(other);
    EXPECT_EQ(next.state, SyncState::Done) << next.error;
    EXPECT_EQ(next.sent, 1u);
    // The notice comes only once; the next upload says nothing.
    EXPECT_EQ(next.notice, "");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM krv_record.service_line WHERE station_id = '" + a.station.id + "'"),
              (std::vector<OdbcRow>{{c.copied ? "3" : "2"}}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM krv_record.service_line WHERE station_id = '" + now.id + "'"),
              (std::vector<OdbcRow>{{c.copied ? "4" : "2"}}));
    CentralCheck check;
    bool unreachable = false;
    ASSERT_TRUE(VerifyCentral(a.connection, check, error, unreachable)) << error;
    EXPECT_EQ(check.stations.size(), 2u);
    EXPECT_TRUE(check.Whole()) << check.stations[0].finding;
    // A write the copy holds too is one write.
    std::vector<CentralWrite> writes;
    ASSERT_TRUE(CentralWritesTo(a.connection, 61001, writes, error, unreachable)) << error;
    EXPECT_EQ(writes.size(), c.copied ? 5u : 4u);
  }
}

// A connection string the driver would take only in part must be refused as a whole, with a state
// that says why.
TEST_F(CentralRecord, AConnectionStringReachesTheDriverWholeOrNotAtAll) {
  const std::string base = server_.Connection("station_a");
  struct Case {
    std::string connection;
    const char* state;  // "" when it connects
  };
  // Cases: the plain string connects, one with a stray byte inside a braced value, and one whose
  // value is 70000 characters long.
  const Case cases[] = {
      {base, ""},
      {base + ";Description={x\xC3}}", "22021"},  // a bad byte was mended and the rest taken as it came
      {base + ";Description=" + std::string(70000, 'a'), "22001"},  // cut where its 16-bit length wrapped
  };
  for (const Case& c : cases) {
    OdbcConnection db;
    OdbcError e;
    // Open succeeds exactly when no state is expected.
    EXPECT_EQ(db.Open(c.connection, kRecordTimeout, e), *c.state == '\0') << e.message;
    EXPECT_EQ(e.state, c.state) << e.message;
    // A string refused is reported as a bad request, never as the server being down.
    EXPECT_FALSE(e.Unreachable() && *c.state != '\0') << "a string refused is no server down";
  }
}

// The server's own rules, not the program's, keep the rows add-only. A station login may insert
// and read, and even the owner cannot update or delete while the trigger is on.
TEST_F(CentralRecord, AStationMayAddAndReadButNeverChangeOrRemove) {
  const RecordSetup a = MakeStation(a_, "station_a");
  Log(a, 0);
  ASSERT_EQ(SyncRecord(a).sent, 1u);
  struct Case {
    const char* login;
    const char* sql;
    const char* state;  // the SQLSTATE the server answers with
  };
  // 42501 for a missing privilege, P0001 raised by the trigger, and 23505 when the key meets a row
  // it already holds.
  const Case cases[] = {
      {"station_a", "UPDATE krv_record.service_line SET serial_number = 61009", "42501"},  // no privilege
      {"station_a", "DELETE FROM krv_record.service_line", "42501"},
      {"station_a", "TRUNCATE krv_record.service_line", "42501"},
      // The owner has the privileges, the trigger still refuses.
      {"krv_it", "UPDATE krv_record.service_line SET serial_number = 61009", "P0001"},
      {"krv_it", "DELETE FROM krv_record.service_line", "P0001"},
      // A line sent again is refused by the key.
      {"station_a", "INSERT INTO krv_record.service_line SELECT * FROM krv_record.service_line", "23505"},
  };
  for (const Case& c : cases) {
    std::string state;
    // Every statement must fail, and with exactly the SQLSTATE listed for it.
    EXPECT_FALSE(Run(c.login, c.sql, nullptr, &state)) << c.sql;
    EXPECT_EQ(state, c.state) << c.login << ": " << c.sql;
  }
  std::vector<OdbcRow> rows;
  // Reading is open across stations: station_b sees the row station_a sent.
  EXPECT_TRUE(Run("station_b", "SELECT serial_number FROM krv_record.service_line", &rows));
  EXPECT_EQ(rows, (std::vector<OdbcRow>{{"61001"}}));
}

// The server fills in who sent a row and when, ignoring what the row claims. A station id belongs
// to the first login that sends a line for it.
TEST_F(CentralRecord, TheServerSaysWhoSentALineAndWhenAndAStationBelongsToItsFirstLogin) {
  const RecordSetup a = MakeStation(a_, "station_a");
  Log(a, 0);
  Log(a, 1);
  ASSERT_EQ(SyncRecord(a).sent, 2u);
  // A row chained on the station's last line, sent by hand with its own word of who sent it and when.
  const auto forged = [&a](const std::string& station, char fingerprint) {
    return "INSERT INTO krv_record.service_line (station_id, station_name, line_number, logged_at, serial_number, "
           "device_type, result, previous_fingerprint, fingerprint, line, received_at, received_by) "
           "SELECT '" + station + "', station_name, line_number + 1, logged_at, serial_number, device_type, result, "
           "fingerprint, REPEAT('" + fingerprint + "', 64), line, TIMESTAMP '2001-01-01 00:00:00', 'station_b' "
           "FROM krv_record.service_line WHERE station_id = '" + a.station.id + "' ORDER BY line_number DESC LIMIT 1";
  };
  struct Case {
    const char* login;
    std::string station;
    const char* state;  // "" when the server takes the row
  };
  // Only station_a's claim of an unused id is taken. station_b claiming either id is refused, and
  // so is the owner, which is no station login.
  const Case cases[] = {
      {"station_a", "bench-new", ""},  // a new station's first line: it belongs to station_a from now on
      {"station_b", "bench-new", "23000"},
      {"station_b", a.station.id, "23000"},  // the next line of another bench's chain
      {"krv_it", a.station.id, "23000"},     // the owner's login is no station either
  };
  // A different character per case, 'a' to 'd', so the forged rows never share a fingerprint.
  char fingerprint = 'a';
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.login) + " as " + c.station);
    std::string state;
    // Run succeeds exactly when no state is expected. On failure the state must be 23000.
    EXPECT_EQ(Run(c.login, forged(c.station, fingerprint++), nullptr, &state), *c.state == '\0');
    EXPECT_EQ(state, c.state);
  }
  // What the server took is its own word, whatever the row said.
  EXPECT_EQ(Rows("SELECT station_id, received_by, COUNT(*) FROM krv_record.service_line "
                 "WHERE received_at > CURRENT_TIMESTAMP - INTERVAL '1' HOUR GROUP BY station_id, received_by "
                 "ORDER BY 3"),
            (std::vector<OdbcRow>{{"bench-new", "station_a", "1"}, {a.station.id, "station_a", "2"}}));
  // The ORDER BY puts bench-new first within a login, since false sorts before true. Both ids
  // belong to station_a alone.
  EXPECT_EQ(Rows("SELECT station_id, login FROM krv_record.station_login ORDER BY login, station_id <> 'bench-new'"),
            (std::vector<OdbcRow>{{"bench-new", "station_a"}, {a.station.id, "station_a"}}));
  // The login table cannot be changed by a station, neither to move an id nor to add one.
  std::string state;
  EXPECT_FALSE(Run("station_b", "UPDATE krv_record.station_login SET login = 'station_b'", nullptr, &state));
  EXPECT_EQ(state, "42501");
  EXPECT_FALSE(Run("station_b", "INSERT INTO krv_record.station_login VALUES ('bench-b', 'station_b')", nullptr, &state));
  EXPECT_EQ(state, "42501");

  // The station's own uploads go on, its chain whole.
  Log(a, 2);
  // The forged bench-new row does not get in the way of station a's own chain: its next line is
  // taken, and its chain checks out with no fault.
  const SyncOutcome next = SyncRecord(a);
  EXPECT_EQ(next.state, SyncState::Done) << next.error;
  EXPECT_EQ(next.sent, 1u);
  CentralCheck check;
  std::string error;
  bool unreachable = false;
  ASSERT_TRUE(VerifyCentral(a.connection, check, error, unreachable)) << error;
  const auto station = std::find_if(check.stations.begin(), check.stations.end(),
                                    [&](const StationCheck& s) { return s.stationId == a.station.id; });
  ASSERT_NE(station, check.stations.end());
  EXPECT_EQ(station->fault, ChainFault::None) << station->finding;
}

// With the trigger off, the owner changes, removes or inserts a row. The check must name the kind
// of break and the first line it affects.
TEST_F(CentralRecord, VerifyNamesTheFirstRowChangedRemovedOrPutInByTheOwner) {
  struct Case {
    const char* name;
    const char* sql;  // run by the owner, past the trigger
    ChainFault fault;
    std::int64_t line;
    const char* words;
  };
  const Case cases[] = {
      {"a column", "UPDATE krv_record.service_line SET serial_number = 61009 WHERE line_number = 3",
       ChainFault::Changed, 3, "the row of its log's line 3 was changed"},
      {"the line", "UPDATE krv_record.service_line SET line = REPLACE(line, ',jan,', ',ewa,') WHERE line_number = 4",
       ChainFault::Changed, 4, "line 4 was changed"},
      {"removed", "DELETE FROM krv_record.service_line WHERE line_number = 3", ChainFault::Removed, 4,
       "a row was removed before the row of its log's line 4"},
      {"put in", nullptr, ChainFault::PutIn, 4, "the row of its log's line 4 was put in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Clear();
    test::TempFolder folderA, folderB;
    const RecordSetup a = MakeStation(folderA, "station_a");
    const RecordSetup b = MakeStation(folderB, "station_b");
    for (int i = 0; i < 4; ++i) Log(a, i);
    Log(b, 9);
    ASSERT_EQ(SyncRecord(a).sent, 4u);
    ASSERT_EQ(SyncRecord(b).sent, 1u);
    if (c.fault == ChainFault::PutIn) {
      // Station b's row among station a's, in the place of a's line 4 (moved past its line 5 first).
      ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER"));
      ASSERT_TRUE(Run("krv_it", std::string("UPDATE krv_record.service_line SET line_number = 6 ") +
                                    "WHERE station_name = 'station_a' AND line_number = 5"));
      ASSERT_TRUE(Run("krv_it", std::string("UPDATE krv_record.service_line SET line_number = 5 ") +
                                    "WHERE station_name = 'station_a' AND line_number = 4"));
      ASSERT_TRUE(Run("krv_it", std::string("UPDATE krv_record.service_line SET station_id = '") + a.station.id +
                                    "', line_number = 4 WHERE station_name = 'station_b'"));
      ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"));
    } else {
      // The other cases run their single statement between turning the trigger off and back on.
      ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER"));
      ASSERT_TRUE(Run("krv_it", c.sql)) << c.sql;
      ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"));
    }
    CentralCheck check;
    std::string error;
    bool unreachable = false;
    // The check itself succeeds; it is the chain that is reported broken.
    ASSERT_TRUE(VerifyCentral(a.connection, check, error, unreachable)) << error;
    EXPECT_FALSE(check.Whole());
    const auto station = std::find_if(check.stations.begin(), check.stations.end(),
                                      [&](const StationCheck& s) { return s.stationId == a.station.id; });
    ASSERT_NE(station, check.stations.end());
    EXPECT_EQ(station->fault, c.fault) << station->finding;
    EXPECT_EQ(station->line, c.line) << station->finding;
    EXPECT_NE(station->finding.find(c.words), std::string::npos) << station->finding;
    // rfind at position 0 tests for a prefix: the finding begins with the station's name and id.
    EXPECT_EQ(station->finding.rfind("Station station_a (" + a.station.id + "): ", 0), 0u) << station->finding;
  }
}

// krvctl's record commands on a station whose K-config.ini names the record.
class KrvctlRecord : public CentralRecord {
 protected:
  // Runs one krvctl command with empty input, a virtual clock and no serial backend. Settings come
  // from a_'s K-config.ini, and the exit code is returned with out_ and err_ holding only this
  // run's output.
  int Krvctl(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    std::istringstream in;
    IniSettingsFile settings(a_.File("K-config.ini"));
    test::VirtualClock clock;
    CliWorld world{in, out_, err_, false, clock, nullptr, [](std::vector<std::string>&) { return true; }, settings};
    return RunKrvctl(args, world);
  }
  // Writes a [Record] section with CRLF line ends naming the connection, which krvctl reads from
  // the settings file.
  void Configure(const std::string& connection) {
    test::TempFolder::Write(a_.File("K-config.ini"), "[Record]\r\nConnection=" + connection + "\r\n");
  }
  std::ostringstream out_, err_;
};

// The exit codes of status, sync and verify, and where each one writes.
TEST_F(KrvctlRecord, StatusSyncAndVerifyWithTheirExitCodes) {
  Configure(server_.Connection("station_a"));
  RecordSetup a = MakeStation(a_, "station_a");
  Log(a, 0);
  Log(a, 1);
  EXPECT_EQ(Krvctl({"record", "status"}), 0) << err_.str();
  // Before any sync the server is reachable, both lines wait, and no upload has happened yet.
  EXPECT_NE(out_.str().find("server: reachable\nwaiting lines: 2\nlast upload: never\n"), std::string::npos)
      << out_.str();
  EXPECT_EQ(Krvctl({"record", "sync"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "sent 2 lines; nothing waits\n");
  EXPECT_EQ(Krvctl({"record", "sync"}), 0);
  // A second sync reports zero, in the plural.
  EXPECT_EQ(out_.str(), "sent 0 lines; nothing waits\n");
  EXPECT_EQ(Krvctl({"record", "verify"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("2 rows, the chain is whole."), std::string::npos) << out_.str();

  // As in the earlier tests, the owner changes a row only with the trigger off.
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER"));
  ASSERT_TRUE(Run("krv_it", "UPDATE krv_record.service_line SET result = 'verified ' WHERE line_number = 2"));
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"));
  // The verdict goes to stdout either way, so `record verify > file` keeps a broken chain too.
  EXPECT_EQ(Krvctl({"record", "verify"}), exit_code::kFailed);
  EXPECT_NE(out_.str().find("the row of its log's line 2 was changed"), std::string::npos) << out_.str();
  EXPECT_EQ(err_.str(), "");

  // With the server stopped, each of the three record commands ends with kUnreachable, and sync
  // says on stderr that 1 line waits.
  server_.Stop();
  Log(a, 2);
  EXPECT_EQ(Krvctl({"record", "sync"}), exit_code::kUnreachable);
  EXPECT_NE(err_.str().find("krvctl: the central record's server cannot be reached: "), std::string::npos);
  EXPECT_NE(err_.str().find("; 1 line waits\n"), std::string::npos) << err_.str();
  EXPECT_EQ(Krvctl({"record", "status"}), exit_code::kUnreachable);
  EXPECT_EQ(Krvctl({"record", "verify"}), exit_code::kUnreachable);
  server_.Start();
  EXPECT_EQ(Krvctl({"record", "sync"}), 0);
  // Once the server is back, the waiting line goes, reported in the singular.
  EXPECT_EQ(out_.str(), "sent 1 line; nothing waits\n");
}

// While another session holds a lock on the table, status and sync give up as unreachable instead
// of waiting.
TEST_F(KrvctlRecord, ATableLockedByAnotherSessionEndsStatusAndSyncAsUnreachable) {
  Configure(server_.Connection("station_a"));
  const RecordSetup a = MakeStation(a_, "station_a");
  Log(a, 0);
  server_.Lock();
  // Releases the lock when the test's scope ends, even if a check stops it early.
  struct Unlock {
    test::RecordServer& server;
    ~Unlock() { server.Unlock(); }
  } unlock{server_};
  struct Case {
    std::vector<std::string> args;
    const char* says;  // on stdout or stderr
  };
  const Case cases[] = {
      {{"record", "status"}, "server: cannot be reached: "},
      {{"record", "sync"}, "krvctl: the central record's server cannot be reached: "},
  };
  // The message is looked for in stdout and stderr together, since status reports on one and sync
  // on the other.
  for (const Case& c : cases) {
    EXPECT_EQ(Krvctl(c.args), exit_code::kUnreachable) << c.args[1];
    EXPECT_NE((out_.str() + err_.str()).find(c.says), std::string::npos) << out_.str() << err_.str();
  }
  server_.Unlock();
  // Once the lock is released, the same line is sent.
  EXPECT_EQ(Krvctl({"record", "sync"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "sent 1 line; nothing waits\n");
}

TEST_F(KrvctlRecord, HistoryCentralGoesByTheLineNotTheColumnBesideIt) {
  Configure(server_.Connection("station_a"));
  const RecordSetup a = MakeStation(a_, "station_a");
  Log(a, 0, 61001);
  Log(a, 1, 61002);
  ASSERT_EQ(SyncRecord(a).sent, 2u);
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER"));
  ASSERT_TRUE(Run("krv_it", "UPDATE krv_record.service_line SET serial_number = 61002 WHERE line_number = 2"));
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"));
  for (const char* serial : {"61001", "61002"}) {
    ASSERT_EQ(Krvctl({"history", serial, "--central"}), 0) << err_.str();
    EXPECT_TRUE(out_.str().starts_with(std::string("History of transmitter ") + serial + ": 1 write,")) << out_.str();
  }
  // A unit with no writes is not an error: exit 0 and a plain sentence.
  ASSERT_EQ(Krvctl({"history", "61009", "--central"}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "The central record holds no writes to transmitter 61009.\n");
}

// Both stations write 61001, a twice and b once, so its history shows 3 writes from two stations.
TEST_F(KrvctlRecord, HistoryCentralShowsEveryStationsWritesNewestFirst) {
  Configure(server_.Connection("station_a"));
  const RecordSetup a = MakeStation(a_, "station_a");
  const RecordSetup b = MakeStation(b_, "station_b");
  Log(a, 0);
  Log(b, 1);
  Log(a, 2);
  Log(b, 3, 61002);
  ASSERT_EQ(SyncRecord(a).sent, 2u);
  ASSERT_EQ(SyncRecord(b).sent, 2u);
  ASSERT_EQ(Krvctl({"history", "61001", "--central"}), 0) << err_.str();
  std::vector<std::string> lines;
  std::istringstream text(out_.str());
  // Lines indented by two spaces are details under a write; only headings and write lines are
  // kept.
  for (std::string line; std::getline(text, line);) {
    if (!line.starts_with("  ")) lines.push_back(line);
  }
  // The heading plus one line for each of the three writes.
  ASSERT_EQ(lines.size(), 4u) << out_.str();
  EXPECT_NE(lines[0].find("61001: 3 writes, newest first (when | computer | user | result | station | login | received)"),
            std::string::npos)
      << lines[0];
  // The bench's own computer and user, then the login the server knew and when it took the line (just now,
  // whatever time the bench logged).
  const auto sent = [](const std::string& line, const std::string& cells) {
    const std::size_t at = line.rfind(" | ");
    const std::optional<std::time_t> took = ParseIso8601(line.substr(at + 3));
    return line.substr(0, at).ends_with(cells) && took && std::abs(*took - std::time(nullptr)) < 600;
  };
  EXPECT_TRUE(sent(lines[1], " | bench-3 | jan | verified | station_a | station_a")) << lines[1];
  EXPECT_TRUE(sent(lines[2], " | station_b | station_b")) << lines[2];
  EXPECT_TRUE(sent(lines[3], " | station_a | station_a")) << lines[3];
  // The first 19 characters are the write's time, so this checks that the second listed write is
  // older than the first.
  EXPECT_LT(lines[2].substr(0, 19), lines[1].substr(0, 19));

  ASSERT_EQ(Krvctl({"history", "61002", "--central", "--json"}), 0) << err_.str();
  EXPECT_EQ(out_.str().rfind("[\n  {\"station\": \"station_b\", \"line\": 3, ", 0), 0u) << out_.str();

  // The record of the newest write to 61001 at any station: station a's line 3.
  ASSERT_EQ(Krvctl({"report", "61001", "--central"}), 0) << err_.str();
  const std::string newest = Rows("SELECT fingerprint FROM krv_record.service_line WHERE serial_number = 61001 "
                                  "AND line_number = 3 AND station_name = 'station_a'")[0][0];
  EXPECT_NE(out_.str().find(newest), std::string::npos);
  EXPECT_NE(out_.str().find("station_a (bench-3)"), std::string::npos) << "the station, then its computer";
  // A unit with no writes gives a report exit code of kNotLogged.
  EXPECT_EQ(Krvctl({"report", "61009", "--central"}), exit_code::kNotLogged);

  server_.Stop();
  // The server is started again so that teardown finds it running.
  EXPECT_EQ(Krvctl({"history", "61001", "--central"}), exit_code::kUnreachable);
  server_.Start();
}

// review --central finds units written at one station and found changed at another, and breaks in
// a station's chain.
TEST_F(KrvctlRecord, ReviewCentralFindsAUnitChangedAfterAnotherStationWroteIt) {
  Configure(server_.Connection("station_a"));
  const RecordSetup a = MakeStation(a_, "station_a");
  const RecordSetup b = MakeStation(b_, "station_b");
  Log(a, 0);  // 61001 left holding the block of 1s
  Log(b, 2);  // and found at station b holding 2s
  // The write to 61002 at station b is logged as having differed on verification.
  ServiceLogEntry differed = test::BenchWrite(3, 61002);
  differed.outcome = WriteOutcome::Differed;
  std::string error;
  ASSERT_TRUE(AppendServiceLog(b.logPath, differed, error)) << error;
  ASSERT_EQ(SyncRecord(a).sent, 1u);
  ASSERT_EQ(SyncRecord(b).sent, 2u);
  // Keeps each heading line from its first " | " on, dropping the time in front; indented detail
  // lines are skipped.
  const auto heads = [this] {
    std::vector<std::string> found;
    std::istringstream text(out_.str());
    for (std::string line; std::getline(text, line);) {
      if (line.find(" | ") != std::string::npos && !line.starts_with(" ")) found.push_back(line.substr(line.find(" | ")));
    }
    return found;
  };
  ASSERT_EQ(Krvctl({"review", "--central"}), 0) << err_.str();
  // In the order of their times: both of line 2's before line 3's.
  EXPECT_EQ(heads(), (std::vector<std::string>{" | 61001 | changed since its last write | station_b | line 2",
                                               " | 61001 | written more than once | station_b | line 2",
                                               " | 61002 | verification differed | station_b | line 3"}))
      << out_.str();
  // The detail names the time and station of the earlier write that the unit no longer matches.
  EXPECT_NE(out_.str().find("  found changed since its last write on " +
                            HistoryTime(Iso8601Local(test::BenchWrite(0, 61001).when)) + " at station_a:\n"),
            std::string::npos)
      << out_.str();
  // Station a's own writes hold no exception.
  ASSERT_EQ(Krvctl({"review", "--central", "--station", "station_a"}), 0) << err_.str();
  EXPECT_TRUE(heads().empty()) << out_.str();
  EXPECT_TRUE(out_.str().ends_with("No exceptions.\n")) << out_.str();

  // A row changed on the server is a break in station a's chain, listed whatever the span.
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line DISABLE TRIGGER USER"));
  ASSERT_TRUE(Run("krv_it", "UPDATE krv_record.service_line SET result = 'no reply' WHERE station_name = 'station_a'"));
  ASSERT_TRUE(Run("krv_it", "ALTER TABLE krv_record.service_line ENABLE TRIGGER USER"));
  // The --since filter leaves out all of station a's writes, but the chain break is still listed.
  ASSERT_EQ(Krvctl({"review", "--central", "--station", "station_a", "--since", "2030-01-01"}), 0) << err_.str();
  EXPECT_EQ(heads(), (std::vector<std::string>{" | - | chain broken | station_a | line 2"})) << out_.str();

  server_.Stop();
  EXPECT_EQ(Krvctl({"review", "--central"}), exit_code::kUnreachable);
  server_.Start();
}

TEST_F(KrvctlRecord, AReadAtOneStationIsToldOfAChangeSinceAWriteAtAnother) {
  // A simulated transmitter that station b reads through a serial port.
  sim::SimServer sim{sim::Options{}};
  // Station a wrote the unit with another tag; its settings were changed behind its back since.
  const RecordSetup a = MakeStation(a_, "station_a");
  ServiceLogEntry written = test::BenchWrite(0, 61001);
  // Station a's write set a different tag, so the unit as read no longer matches it.
  written.written = test::WithTag(sim::Options::DefaultBlock(), "A-WROTE");
  std::string error;
  ASSERT_TRUE(AppendServiceLog(a.logPath, written, error)) << error;
  ASSERT_EQ(SyncRecord(a).sent, 1u);
  // Station b's own log holds no write to it.
  test::TempFolder::Write(b_.File("K-config.ini"), "[Record]\r\nConnection=" + server_.Connection("station_b") + "\r\n");
  IniSettingsFile settings(b_.File("K-config.ini"));
  settings.WritePort(sim.SlavePath());
  // Runs krvctl read at station b. Each sleep of the virtual clock pumps the simulator, so waiting
  // lets the simulated device answer.
  const auto read = [&] {
    out_.str("");
    err_.str("");
    std::istringstream in;
    test::VirtualClock clock;
    clock.onSleep = [&sim] { sim.Pump(); };
    CliWorld world{in, out_, err_, false, clock, [] { return MakeSystemSerialBackend(); },
                   [](std::vector<std::string>&) { return true; }, settings};
    return RunKrvctl({"read"}, world);
  };
  ASSERT_EQ(read(), 0) << err_.str();
  // The read checks the central record for the unit, finds station a's write, and shows the tag
  // that differs.
  EXPECT_TRUE(out_.str().ends_with("61001 (KRV-61): changed since its last write on " +
                                   HistoryTime(Iso8601Local(written.when)) +
                                   " at station_a:\n  Tag: \"A-WROTE\" -> \"KRV-TEST\"\n"))
      << out_.str();
  // Station b logged the finding and sent it: the review across stations lists it, against a's write.
  Configure(server_.Connection("station_a"));
  ASSERT_EQ(Krvctl({"review", "--central"}), 0) << err_.str();
  EXPECT_NE(out_.str().find(" | 61001 | changed since its last write | "), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("  found changed since its last write on " + HistoryTime(Iso8601Local(written.when)) +
                            " at station_a:\n"),
            std::string::npos)
      << out_.str();
  // With the server down the read goes on, told nothing.
  server_.Stop();
  EXPECT_EQ(read(), 0) << err_.str();
  EXPECT_EQ(out_.str().find("changed since"), std::string::npos);
  // Its own log's write is told of, named by the station, not by the computer two installations share.
  ASSERT_TRUE(RenameStation(b_.File(kServiceLogName), "bench-b", error)) << error;
  ASSERT_TRUE(AppendServiceLog(b_.File(kServiceLogName), written, error)) << error;
  EXPECT_EQ(read(), 0) << err_.str();
  EXPECT_NE(out_.str().find(" at bench-b:\n  Tag: \"A-WROTE\" -> \"KRV-TEST\"\n"), std::string::npos) << out_.str();
  server_.Start();
}

// A station name with control bytes is stored as given, but every command shows it escaped as
// text.
TEST_F(KrvctlRecord, StationNamesAreShownNeverObeyed) {
  Configure(server_.Connection("station_a"));
  const RecordSetup a = MakeStation(a_, "station_a");
  std::string error;
  // The name holds an ESC byte and a BEL byte; output must show them only in the \x1B and \x07
  // form.
  ASSERT_TRUE(RenameStation(a.logPath, "bench\x1b]0;owned\x07", error)) << error;
  Log(a, 0);
  ASSERT_EQ(Krvctl({"record", "sync"}), 0) << err_.str();
  const std::string shown = "bench\\x1B]0;owned\\x07 (";
  ASSERT_EQ(Krvctl({"record", "status"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("station: " + shown), std::string::npos) << out_.str();
  ASSERT_EQ(Krvctl({"record", "verify"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("Station " + shown), std::string::npos) << out_.str();
  ASSERT_EQ(Krvctl({"history", "61001", "--central"}), 0) << err_.str();
  EXPECT_NE(out_.str().find(" | bench\\x1B]0;owned\\x07 | station_a | "), std::string::npos) << out_.str();
  // For each command, no raw ESC byte may reach stdout.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"record", "status"}, {"record", "verify"}, {"history", "61001", "--central"}}) {
    Krvctl(args);
    EXPECT_EQ(out_.str().find('\x1b'), std::string::npos) << args[0];
  }
}

// Without a [Record] section the command fails and says where to set one. A connection string
// holding PWD= is refused before anything is printed.
TEST_F(KrvctlRecord, NoRecordOrAPasswordInItIsRefused) {
  EXPECT_EQ(Krvctl({"record", "sync"}), exit_code::kFailed);
  EXPECT_NE(err_.str().find("no central record is configured: set Connection= in the section [Record] of "),
            std::string::npos)
      << err_.str();
  Configure(server_.Connection("station_a") + ";PWD=secret");
  EXPECT_EQ(Krvctl({"record", "status"}), exit_code::kFailed);
  EXPECT_NE(err_.str().find("holds a password (PWD=)"), std::string::npos) << err_.str();
  EXPECT_EQ(out_.str(), "");
}

// The window's write, logged once, reaches the record through the one write transaction.
class WindowWrite : public test::SimModelFixture {
 protected:
  // A record server for the window's tests, alongside the simulated model.
  test::RecordServer server_;
};

// A write made through the model is logged once and handed to the record. With the server down it
// waits silently and the caption alone says so.
TEST_F(WindowWrite, ALoggedWriteIsHandedOnToTheRecord) {
  ASSERT_TRUE(server_.Ready());
  server_.Clear();
  // The Record setting must be in place before Linked, since the model creates its forwarder from
  // the settings.
  test::TempFolder::Write(SettingsPath(), "[Record]\r\nConnection=" + server_.Connection("station_a") + "\r\n");
  Linked();
  ASSERT_NE(model().Record(), nullptr);
  TypeAndLeave(ControlId::UpperField, "10");
  Send();
  // Waiting until the forwarder is idle makes the waiting count and the rows below settled.
  model().Record()->WaitIdle();
  EXPECT_EQ(model().Record()->State().waiting, 0u);
  const std::string logged = test::TempFolder::Read((Folder() / kServiceLogName).string());
  OdbcConnection db;
  OdbcError e;
  std::vector<OdbcRow> rows;
  // Read as another station's login, which may read every row.
  ASSERT_TRUE(db.Open(server_.Connection("station_b"), kRecordTimeout, e)) << e.message;
  ASSERT_TRUE(db.Run("SELECT serial_number, line FROM krv_record.service_line", {}, e, &rows)) << e.message;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "61001");
  // The stored line is the logged text exactly, followed by the log's CRLF.
  EXPECT_NE(logged.find(rows[0][1] + "\r\n"), std::string::npos) << "the line as logged";

  // The server down: the next write goes on as ever, with no box, and its line waits.
  server_.Stop();
  TypeAndLeave(ControlId::UpperField, "12");
  Send();
  model().Record()->WaitIdle();
  // No message box appears for the unreachable server.
  EXPECT_TRUE(host.boxes.empty());
  EXPECT_TRUE(model().Record()->State().unreachable);
  EXPECT_EQ(model().Record()->State().waiting, 1u);
  // Only the title says so, in the window's language.
  EXPECT_EQ(model().Caption(), "KRV-config (1.1) - wpisy czekające na rejestr centralny: 1 (serwer nieosiągalny)");
  Click(ControlId::EnglishFlagSmall);
  EXPECT_EQ(model().Caption(), "KRV-config (1.1) - lines waiting for the central record: 1 (server unreachable)");

  // Back: the next try sends the line and the title is plain again.
  server_.Start();
  // The next write triggers a new try, which sends the waiting line too, and the caption goes back
  // to plain.
  TypeAndLeave(ControlId::UpperField, "14");
  Send();
  model().Record()->WaitIdle();
  EXPECT_EQ(model().Record()->State().waiting, 0u);
  EXPECT_EQ(model().Caption(), "KRV-config (1.1)");
}

}  // namespace
}  // namespace krv
