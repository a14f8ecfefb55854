/*
 * Exercises the record's connection-string rules and the station file kept beside the service log.
 * CheckConnectionString must refuse any password, including one passed through the driver's pqopt
 * options, and any string it cannot parse the way the driver would. ConnectionServers,
 * ConnectionForWrites and ConnectionForReads split a server list and rewrite the session attribute
 * for each use. The strict UTF-8 to UTF-16 conversion is tested because every ODBC call passes
 * through it. The last tests cover how RecordConnection chooses between the environment and
 * K-config.ini, and how LoadStation and RenameStation keep a station's id and name.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/utf16.h"

#include "platform/workstation.h"
#include "record/record_config.h"
#include "storage/files.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

// Keys match in any letter case (PWD, Password, pwd, PassWord, PASSWD), and a key-like text inside
// braces or after "}}" is only part of a value, so it is accepted.
TEST(RecordConnectionString, APasswordIsRefusedWithWhereItBelongs) {
  struct Case {
    std::string connection;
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
      // The driver's own options hand a password to its client library, as a key or in a URI's user.
      {"DSN=krv-record;pqopt={password=secret}", false},
      {"DSN=krv-record;PQOPT={sslmode=require PassWord = 'secret'}", false},
      {"DSN=krv-record;pqopt=password=secret", false},
      {"DSN=krv-record;pqopt={postgresql://bench_3:secret@db/krv_record}", false},
      {"DSN=krv-record;pqopt={sslmode=verify-full target_session_attrs=read-write}", true},
      {"DSN=krv-record;PASSWD=secret", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckConnectionString(c.connection, error), c.accepted) << c.connection;
    // Each refusal must say where a password does belong (the DSN or a password file) and where it
    // never goes.
    if (!c.accepted) {
      EXPECT_NE(error.find("never kept in K-config.ini or KRV_RECORD"), std::string::npos) << error;
      EXPECT_NE(error.find("ODBC data source (DSN)"), std::string::npos) << error;
      EXPECT_NE(error.find("password file"), std::string::npos) << error;
    }
  }
}

// With two or more servers, writes get target_session_attrs=read-write, merged into an existing
// pqopt when there is one. Reads turn read-write into any. An attribute chosen explicitly, such as
// primary, is left alone for both.
TEST(RecordConnectionString, SeveralServersAreAskedForTheOneThatTakesWritesAndReadsTakeAny) {
  const std::string two = "Driver={PostgreSQL Unicode};Server=db1, db2;Port=5432;Database=krv_record;Uid=b3";
  struct Case {
    std::string connection;
    std::vector<std::string> servers;
    // An empty string here means the expected result is the input unchanged.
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

// What the check cannot read as the driver would is never used: a password may hide behind it.
TEST(RecordConnectionString, OneTheCheckCannotReadWholeIsRefused) {
  struct Case {
    std::string connection;
    const char* says;
  };
  // Each says is a fragment expected in the error; where a byte offset appears, it counts from the
  // start of the string.
  const Case cases[] = {
      // A lead byte that would swallow the brace after it, and the password with it.
      {"DSN=krv-record;Description={x\xC3}};PWD=secret;", "is not valid UTF-8 (byte 30)"},
      {"DSN=krv-record;Description=\xED\xA0\x80", "is not valid UTF-8 (byte 28)"},  // a surrogate
      {"DSN=krv-record;Description=" + std::string(70000, 'a') + ";PWD=secret", "is longer than 4096 bytes"},
      {"DSN=krv-record;{PWD}=secret", "cannot be read whole (a key without its value at byte 16)"},
      {"DSN=krv-record;Description={never closed;PWD=secret", "cannot be read whole (a brace never closed"},
      {"DSN=krv-record;Description={a}b;PWD=secret", "cannot be read whole (text after a closing brace"},
      {"DSN=krv-record;Description=a}b;PWD=secret", "cannot be read whole (a brace inside a value"},
      {"DSN=krv-record;=secret", "cannot be read whole (a value without its key"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The input is cut to 80 characters for the failure message, since one case is 70000 bytes
    // long.
    EXPECT_FALSE(CheckConnectionString(c.connection, error)) << c.connection.substr(0, 80);
    EXPECT_NE(error.find(c.says), std::string::npos) << error.substr(0, 200);
    // Keeping the error under 400 bytes shows it quotes only an offset and a reason, never the
    // string, which may hold the password.
    EXPECT_LT(error.size(), 400u) << "the string itself is never repeated";
  }
}

// The one conversion the record's ODBC calls go through: strict, so a bad byte never changes what follows.
TEST(Utf16, ABadByteRefusesTheWholeText) {
  // bad is the offset of the first byte that makes the text invalid, or nullopt when the whole
  // text is valid.
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::size_t> bad;
  };
  const Case cases[] = {
      {"ASCII", "DSN=krv", std::nullopt},
      {"two, three and four bytes", "\xC5\x82\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},
      {"a continuation byte missing", "a\xC3}", 1},
      {"a continuation byte alone", "a\x80", 1},
      {"over-long", "\xC0\x80", 0},
      {"over-long in three bytes", "\xE0\x80\xBF", 0},
      {"a surrogate", "\xED\xB0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"cut at the end", "ab\xE2\x82", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstBadUtf8Byte(c.text), c.bad) << c.name;
    const std::optional<std::u16string> wide = Utf16FromUtf8(c.text);
    // Any bad byte refuses the whole conversion, so nothing after it can be read differently.
    // Valid text must survive the round trip unchanged.
    EXPECT_EQ(wide.has_value(), !c.bad) << c.name;
    if (wide) {
      EXPECT_EQ(Utf8FromUtf16(*wide), c.text) << c.name;
    }
  }
  // A four-byte sequence becomes a surrogate pair in UTF-16.
  EXPECT_EQ(Utf16FromUtf8("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
  // The reverse direction does not refuse: a lone surrogate becomes a fixed three-byte sequence,
  // so text from a driver still converts.
  EXPECT_EQ(Utf8FromUtf16(u"a\xD800" u"b"), "a\xEF\xBF\xBD" "b");  // a lone surrogate from a driver
}

// A non-empty KRV_RECORD wins over the file. Without it, the Connection key under [Record] is read
// and trimmed of surrounding spaces. Other sections are ignored.
TEST(RecordConnectionString, TheEnvironmentWinsOverTheSettingsFile) {
  test::TempFolder folder;
  const std::string ini = folder.File("K-config.ini");
  ::unsetenv("KRV_RECORD");
  // A missing settings file yields an empty string, meaning no record is configured.
  EXPECT_EQ(RecordConnection(ini), "");  // no file: no record
  test::TempFolder::Write(ini, "[ComPort]\r\nName=/dev/ttyUSB0\r\n[Record]\r\nConnection = DSN=krv-record \r\n");
  EXPECT_EQ(RecordConnection(ini), "DSN=krv-record");
  ::setenv("KRV_RECORD", "DSN=other", 1);
  EXPECT_EQ(RecordConnection(ini), "DSN=other");
  ::setenv("KRV_RECORD", "", 1);
  EXPECT_EQ(RecordConnection(ini), "DSN=krv-record");
  ::unsetenv("KRV_RECORD");
}

// The station file sits in the log's folder. Its 32-character id is made once and read back
// unchanged, and a second folder on the same computer gets a new id.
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
  // The name's key is there to edit, said so, and empty: the computer's name.
  const std::string made = test::TempFolder::Read(one.File(kStationFileName));
  EXPECT_NE(made.find("\nName=\n"), std::string::npos) << made;
  EXPECT_NE(made.find("; Id= is its identity: never change it. Name= is the name shown"), std::string::npos) << made;
  // A second installation on the same computer is another station.
  ASSERT_TRUE(LoadStation(two.File("KRV-service-log.csv"), other, error)) << error;
  EXPECT_NE(other.id, first.id);

  // Renaming changes only the name, never the id. An empty name falls back to the computer's name.
  ASSERT_TRUE(RenameStation(log, "Bench 3 (calibration room)", error)) << error;
  ASSERT_TRUE(LoadStation(log, again, error)) << error;
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.name, "Bench 3 (calibration room)");
  ASSERT_TRUE(RenameStation(log, "", error)) << error;
  ASSERT_TRUE(LoadStation(log, again, error)) << error;
  EXPECT_EQ(again.name, ComputerName());

  // The error names the station file's path, which is taken from the log's folder, even when that
  // folder does not exist.
  EXPECT_FALSE(LoadStation("/nonexistent/KRV-service-log.csv", again, error));
  EXPECT_NE(error.find("cannot keep the station's identity in /nonexistent/KRV-station.ini"), std::string::npos)
      << error;
}

}  // namespace
}  // namespace krv
