#include "record/odbc.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <optional>

#include "platform/utf16.h"

namespace krv {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters are UTF-16 code units");

// Where the driver manager's headers take only mutable or only const wide text, one of these goes unused.
[[maybe_unused]] const SQLWCHAR* Units(const std::u16string& text) { return reinterpret_cast<const SQLWCHAR*>(text.data()); }
[[maybe_unused]] SQLWCHAR* Units(std::u16string& text) { return reinterpret_cast<SQLWCHAR*>(text.data()); }

std::string Narrow(const SQLWCHAR* text, std::size_t size) {
  return Utf8FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text), size));
}

// A text for the driver, refused whole when it is not UTF-8 (never passed on with a byte replaced or
// skipped: a skipped byte may hide a brace or a ";" from the connection string's check).
bool Widen(const std::string& text, const char* what, std::u16string& out, OdbcError& error) {
  if (std::optional<std::u16string> wide = Utf16FromUtf8(text)) {
    out = std::move(*wide);
    return true;
  }
  error = {"22021", std::string(what) + " is not valid UTF-8 (byte " + std::to_string(*FirstBadUtf8Byte(text) + 1) +
                        "): not sent"};
  return false;
}

OdbcError Diagnose(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  OdbcError error;
  SQLWCHAR state[6] = {};
  SQLWCHAR message[1024] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  const SQLRETURN r = SQLGetDiagRecW(type, handle, 1, state, &native, message,
                                     static_cast<SQLSMALLINT>(sizeof message / sizeof message[0]), &length);
  if (SQL_SUCCEEDED(r)) {
    error.state = Narrow(state, 5);
    const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                   sizeof message / sizeof message[0] - 1);
    // The driver's words on one line: a lost connection comes over several, each ended by ";".
    std::string words;
    for (const char c : Narrow(message, size)) {
      if (c == '\n' || c == '\r') {
        if (!words.empty() && words.back() != ' ') words += ' ';
      } else {
        words += c;
      }
    }
    while (!words.empty() && (words.back() == ' ' || words.back() == ';')) words.pop_back();
    error.message = words;
  } else {
    error.message = std::string(what) + " failed, and ODBC gave no reason";
  }
  return error;
}

struct StatementDeleter {
  void operator()(void* statement) const { SQLFreeHandle(SQL_HANDLE_STMT, statement); }
};

}  // namespace

bool OdbcError::Unreachable() const {
  // 08: the connection could not be made or was lost; HYT: the server did not answer in time; 57014: the
  // statement was cancelled at its time limit (PostgreSQL's driver keeps the limit on the server), 55P03: a
  // lock it waited for was not had in time; 25006: a standby, which takes no writes; 57P01-57P03: the server
  // is shutting down or starting. A server that went away in the middle of a statement is one the driver
  // tells of with words alone.
  static constexpr const char* kStates[] = {"08", "HYT", "57014", "55P03", "25006", "57P01", "57P02", "57P03"};
  for (const char* prefix : kStates) {
    if (state.rfind(prefix, 0) == 0) return true;
  }
  static constexpr const char* kLost[] = {"server closed the connection", "no connection to the server",
                                          "could not receive data from server", "could not send data to server",
                                          "terminating connection"};
  for (const char* words : kLost) {
    if (message.find(words) != std::string::npos) return true;
  }
  return state.empty();
}

OdbcConnection::~OdbcConnection() {
  Close();
  if (env_ != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

void OdbcConnection::Close() {
  if (dbc_ == nullptr) return;
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  dbc_ = nullptr;
}

bool OdbcConnection::Open(const std::string& connection, std::chrono::seconds timeout, OdbcError& error) {
  if (env_ == nullptr) {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      error = {"", "the system's ODBC could not be started"};
      return false;
    }
    env_ = env;
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  }
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc))) {
    error = Diagnose(SQL_HANDLE_ENV, env_, "SQLAllocHandle");
    return false;
  }
  const auto seconds = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout.count()));
  SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, seconds, 0);
  SQLSetConnectAttrW(dbc, SQL_ATTR_CONNECTION_TIMEOUT, seconds, 0);
  std::u16string text;
  if (!Widen(connection, "the connection string", text, error)) {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return false;
  }
  // ODBC takes the string's length in 16 bits: a longer one would be cut, silently, where it wraps.
  if (text.size() > kMaxConnectionUnits) {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    error = {"22001", "the connection string is longer than " + std::to_string(kMaxConnectionUnits) +
                          " characters: not used"};
    return false;
  }
  const SQLRETURN r = SQLDriverConnectW(dbc, nullptr, Units(text), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                                        nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(r)) {
    error = Diagnose(SQL_HANDLE_DBC, dbc, "connecting");
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return false;
  }
  dbc_ = dbc;
  timeout_ = timeout;
  return true;
}

