#pragma once
// The private PostgreSQL server that record_server.sh started for the record's tests (a CTest fixture):
// where it listens, the logins it made, and a way to stop it, start it again and empty it; for a pair, its
// standby and a failover. The logins' passwords reach the driver through PGPASSFILE, never through a
// connection string; the driver's registration, with its connection logs off, through ODBCSYSINI.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace krv::test {

class RecordServer {
 public:
  // `stateVariable` names the fixture's state file: the single server's, or the pair's.
  explicit RecordServer(const char* stateVariable = "KRV_TEST_RECORD_SERVER") {
    const char* state = std::getenv(stateVariable);
    const char* script = std::getenv("KRV_TEST_RECORD_SCRIPT");
    if (state == nullptr || script == nullptr) return;
    state_ = state;
    script_ = script;
    std::ifstream in(state_);
    for (std::string line; std::getline(in, line);) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) values_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    if (!values_.count("pgpassfile")) return;
    ::setenv("PGPASSFILE", values_["pgpassfile"].c_str(), 1);
    // The driver registered as the docs tell IT to (its own connection logs off).
    if (values_.count("odbcsysini")) ::setenv("ODBCSYSINI", values_["odbcsysini"].c_str(), 1);
  }

  bool Ready() const { return values_.count("port") != 0; }
  // Driver keywords for one of the logins: "station_a", "station_b" (stations), "krv_it" (the owner's).
  // `servers`: the server's address, or a list of them (its standby's too).
  std::string Connection(const std::string& login, const std::string& servers = "127.0.0.1") const {
    return "Driver={PostgreSQL Unicode};Server=" + servers + ";Port=" + values_.at("port") +
           ";Database=krv_record;Uid=" + login;
  }
  // The server stopped (its data kept), and started again on its port.
  void Stop() const { Script("pause"); }
  void Start() const { Script("resume"); }
  // Every row gone, so each test starts from an empty record.
  void Clear() const { Script("clear"); }
  // The pair's failover: the server killed, the standby stopped and started again, and promoted.
  void Kill() const { Script("kill"); }
  void PauseStandby() const { Script("pause-standby"); }
  void ResumeStandby() const { Script("resume-standby"); }
  void Promote() const { Script("promote"); }

  // The record's table held by an administrator's session in ACCESS EXCLUSIVE mode (as a maintenance
  // holds it) from when this returns until Unlock(): every statement on it waits.
  void Lock() {
    const std::string sql = "BEGIN; LOCK TABLE krv_record.service_line IN ACCESS EXCLUSIVE MODE; SELECT pg_sleep(300)";
    locker_ = ::fork();
    ASSERT_GE(locker_, 0);
    if (locker_ == 0) {
      ::setenv("PGAPPNAME", "krv-test-lock", 1);
      ::execl(script_.c_str(), script_.c_str(), "sql", state_.c_str(), sql.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Taken once the server grants it (each look is a statement of its own, no pause between).
    for (int tries = 0; tries < 2000; ++tries) {
      if (Sql("SELECT COUNT(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid) WHERE a.application_name = "
              "'krv-test-lock' AND l.mode = 'AccessExclusiveLock' AND l.granted") == "1\n") {
        return;
      }
    }
    FAIL() << "the table was never locked";
  }
  void Unlock() {
    if (locker_ <= 0) return;
    Sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'krv-test-lock'");
    ::waitpid(locker_, nullptr, 0);
    locker_ = 0;
  }

 private:
  // A statement as the server's administrator; what it printed.
  std::string Sql(const std::string& sql) const {
    const std::string line = "'" + script_ + "' sql '" + state_ + "' \"" + sql + "\"";
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
      char buffer[256];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      ::pclose(pipe);
    }
    return out;
  }

  void Script(const std::string& command) const {
    const std::string line = "'" + script_ + "' " + command + " '" + state_ + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }

  std::string state_, script_;
  pid_t locker_ = 0;
  std::map<std::string, std::string> values_;
};

}  // namespace krv::test
