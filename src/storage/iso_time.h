#pragma once
// Times as the stored files write them: ISO 8601 with the UTC offset of the computer that wrote them,
// "2026-12-15T08:03:07+01:00", and read back with one parser for every file.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace krv {

// The time with a given offset, in seconds east of UTC.
std::string Iso8601(std::time_t when, long offsetSeconds);
// The local time's offset from UTC at that moment, in seconds east.
long UtcOffsetAt(std::time_t when);
// "2026-12-15T08:03:07+01:00": local time with its offset from UTC.
std::string Iso8601Local(std::time_t when);
// The time "2026-12-15T08:03:07+01:00" or "2026-12-15T07:03:07Z" names, strictly: nothing before or after,
// a month, day, hour, minute and offset that exist; nullopt otherwise.
std::optional<std::time_t> ParseIso8601(std::string_view text);

}  // namespace krv
