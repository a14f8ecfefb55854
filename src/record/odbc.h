#pragma once
// A connection to a database server through the system's ODBC (unixODBC on Linux, odbc32 on Windows),
// through the wide functions alone: Windows programs should, and wine's odbc32 lacks some narrow ones.
// Parameters are bound, never spliced into the SQL.
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace krv {

struct OdbcError {
  std::string state;    // the five-character SQLSTATE, "" when ODBC gave none
  std::string message;  // the driver's words
  // The server could not be reached, the link to it broke, it is shutting down or it does not take writes
  // (a standby): worth trying again later, on whichever server then takes them.
  bool Unreachable() const;
  // A key or another constraint refused the row.
  bool Constraint() const { return state.rfind("23", 0) == 0; }
};

// The longest connection string ODBC takes whole (its length is a signed 16-bit count).
inline constexpr std::size_t kMaxConnectionUnits = 32767;

using OdbcValue = std::variant<std::string, std::int64_t>;
using OdbcRow = std::vector<std::string>;  // a NULL column reads as ""

class OdbcConnection {
 public:
  OdbcConnection() = default;
  ~OdbcConnection();
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  // Connects without ever prompting; a server that does not answer within `timeout` is given up, and so is
  // each statement that runs longer. A connection string that is not UTF-8 or is longer than ODBC can take
  // whole is refused, never cut or mended.
  bool Open(const std::string& connection, std::chrono::seconds timeout, OdbcError& error);
  bool IsOpen() const { return dbc_ != nullptr; }
  // Drops the connection (one that broke is given up, and the next Open makes a new one).
  void Close();
  // Runs one statement with its parameters (in autocommit), and the rows it gives into `rows` when asked.
  bool Run(const std::string& sql, const std::vector<OdbcValue>& parameters, OdbcError& error,
           std::vector<OdbcRow>* rows = nullptr);

 private:
  void* env_ = nullptr;
  void* dbc_ = nullptr;
  std::chrono::seconds timeout_{0};
};

}  // namespace krv