bool OdbcConnection::Run(const std::string& sql, const std::vector<OdbcValue>& parameters, OdbcError& error,
                         std::vector<OdbcRow>* rows) {
  if (dbc_ == nullptr) {
    error = {"08003", "not connected"};
    return false;
  }
  SQLHSTMT raw = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &raw))) {
    error = Diagnose(SQL_HANDLE_DBC, dbc_, "SQLAllocHandle");
    return false;
  }
  const std::unique_ptr<void, StatementDeleter> statement(raw);
  // Every statement is bounded like the connection: a table locked by another session, or a server too
  // busy to answer, ends it with the time-out's SQLSTATE instead of holding the caller.
  SQLSetStmtAttrW(raw, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout_.count())), 0);
  // Bound buffers stay where they are until the statement has run.
  std::vector<std::u16string> texts;
  std::vector<SQLBIGINT> numbers;
  std::vector<SQLLEN> lengths(parameters.size());
  texts.reserve(parameters.size());
  numbers.reserve(parameters.size());
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const auto n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN r;
    if (const auto* text = std::get_if<std::string>(&parameters[i])) {
      std::u16string& w = texts.emplace_back();
      if (!Widen(*text, "a parameter", w, error)) return false;
      lengths[i] = static_cast<SQLLEN>(w.size() * sizeof(SQLWCHAR));
      r = SQLBindParameter(raw, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, std::max<SQLULEN>(w.size(), 1), 0,
                           Units(w), lengths[i], &lengths[i]);
    } else {
      SQLBIGINT& v = numbers.emplace_back(std::get<std::int64_t>(parameters[i]));
      lengths[i] = 0;
      r = SQLBindParameter(raw, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &v, 0, &lengths[i]);
    }
    if (!SQL_SUCCEEDED(r)) {
      error = Diagnose(SQL_HANDLE_STMT, raw, "binding a parameter");
      return false;
    }
  }
  std::u16string text;
  if (!Widen(sql, "the statement", text, error)) return false;
  const SQLRETURN r = SQLExecDirectW(raw, Units(text), static_cast<SQLINTEGER>(text.size()));
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    error = Diagnose(SQL_HANDLE_STMT, raw, "the statement");
    return false;
  }
  if (rows == nullptr) return true;
  rows->clear();
  SQLSMALLINT columns = 0;
  SQLNumResultCols(raw, &columns);
  for (;;) {
    const SQLRETURN f = SQLFetch(raw);
    if (f == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(f)) {
      error = Diagnose(SQL_HANDLE_STMT, raw, "reading a row");
      return false;
    }
    OdbcRow& row = rows->emplace_back();
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
      std::u16string value;
      SQLWCHAR chunk[512];
      for (;;) {
        SQLLEN got = 0;
        const SQLRETURN g = SQLGetData(raw, c, SQL_C_WCHAR, chunk, sizeof chunk, &got);
        if (g == SQL_NO_DATA || got == SQL_NULL_DATA) break;
        if (!SQL_SUCCEEDED(g)) {
          error = Diagnose(SQL_HANDLE_STMT, raw, "reading a column");
          return false;
        }
        const std::size_t room = sizeof chunk / sizeof chunk[0] - 1;
        const std::size_t have = got == SQL_NO_TOTAL || static_cast<std::size_t>(got) / sizeof(SQLWCHAR) > room
                                     ? room
                                     : static_cast<std::size_t>(got) / sizeof(SQLWCHAR);
        value.append(reinterpret_cast<const char16_t*>(chunk), have);
        if (g == SQL_SUCCESS) break;
      }
      row.push_back(Utf8FromUtf16(value));
    }
  }
  return true;
}

}  // namespace krv
