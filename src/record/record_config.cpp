/*
 * Finds the record's connection string, checks it and rewrites it for writes or reads, and keeps
 * this station's identity in an INI file beside the service log. RecordConnection takes the string
 * from the environment or the settings file. CheckConnectionString parses it strictly, while
 * ConnectionPairs parses it loosely so that WithSessionAttribute can rewrite the driver's pqopt
 * options in place. LoadStation reads the station file and makes and writes an identity the first
 * time. NewChain and RenameStation read the file afresh before changing it, FollowStationFile
 * takes up an identity another process wrote there, and each write replaces the whole file
 * atomically.
 */
#include "record/record_config.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "platform/utf16.h"
#include "platform/workstation.h"
#include "storage/files.h"
#include "storage/ini_settings_file.h"

namespace krv {

namespace {

constexpr const char* kStationSection = "Station";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips only spaces and tabs from both ends; text that is empty or all blank gives "".
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// 128 random bits as hex: no two installations share one.
std::string NewStationId() {
  std::random_device device;
  // The seed mixes four draws from the random device with the steady clock's tick count.
  std::seed_seq seed{device(), device(), device(), device(),
                     static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::mt19937_64 random(seed);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 2; ++i) {
    std::uint64_t bits = random();
    // Each 64-bit draw gives 16 hex digits, lowest four bits first, so the two draws make the 32
    // digits a station id has.
    for (int d = 0; d < 16; ++d, bits >>= 4) id += kHex[bits & 15];
  }
  return id;
}

// The station file sits in the log's own folder, so each log's folder has its own station.
std::string StationPath(const std::string& logPath) { return JoinPath(FolderOf(logPath), kStationFileName); }

bool ReadStationText(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  // A missing station file is not an error: it reads as empty text, and LoadStation then makes the
  // file.
  if (!FileExists(path)) return true;
  std::string why;
  if (!ReadWholeFile(path, text, why)) {
    error = "cannot read the station's identity " + path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace

std::string RecordConnection(const std::string& settingsPath) {
  // A variable that is set but empty counts as unset, and the settings file is read instead.
  if (const char* variable = std::getenv(kRecordVariable); variable != nullptr && *variable != '\0') {
    return Trimmed(variable);
  }
  std::string text, ignored;
  // A settings file that is missing or cannot be read gives "" (no record), and its read error is
  // dropped.
  if (!FileExists(settingsPath) || !ReadWholeFile(settingsPath, text, ignored)) return "";
  return Trimmed(IniValue(text, kRecordSection, kRecordKey));
}

namespace {

// One key=value pair of a connection string: pairs apart by ";", a value in braces may hold ";" (and "}}"
// for a brace).
struct ConnectionPair {
  std::string key;         // as written
  std::string value;       // without its braces
  std::size_t valueBegin;  // where the value is written, braces included
  // Where the ';' after the value stands, or the string's end; the span from valueBegin to here is
  // what WithSessionAttribute replaces.
  std::size_t valueEnd;
};

// Never fails: it stops at the first stretch with no '='. A braced value keeps its "}}" as
// written, so writing it back inside braces keeps its meaning.
std::vector<ConnectionPair> ConnectionPairs(const std::string& connection) {
  std::vector<ConnectionPair> pairs;
  std::size_t i = 0;
  while (i < connection.size()) {
    const std::size_t equals = connection.find('=', i);
    if (equals == std::string::npos) break;
    ConnectionPair pair{Trimmed(connection.substr(i, equals - i)), "", equals + 1, 0};
    std::size_t end = equals + 1;
    while (end < connection.size() && connection[end] == ' ') ++end;
    const bool braced = end < connection.size() && connection[end] == '{';
    if (braced) {
      pair.valueBegin = end;
      // Scans to the closing brace, stepping over each doubled "}}"; an unclosed brace runs to the
      // string's end.
      for (++end; end < connection.size(); ++end) {
        if (connection[end] != '}') continue;
        if (end + 1 < connection.size() && connection[end + 1] == '}') {
          ++end;
          continue;
        }
        break;
      }
      pair.value = connection.substr(pair.valueBegin + 1, end - pair.valueBegin - 1);
    }
    // Text between a closing brace and the next ';' is skipped; with no ';' left, this is the last
    // pair.
    end = connection.find(';', std::min(end, connection.size()));
    pair.valueEnd = end == std::string::npos ? connection.size() : end;
    // An unbraced value's span starts right after '=', so its leading spaces are trimmed from the
    // value here but still fall inside the replaced span.
    if (!braced) pair.value = Trimmed(connection.substr(pair.valueBegin, pair.valueEnd - pair.valueBegin));
    pairs.push_back(std::move(pair));
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return pairs;
}

constexpr const char* kSessionAttribute = "target_session_attrs";

// The connection string with the driver's own options (pqopt) given `attribute` as the session attribute:
// added when none is there, and put in the place of `replaced` when that is there.
std::string WithSessionAttribute(const std::string& connection, const std::string& attribute,
                                 const std::string& replaced) {
  // Only the first pqopt pair is looked at: the loop returns on it either way.
  for (const ConnectionPair& pair : ConnectionPairs(connection)) {
    if (Lower(pair.key) != "pqopt") continue;
    const std::size_t at = pair.value.find(kSessionAttribute);
    std::string options = pair.value;
    if (at == std::string::npos) {
      // Asked to replace a value that is not there, the string is kept as it is.
      if (!replaced.empty()) return connection;
      options += (options.empty() ? "" : " ") + std::string(kSessionAttribute) + "=" + attribute;
    } else {
      // The attribute's value runs from its '=' to the next space or to the end of the options.
      const std::size_t begin = options.find('=', at) + 1;
      std::size_t end = options.find(' ', begin);
      if (end == std::string::npos) end = options.size();
      // An attribute set to anything but `replaced` is left alone: ConnectionForWrites (replaced
      // "") never overrides one that has a value, and ConnectionForReads only turns read-write
      // into any.
      if (options.substr(begin, end - begin) != replaced) return connection;
      options.replace(begin, end - begin, attribute);
    }
    // The value is always written back in braces over its old span, so an unbraced pqopt becomes
    // braced: "pqopt=a=1;X=y" with attribute any gives "pqopt={a=1 target_session_attrs=any};X=y".
    return connection.substr(0, pair.valueBegin) + "{" + options + "}" + connection.substr(pair.valueEnd);
  }
  if (!replaced.empty()) return connection;
  std::string out = connection;
  // A ';' is added only when the string does not already end in one, so "DSN=rec" becomes
  // "DSN=rec;pqopt={target_session_attrs=read-write}".
  if (!out.empty() && out.back() != ';') out += ';';
  return out + "pqopt={" + kSessionAttribute + "=" + attribute + "}";
}

}  // namespace

// Parses strictly, pair by pair, and stops at the first fault, reported with its 1-based byte
// position. Unlike ConnectionPairs, it undoubles "}}" in a braced value before looking at it.
bool CheckConnectionString(const std::string& connection, std::string& error) {
  const std::string refused = "the record's connection string ";
  // UTF-8 is checked before length, so a string that is both too long and not UTF-8 is reported as
  // not UTF-8.
  if (const std::optional<std::size_t> bad = FirstBadUtf8Byte(connection)) {
    error = refused + "is not valid UTF-8 (byte " + std::to_string(*bad + 1) + "): it is never used";
    return false;
  }
  if (connection.size() > kMaxConnectionLength) {
    error = refused + "is longer than " + std::to_string(kMaxConnectionLength) + " bytes: it is never used";
    return false;
  }
  const auto unreadable = [&](std::size_t at, const char* what) {
    error = refused + "cannot be read whole (" + what + " at byte " + std::to_string(at + 1) +
            "): it is never used";
    return false;
  };
  const auto password = [&](const std::string& where) {
    error = refused + "holds a password (" + where +
            "), which is never kept in K-config.ini or " + kRecordVariable +
            ": leave it out, and keep it where the driver finds it, in the ODBC data source (DSN) or in the "
            "server's own password file (for PostgreSQL: pgpass.conf on Windows, ~/.pgpass on Linux)";
    return false;
  };
  // key=value pairs apart by ";"; a value in braces may hold ";", and "}}" for a brace. Anything else the
  // driver might read otherwise than this check does is refused.
  for (std::size_t i = 0; i < connection.size();) {
    const std::size_t stop = connection.find_first_of("=;{}", i);
    if (stop == std::string::npos || connection[stop] != '=') {
      // Only blank text before a ';' or the end passes: "a=1;;b=2" and a leading ';' hold empty
      // pairs, while "a;b=1" or "{x}=1" is refused.
      if (Trimmed(connection.substr(i, stop - i)).empty() && (stop == std::string::npos || connection[stop] == ';')) {
        if (stop == std::string::npos) break;
        i = stop + 1;  // an empty pair
        continue;
      }
      return unreadable(stop == std::string::npos ? i : stop, "a key without its value");
    }
    const std::string keyText = Trimmed(connection.substr(i, stop - i));
    // "=x" or " =x" has no key.
    if (keyText.empty()) return unreadable(i, "a value without its key");
    const std::string key = Lower(keyText);
    std::size_t end = stop + 1;
    while (end < connection.size() && connection[end] == ' ') ++end;
    std::string value;
    if (end < connection.size() && connection[end] == '{') {
      const std::size_t open = end;
      for (++end;; ++end) {
        // An unclosed brace is reported at the brace itself, not at the end.
        if (end == connection.size()) return unreadable(open, "a brace never closed");
        if (connection[end] != '}') {
          value += connection[end];
        } else if (end + 1 < connection.size() && connection[end + 1] == '}') {
          value += '}';
          ++end;
        } else {
          break;
        }
      }
      ++end;
      while (end < connection.size() && connection[end] == ' ') ++end;
      // After the closing brace only spaces may come before the ';', so "k={a}b" is refused.
      if (end < connection.size() && connection[end] != ';') return unreadable(end, "text after a closing brace");
    } else {
      const std::size_t next = std::min(connection.find(';', end), connection.size());
      value = connection.substr(end, next - end);
      // A brace anywhere in an unbraced value is refused, as in "Server=a{b".
      if (value.find_first_of("{}") != std::string::npos) return unreadable(end, "a brace inside a value");
      end = next;
    }
    // The key was lowered, so any case matches: "Pwd=" is refused too.
    if (key == "pwd" || key == "password" || key == "passwd") return password(keyText + "=");
    // PostgreSQL's driver hands pqopt on to its client library, which takes a password there too, as a
    // key or inside a URI's user.
    const std::string options = Lower(value);
    // The whole lowered pqopt value is searched, so "PASSWORD" anywhere in it, or any URI, refuses
    // the string, even where it is not a key.
    if (key == "pqopt" && (options.find("password") != std::string::npos || options.find("://") != std::string::npos)) {
      return password("in " + keyText + "=");
    }
    // end stands at the ';' or at the string's end; past the end, the loop stops.
    i = end + 1;
  }
  return true;
}

// Only the last Server= or ServerName= pair counts, since each one found clears what the ones
// before it gave. Hosts are split at commas and trimmed, and blank ones are dropped: "Server= a,
// ,b" gives a and b.
std::vector<std::string> ConnectionServers(const std::string& connection) {
  std::vector<std::string> servers;
  for (const ConnectionPair& pair : ConnectionPairs(connection)) {
    const std::string key = Lower(pair.key);
    if (key != "server" && key != "servername") continue;
    servers.clear();
    // The <= also takes the text after the last comma; begin = size + 1 ends the loop.
    for (std::size_t begin = 0; begin <= pair.value.size();) {
      std::size_t end = pair.value.find(',', begin);
      if (end == std::string::npos) end = pair.value.size();
      if (const std::string host = Trimmed(pair.value.substr(begin, end - begin)); !host.empty()) {
        servers.push_back(host);
      }
      begin = end + 1;
    }
  }
  return servers;
}

std::string ConnectionForWrites(const std::string& connection) {
  // One server or none (a DSN) has no standby to avoid, so the string is returned unchanged.
  if (ConnectionServers(connection).size() < 2) return connection;
  return WithSessionAttribute(connection, "read-write", "");
}

std::string ConnectionForReads(const std::string& connection) {
  // Unchanged unless pqopt sets the attribute to exactly read-write; no attribute is ever added
  // here.
  return WithSessionAttribute(connection, "any", "read-write");
}

// A station whose file has an id returns without writing. One without gets a new id written, with
// comments and an empty Name= when the file is missing or empty, and the file's other text kept
// otherwise. The fallback to the computer's name is never written, so the name follows the
// computer.
bool LoadStation(const std::string& logPath, Station& station, std::string& error) {
  const std::string path = StationPath(logPath);
  std::string text;
  if (!ReadStationText(path, text, error)) return false;
  station.id = Trimmed(IniValue(text, kStationSection, "Id"));
  station.name = Trimmed(IniValue(text, kStationSection, "Name"));
  if (station.name.empty()) station.name = ComputerName();
  if (!station.id.empty()) return true;
  station.id = NewStationId();
  // Made with its name's key in place, empty, and what each key is for: the name is what a person edits.
  if (text.empty()) {
    text = "; This installation's station on the central record.\n"
           "; Id= is its identity: never change it. Name= is the name shown for it (empty: the computer's name).\n"
           "[Station]\nName=\n";
  } else if (IniValue(text, kStationSection, "Name").empty()) {
    // An existing file without a Name= value gets an empty one, so the key is there to edit.
    text = IniWithValue(text, kStationSection, "Name", "");
  }
  std::string why;
  if (!ReplaceFileAtomically(path, IniWithValue(text, kStationSection, "Id", station.id), why)) {
    error = "cannot keep the station's identity in " + path + ": " + why;
    return false;
  }
  return true;
}

// Read errors and an empty Id= leave station.id as it is, and the name is never refreshed here.
void FollowStationFile(const std::string& logPath, Station& station) {
  std::string text, ignored;
  if (!ReadStationText(StationPath(logPath), text, ignored)) return;
  const std::string id = Trimmed(IniValue(text, kStationSection, "Id"));
  if (!id.empty()) station.id = id;
}

bool NewChain(const std::string& logPath, Station& station, std::int64_t line, std::string& notice,
              std::string& error) {
  const std::string path = StationPath(logPath);
  std::string text;
  if (!ReadStationText(path, text, error)) return false;
  const std::string given = station.id;
  const std::string onFile = Trimmed(IniValue(text, kStationSection, "Id"));
  // The file still holds the id in hand (or none), so this process is the first to meet the clash
  // and makes the new id. Any other id there was made by another process for the same clash, and
  // it is taken over with Previous= untouched.
  if (onFile.empty() || onFile == given) {
    station.id = NewStationId();
    const std::string previous = Trimmed(IniValue(text, kStationSection, "Previous"));
    // Previous= lists the ids given up, oldest first and space apart: Previous=a with given b
    // becomes "a b".
    text = IniWithValue(text, kStationSection, "Previous", previous.empty() ? given : previous + " " + given);
    std::string why;
    if (!ReplaceFileAtomically(path, IniWithValue(text, kStationSection, "Id", station.id), why)) {
      error = "cannot keep the station's new identity in " + path + ": " + why;
      return false;
    }
  } else {
    station.id = onFile;
  }
  notice = "the central record holds another line " + std::to_string(line) + " under this station's identity " +
           given + ": this service log is another chain (the log was replaced, or the station's folder copied from "
           "another bench). It goes on as a new station, " + station.id + " (the identity given up is kept as "
           "Previous= in " + path + "), and its lines are sent again under it";
  return true;
}

bool RenameStation(const std::string& logPath, const std::string& name, std::string& error) {
  Station station;
  // Loading first makes sure the file holds an Id before the name is written, so a rename never
  // leaves a file without one.
  if (!LoadStation(logPath, station, error)) return false;
  const std::string path = StationPath(logPath);
  std::string text, why;
  // The file is read again after LoadStation may have written it, so the id it made is kept.
  if (!ReadStationText(path, text, error)) return false;
  // The name is trimmed; an empty one leaves Name= empty, which LoadStation reads as the
  // computer's name.
  if (!ReplaceFileAtomically(path, IniWithValue(text, kStationSection, "Name", Trimmed(name)), why)) {
    error = "cannot rename the station in " + path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace krv
