#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/workstation.h"
#include "record/record_config.h"
#include "storage/files.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

TEST(RecordConnectionString, APasswordIsRefusedWithWhereItBelongs) {
  struct Case {
    const char* connection;
    bool accepted;
  };
  const Case cases[] = {
      {"Driver={PostgreSQL Unicode};Server=db;Port=5432;Database=krv_record;Uid=bench_3", true},
      {"DSN=krv-record", true},
      {"DSN=krv-record;PWD=secret", false},
      {"Driver={PostgreSQL Unicode};Server=db;Uid=bench_3;Password=secret;", false},
      {"Driver={PostgreSQL Unicode}; pwd = {se;cret}", false},
      {"Driver={Odd;PWD=driver name};Server=db", true},  // inside braces it is a value, not a key
      {"Server={a}}b;Pwd=c}", true},                      // "}}" is a brace inside the value
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckConnectionString(c.connection, error), c.accepted) << c.connection;
    if (!c.accepted) {
      EXPECT_NE(error.find("never kept in K-config.ini or KRV_RECORD"), std::string::npos) << error;
      EXPECT_NE(error.find("ODBC data source (DSN)"), std::string::npos) << error;
      EXPECT_NE(error.find("password file"), std::string::npos) << error;
    }
  }
}

TEST(RecordConnectionString, SeveralServersAreAskedForTheOneThatTakesWritesAndReadsTakeAny) {
  const std::string two = "Driver={PostgreSQL Unicode};Server=db1, db2;Port=5432;Database=krv_record;Uid=b3";
  struct Case {
    std::string connection;
    std::vector<std::string> servers;
    std::string writes, reads;  // "" for the string as given
  };
  const Case cases[] = {
      {"Driver={PostgreSQL Unicode};Server=db;Uid=b3", {"db"}, "", ""},
      {"DSN=krv-record", {}, "", ""},
      {two, {"db1", "db2"}, two + ";pqopt={target_session_attrs=read-write}", ""},
      {two + ";", {"db1", "db2"}, two + ";pqopt={target_session_attrs=read-write}", ""},
      // The driver's other options are kept; a session attribute IT chose is left to them for writes.
      {two + ";PQopt={sslmode=require};Uid=b3", {"db1", "db2"},
       two + ";PQopt={sslmode=require target_session_attrs=read-write};Uid=b3", ""},
      {two + ";pqopt={target_session_attrs=read-write sslmode=require}", {"db1", "db2"}, "",
       two + ";pqopt={target_session_attrs=any sslmode=require}"},
      {two + ";pqopt={target_session_attrs=primary}", {"db1", "db2"}, "", ""},
      {"Servername={a,b;c};pqopt={target_session_attrs=read-write}", {"a", "b;c"}, "",
       "Servername={a,b;c};pqopt={target_session_attrs=any}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionServers(c.connection), c.servers) << c.connection;
    EXPECT_EQ(ConnectionForWrites(c.connection), c.writes.empty() ? c.connection : c.writes) << c.connection;
    EXPECT_EQ(ConnectionForReads(c.connection), c.reads.empty() ? c.connection : c.reads) << c.connection;
  }
}

TEST(RecordConnectionString, TheEnvironmentWinsOverTheSettingsFile) {
  test::TempFolder folder;
  const std::string ini = folder.File("K-config.ini");
  ::unsetenv("KRV_RECORD");
  EXPECT_EQ(RecordConnection(ini), "");  // no file: no record
  test::TempFolder::Write(ini, "[ComPort]\r\nName=/dev/ttyUSB0\r\n[Record]\r\nConnection = DSN=krv-record \r\n");
  EXPECT_EQ(RecordConnection(ini), "DSN=krv-record");
  ::setenv("KRV_RECORD", "DSN=other", 1);
  EXPECT_EQ(RecordConnection(ini), "DSN=other");
  ::setenv("KRV_RECORD", "", 1);
  EXPECT_EQ(RecordConnection(ini), "DSN=krv-record");
  ::unsetenv("KRV_RECORD");
}

TEST(Station, MadeOnceBesideTheLogAndRenamed) {
  test::TempFolder one, two;
  const std::string log = one.File("KRV-service-log.csv");
  Station first, again, other;
  std::string error;
  ASSERT_TRUE(LoadStation(log, first, error)) << error;
  EXPECT_EQ(first.id.size(), 32u);
  EXPECT_EQ(first.name, ComputerName());
  ASSERT_TRUE(LoadStation(log, again, error)) << error;
  EXPECT_EQ(again.id, first.id);
  // A second installation on the same computer is another station.
  ASSERT_TRUE(LoadStation(two.File("KRV-service-log.csv"), other, error)) << error;
  EXPECT_NE(other.id, first.id);

  ASSERT_TRUE(RenameStation(log, "Bench 3 (calibration room)", error)) << error;
  ASSERT_TRUE(LoadStation(log, again, error)) << error;
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.name, "Bench 3 (calibration room)");
  ASSERT_TRUE(RenameStation(log, "", error)) << error;
  ASSERT_TRUE(LoadStation(log, again, error)) << error;
  EXPECT_EQ(again.name, ComputerName());

  EXPECT_FALSE(LoadStation("/nonexistent/KRV-service-log.csv", again, error));
  EXPECT_NE(error.find("cannot keep the station's identity in /nonexistent/KRV-station.ini"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace krv
