#pragma once
// Whether a unit just read was changed behind our back: its block against the last logged write to it, in
// the central record where one is configured (so a write at another station counts) and in the local log
// (which also holds the lines still waiting to be sent), the later of the two; and the finding logged. The
// one decision krvctl read, the window and the station each call.
#include <ctime>
#include <optional>
#include <string>

#include "protocol/records.h"
#include "storage/changed_since.h"
#include "storage/write_transaction.h"

namespace krv {

// `connection`: the central record's connection string, "" for none (or not to ask it now). A log or a
// record that cannot be read tells nothing: no finding, never a failed read.
std::optional<ChangedSince> ChangedSinceLogged(const std::string& logPath, const std::string& connection,
                                               const DeviceImage& found);

// The same, and a finding logged in the local log (once: a read that finds the same again logs nothing
// new) and handed to `sink` like a write's line. `logError` gets why the finding could not be logged.
std::optional<ChangedSince> CheckUnitRead(const std::string& logPath, const std::string& connection,
                                          const DeviceImage& found, std::time_t now, LoggedLineSink* sink,
                                          std::string& logError);

}  // namespace krv
