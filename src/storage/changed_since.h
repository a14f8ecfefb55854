#pragma once
// Whether a unit read now still holds the settings of its last logged write: one decision for krvctl read,
// the window, the station and the review, against the local log or the central record. It gives data; each
// front end puts it into its own words (presentation/changed_since.h).
#include <optional>
#include <string>

#include "presentation/changed_since.h"
#include "protocol/records.h"
#include "storage/service_log.h"

namespace krv {

// Where a logged write was made, as the review lists it: the log's computer, else "(not recorded)".
std::string WriteStation(const LoggedWrite& write, bool english);

// Nullopt when `found` holds the settings of `last` (bytes 40 to 49 are the transmitter's own and never
// count); else when and where (`station`) `last` was written, and the fields that differ.
std::optional<ChangedSince> ChangedSinceLastWrite(const LoggedWrite& last, const std::string& station,
                                                  const SettingsBlock& found);

}  // namespace krv
