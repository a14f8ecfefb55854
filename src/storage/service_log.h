#pragma once
// The service log: one CSV line for every write to a transmitter, beside the "K-config.ini" in use, on
// the disk before the program goes on.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>
#include <string>

#include "storage/settings_file.h"
#include "protocol/records.h"

namespace krv {

inline constexpr const char* kServiceLogName = "KRV-service-log.csv";
inline constexpr const char* kServiceLogHeader = "time,serial number,device type,model,before,written,result\r\n";

enum class WriteOutcome {
  Verified,  // the block read back equals the one written
  Differed,  // the block read back differs, and it was not written again
  NoReply,   // nothing came back to the verification read
};

struct ServiceLogEntry {
  std::time_t when = 0;
  int32_t serialNumber = 0;
  uint16_t deviceType = 0;
  SettingsBlock before;   // what the transmitter held before the write
  SettingsBlock written;  // what was sent
  WriteOutcome outcome = WriteOutcome::NoReply;
};

// The entry for a write of `written` to the transmitter that held `before`.
ServiceLogEntry WriteEntry(std::time_t when, const DeviceImage& before, const SettingsBlock& written,
                           WriteOutcome outcome);

// The log's path: beside the settings file.
std::string ServiceLogPath(const SettingsFile& settings);
// "2026-12-15T08:03:07+01:00": local time with its offset from UTC.
std::string Iso8601Local(std::time_t when);
// The local time's offset from UTC at that moment, in seconds east.
long UtcOffsetAt(std::time_t when);
// The inverse of the two above: "2026-12-15T08:03:07+01:00" or "...Z", strictly; nullopt otherwise.
std::optional<std::time_t> ParseIso8601(std::string_view text);
// The same for a given offset, in seconds east of UTC.
std::string Iso8601(std::time_t when, long offsetSeconds);
// One line of the log, CRLF at the end.
std::string ServiceLogLine(const ServiceLogEntry& entry);
// Appends the line (the header first when the log is new); false with the reason when it cannot.
bool AppendServiceLog(const std::string& path, const ServiceLogEntry& entry, std::string& error);

}  // namespace krv
