#pragma once
// Whether a unit read now still holds the settings of its last logged write: one decision for krvctl read,
// the window, the station and the review, against the local log or the central record.
#include <optional>
#include <string>
#include <vector>

#include "presentation/fields.h"
#include "protocol/records.h"
#include "storage/service_log.h"

namespace krv {

struct ChangedSince {
  std::string heading;              // "changed since its last write on 2026-12-15 09:25:07+01:00 at bench-3:"
  std::vector<std::string> fields;  // a line a field, from the settings written to those found: "Tag: "A" -> "B""
  std::vector<FieldId> changed;     // the fields that differ, to mark where the unit's settings are shown
  SettingsBlock written;            // what the last write left
};

// Where a logged write was made: the station's name (the central record's), else the log's computer.
std::string WriteStation(const LoggedWrite& write, bool english);

// Nullopt when `found` holds the settings of `last` (bytes 40 to 49 are the transmitter's own and never
// count); else the heading, naming when and where `last` was written, and the fields that differ.
std::optional<ChangedSince> ChangedSinceLastWrite(const LoggedWrite& last, const std::string& station,
                                                  const SettingsBlock& found, bool english, char decimalSeparator);

}  // namespace krv
