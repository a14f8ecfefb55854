#pragma once
// Where the central record is and who this station is. A record is never required: with no connection
// string configured, nothing is sent anywhere.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace krv {

// The connection string (a DSN or driver keywords), in K-config.ini ...
inline constexpr const char* kRecordSection = "Record";
inline constexpr const char* kRecordKey = "Connection";
// ... or in the environment, which wins over the file.
inline constexpr const char* kRecordVariable = "KRV_RECORD";

// The station's identity and its name to show, beside the service log: one file for each installation,
// so two installations on one computer keep two chains.
inline constexpr const char* kStationFileName = "KRV-station.ini";

// The configured connection string: KRV_RECORD when set, else the key in the settings file at
// `settingsPath`; "" when there is none.
std::string RecordConnection(const std::string& settingsPath);

// The longest connection string taken: longer than any a record needs, and short of every driver's limit.
inline constexpr std::size_t kMaxConnectionLength = 4096;

// A connection string is refused when it holds a password, however spelled (PWD=, Password=, in any case,
// or inside PostgreSQL's pqopt=), with a message that says where the password belongs; and when it cannot
// be read whole: not UTF-8, longer than kMaxConnectionLength, a brace never closed or text beside one.
bool CheckConnectionString(const std::string& connection, std::string& error);

// The servers a connection string names (Server=HOST1,HOST2: a server and its standbys); none for a DSN.
std::vector<std::string> ConnectionServers(const std::string& connection);
// What an upload connects with: where several servers are named and no session attribute, the driver is
// asked for the one that takes writes (target_session_attrs=read-write), so a line never goes to a standby.
std::string ConnectionForWrites(const std::string& connection);
// What a read connects with: any server that answers, a standby too, even where the string asks for one
// that takes writes.
std::string ConnectionForReads(const std::string& connection);

struct Station {
  std::string id;    // made once, 32 hex digits
  std::string name;  // the computer's name unless changed
};

// The station beside the log at `logPath`, made and kept there the first time; false with the reason
// when it can be neither read nor made.
bool LoadStation(const std::string& logPath, Station& station, std::string& error);
// The station's identity as kept beside the log now, when another process here has changed it.
void FollowStationFile(const std::string& logPath, Station& station);
// The server holds, at the log's line `line`, another line under this station's identity: the log is
// another chain than the one it holds (the log was replaced, or the station's folder copied from another
// bench). The log goes on as a new station: a new identity, the one given up kept in `Previous=`; or the
// one another process here made for the same reason. `notice` says so, plainly.
bool NewChain(const std::string& logPath, Station& station, std::int64_t line, std::string& notice,
              std::string& error);
// Gives the station a new name to show (an empty name goes back to the computer's).
bool RenameStation(const std::string& logPath, const std::string& name, std::string& error);

}  // namespace krv
