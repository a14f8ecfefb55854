#include "record/record_config.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <random>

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

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// 128 random bits as hex: no two installations share one.
std::string NewStationId() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device(),
                     static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  std::mt19937_64 random(seed);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 2; ++i) {
    std::uint64_t bits = random();
    for (int d = 0; d < 16; ++d, bits >>= 4) id += kHex[bits & 15];
  }
  return id;
}

std::string StationPath(const std::string& logPath) { return JoinPath(FolderOf(logPath), kStationFileName); }

bool ReadStationText(const std::string& path, std::string& text, std::string& error) {
  text.clear();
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
  if (const char* variable = std::getenv(kRecordVariable); variable != nullptr && *variable != '\0') {
    return Trimmed(variable);
  }
  std::string text, ignored;
  if (!FileExists(settingsPath) || !ReadWholeFile(settingsPath, text, ignored)) return "";
  return Trimmed(IniValue(text, kRecordSection, kRecordKey));
}

bool CheckConnectionString(const std::string& connection, std::string& error) {
  // key=value pairs apart by ";", a value in braces may hold ";" (and "}}" for a brace).
  std::size_t i = 0;
  while (i < connection.size()) {
    const std::size_t equals = connection.find('=', i);
    if (equals == std::string::npos) break;
    const std::string key = Lower(Trimmed(connection.substr(i, equals - i)));
    std::size_t end = equals + 1;
    while (end < connection.size() && connection[end] == ' ') ++end;
    if (end < connection.size() && connection[end] == '{') {
      for (++end; end < connection.size(); ++end) {
        if (connection[end] != '}') continue;
        if (end + 1 < connection.size() && connection[end + 1] == '}') {
          ++end;
          continue;
        }
        break;
      }
    }
    end = connection.find(';', end);
    if (key == "pwd" || key == "password") {
      error = "the record's connection string holds a password (" + Trimmed(connection.substr(i, equals - i)) +
              "=), which is never kept in K-config.ini or " + kRecordVariable +
              ": leave it out, and keep it where the driver finds it, in the ODBC data source (DSN) or in the "
              "server's own password file (for PostgreSQL: pgpass.conf on Windows, ~/.pgpass on Linux)";
      return false;
    }
    if (end == std::string::npos) break;
    i = end + 1;
  }
  return true;
}

bool LoadStation(const std::string& logPath, Station& station, std::string& error) {
  const std::string path = StationPath(logPath);
  std::string text;
  if (!ReadStationText(path, text, error)) return false;
  station.id = Trimmed(IniValue(text, kStationSection, "Id"));
  station.name = Trimmed(IniValue(text, kStationSection, "Name"));
  if (station.name.empty()) station.name = ComputerName();
  if (!station.id.empty()) return true;
  station.id = NewStationId();
  std::string why;
  if (!ReplaceFileAtomically(path, IniWithValue(text, kStationSection, "Id", station.id), why)) {
    error = "cannot keep the station's identity in " + path + ": " + why;
    return false;
  }
  return true;
}

bool RenameStation(const std::string& logPath, const std::string& name, std::string& error) {
  Station station;
  if (!LoadStation(logPath, station, error)) return false;
  const std::string path = StationPath(logPath);
  std::string text, why;
  if (!ReadStationText(path, text, error)) return false;
  if (!ReplaceFileAtomically(path, IniWithValue(text, kStationSection, "Name", Trimmed(name)), why)) {
    error = "cannot rename the station in " + path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace krv
